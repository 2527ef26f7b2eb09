#pragma once

// One adding command on the play list: the database, one transaction and one insert cursor
// for the whole batch, the rows it appends, and the progress bar.
//
//   AddCommand command(form, paths);
//   for (...) {
//       form.本地文件加入播放列表(path, command.cursor());
//       if (command.failed()) break;          // the rest could not be stored either
//       command.advance(++done);
//   }
//   command.finish();                          // commits; false: the rows are taken out again
//
// Nothing is stored before the background check of music.dat has answered: a file it finds
// damaged is left as it was, and the adds are told as not stored.
//
// The records reach the disk with the one commit at the end. When that commit (or an insert)
// fails, the engine has rolled back every record of the command: the rows it appended would
// show entries that vanish at the next start and hold ids the next add may be given again,
// so they leave the list, and the user is told once why: a box, or within a burst of failing
// adds (no add stored, the last box a few seconds ago) statusNote() for the status bar.
#include "library/module_database.h"
#include "library/progress_pacer.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class MainForm;
namespace Sql {
class Transaction;
}

class AddCommand {
public:
    AddCommand(MainForm &form, const QStringList &paths);
    ~AddCommand();
    AddCommand(const AddCommand &) = delete;
    AddCommand &operator=(const AddCommand &) = delete;

    bool isOpen() const { return m_open; }
    ModuleDataBase::EntryInsertCursor *cursor() { return m_cursor.get(); }
    bool failed() const { return m_cursor && m_cursor->failed(); }
    void advance(int done) { m_progress.advance(done); }
    // Rows from here on (0-based) are the command's own.
    int firstNewRow() const { return m_firstNewRow; }
    // A path the command did not add, and why: told with the command's end, by the same
    // burst rule as a failure to store.
    void refuse(const QString &path, const QString &why);
    bool finish();
    // Why the records were not stored or paths not added, when finish() told it by no box;
    // "" otherwise.
    QString statusNote() const { return m_statusNote; }
    // Every path of the burst that the status bar told, with why, for the note's tooltip;
    // "" when the note says all there is.
    QString statusDetail() const { return m_statusDetail; }

private:
    // A box for the first failure of a burst; the rest of the burst goes to the status bar,
    // which counts the refused paths of the whole burst, not only this command's.
    void tell(const QString &why, const QStringList &refused = QStringList());
    // The paths, for a message about them: a few, then how many more.
    static QString listed(const QStringList &lines);
    // Rows shown before the command without a record: an add may have given them one.
    void forgetRecordsGivenToOlderRows();
    bool storedAny() const;

    MainForm &m_form;
    ModuleDataBase::DbConnection m_conn;
    std::unique_ptr<Sql::Transaction> m_transaction;
    std::unique_ptr<ModuleDataBase::EntryInsertCursor> m_cursor;
    ProgressPacer m_progress;
    int m_firstNewRow = 0;
    QStringList m_paths;
    std::vector<int> m_rowsWithoutRecord;
    QStringList m_refused; // "path: why" 
    bool m_open = false;
    bool m_finished = false;
    bool m_stored = false;
    QString m_statusNote;
    QString m_statusDetail;
};
