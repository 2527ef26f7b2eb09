/*
 * Builds a dialog that picks media files from one folder and hands them to the main window's play
 * list. A click in the tree goes through setFile1Path and a choice in the filter through
 * setFile1Pattern; both end in refill, which lists m_path by m_pattern. Form_Load sets the filter
 * before the folder, so the first listing already uses the right pattern. A folder is taken only
 * once it has opened, and a changed one is saved at once for the next load. Adding joins the
 * selected names to m_path and passes them to MainForm in one call.
 */
#include "library/form_wjj.h"

#include "controls/usr_dir/usr_dir.h"
#include "core/module1.h"
#include "library/folder_walk.h"
#include "platform/controls/status_bar.h"
#include "platform/runtime/app.h"
#include "platform/runtime/do_events.h"
#include "platform/runtime/forms.h"
#include "platform/runtime/msg_box.h"
#include "platform/runtime/numbers.h"
#include "platform/settings/settings.h"
#include "shell/main_form.h"
#include "shell/type_lists.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>

#include <cerrno>
#include <dirent.h>

namespace {

constexpr int kWidthTwips = 8790;
constexpr int kHeightTwips = 5145;
const QString kSection = QStringLiteral("文件浏览");
const QString kKey = QStringLiteral("路径");
const QString kMyComputer = QStringLiteral("我的电脑");

// The order is shared with filterPattern, which goes by index: entry 4, the DVD one, gives
// "*.VOB". An entry added here without its case there falls to the default "*.*".
QStringList filterEntries()
{
    return {QStringLiteral("所有媒体文件类型"), QStringLiteral("所有Real文件类型"), QStringLiteral("所有WindowsMedia文件类型"),
            QStringLiteral("所有QuickTime文件类型"), QStringLiteral("所有DVD文件类型"), QStringLiteral("Flash文件类型"),
            QStringLiteral("*.*")};
}

QString filterPattern(int index)
{
    switch (index) {
    case 0: return Module1::SearchPattern;
    case 1: return Module1::RealTypes;
    case 2: return Module1::WmpTypes;
    case 3: return Module1::QtTypes;
    case 4: return QStringLiteral("*.VOB");
    case 5: return Module1::FlashTypes;
    default: return QStringLiteral("*.*");
    }
}

} // namespace

Form_WJJ *Form_WJJ::load(QWidget *parent)
{
    auto *w = new Form_WJJ(parent);
    Forms::Load(w);
    w->Form_Load();
    return w;
}

