#pragma once

// One adding command on the play list: the database, one transaction and one insert cursor
// for the whole batch, the rows it appends, and the progress bar.
//
//   AddCommand command(form, paths.size());
//   for (...) {
//       form.本地文件加入播放列表(path, command.cursor());
//       if (command.failed()) break;          // the rest could not be stored either
//       command.advance(++done);
//   }
//   command.finish();                          // commits; false: the rows are taken out again
//
// The records reach the disk with the one commit at the end. When that commit (or an insert)
// fails, the engine has rolled back every record of the command: the rows it appended would
// show entries that vanish at the next start and hold ids the next add may be given again,
// so they leave the list, and the user is told once why: a box, or within a burst of failing
// adds (no add stored, the last box a few seconds ago) statusNote() for the status bar.
#include "library/module_database.h"
#include "library/progress_pacer.h"

#include <QString>

#include <memory>

class MainForm;
namespace Sql {
class Transaction;
}

class AddCommand {
public:
    AddCommand(MainForm &form, int total);
    ~AddCommand();
    AddCommand(const AddCommand &) = delete;
    AddCommand &operator=(const AddCommand &) = delete;

    bool isOpen() const { return m_open; }
    ModuleDataBase::EntryInsertCursor *cursor() { return m_cursor.get(); }
    bool failed() const { return m_cursor && m_cursor->failed(); }
    void advance(int done) { m_progress.advance(done); }
    // Rows from here on (0-based) are the command's own.
    int firstNewRow() const { return m_firstNewRow; }
    bool finish();
    // Why the records were not stored, when finish() told it by no box; "" otherwise.
    QString statusNote() const { return m_statusNote; }

private:
    // A box for the first failure of a burst; the rest of the burst goes to the status bar.
    void tell(const QString &why);

    MainForm &m_form;
    ModuleDataBase::DbConnection m_conn;
    std::unique_ptr<Sql::Transaction> m_transaction;
    std::unique_ptr<ModuleDataBase::EntryInsertCursor> m_cursor;
    ProgressPacer m_progress;
    int m_firstNewRow = 0;
    bool m_open = false;
    bool m_finished = false;
    bool m_stored = false;
    QString m_statusNote;
};
