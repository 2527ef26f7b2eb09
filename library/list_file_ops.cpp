// The files behind entries: copying and moving them into a chosen folder under free names,
// opening an entry's folder, and copying an address.
#include "library/list_commands.h"
#include "library/main_form_library_state.h"

#include "core/module1.h"
#include "library/file_copy.h"
#include "network/form_download_save.h"
#include "platform/controls/list_view.h"
#include "platform/runtime/msg_box.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QUrl>

namespace ListCommands {

namespace {

OpenUrlHook &openUrlHook()
{
    static OpenUrlHook hook;
    return hook;
}

} // namespace

void setOpenUrlHook(OpenUrlHook hook)
{
    openUrlHook() = std::move(hook);
}

bool openUrl(const QUrl &url)
{
    if (openUrlHook())
        return openUrlHook()(url);
    return QDesktopServices::openUrl(url);
}

QString freeTargetName(const QString &folder, const QString &key)
{
    const QString name = Module1::GetFileNameFromPath(key);
    QString candidate = folder + name;
    const QString title = Module1::GetFileTitle(key);
    const QString ext = Module1::GetFileExtension(key);
    for (int n = 1; !nameIsFree(candidate); ++n)
        candidate = folder + title + QLatin1Char('[') + QString::number(n).rightJustified(3, QLatin1Char('0')) +
                    QStringLiteral("].") + ext;
    return candidate;
}

} // namespace ListCommands

namespace {

using namespace ListCommands;

// With rows in the list, the folder the picker gives, ending in "/"; "" when none was chosen.
QString pickTargetFolder(MainForm &form)
{
    ListViewModel *model = form.ListView1->listModel();
    model->settle();
    if (model->count() == 0)
        return QString();
    // A picker closed by anything but its 确定 chose nothing, whatever an earlier one chose.
    Module1::SaveFolderChosen = false;
    if (form.showSaveFolderPicker)
        form.showSaveFolderPicker();
    else
        Form_DownLoadSave::ShowModal(&form);
    if (!Module1::SaveFolderChosen || Module1::LastFolderPath.isEmpty())
        return QString();
    QString folder = Module1::LastFolderPath;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// The selected rows whose key names a file that is there.
std::vector<int> selectedFiles(const ListViewModel &model)
{
    return rowsWhere(model, [](const ListRow &row) { return row.selected && !isUrlKey(row.key) && fileIsThere(row.key); });
}

} // namespace

void MainForm::menu复制文件到_Click()
{
    const QString folder = pickTargetFolder(*this);
    if (folder.isEmpty())
        return;
    // Copying changes no row: the transfers' row positions stay good, and failures are quiet.
    ListViewModel *model = ListView1->listModel();
    for (int r : selectedFiles(*model)) {
        const QString key = model->row(r).key;
        QString why;
        FileCopy::copyNoReplace(key, freeTargetName(folder, key), &why);
    }
}

void MainForm::menu移动文件到_Click()
{
    if (libraryTransferBusy()) {
        MsgBox(LibraryText::busyMessage(), Vb::vbCritical);
        return;
    }
    const QString folder = pickTargetFolder(*this);
    if (folder.isEmpty())
        return;
    // The picker let events through: a transfer may have started meanwhile.
    if (libraryTransferBusy()) {
        MsgBox(LibraryText::busyMessage(), Vb::vbCritical);
        return;
    }
    ListViewModel *model = ListView1->listModel();
    QString lastError;
    for (int r : selectedFiles(*model)) {
        const QString key = model->row(r).key;
        QString why;
        if (!FileCopy::moveNoReplace(key, freeTargetName(folder, key), &why))
            lastError = why + QStringLiteral("：") + key;
    }
    ListView1->setUpdatesEnabled(false);
    removeRowsWithRecords(*model, rowsWhere(*model, [](const ListRow &row) {
                              return row.selected && (isUrlKey(row.key) || !fileIsThere(row.key));
                          }));
    ListView1->setUpdatesEnabled(true);
    updateFileCountPanel();
    if (!lastError.isEmpty())
        MsgBox(QStringLiteral("移动文件出错：") + lastError, Vb::vbOKOnly);
}

void MainForm::menu打开文件所在文件夹_Click()
{
    const ListItem item = ListView1->SelectedItem();
    if (item.isNull())
        return;
    const QString key = item.Key();
    if (isUrlKey(key))
        return;
    const qsizetype cut = key.lastIndexOf(QLatin1Char('/'));
    if (cut < 0)
        return;
    // Only a folder that is there, and only as a file URL: the desktop opens it, runs nothing.
    const QString folder = key.left(cut + 1);
    if (!isDiskKey(folder) || !QFileInfo(folder).isDir())
        return;
    ListCommands::openUrl(QUrl::fromLocalFile(folder));
}

void MainForm::menu复制网址_Click()
{
    const ListItem item = ListView1->SelectedItem();
    if (ListView1->ListItems().Count() == 0 || item.isNull())
        return;
    if (!isUrlKey(item.Key())) {
        MsgBox(QStringLiteral("这不是网址！"), Vb::vbCritical);
        return;
    }
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(item.Key());
}