Form_WJJ::Form_WJJ(QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Form_WJJ"));
    setWindowTitle(QStringLiteral("添加一个或者多个多媒体文件"));
    setFixedSize(twipsToPixels(kWidthTwips), twipsToPixels(kHeightTwips));
    const int w = width();
    const int h = height();
    // Two columns with 6 pixels between them and at the edges: the tree ends at half - 3, the
    // right column starts at half + 3 and ends at w - 6.
    const int half = w / 2;

    usrDir1 = new usrDir(this);
    usrDir1->setObjectName(QStringLiteral("usrDir1"));
    usrDir1->setGeometry(6, 6, half - 9, h - 12);
    Combo1 = new QComboBox(this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setGeometry(half + 3, 6, w - half - 9, 22);
    File1 = new QListWidget(this);
    File1->setObjectName(QStringLiteral("File1"));
    File1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    File1->setGeometry(half + 3, 32, w - half - 9, h - 32 - 70);
    ProgressBar1 = new ProgressBar(this);
    ProgressBar1->setGeometry(half + 3, h - 62, w - half - 9, 16);
    Command1 = new QPushButton(QStringLiteral("加入播放列表"), this);
    Command1->setGeometry(half + 3, h - 40, 110, 30);
    Command2 = new QPushButton(QStringLiteral("关闭"), this);
    Command2->setGeometry(w - 96, h - 40, 90, 30);

    connect(usrDir1, &usrDir::click, this, [this] { usrDir1_Click(); });
    connect(Combo1, &QComboBox::activated, this, [this] { Combo1_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });

    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void Form_WJJ::Form_Load()
{
    Combo1->addItems(filterEntries());
    Combo1->setCurrentIndex(0);
    // QComboBox::activated does not fire for an index set in code, so the handler is called by
    // hand. m_path is still empty here, so this only stores the pattern.
    Combo1_Click();
    // A remembered folder that is gone leaves the list at the working folder.
    if (!setFile1Path(Settings::GetSetting(kSection, kKey, App::Path())))
        setFile1Path(QDir::currentPath());
    DoEvents();
    // Takes m_path and not the setting, so the tree opens at the folder the list really took, the
    // fallback included.
    usrDir1->打开指定目录(m_path);
}

QStringList Form_WJJ::File1Names() const
{
    QStringList names;
    for (int i = 0; i < File1->count(); ++i)
        names.append(File1->item(i)->text());
    return names;
}

bool Form_WJJ::setFile1Path(const QString &path, bool *notReady)
{
    if (notReady)
        *notReady = false;
    if (path.isEmpty())
        return false;
    const QString folder = FolderWalk::withSeparator(QFileInfo(path).absoluteFilePath());
    // Opening the folder is the test that it can be listed. It comes before m_path is touched, so
    // a failure leaves the old folder and its files showing.
    if (DIR *d = ::opendir(QFile::encodeName(folder).constData())) {
        ::closedir(d);
    } else {
        if (notReady)
            *notReady = errno == ENOMEDIUM || errno == EIO;
        return false;
    }
    // The same folder chosen again is still listed anew, which picks up files added since, but
    // only a change is written to the settings.
    const bool changed = folder != m_path;
    m_path = folder;
    refill();
    if (changed)
        File1_PathChange();
    return true;
}

void Form_WJJ::setFile1Pattern(const QString &pattern)
{
    m_pattern = pattern;
    refill();
}

void Form_WJJ::refill()
{
    File1->clear();
    if (m_path.isEmpty())
        return;
    FolderWalk lister;
    lister.setPattern(m_pattern);
    // m_path ends with its separator, so cutting its length off leaves the bare name: "/a/b/c.mp3"
    // under "/a/b/" gives "c.mp3".
    for (const QString &f : lister.listFiles(m_path))
        File1->addItem(f.mid(m_path.size()));
}

void Form_WJJ::File1_PathChange()
{
    Settings::SaveSetting(kSection, kKey, m_path);
}

void Form_WJJ::Combo1_Click()
{
    setFile1Pattern(filterPattern(Combo1->currentIndex()));
}

void Form_WJJ::usrDir1_Click()
{
    const QString dir = usrDir1->DirName();
    setWindowTitle(QStringLiteral("Orvenda-") + dir);
    // This label is a node of the tree and no path, so the list keeps its folder.
    if (dir == kMyComputer)
        return;
    bool notReady = false;
    // Only a drive that is not ready is told to the user; a folder that fails for another reason
    // leaves the list as it was without a message.
    if (!setFile1Path(dir, &notReady) && notReady)
        MsgBox(QStringLiteral("设备没有准备好！"), Vb::vbInformation);
}

void Form_WJJ::Command1_Click()
{
    const int count = File1->count();
    if (count == 0)
        return;
    ProgressBar1->setMax(count);
    QStringList chosen;
    for (int i = 0; i < count; ++i) {
        ProgressBar1->setValue(i);
        if (File1->item(i)->isSelected())
            chosen.append(FolderWalk::joinPath(m_path, File1->item(i)->text()));
    }
    // The same add as a drop of files: one database command; rows already listed are kept.
    if (MainForm *main = MainForm::instance(); main && !chosen.isEmpty())
        main->addPathsToPlayList(chosen);
    ProgressBar1->setValue(0);
    // Counts the selected files, not the rows the list gained; with nothing selected it reports 0.
    MsgBox(QString::number(chosen.size()) + QStringLiteral("个加入完成!"), Vb::vbInformation);
}

void Form_WJJ::Command2_Click()
{
    close();
}
