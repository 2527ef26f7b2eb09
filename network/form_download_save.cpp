/*
 * Runs the folder choice as a blocking modal dialog and hands the answer back through Module1
 * globals and a stored setting. ShowModal() creates the dialog, has Form_Load() fill it from the
 * setting and the folder list, and returns after a button has ended exec(). Confirming makes the
 * folder and stores it before closing, while cancelling just clears SaveFolderChosen.
 */
#include "network/form_download_save.h"

#include "core/module1_files.h"
#include "core/module1_folders.h"
#include "core/module1_globals.h"
#include "platform/runtime/app.h"
#include "platform/runtime/forms.h"
#include "platform/runtime/numbers.h"
#include "platform/runtime/text.h"
#include "platform/settings/settings.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

namespace {
const QString kSection = QStringLiteral("设置");
const QString kKey = QStringLiteral("搜索文件路径");

// Positions stay in twips, 1440 to the inch, and are converted here, so the layout numbers can be
// compared with each other directly.
void placeTwips(QWidget *w, int left, int top, int width, int height)
{
    w->setGeometry(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height));
}
} // namespace

Form_DownLoadSave::Form_DownLoadSave(QWidget *owner)
    : QDialog(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("Form_DownLoadSave"));
    setWindowTitle(QStringLiteral("选择保存路径"));
    setModal(true);
    setFixedSize(twipsToPixels(7815), twipsToPixels(1470));
    Label12 = new QLabel(QStringLiteral("文件夹："), this);
    Combo1 = new QComboBox(this);
    Combo1->setEditable(true);
    // Enter in the edit field must not add raw text to the list; Command1_Click() adds a folder
    // once it has been made.
    Combo1->setInsertPolicy(QComboBox::NoInsert);
    Command5 = new QPushButton(QStringLiteral("浏览"), this);
    Command1 = new QPushButton(QStringLiteral("确定"), this);
    Command2 = new QPushButton(QStringLiteral("取消"), this);
    Command1->setDefault(true);
    placeTwips(Label12, 120, 180, 900, 300);
    placeTwips(Combo1, 1020, 120, 5400, 330);
    placeTwips(Command5, 6540, 120, 1095, 345);
    placeTwips(Command1, 4260, 720, 1095, 375);
    placeTwips(Command2, 5520, 720, 1095, 375);
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command5, &QPushButton::clicked, this, [this] { Command5_Click(); });
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

void Form_DownLoadSave::ShowModal(QWidget *owner)
{
    // On the heap: whatever unloads all windows meanwhile deletes it later, never twice.
    QPointer<Form_DownLoadSave> dialog = new Form_DownLoadSave(owner);
    Forms::Load(dialog);
    dialog->Form_Load();
    dialog->exec();
    // exec() runs an event loop in which the dialog may be deleted. The QPointer is null then and
    // the unload is skipped.
    if (dialog)
        Forms::Unload(dialog);
}

void Form_DownLoadSave::Form_Load()
{
    Module1::LastFolderPath = Settings::GetSetting(kSection, kKey, App::Path());
    Module1::LoadComboFromFile(Combo1, Module1::folderListPath());
    // Set after the list is filled, because filling a combo box can change its current text.
    Combo1->setCurrentText(Module1::LastFolderPath);
    Module1::AutoSizeComboDropDown(Combo1);
}

void Form_DownLoadSave::Command5_Click()
{
    // The choice just lands in the edit field; nothing is made or stored until it is confirmed.
    Combo1->setCurrentText(Module1::BrowseForFolder(this, Combo1->currentText(), QStringLiteral("请选择要浏览的文件夹:")));
}

void Form_DownLoadSave::Command1_Click()
{
    // Only an absolute folder is taken: a relative one would follow the working folder.
    const QString typed = Text::Trim(Combo1->currentText());
    // Typing "music" gives an empty folder, which clears the field and keeps the dialog open. A
    // result of "/music" goes on and is stored as "/music/".
    QString folder = typed.startsWith(QLatin1Char('/')) ? Module1::MakeFolderPath(typed) : QString();
    Combo1->setCurrentText(folder);
    // A folder that cannot be made keeps the dialog open; only 取消 leaves without one.
    if (folder.isEmpty())
        return;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    // Added before the save, so that the list file includes the folder just confirmed.
    Combo1->addItem(folder);
    Combo1->setCurrentText(folder);
    Module1::SaveComboToFile(Combo1, Module1::folderListPath());
    Module1::LastFolderPath = folder;
    Settings::SaveSetting(kSection, kKey, folder);
    Module1::SaveFolderChosen = true;
    done(QDialog::Accepted);
}

void Form_DownLoadSave::Command2_Click()
{
    // LastFolderPath still holds what Form_Load() read, so a caller must test this flag before
    // using the path.
    Module1::SaveFolderChosen = false;
    done(QDialog::Rejected);
}
