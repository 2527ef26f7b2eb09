#include "library/add_command.h"

#include "library/main_form_library_state.h"
#include "platform/controls/list_view.h"
#include "platform/database/sql_transaction.h"
#include "platform/runtime/msg_box.h"
#include "shell/main_form.h"

#include <QElapsedTimer>

#include <algorithm>

namespace {

// A burst of adds into a full disk (many later starts at once, say) tells the user once: not
// again until an add is stored or this long has passed; the rest goes to the status bar.
constexpr qint64 kQuietAfterBoxMs = 10000;
// A message names this many paths, then how many more there are.
constexpr int kNamedPaths = 8;
// The status bar's tooltip names this many of a burst's refused paths, the latest ones.
constexpr int kPathsInDetail = 30;

const QString kLineBreak = QStringLiteral("\r\n");

} // namespace

AddCommand::AddCommand(MainForm &form, const QStringList &paths)
    : m_form(form), m_progress(form.ProgressBar1, int(paths.size())),
      m_firstNewRow(form.ListView1->listModel()->count()), m_paths(paths)
{
    // An imported list's rows have no record; an add of one of their paths gives it one,
    // which a failed commit takes back.
    const ListViewModel *model = form.ListView1->listModel();
    for (int r = 0; r < m_firstNewRow; ++r)
        if (model->tag(r).toLongLong() <= 0)
            m_rowsWithoutRecord.push_back(r);
    // Nothing is stored before the check of the whole file has answered: a file it finds
    // damaged stays as it was found, and the adds are told as not stored.
    ModuleDataBase::WaitForCheck();
    // Without the database nothing is added: rows that could not be kept would look kept.
    // Why is told with the command's end, together with the names.
    if (!ModuleDataBase::OpenDatabase(m_conn, QString(), QString(), false))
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

void AddCommand::refuse(const QString &path, const QString &why)
{
    m_refused.append(path + QStringLiteral("：") + why);
}

QString AddCommand::listed(const QStringList &lines)
{
    QStringList shown = lines.mid(0, kNamedPaths);
    if (lines.size() > kNamedPaths)
        shown.append(QStringLiteral("……共 %1 个").arg(lines.size()));
    return shown.join(kLineBreak);
}

bool AddCommand::storedAny() const
{
    const ListViewModel *model = m_form.ListView1->listModel();
    if (model->count() > m_firstNewRow)
        return true;
    for (int r : m_rowsWithoutRecord)
        if (model->validRow(r) && model->tag(r).toLongLong() > 0)
            return true;
    return false;
}

void AddCommand::forgetRecordsGivenToOlderRows()
{
    ListViewModel *model = m_form.ListView1->listModel();
    for (int r : m_rowsWithoutRecord)
        if (model->validRow(r) && model->tag(r).toLongLong() > 0)
            model->setTag(r, QVariant());
}

bool AddCommand::finish()
{
    if (m_finished)
        return m_stored;
    m_finished = true;
    m_progress.finish();
    if (!m_open) {
        // The file did not open or takes no records (a table of ours is missing, say): the
        // add says why instead of ending as if nothing had been asked.
        tell(ModuleDataBase::DescribeWriteFailure(m_conn) + kLineBreak + listed(m_paths));
        ModuleDataBase::CloseDatabase(m_conn);
        return false;
    }
    bool ok = !m_cursor->failed();
    m_cursor->close();
    ok = ok && !m_cursor->failed() && m_transaction->commit();
    m_transaction.reset();
    m_stored = ok;
    if (ok) {
        if (storedAny())
            m_form.library().writeFailureBox.invalidate();
        if (!m_refused.isEmpty())
            tell(QStringLiteral("以下文件没有加入播放列表：") + kLineBreak + listed(m_refused), m_refused);
    } else {
        ListViewModel *model = m_form.ListView1->listModel();
        std::vector<int> rows;
        for (int r = m_firstNewRow; r < model->count(); ++r)
            rows.push_back(r);
        model->removeRows(rows);
        forgetRecordsGivenToOlderRows();
        tell(ModuleDataBase::DescribeWriteFailure(m_conn) + kLineBreak + listed(m_paths));
    }
    ModuleDataBase::CloseDatabase(m_conn);
    return ok;
}

void AddCommand::tell(const QString &why, const QStringList &refused)
{
    MainForm::LibraryState &state = m_form.library();
    QElapsedTimer &since = state.writeFailureBox;
    if (since.isValid() && since.elapsed() < kQuietAfterBoxMs) {
        m_statusNote = QString(why).replace(kLineBreak, QStringLiteral(" "));
        state.refusedSinceBox += refused;
        const QStringList &all = state.refusedSinceBox;
        if (refused.isEmpty() || all.size() < 2)
            return;
        // Later refusals would hide the earlier ones: the note counts them all and the
        // tooltip names them.
        m_statusNote = QStringLiteral("又有 %1 个文件没有加入播放列表（鼠标停在这里可看全部），最后一个：").arg(all.size()) + all.last();
        QStringList latest = all.mid(std::max<qsizetype>(0, all.size() - kPathsInDetail));
        if (all.size() > kPathsInDetail)
            latest.prepend(QStringLiteral("……之前还有 %1 个").arg(all.size() - kPathsInDetail));
        m_statusDetail = QStringLiteral("以下 %1 个文件没有加入播放列表：\n").arg(all.size()) + latest.join(QLatin1Char('\n'));
    } else {
        // Marked before the box: adds handed over while it is open are part of the burst.
        since.start();
        state.refusedSinceBox.clear();
        MsgBox(why, Vb::vbExclamation);
    }
}
