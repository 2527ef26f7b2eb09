/*
 * Shows the playable extensions as tick boxes and applies the ticks as default values under
 * HKEY_CLASSES_ROOT. Form_Load() fills the rows and RefreshAssociationChecks() sets their ticks
 * from what the root says now. Command5_Click() then associates or releases each row, the typed
 * extension and the schemes, collecting what failed in failures, and reads the ticks again to see
 * what really held. Associating a type saves its former default value in the settings, and
 * releasing it writes that value back.
 */
#include "shell/associations/flies_link.h"

#include "core/module_reg.h"
#include "platform/runtime/app.h"
#include "platform/runtime/forms.h"
#include "platform/runtime/msg_box.h"
#include "platform/runtime/numbers.h"
#include "shell/associations/classes_root_view.h"
#include "shell/associations/desktop_entry.h"
#include "shell/settings_facade.h"
#include "shell/type_lists.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSet>

namespace {

constexpr int kWidthTwips = 8190;
constexpr int kHeightTwips = 5775;
const QString kClassesRoot = QStringLiteral("HKEY_CLASSES_ROOT\\");

// The default value of HKEY_CLASSES_ROOT\key; a key or value that cannot be read counts as
// no association at all (the registry module answers "Error" for it).
QString classesDefault(const QString &key)
{
    QString path = kClassesRoot + key;
    const QString v = Module_Reg::GetRegValue(path, QString());
    return v == QStringLiteral("Error") ? QString() : v;
}

} // namespace

FliesLink::FliesLink(QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FliesLink"));
    // The view has to stand in front of the root before the first read; otherwise the ticks would
    // show the stored file rather than the desktop's choice.
    ClassesRootView::ensureInstalled();
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("设置文件关联"));
    setFixedSize(twipsToPixels(kWidthTwips), twipsToPixels(kHeightTwips));

    Frame1 = new QGroupBox(QStringLiteral("多媒体文件关联"), this);
    Label1 = new QLabel(QStringLiteral("请从下面的列表中，选择您希望在资源管理器中双击即可调用『Orvenda』打开的文件类型。"), Frame1);
    Label1->setWordWrap(true);
    List1 = new QListWidget(Frame1);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setViewMode(QListView::ListMode);
    List1->setFlow(QListView::TopToBottom);
    List1->setWrapping(true);
    List1->setFont(QFont(QStringLiteral("宋体"), 10));
    Command1 = new QPushButton(QStringLiteral("全部选定"), Frame1);
    Command2 = new QPushButton(QStringLiteral("全部移去"), Frame1);
    Check1 = new QCheckBox(QStringLiteral("其他:"), Frame1);
    Text1 = new QLineEdit(Frame1);
    Text1->setObjectName(QStringLiteral("Text1"));
    Check2 = new QCheckBox(QStringLiteral("关联协议：mmst://； mms://； rtsp://； pnm://； msbd://"), Frame1);
    Command5 = new QPushButton(QStringLiteral("确定"), this);
    Command4 = new QPushButton(QStringLiteral("关闭"), this);

    auto *frame = new QGridLayout(Frame1);
    frame->addWidget(Label1, 0, 0, 1, 4);
    frame->addWidget(List1, 1, 0, 1, 4);
    frame->addWidget(Command1, 2, 0);
    frame->addWidget(Command2, 2, 1);
    frame->addWidget(Check1, 2, 2);
    frame->addWidget(Text1, 2, 3);
    frame->addWidget(Check2, 3, 0, 1, 4);
    auto *grid = new QGridLayout(this);
    grid->addWidget(Frame1, 0, 0, 1, 4);
    grid->addWidget(Command5, 1, 2);
    grid->addWidget(Command4, 1, 3);

    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command5, &QPushButton::clicked, this, [this] { Command5_Click(); });
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });

    Forms::Load(this);
}

void FliesLink::showModal(QWidget *parent)
{
    // Made with new because WA_DeleteOnClose deletes the window once it is closed. For the same
    // reason the pointer must not be used after exec().
    auto *form = new FliesLink(parent);
    form->Form_Load();
    form->exec();
}

QString FliesLink::normalizedExtension(const QString &text)
{
    QString ext = text.trimmed();
    // "*." is tested before ".", and just one prefix is removed: "*.mp3" gives ".mp3", while
    // "..mp3" leaves ".mp3" to the check, which refuses it for its dot. Letter case is kept.
    if (ext.startsWith(QStringLiteral("*.")))
        ext = ext.mid(2);
    else if (ext.startsWith(QLatin1Char('.')))
        ext = ext.mid(1);
    return ClassesRootView::isExtensionName(ext) ? QLatin1Char('.') + ext : QString();
}

