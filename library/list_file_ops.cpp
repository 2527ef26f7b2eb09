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
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStringList>
#include <QUrl>

#include <sys/stat.h>

namespace ListCommands {

namespace {

OpenUrlHook &openUrlHook()
{
    static OpenUrlHook hook;
    return hook;
}

} // namespace

bool nameIsTaken(const QString &path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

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
    // Only a name that is there is passed over: a name the system refuses (too long, say)
    // is the move's or the copy's to report, not a reason to count on for ever.
    for (int n = 1; nameIsTaken(candidate); ++n)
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

// One line inline; several, one a line, the first ten of them and how many more.
QString listForMessage(const QStringList &lines, const QString &verb)
{
    constexpr int kShown = 10;
    if (lines.size() == 1)
        return lines.first();
    QString text = QLatin1Char('\n') + lines.mid(0, kShown).join(QLatin1Char('\n'));
    if (lines.size() > kShown)
        text += QStringLiteral("\n……另有 %1 项没有%2").arg(lines.size() - kShown).arg(verb);
    return text;
}

using FileOperation = bool (*)(const QString &from, const QString &to, QString *error);

// Copies or moves the files of the selected rows into the folder. Gives the rows whose files
// went; each selected row that went nowhere adds "why：key" to failures.
std::vector<int> carrySelected(const ListViewModel &model, const QString &folder, FileOperation operation,
                               QStringList &failures)
{
    // What killed copies left in the folder goes first: it is ours and nothing writes it.
    FileCopy::removeLeftovers(folder);
    std::vector<int> done;
    for (int r : rowsWhere(model, [](const ListRow &row) { return row.selected; })) {
        const QString key = model.row(r).key;
        QString why;
        if (isUrlKey(key))
            why = QStringLiteral("不是磁盘文件");
        else if (!fileIsThere(key))
            why = QStringLiteral("文件不存在");
        else if (operation(key, freeTargetName(folder, key), &why)) {
            done.push_back(r);
            continue;
        }
        failures.append(why + QStringLiteral("：") + key);
    }
    return done;
}

} // namespace

void MainForm::menu复制文件到_Click()
{
    const QString folder = pickTargetFolder(*this);
    if (folder.isEmpty())
        return;
    // Copying changes no row, so the transfers' row positions stay good; what was not
    // copied is told as a move tells it.
    QStringList notCopied;
    carrySelected(*ListView1->listModel(), folder, FileCopy::copyNoReplace, notCopied);
    if (!notCopied.isEmpty())
        MsgBox(QStringLiteral("复制文件出错：") + listForMessage(notCopied, QStringLiteral("复制")), Vb::vbOKOnly);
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
    // Only the entries whose files went leave the list and music.dat: an address or a missing
    // file moved nothing, and its entry is the user's to keep.
    ListViewModel *model = ListView1->listModel();
    QStringList notMoved;
    std::vector<int> moved = carrySelected(*model, folder, FileCopy::moveNoReplace, notMoved);
    ListView1->setUpdatesEnabled(false);
    removeRowsWithRecords(*model, std::move(moved));
    ListView1->setUpdatesEnabled(true);
    updateFileCountPanel();
    if (!notMoved.isEmpty())
        MsgBox(QStringLiteral("移动文件出错：") + listForMessage(notMoved, QStringLiteral("移动")), Vb::vbOKOnly);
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
