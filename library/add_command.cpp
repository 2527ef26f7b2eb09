#include "library/add_command.h"

#include "library/main_form_library_state.h"
#include "platform/controls/list_view.h"
#include "platform/database/sql_transaction.h"
#include "platform/runtime/msg_box.h"
#include "shell/main_form.h"

#include <QElapsedTimer>

namespace {

// A burst of adds into a full disk (many later starts at once, say) tells the user once: not
// again until an add is stored or this long has passed; the rest goes to the status bar.
constexpr qint64 kQuietAfterBoxMs = 10000;

} // namespace

AddCommand::AddCommand(MainForm &form, int total)
    : m_form(form), m_progress(form.ProgressBar1, total), m_firstNewRow(form.ListView1->listModel()->count())
{
    // Without the database nothing is added: rows that could not be kept would look kept.
    if (!ModuleDataBase::OpenDatabase(m_conn))
        return;
    m_transaction = std::make_unique<Sql::Transaction>(m_conn.sql());
    m_cursor = std::make_unique<ModuleDataBase::EntryInsertCursor>(ModuleDataBase::OpenEntryInsertCursor(m_conn));
    m_open = m_transaction->isActive() && m_cursor->isOpen();
    if (!m_open) {
        m_cursor.reset();
        m_transaction.reset();
    }
}

AddCommand::~AddCommand()
{
    finish();
}

bool AddCommand::finish()
{
    if (m_finished)
        return m_stored;
    m_finished = true;
    m_progress.finish();
    if (!m_open) {
        // The file opened but takes no records (a table of ours is missing, say): the add
        // says why instead of ending as if nothing had been asked.
        if (m_conn.isOpen())
            tell(ModuleDataBase::DescribeWriteFailure(m_conn));
        ModuleDataBase::CloseDatabase(m_conn);
        return false;
    }
    bool ok = !m_cursor->failed();
    m_cursor->close();
    ok = ok && !m_cursor->failed() && m_transaction->commit();
    m_transaction.reset();
    m_stored = ok;
    if (ok) {
        m_form.library().writeFailureBox.invalidate();
    } else {
        ListViewModel *model = m_form.ListView1->listModel();
        std::vector<int> rows;
        for (int r = m_firstNewRow; r < model->count(); ++r)
            rows.push_back(r);
        model->removeRows(rows);
        tell(ModuleDataBase::DescribeWriteFailure(m_conn));
    }
    ModuleDataBase::CloseDatabase(m_conn);
    return ok;
}

void AddCommand::tell(const QString &why)
{
    QElapsedTimer &since = m_form.library().writeFailureBox;
    if (since.isValid() && since.elapsed() < kQuietAfterBoxMs) {
        m_statusNote = QString(why).replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    } else {
        // Marked before the box: adds handed over while it is open are part of the burst.
        since.start();
        MsgBox(why, Vb::vbExclamation);
    }
}