// Setting and releasing a scheme both use this text, the latter to recognise our own command. It
// starts with the quoted program path, which is what ClassesRootView looks for.
QString FliesLink::schemeCommand()
{
    return QLatin1Char('"') + ProgramDesktopEntry::programPath() + QStringLiteral("\" %1");
}

bool FliesLink::设置单个文件关联(const QString &文件类型)
{
    const QString ext = normalizedExtension(文件类型);
    if (ext.isEmpty())
        return false;
    // ext carries its dot, so ".mp3" gives "Orvenda.mp3". This must equal the ProgID that
    // ClassesRootView builds from prefix, dot and extension, or writing it would not make the
    // program the default.
    const QString progId = App::Title() + ext;
    const QString previous = classesDefault(ext);
    // Backed up only while the type is not ours. Applying twice would otherwise replace the saved
    // "other.desktop;" with our own ProgID, and releasing could no longer restore it.
    if (previous.toLower() != progId.toLower())
        UserSettings::SetAssociationBackup(ext, previous);

    const QString exe = ProgramDesktopEntry::programPath();
    bool ok = true;
    QString path = kClassesRoot + progId;
    ok = Module_Reg::SetRegValue(path, QString(), ext.mid(1) + QStringLiteral("文件")) && ok;
    QString sub = kClassesRoot + progId + QStringLiteral("\\DefaultIcon");
    ok = Module_Reg::SetRegValue(sub, QString(), exe) && ok;
    sub = kClassesRoot + progId + QStringLiteral("\\shell\\play");
    ok = Module_Reg::SetRegValue(sub, QString(), QStringLiteral("用") + App::Title() + QStringLiteral("播放")) && ok;
    sub = kClassesRoot + progId + QStringLiteral("\\shell\\play\\command");
    ok = Module_Reg::SetRegValue(sub, QString(), QLatin1Char('"') + exe + QStringLiteral("\" \"%1\"")) && ok;
    QString extKey = kClassesRoot + ext;
    // Written last, when the ProgID's own keys have been set. This is the write that changes the
    // desktop's default; the ones above just describe the ProgID.
    ok = Module_Reg::SetRegValue(extKey, QString(), progId) && ok;
    return ok;
}

bool FliesLink::删除单个文件关联(const QString &文件类型)
{
    const QString ext = normalizedExtension(文件类型);
    if (ext.isEmpty())
        return false;
    const QString progId = App::Title() + ext;
    bool ok = true;
    // If another program has taken the type since, its choice stays and the backup is not written
    // over it.
    if (classesDefault(ext).compare(progId, Qt::CaseInsensitive) == 0) {
        QString backup = UserSettings::AssociationBackup(ext);
        // An older run kept the registry module's failure text as if it were an association.
        if (backup == QStringLiteral("Error"))
            backup.clear();
        QString extKey = kClassesRoot + ext;
        // With no backup this writes "", which takes us out of the defaults without naming a
        // successor.
        ok = Module_Reg::SetRegValue(extKey, QString(), backup) && ok;
    }
    // A type that was never associated has no ProgID key, and releasing it still counts as
    // success.
    if (Registry::keyExists(Registry::HKEY_CLASSES_ROOT, progId))
        ok = Module_Reg::DeleteRegKey(Registry::HKEY_CLASSES_ROOT, progId) && ok;
    return ok;
}

bool FliesLink::设置单个协议关联(const QString &协议类型)
{
    bool ok = true;
    QString path = kClassesRoot + 协议类型;
    ok = Module_Reg::SetRegValue(path, QString(), 协议类型 + QStringLiteral(" 协议")) && ok;
    path = kClassesRoot + 协议类型 + QStringLiteral("\\shell");
    ok = Module_Reg::SetRegValue(path, QString(), QStringLiteral("open")) && ok;
    path = kClassesRoot + 协议类型 + QStringLiteral("\\shell\\open\\command");
    // The desktop hands the scheme over because of this value; the two before it are merely kept
    // in the file.
    ok = Module_Reg::SetRegValue(path, QString(), schemeCommand()) && ok;
    return ok;
}

bool FliesLink::删除单个协议关联(const QString &协议类型)
{
    const QString key = 协议类型 + QStringLiteral("\\shell\\open\\command");
    // A scheme that does not run our command needs no release, so this is success, not failure.
    if (classesDefault(key).compare(schemeCommand(), Qt::CaseInsensitive) != 0)
        return true;
    Module_Reg::DeleteRegValue(Registry::HKEY_CLASSES_ROOT, key, QString());
    // Success is judged by reading back, not by the delete's result. While the desktop still gives
    // us the scheme, the view shows our command again and this returns false.
    return classesDefault(key).compare(schemeCommand(), Qt::CaseInsensitive) != 0;
}

