// Taking entries out of the current album: clearing the selected, missing and network rows,
// deleting files for good, recycling them, and clearing the whole list with its records.
#include "library/list_commands.h"
#include "library/main_form_library_state.h"

#include "core/module1.h"
#include "library/module_database.h"
#include "platform/controls/list_view.h"
#include "platform/controls/status_bar.h"
#include "platform/database/sql_transaction.h"
#include "platform/desktop/recycle_bin.h"
#include "platform/runtime/do_events.h"
#include "platform/runtime/msg_box.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace ListCommands {

bool recordIdOf(const QVariant &tag, qint64 &id)
{
    bool ok = false;
    id = tag.toLongLong(&ok);
    return ok && id > 0;
}

bool isDiskKey(const QString &key)
{
    return key.startsWith(QLatin1Char('/'));
}

bool isUrlKey(const QString &key)
{
    return key.contains(QLatin1String("://"));
}

bool fileIsThere(const QString &path)
{
    struct stat st {};
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

int removeRowsWithRecords(ListViewModel &model, std::vector<int> rows)
{
    if (rows.empty())
        return 0;
    ModuleDataBase::DbConnection conn;
    if (ModuleDataBase::OpenDatabase(conn)) {
        Sql::Transaction tx(conn.sql());
        for (int r : rows) {
            qint64 id = 0;
            if (model.validRow(r) && recordIdOf(model.tag(r), id))
                ModuleDataBase::DeleteEntry(conn, id);
        }
        tx.commit();
    }
    ModuleDataBase::CloseDatabase(conn);
    // Without the database the rows still go; their records bring them back at the next load.
    return model.removeRows(std::move(rows));
}

std::vector<int> rowsWhere(const ListViewModel &model, const std::function<bool(const ListRow &)> &test)
{
    std::vector<int> rows;
    for (int r = 0; r < model.count(); ++r)
        if (test(model.row(r)))
            rows.push_back(r);
    return rows;
}

} // namespace ListCommands

namespace {

using namespace ListCommands;

void refusedWhileBusy()
{
    MsgBox(LibraryText::busyMessage(), Vb::vbCritical);
}

// Disables a list for the length of a command, whatever way it ends.
class ListDisabled {
public:
    explicit ListDisabled(ListView *list) : m_list(list) { m_list->setEnabled(false); }
    ~ListDisabled()
    {
        if (m_list)
            m_list->setEnabled(true);
    }

private:
    QPointer<ListView> m_list;
};

// The folder of a disk key can be listed and holds something: an unmounted disk or an
// unreachable share does not count its files as gone.
bool goneForSure(const QString &key)
{
    return !fileIsThere(key) && folderCanTell(QFileInfo(key).absolutePath());
}

bool deleteForGood(const QString &path, QString &error)
{
    // A read-only file is the user's sign to keep it (also for root, who may write anything).
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) ||
        ::access(QFile::encodeName(path).constData(), W_OK) != 0) {
        error = QString::fromLocal8Bit(std::strerror(EACCES)) + QStringLiteral("：") + path;
        return false;
    }
    QFile f(path);
    if (!f.remove()) {
        error = f.errorString() + QStringLiteral("：") + path;
        return false;
    }
    return true;
}

// Hands the files of the selected disk rows to act, then drops every selected row whose file is
// gone from here (network rows always): a file that stayed keeps its row and its record.
void actOnSelectedFiles(MainForm &f, const std::function<void(const QStringList &, QString &)> &act)
{
    if (f.libraryTransferBusy()) {
        refusedWhileBusy();
        return;
    }
    ListViewModel *model = f.ListView1->listModel();
    model->settle();
    if (model->count() == 0)
        return;
    QString lastError;
    {
        ListDisabled off(f.ListView1);
        QStringList files;
        for (int r : rowsWhere(*model, [](const ListRow &row) {
                 return row.selected && isDiskKey(row.key) && fileIsThere(row.key);
             }))
            files.append(model->row(r).key);
        if (!files.isEmpty())
            act(files, lastError);
        removeRowsWithRecords(*model, rowsWhere(*model, [](const ListRow &row) {
                                  return row.selected && (!isDiskKey(row.key) || !fileIsThere(row.key));
                              }));
    }
    f.updateFileCountPanel();
    if (!lastError.isEmpty())
        MsgBox(QStringLiteral("删除文件出错：") + lastError, Vb::vbOKOnly);
}

// The guard, events let through once, and the guard again: the events may have started a
// transfer, which holds rows by position. False when the command must not run.
bool guardedEvents(MainForm &f)
{
    if (f.libraryTransferBusy()) {
        refusedWhileBusy();
        return false;
    }
    QPointer<MainForm> self(&f);
    DoEvents();
    if (!self)
        return false;
    if (f.libraryTransferBusy()) {
        refusedWhileBusy();
        return false;
    }
    return true;
}

} // namespace

int MainForm::删除到回收站(const QStringList &sFiles, QString *lastError)
{
    int stayed = 0;
    for (const QString &file : sFiles) {
        QString why;
        if (!RecycleBin::MoveToTrash(file, &why)) {
            ++stayed;
            if (lastError)
                *lastError = why + QStringLiteral("：") + file;
        }
    }
    return stayed;
}

void MainForm::menu删除到回收站_Click()
{
    actOnSelectedFiles(*this, [this](const QStringList &files, QString &lastError) { 删除到回收站(files, &lastError); });
}

void MainForm::menu彻底删除_Click()
{
    actOnSelectedFiles(*this, [](const QStringList &files, QString &lastError) {
        for (const QString &file : files)
            deleteForGood(file, lastError);
    });
}

void MainForm::menu清除选中项_Click()
{
    if (libraryTransferBusy()) {
        refusedWhileBusy();
        return;
    }
    删除选中项的数据库记录();
    RemoveSelectedListItems();
}

void MainForm::menu清除不存在的磁盘文件项_Click()
{
    if (!guardedEvents(*this))
        return;
    ListDisabled off(ListView1);
    ListViewModel *model = ListView1->listModel();
    model->settle();
    const int count = model->count();
    if (count > 0) {
        ProgressBar1->setMax(count);
        for (int r = 0; r < count; ++r) {
            const QString &key = model->row(r).key;
            model->setSelected(r, isDiskKey(key) && goneForSure(key));
        }
        ProgressBar1->setValue(0);
    }
    删除选中项的数据库记录();
    RemoveSelectedListItems();
}

void MainForm::menu清除所有网络文件_Click()
{
    if (!guardedEvents(*this))
        return;
    ListDisabled off(ListView1);
    ListViewModel *model = ListView1->listModel();
    model->settle();
    if (model->count() == 0)
        return;
    removeRowsWithRecords(*model, rowsWhere(*model, [](const ListRow &row) { return !isDiskKey(row.key); }));
    ProgressBar1->setValue(0);
    updateFileCountPanel();
}

void MainForm::menu清空播放列表_Click()
{
    if (libraryTransferBusy()) {
        refusedWhileBusy();
        return;
    }
    ListView1->ListItems().Clear();
    ModuleDataBase::DbConnection conn;
    if (ModuleDataBase::OpenDatabase(conn))
        ModuleDataBase::DeleteAlbumEntries(conn, Module1::CurrentAlbum);
    ModuleDataBase::CloseDatabase(conn);
    updateFileCountPanel();
}

void MainForm::menu清空列表LV2_Click()
{
    ListView2->ListItems().Clear();
}
