// Size probes of network rows of the play list: one row on command, or all as a batch, six
// at most at a time. The result only shows in the row; nothing goes to the database.
#include "network/transfer_state.h"

#include "platform/controls/list_view.h"
#include "platform/runtime/msg_box.h"

#include <QAction>
#include <QLocale>

namespace {

const QString kProbing = QStringLiteral("正在探测...");
constexpr int kSizeColumn = 1;
constexpr int kRedirectColumn = 3; // "采样"
// Each probe of the window gives up after this many seconds.
constexpr short kProbeTimeOut = 30;

// The size column's text for a probe's result: bytes as KB, a result word unchanged, and
// anything else (nothing at all, a reply that is not a number) as unknown, so that the batch
// does not take the row again and again.
QString sizeColumnText(const QString &result)
{
    const QString t = result.trimmed();
    bool digits = !t.isEmpty();
    for (QChar c : t)
        digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (digits) {
        QLocale locale;
        locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
        return locale.toString(t.toDouble() / 1024.0, 'f', 3);
    }
    static const QStringList words = {ProbeText::unknown(), ProbeText::ftpMissing(), ProbeText::denied(),
                                      ProbeText::notFound(), ProbeText::forbidden()};
    return words.contains(t) ? t : ProbeText::unknown();
}

} // namespace

void MainForm::connectProbeHandlers()
{
    connect(&Timer_Test, &QTimer::timeout, this, [this] { Timer_Test_Timer(); });
    connect(menu探测当前网络文件大小, &QAction::triggered, this, [this] { menu探测当前网络文件大小_Click(); });
    connect(menu停止探测, &QAction::triggered, this, [this] { menu停止探测_Click(); });
    connect(menu探测所有网络文件大小, &QAction::triggered, this, [this] { menu探测所有网络文件大小_Click(); });
    connect(menu停止探测所有文件, &QAction::triggered, this, [this] { menu停止探测所有文件_Click(); });
}

WebFileSizeTest *MainForm::newProbe(int index)
{
    auto *p = new WebFileSizeTest(this);
    p->hide();
    // Only the element that still holds its slot speaks for the slot's row.
    connect(p, &WebFileSizeTest::TestCompelete, this, [this, index, p] {
        if (transfers().WebFileSizeTest1[index] == p)
            WebFileSizeTest1_TestCompelete(index);
    });
    return p;
}

bool MainForm::探测单个网络文件大小(long lIndex, bool 信息提示)
{
    TransferState &t = transfers();
    t.probes.reset();
    if (lIndex < 1 || lIndex > ListView1->ListItems().Count())
        return false;
    ListItem row = ListView1->ListItems().Item(int(lIndex));
    const QString key = row.Key();

    if (t.probes.containsUrl(key)) {
        if (信息提示 && MsgBox(QStringLiteral("正在探测中！要停止它吗？"), Vb::vbQuestion | Vb::vbYesNo) == Vb::vbYes)
            停止TEST(lIndex);
        return false;
    }
    const int slot = t.probes.firstIdle();
    if (slot == 0) {
        if (信息提示)
            MsgBox(QStringLiteral("最多探测线程数为6个，等其他探测完毕再试！"), Vb::vbInformation);
        return false;
    }
    if (!key.contains(QLatin1String("://"), Qt::CaseInsensitive)) {
        if (信息提示)
            MsgBox(QStringLiteral("是本地文件,不用探测!"), Vb::vbCritical);
        return false;
    }
    if (!key.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        && !key.startsWith(QLatin1String("ftp://"), Qt::CaseInsensitive)) {
        if (信息提示)
            MsgBox(QStringLiteral("目前软件不支持探测这种协议的文件!"), Vb::vbCritical);
        return false;
    }
    row.setSubItems(kSizeColumn, kProbing);
    row.EnsureVisible();
    ProbeUrl[size_t(slot)] = key;
    ProbeListIndex[size_t(slot)] = lIndex;
    if (!t.WebFileSizeTest1.Load(slot))
        return false;
    WebFileSizeTest *p = t.WebFileSizeTest1[slot];
    p->TestSetAsyn(true);
    p->TestSetTimeOut(kProbeTimeOut);
    p->TestSetURL(ProbeUrl[size_t(slot)]);
    // An address the control refuses sends nothing and ends from the event loop with "未知".
    p->测试();
    return true;
}

void MainForm::menu探测当前网络文件大小_Click()
{
    if (ListView1->ListItems().Count() == 0)
        return;
    const ListItem selected = ListView1->SelectedItem();
    if (selected.isNull())
        return;
    if (!selected.Key().contains(QLatin1String("://"), Qt::CaseInsensitive)) {
        MsgBox(QStringLiteral("不是网络文件！"), Vb::vbCritical);
        return;
    }
    探测单个网络文件大小(selected.Index(), true);
}

void MainForm::menu停止探测_Click()
{
    if (ListView1->ListItems().Count() == 0)
        return;
    const ListItem selected = ListView1->SelectedItem();
    if (!selected.isNull())
        停止TEST(selected.Index());
}

void MainForm::menu探测所有网络文件大小_Click()
{
    Timer_Test.start();
}

void MainForm::menu停止探测所有文件_Click()
{
    Timer_Test.stop();
    TransferState &t = transfers();
    for (int slot = 1; slot <= t.probes.lastSlot(); ++slot)
        if (t.probes.isBusy(slot))
            stopProbeSlot(slot, ProbeListIndex[size_t(slot)]);
}

void MainForm::Timer_Test_Timer()
{
    if (transfers().probes.firstIdle() == 0)
        return;
    if (ListView1->ListItems().Count() == 0)
        return;
    for (int i = 1; i <= ListView1->ListItems().Count(); ++i) {
        if (!ListView1->ListItems().Item(i).SubItems(kSizeColumn).isEmpty())
            continue;
        if (探测单个网络文件大小(i, false))
            return;
    }
    // A walk that starts nothing ends the batch; probes still running go on.
    Timer_Test.stop();
}

void MainForm::WebFileSizeTest1_TestCompelete(int Index)
{
    if (Index <= 0 || Index >= SlotPool::kTableSize)
        return;
    TransferState &t = transfers();
    WebFileSizeTest *p = t.WebFileSizeTest1[Index];
    const long row = ProbeListIndex[size_t(Index)];
    if (p && row >= 1 && row <= ListView1->ListItems().Count()) {
        ListItem item = ListView1->ListItems().Item(int(row));
        item.setSubItems(kSizeColumn, sizeColumnText(p->TestGetFileSize()));
        item.setSubItems(kRedirectColumn, p->TestGetRedirUrl());
    }
    t.WebFileSizeTest1.Unload(Index);
    t.probes.reset();
}