bool FliesLink::forEachScheme(bool (FliesLink::*op)(const QString &))
{
    bool ok = true;
    for (const QString &p : kSchemes)
        if (!(this->*op)(p)) {
            failures << p + QStringLiteral("://");
            ok = false;
        }
    return ok;
}

bool FliesLink::关联所有协议()
{
    return forEachScheme(&FliesLink::设置单个协议关联);
}

bool FliesLink::删除所有协议关联()
{
    return forEachScheme(&FliesLink::删除单个协议关联);
}

void FliesLink::RefreshAssociationChecks()
{
    for (int i = 0; i < List1->count(); ++i) {
        QListWidgetItem *item = List1->item(i);
        // Asks for the ProgID by name, so an extension held by another program or by none is shown
        // unticked.
        const bool ours = classesDefault(item->text()).compare(App::Title() + item->text(), Qt::CaseInsensitive) == 0;
        item->setCheckState(ours ? Qt::Checked : Qt::Unchecked);
    }
}

void FliesLink::Form_Load()
{
    List1->clear();
    // The playable-type lists may name an extension twice; one row each, or the apply would
    // associate and release the same type in one pass.
    QSet<QString> seen;
    // Splitting "*.mp3;*.wma" on "*." gives "", "mp3;" and "wma"; the empty piece is skipped and
    // the semicolon removed below.
    for (const QString &piece : Module1::AllTypes.split(QStringLiteral("*."))) {
        QString ext = piece.trimmed();
        ext.remove(QLatin1Char(';'));
        if (ext.isEmpty())
            continue;
        const QString dotted = normalizedExtension(ext);
        if (dotted.isEmpty() || seen.contains(dotted.toLower()))
            continue;
        seen.insert(dotted.toLower());
        auto *item = new QListWidgetItem(dotted, List1);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    RefreshAssociationChecks();
}

// Changes the ticks alone; nothing is associated until Command5_Click() runs.
void FliesLink::Command1_Click()
{
    for (int i = 0; i < List1->count(); ++i)
        List1->item(i)->setCheckState(Qt::Checked);
}

void FliesLink::Command2_Click()
{
    for (int i = 0; i < List1->count(); ++i)
        List1->item(i)->setCheckState(Qt::Unchecked);
}

void FliesLink::Command5_Click()
{
    // Disabled until the closing message is dismissed, so a second press cannot start another
    // apply within this one.
    Command5->setEnabled(false);
    failures.clear();
    for (int i = 0; i < List1->count(); ++i) {
        const QListWidgetItem *item = List1->item(i);
        // Unticked rows are acted on as well: leaving a box empty releases the type if it is ours.
        const bool ok = item->checkState() == Qt::Checked ? 设置单个文件关联(item->text()) : 删除单个文件关联(item->text());
        if (!ok)
            failures << item->text();
    }
    const QString typed = Text1->text().trimmed();
    if (!typed.isEmpty()) {
        if (normalizedExtension(typed).isEmpty()) {
            MsgBox(QStringLiteral("“") + typed +
                       QStringLiteral("”不是有效的文件类型：只能使用字母、数字和 + _ -，最多 16 个字符。"),
                   Vb::vbExclamation);
            // Refused, so not set: the closing box must not say everything was done.
            failures << typed;
        } else if (!(Check1->isChecked() ? 设置单个文件关联(typed) : 删除单个文件关联(typed))) {
            failures << normalizedExtension(typed);
        }
    }
    if (Check2->isChecked())
        关联所有协议();
    else
        删除所有协议关联();
    // Extensions of one desktop type cannot be ticked apart: a row whose tick did not hold is
    // named too (the ticks now show what the desktop does).
    QList<Qt::CheckState> asked;
    for (int i = 0; i < List1->count(); ++i)
        asked << List1->item(i)->checkState();
    RefreshAssociationChecks();
    for (int i = 0; i < List1->count(); ++i)
        if (List1->item(i)->checkState() != asked[i] && !failures.contains(List1->item(i)->text()))
            failures << List1->item(i)->text();
    if (failures.isEmpty())
        MsgBox(QStringLiteral("设置完成！"), Vb::vbInformation);
    else
        MsgBox(QStringLiteral("以下关联未能更改：") + failures.join(QStringLiteral("、")), Vb::vbExclamation);
    Command5->setEnabled(true);
}

void FliesLink::Command4_Click()
{
    // For a window made by showModal(), closing also deletes it. Ticks not applied by then are
    // lost.
    close();
}
