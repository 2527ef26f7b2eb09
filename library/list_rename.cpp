// Renaming an entry's file by editing its name in the play list.
#include "library/list_commands.h"
#include "library/main_form_library_state.h"

#include "library/module_database.h"
#include "platform/controls/list_view.h"
#include "platform/controls/status_bar.h"
#include "platform/desktop/safe_rename.h"
#include "platform/runtime/msg_box.h"

#include <QFileInfo>

namespace ListCommands {

RenameResult renameFile(const QString &key, const QString &newName, QString *newKey, QString *error)
{
    if (!isDiskKey(key))
        return RenameResult::NotAFile;
    // A name that would leave the folder, or name the folder itself, is no file name.
    if (newName.isEmpty() || newName == QLatin1String(".") || newName == QLatin1String("..") ||
        newName.contains(QLatin1Char('/')) || newName.contains(QChar(0)))
        return RenameResult::BadName;
    const QString folder = key.left(key.lastIndexOf(QLatin1Char('/')) + 1);
    const QString target = folder + newName;
    // Only a name something stands under is taken; one too long to look up fails with its reason.
    if (nameIsTaken(target))
        return RenameResult::NameTaken;
    if (!SafeRename::renameNoReplace(key, target, error))
        return nameIsTaken(target) ? RenameResult::NameTaken : RenameResult::Failed;
    if (newKey)
        *newKey = target;
    return RenameResult::Renamed;
}

} // namespace ListCommands

namespace {

// Writes the row's name and path into its record; false only when a record is there and
// could not be written.
bool storeNameAndPath(const QVariant &tag, const QString &name, const QString &path)
{
    qint64 id = 0;
    if (!ListCommands::recordIdOf(tag, id))
        return true;
    bool stored = false;
    ModuleDataBase::DbConnection conn;
    if (ModuleDataBase::OpenDatabase(conn))
        stored = ModuleDataBase::SetEntryNameAndPath(conn, id, name, path);
    ModuleDataBase::CloseDatabase(conn);
    return stored;
}

} // namespace

void MainForm::ListView1_AfterLabelEdit(bool &Cancel, QString &NewString)
{
    using ListCommands::RenameResult;
    // The row whose name was edited, which need not be the first selected one.
    ListItem item = ListView1->EditedItem();
    const bool fromEditor = !item.isNull();
    if (!fromEditor)
        item = ListView1->SelectedItem();
    if (item.isNull())
        return;
    // An edit that leaves the label as it opened is no rename, whatever the file is called: a
    // label may be a stored name, or the tail of a name that holds a backslash.
    if (NewString == (fromEditor ? ListView1->LabelBeforeEdit() : item.Text()))
        return;
    const QString key = item.Key();
    if (!ListCommands::isDiskKey(key))
        return;
    const QString oldName = key.mid(key.lastIndexOf(QLatin1Char('/')) + 1);
    // A label changed to the file's own name: the file stays, the record keeps the new label.
    if (NewString == oldName) {
        storeNameAndPath(item.Tag(), NewString, key);
        return;
    }
    QString newKey;
    QString why;
    RenameResult result = RenameResult::NameTaken;
    // Another row of the list already holds that path (a file gone since): the name is taken.
    const QString wanted = key.left(key.lastIndexOf(QLatin1Char('/')) + 1) + NewString;
    if (!ListView1->ListItems().Exists(wanted) || wanted == key)
        result = ListCommands::renameFile(key, NewString, &newKey, &why);
    switch (result) {
    case RenameResult::Renamed:
        break;
    case RenameResult::NameTaken:
        MsgBox(QStringLiteral("同名文件已经存在！请更换其他名称！"), Vb::vbCritical);
        NewString = oldName;
        ListItem(item).setText(oldName);
        return;
    case RenameResult::BadName:
        MsgBox(QStringLiteral("文件名不能为空，不能含有“/”，也不能是“.”或“..”！"), Vb::vbCritical);
        Cancel = true;
        return;
    case RenameResult::NotAFile:
        return;
    case RenameResult::Failed:
        MsgBox(QStringLiteral("重命名文件出错：") + why, Vb::vbCritical);
        Cancel = true;
        return;
    }
    ListItem row = item;
    row.setKey(newKey);
    // The status bar shows the clicked entry's path: it names the file as it now is.
    StatusPanel *pathPanel = StatusBar1->Panels().Item(2);
    if (pathPanel->text() == key)
        pathPanel->setText(newKey);
    if (storeNameAndPath(row.Tag(), NewString, newKey))
        return;
    // The record still names the old file: the file goes back, so the album reloads whole.
    if (ListCommands::renameFile(newKey, oldName, nullptr, nullptr) == RenameResult::Renamed) {
        row.setKey(key);
        if (pathPanel->text() == newKey)
            pathPanel->setText(key);
        Cancel = true;
        MsgBox(QStringLiteral("无法保存新的文件名，文件名未改变。"), Vb::vbCritical);
    }
}
