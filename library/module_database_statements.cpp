// The statement vocabulary of the program against music.dat. Every value is bound.
#include "library/module_database.h"

#include "library/module_database_files.h"

#include "platform/database/sql_statement.h"
#include "platform/database/sql_transaction.h"
#include "platform/runtime/text.h"

#include <chrono>

namespace ModuleDataBase {

namespace {

// An adding command commits its inserts in batches: one flush per record would make
// thousands of files take minutes, one flush for all would lose them all in a crash.
constexpr int kInsertBatchRecords = 2000;
// Checked only when a record goes in: a batch left idle stays open until the next insert, flush or
// close, however long that is.
constexpr qint64 kInsertBatchMs = 250;

// visitRecords reads these by position, 0 to 5, so a change of order here needs the same change
// there.
constexpr const char kEntryColumns[] = "id, 专辑名, 文件名, 文件路径网址, 文件大小, 文件类型";

// The steady clock does not follow changes of the system time; only the difference of two readings
// means anything.
qint64 nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Walks the rows into one record reused for each, so a long album costs no growing copy.
bool visitRecords(Sql::Statement &select, const RecordVisitor &visit)
{
    MediaRecord r;
    Sql::Statement::Result step;
    while ((step = select.step()) == Sql::Statement::Result::Row) {
        r.id = select.int64(0);
        r.专辑名 = select.text(1);
        r.文件名 = select.text(2);
        r.文件路径网址 = select.text(3);
        r.文件大小 = select.text(4);
        r.文件类型 = select.text(5);
        // A visitor that has seen enough is no failure, so the answer is still true.
        if (!visit(r))
            return true;
    }
    // False means the read broke off; the rows before that have already reached the visitor.
    return step == Sql::Statement::Result::Done;
}

// condition becomes part of the SQL text, so it must be one of this file's constants with a single
// ?1; only value is bound.
bool visitEntries(DbConnection &conn, const char *condition, const QString &value, const RecordVisitor &visit)
{
    const QByteArray sql = QByteArray("SELECT ") + kEntryColumns + " FROM 多媒体表 WHERE " + condition + " ORDER BY id";
    Sql::Statement select(conn.sql(), sql.constData());
    select.bind(1, value);
    return visitRecords(select, visit);
}

// One part of an album: the statement ends before the next part is read, so the file is
// held only while this part is read.
bool visitAlbumAfter(Sql::Connection &connection, const QString &albumName, qint64 afterId, int limit,
                     const RecordVisitor &visit)
{
    // The next part is found by id, not by an offset, so rows deleted meanwhile cause no skips.
    // With ids 3, 7 and 9 and a limit of 2, afterId 0 gives 3 and 7, then afterId 7 gives 9.
    const QByteArray sql = QByteArray("SELECT ") + kEntryColumns +
                           " FROM 多媒体表 WHERE 专辑名 = ?1 AND id > ?2 ORDER BY id LIMIT ?3";
    Sql::Statement select(connection, sql.constData());
    select.bind(1, albumName).bind(2, afterId).bind(3, qint64(limit));
    return visitRecords(select, visit);
}

// The walk's answer is dropped, so a read cut short looks like a shorter list. A caller that must
// know the difference uses the visitor form.
std::vector<MediaRecord> collect(const std::function<bool(const RecordVisitor &)> &walk)
{
    std::vector<MediaRecord> records;
    walk([&records](const MediaRecord &r) {
        records.push_back(r);
        return true;
    });
    return records;
}

constexpr char kAlbumCondition[] = "专辑名 = ?1";
// Both sides folded, so letter case is ignored beyond ASCII too; the user's "%" and "_"
// stay wildcards, but the text is still a bound value.
constexpr char kSearchCondition[] = "quorbel_fold(文件名) LIKE '%' || quorbel_fold(?1) || '%'";

// A change waits for the check of the whole file; a file found damaged takes none.
bool mayChange(Sql::Connection &connection)
{
    if (WaitForCheck())
        return true;
    Files::keepFromWriting(connection);
    return false;
}

// Runs one changing statement whose values are bound by the caller's binder.
template<typename Binder>
bool change(DbConnection &conn, const char *sql, Binder bind)
{
    // Asked before the statement is prepared, so a refused change never gets as far as its SQL.
    if (!mayChange(conn.sql()))
        return false;
    Sql::Statement statement(conn.sql(), sql);
    // The binder runs within this call, which is why the callers' lambdas may capture their
    // arguments by reference.
    bind(statement);
    return statement.exec();
}

} // namespace

// On false, names holds only what was read before the failure; its former content is gone in
// either case.
bool SelectAlbumNames(DbConnection &conn, QStringList &names)
{
    names.clear();
    Sql::Statement select(conn.sql(), "SELECT 专辑名 FROM 专辑表 ORDER BY 序号, rowid");
    if (!select.isValid())
        return false;
    Sql::Statement::Result step;
    while ((step = select.step()) == Sql::Statement::Result::Row)
        names.append(select.text(0));
    return step == Sql::Statement::Result::Done;
}

QStringList SelectAlbumNames(DbConnection &conn)
{
    QStringList names;
    SelectAlbumNames(conn, names);
    return names;
}

// Empties the album list only; the records in 多媒体表 stay. RewriteAlbumTable calls it inside its
// transaction before filling the list again.
bool DeleteAllAlbums(DbConnection &conn)
{
    return change(conn, "DELETE FROM 专辑表", [](Sql::Statement &) {});
}

// The statement works out the next 序号 itself: an empty table gives coalesce(NULL, 0) + 1 = 1, and
// one holding 1, 2 and 5 gives 6. Names therefore come back in the order they were added.
AlbumTableCursor::AlbumTableCursor(DbConnection &conn)
    : m_connection(conn.m_connection)
    , m_insert(std::make_unique<Sql::Statement>(
          conn.sql(), "INSERT INTO 专辑表 (序号, 专辑名) VALUES ((SELECT coalesce(max(序号), 0) + 1 FROM 专辑表), ?1)"))
{
}

AlbumTableCursor::~AlbumTableCursor() = default;

bool AlbumTableCursor::AddNew(const QString &albumName)
{
    if (!m_connection || !mayChange(*m_connection))
        return false;
    m_insert->bind(1, albumName);
    const bool ok = m_insert->exec();
    // The one prepared statement serves every name, so it is reset after each run, failed or not,
    // before the next bind.
    m_insert->reset();
    return ok;
}

AlbumTableCursor OpenAlbumTableCursor(DbConnection &conn)
{
    return AlbumTableCursor(conn);
}

bool RewriteAlbumTable(DbConnection &conn, const QStringList &albumsInNodeOrder)
{
    // All or nothing: a list cut off half-way would hide every album's records.
    Sql::Transaction transaction(conn.sql());
    if (!transaction.isActive() || !DeleteAllAlbums(conn))
        return false;
    AlbumTableCursor cursor(conn);
    for (const QString &name : albumsInNodeOrder) {
        // Blank names are skipped and use up no number: " A ", "" and "B" are stored as A with 1
        // and B with 2. Duplicates are not filtered here.
        const QString trimmed = Text::Trim(name);
        if (!trimmed.isEmpty() && !cursor.AddNew(trimmed))
            return false;
    }
    return transaction.commit();
}

// The list is written as given, so albumsInNodeOrder must already hold newName in place of
// oldName, or the renamed records belong to an album that is not listed. RewriteAlbumTable opens a
// second Sql::Transaction while this one is active, so the rename depends on transactions that
// nest.
bool RenameAlbum(DbConnection &conn, const QString &oldName, const QString &newName,
                 const QStringList &albumsInNodeOrder)
{
    Sql::Transaction transaction(conn.sql());
    return transaction.isActive() && RenameAlbumInEntries(conn, oldName, newName)
        && RewriteAlbumTable(conn, albumsInNodeOrder) && transaction.commit();
}

// albumsInNodeOrder must already be without albumName; otherwise the album stays listed with no
// records.
bool DeleteAlbum(DbConnection &conn, const QString &albumName, const QStringList &albumsInNodeOrder)
{
    Sql::Transaction transaction(conn.sql());
    return transaction.isActive() && DeleteAlbumEntries(conn, albumName)
        && RewriteAlbumTable(conn, albumsInNodeOrder) && transaction.commit();
}

bool SelectAlbumEntries(DbConnection &conn, const QString &albumName, const RecordVisitor &visit)
{
    return visitEntries(conn, kAlbumCondition, albumName, visit);
}

std::vector<MediaRecord> SelectAlbumEntries(DbConnection &conn, const QString &albumName)
{
    return collect([&](const RecordVisitor &visit) { return SelectAlbumEntries(conn, albumName, visit); });
}

// Since the wildcards stay active, a search for "50%" becomes '%50%%' and also finds "500.mp3".
bool SearchEntriesByFileName(DbConnection &conn, const QString &text, const RecordVisitor &visit)
{
    return visitEntries(conn, kSearchCondition, text, visit);
}

std::vector<MediaRecord> SearchEntriesByFileName(DbConnection &conn, const QString &text)
{
    return collect([&](const RecordVisitor &visit) { return SearchEntriesByFileName(conn, text, visit); });
}

// An afterId of 0 starts at the beginning, and a negative limit means no limit in SQLite;
// PlayListLoader::load passes -1 to read an album whole.
bool SelectAlbumEntriesAfter(DbConnection &conn, const QString &albumName, qint64 afterId, int limit,
                             const RecordVisitor &visit)
{
    return visitAlbumAfter(conn.sql(), albumName, afterId, limit, visit);
}

// Opens a connection of its own instead of taking a DbConnection, so the play list's worker thread
// can read while the window uses another.
AlbumEntryReader::AlbumEntryReader(const QString &path, const QString &password)
{
    Files::OpenFailure failed;
    m_connection = Files::openKeyed(path, password, &failed);
    // Only corruption counts as damage; a file that is locked, for example, just leaves the reader
    // closed.
    m_damaged = failed.kind == Sql::Failure::Corrupt;
}

AlbumEntryReader::~AlbumEntryReader() = default;

bool AlbumEntryReader::readAfter(const QString &albumName, qint64 afterId, int limit, const RecordVisitor &visit)
{
    if (!m_connection)
        return false;
    const bool whole = visitAlbumAfter(*m_connection, albumName, afterId, limit, visit);
    // The statement is gone by now, so the cause is asked of the connection. Once set, m_damaged
    // stays set for later reads.
    if (!whole && m_connection->lastFailure() == Sql::Failure::Corrupt)
        m_damaged = true;
    return whole;
}

// -1 means not counted, unlike 0 for nothing left; PlayListLoader then does without reserving rows
// or setting a total. The count is a read of its own, so it is an estimate for the parts that
// follow.
int AlbumEntryReader::countAfter(const QString &albumName, qint64 afterId)
{
    if (!m_connection)
        return -1;
    Sql::Statement count(*m_connection, "SELECT count(*) FROM 多媒体表 WHERE 专辑名 = ?1 AND id > ?2");
    count.bind(1, albumName).bind(2, afterId);
    if (count.step() != Sql::Statement::Result::Row) {
        if (m_connection->lastFailure() == Sql::Failure::Corrupt)
            m_damaged = true;
        return -1;
    }
    return int(count.int64(0));
}

// Without an open connection m_insert stays null: isOpen() is false and each insert returns 0.
EntryInsertCursor::EntryInsertCursor(DbConnection &conn)
    : m_connection(conn.m_connection)
{
    if (!conn.isOpen())
        return;
    m_insert = std::make_unique<Sql::Statement>(
        *m_connection,
        "INSERT INTO 多媒体表 (专辑名, 文件名, 文件路径网址, 文件大小, 文件类型) VALUES (?1, ?2, ?3, ?4, ?5)");
}

// An open batch moves along; the source is left without one, so its destructor has nothing to
// commit.
EntryInsertCursor::EntryInsertCursor(EntryInsertCursor &&other) noexcept = default;

EntryInsertCursor::~EntryInsertCursor()
{
    // Commits what is pending, but the result is lost here; a caller that must know calls flush()
    // first.
    close();
}

bool EntryInsertCursor::isOpen() const
{
    return m_insert && m_insert->isValid();
}

// The id returned is provisional until its batch is committed: if the 10th insert of a batch
// fails, the nine before it are dropped too, although their ids were already given out.
qint64 EntryInsertCursor::insert(MediaRecord &record)
{
    record.id = 0;
    if (!isOpen())
        return 0;
    if (!mayChange(*m_connection)) {
        m_failed = true;
        return 0;
    }
    // The transaction starts with the first record, so a cursor that is merely open holds none,
    // and the time limit counts from here.
    if (!m_batch) {
        m_batch = std::make_unique<Sql::Transaction>(*m_connection);
        m_batchStartedMs = nowMs();
        m_pending = 0;
    }
    m_insert->bind(1, record.专辑名)
        .bind(2, record.文件名)
        .bind(3, record.文件路径网址)
        .bind(4, record.文件大小)
        .bind(5, record.文件类型);
    const bool ok = m_insert->exec();
    m_insert->reset();
    if (!ok) {
        m_failed = true;
        return 0;
    }
    // This belongs to the connection, not the statement, so it is read before anything else can
    // insert.
    record.id = m_connection->lastInsertRowId();
    // The count includes this record, so the 2000th insert of a batch commits it.
    if (++m_pending >= kInsertBatchRecords || nowMs() - m_batchStartedMs >= kInsertBatchMs) {
        // A batch that did not reach the disk took this record with it.
        if (!flush())
            record.id = 0;
    }
    return record.id;
}

bool EntryInsertCursor::flush()
{
    // True here means only that nothing is waiting, not that earlier batches succeeded.
    if (!m_batch)
        return true;
    if (m_failed) {
        // After a failed insert the engine may have rolled everything back already; the
        // batch is dropped, and what made it fail stays the connection's last failure.
        m_batch.reset();
        m_pending = 0;
        return false;
    }
    const bool ok = m_batch->commit();
    m_batch.reset();
    m_pending = 0;
    // m_failed is not cleared again in this cursor, so its later batches are dropped as well;
    // adding goes on with a new cursor.
    if (!ok)
        m_failed = true;
    return ok;
}

// The order matters: the batch ends and the statement goes while the connection is still held. A
// second call finds nothing to do.
void EntryInsertCursor::close()
{
    flush();
    m_insert.reset();
    m_connection.reset();
}

EntryInsertCursor OpenEntryInsertCursor(DbConnection &conn)
{
    return EntryInsertCursor(conn);
}

qint64 InsertMediaRecord(EntryInsertCursor &cursor, MediaRecord &record)
{
    return cursor.insert(record);
}

bool DeleteAlbumEntries(DbConnection &conn, const QString &albumName)
{
    return change(conn, "DELETE FROM 多媒体表 WHERE 专辑名 = ?1",
                  [&](Sql::Statement &s) { s.bind(1, albumName); });
}

// If newName already has records, the two albums merge, and their records can no longer be told
// apart by album.
bool RenameAlbumInEntries(DbConnection &conn, const QString &oldName, const QString &newName)
{
    return change(conn, "UPDATE 多媒体表 SET 专辑名 = ?1 WHERE 专辑名 = ?2",
                  [&](Sql::Statement &s) { s.bind(1, newName).bind(2, oldName); });
}

bool DeleteEntry(DbConnection &conn, qint64 id)
{
    return change(conn, "DELETE FROM 多媒体表 WHERE id = ?1", [&](Sql::Statement &s) { s.bind(1, id); });
}

// The entry keeps its id, and albums are read in id order: entry 5 moved to an album holding 3 and
// 9 appears between them, not at the end.
bool MoveEntryToAlbum(DbConnection &conn, qint64 id, const QString &albumName)
{
    return change(conn, "UPDATE 多媒体表 SET 专辑名 = ?1 WHERE id = ?2",
                  [&](Sql::Statement &s) { s.bind(1, albumName).bind(2, id); });
}

bool SetEntryNameAndPath(DbConnection &conn, qint64 id, const QString &fileName, const QString &path)
{
    return change(conn, "UPDATE 多媒体表 SET 文件名 = ?1, 文件路径网址 = ?2 WHERE id = ?3",
                  [&](Sql::Statement &s) { s.bind(1, fileName).bind(2, path).bind(3, id); });
}

// 文件名 stays as it was, so the file-name search still goes by the old name; SetEntryNameAndPath
// changes both name and path.
bool SetEntryPathAndSize(DbConnection &conn, qint64 id, const QString &path, const QString &size)
{
    return change(conn, "UPDATE 多媒体表 SET 文件路径网址 = ?1, 文件大小 = ?2 WHERE id = ?3",
                  [&](Sql::Statement &s) { s.bind(1, path).bind(2, size).bind(3, id); });
}

} // namespace ModuleDataBase
