#pragma once

// ModuleDataBase: the media database music.dat (albums and their entries).
//
// The file
//   DbPath()            the file's full path: what SetDbPath() set, else App::Path() + "/music.dat".
//   SetDbPath(path)     set once at start-up; it also brings back a database left as
//                       "music.datDDD" by an interrupted compaction (RestoreInterruptedCompaction).
//   PrepareDatabase(path, password)
//                       the start-up check, before the first operation: a missing or empty file
//                       is made anew, a damaged one is renamed aside and replaced by an empty
//                       one, a locked one is left alone; the report says what to tell the user.
//   DbPassword()        the password of the file, a configuration value of the program (not a
//                       user setting): $QUORBEL_DB_PASSWORD, else key "DbPassword" of section
//                       [Database] in "database.ini" in the program data folder, else the
//                       default. FileKey() turns it into the file's raw key; neither is ever
//                       logged or shown. Files keyed with the password itself (earlier
//                       versions) are opened that way once and rekeyed in place.
//   The file is never created by the operations below. A program data folder without one is
//   seeded with an empty encrypted database holding both tables (App::addSeeder, registered
//   when this module is linked; CreateEmptyDatabase does the work).
//   Where music.dat is a symbolic link, compaction and recovery work on the link's target.
//
// One operation
//   ModuleDataBase::DbConnection conn;
//   if (ModuleDataBase::OpenDatabase(conn)) {        // "" path/password = DbPath/DbPassword
//       auto rows = ModuleDataBase::SelectAlbumEntries(conn, CurrentAlbum);
//       ...
//   }
//   ModuleDataBase::CloseDatabase(conn);              // the destructor closes as well
//   OpenDatabase shows its own messages ("找不到数据库文件!", "连接数据库失败！",
//   "连接数据库出错：" + description) through MsgBox and gives false; the operation then runs
//   none of its statements (they all give false / empty on a closed connection). A failure
//   is told once until an open succeeds again; DatabaseLocked() says whether the file was
//   found locked by another program (then later opens give up quickly). Behind the
//   open-per-operation contract one process-wide connection is leased, so only the first
//   operation pays the key derivation; an operation opened while another one on the same
//   thread is still open (events let through) shares that connection.
//
// The statements (every value is bound; none of them opens or closes anything)
//   Albums, table 专辑表 (序号 = position, 专辑名), read in position order:
//     SelectAlbumNames(conn)                 -> names in stored order (Null reads "")
//     DeleteAllAlbums(conn); OpenAlbumTableCursor(conn).AddNew(name)
//                                            the raw steps; prefer the one-transaction forms:
//     RewriteAlbumTable(conn, names)         the album list in node order (trimmed, blank skipped)
//     RenameAlbum(conn, old, new, names)     records and album list together
//     DeleteAlbum(conn, name, names)         records and album list together
//   Entries, table 多媒体表 (id never reused, then 专辑名 文件名 文件路径网址 文件大小 文件类型):
//     SelectAlbumEntries(conn, album[, visit]) records of the album in stored (id) order;
//                                            the visitor form streams (use it for big albums)
//     SelectAlbumEntriesAfter(conn, album, afterId, limit, visit), AlbumEntryReader
//                                            the same in parts; the reader for worker threads
//     SearchEntriesByFileName(conn, text[, visit]) records whose 文件名 contains text, any
//                                            letter case; "%" and "_" in text act as wildcards
//     OpenEntryInsertCursor(conn) + InsertMediaRecord(cursor, record)
//                                            sets record.id at once; one cursor serves one
//                                            adding command and batches its inserts
//     DeleteAlbumEntries(conn, album), RenameAlbumInEntries(conn, old, new)
//     DeleteEntry(conn, id), MoveEntryToAlbum(conn, id, album),
//     SetEntryNameAndPath(conn, id, name, path), SetEntryPathAndSize(conn, id, path, size)
//   Names and paths are stored and compared exactly as given (letter case kept).
//   Several statements that belong together go in one Sql::Transaction(conn.sql()).
//
// Compaction
//   CompactDatabase(path, showMessages, password) writes an encrypted copy "music.datDDD" with
//   the same key, flushes it and renames it over music.dat in one step; music.dat is never
//   missing on the way. Call it at exit, when no operation is open.

#include "platform/database/sql_connection.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace Sql {
class Statement;
class Transaction;
} // namespace Sql

namespace ModuleDataBase {

inline constexpr char kDefaultPassword[] = "KestrelBanjo";

QString DbPath();
void SetDbPath(const QString &path);
QString DbPassword();
// The password configured for a given program data folder.
QString DbPasswordFor(const QString &programFolder);
// The key the file is encrypted with: a raw 256-bit key made from the password by one hash.
// The password is a program value stored beside the file, not a secret a person picks, so
// the engine's key stretching (64,000 rounds at every open) protected nothing and slowed
// every start.
QString FileKey(const QString &password);

// What the start-up check found and did.
struct StartupReport {
    enum class State {
        Ready,     // the file opened as it was
        Created,   // there was none, or an empty one: a new empty database stands there now
        Replaced,  // it was damaged: kept under another name, a new empty database in its place
        Locked,    // another program holds it locked; nothing was changed
        Unusable,  // it cannot be reached, created or replaced; nothing was changed
    };
    State state = State::Ready;
    QString keptAs;  // Replaced: where the damaged file is now
    QString message; // what to tell the user, once; empty when there is nothing to tell
};
StartupReport PrepareDatabase(const QString &path, const QString &password = QString());

// The connection of one operation.
class DbConnection {
public:
    DbConnection();
    ~DbConnection();
    DbConnection(const DbConnection &) = delete;
    DbConnection &operator=(const DbConnection &) = delete;

    bool isOpen() const;
    // The engine connection; a closed one when the opening failed, so statements fail quietly.
    Sql::Connection &sql();
    QString lastError() const;

private:
    friend bool OpenDatabase(DbConnection &, const QString &, const QString &, bool);
    friend void CloseDatabase(DbConnection &);
    friend class EntryInsertCursor;
    friend class AlbumTableCursor;
    std::shared_ptr<Sql::Connection> m_connection;
    Sql::Connection m_closed;
};

// showMessages false: a failure is not told (work that ends a transfer may show no box); the
// next operation that may speak still tells it.
bool OpenDatabase(DbConnection &conn, const QString &path = QString(), const QString &password = QString(),
                  bool showMessages = true);
void CloseDatabase(DbConnection &conn);
bool CompactDatabase(const QString &path, bool showMessages, const QString &password);

// A missing database file with its compaction copy beside it: the copy, when it opens with
// the password and holds both tables, becomes the file again. Nothing is ever deleted.
bool RestoreInterruptedCompaction(const QString &path, const QString &password = QString());
// Writes a new empty encrypted database with both tables; never replaces an existing file.
bool CreateEmptyDatabase(const QString &path, const QString &password);
// Closes the idle shared connection (tests, before the file is replaced by other means).
void ReleaseSharedConnection();
// Whether opening or a statement last failed because another program holds the file locked.
bool DatabaseLocked();
// Forgets earlier failures: what was told to the user and the lock seen.
void ForgetFailures();
// Forgets only a lock that a statement met earlier on; what the last open found stays.
void ForgetStatementFailures();

// Damage met while the program runs (a statement's corrupt-database error, or the quick check
// run once the window is up): remembered for the run and the path, told once, and from then
// on every connection to the file refuses changes, and compaction leaves it alone.
//   NoteDamageIfAny(conn)   after a statement failed on conn; true when the file is damaged
//   CheckDatabaseFile(path, password)
//                           the engine's quick check on a connection of its own (any thread);
//                           false only when the engine finds the file damaged
//   NoteDatabaseDamaged(path)  what the check found, for the run (ignored for another path)
//   DatabaseDamaged()       whether damage was met in this run
//   TellDatabaseDamage()    the one message, with where the file is (nothing when whole or told)
bool NoteDamageIfAny(DbConnection &conn);
bool CheckDatabaseFile(const QString &path, const QString &password);
void NoteDatabaseDamaged(const QString &path);
bool DatabaseDamaged();
void TellDatabaseDamage();

// No change reaches the file before its whole-file check has answered: a damaged file stays
// as it was found.
//   NoteCheckRunning(path, wait)  a check of path runs; wait() blocks until it has answered
//                                 (and calls NoteCheckAnswered)
//   NoteCheckAnswered(path, whole)  its answer, for the run
//   CheckPending()                a check of the current file runs and has not answered yet
//   WaitForCheck()                waits for the running check, or checks here when none has
//                                 run; true when the file may be written
//   WritableAfterCheck(conn)      the same, and a damaged file's conn refuses changes
void NoteCheckRunning(const QString &path, std::function<void()> waitForAnswer);
void NoteCheckAnswered(const QString &path, bool whole);
bool CheckPending();
bool WaitForCheck();
bool WritableAfterCheck(DbConnection &conn);

// One record of 多媒体表.
struct MediaRecord {
    qint64 id = 0;
    QString 专辑名;
    QString 文件名;
    QString 文件路径网址;
    QString 文件大小;
    QString 文件类型;
};

QStringList SelectAlbumNames(DbConnection &conn);
// The same, telling whether the whole table was read (false: a statement failed).
bool SelectAlbumNames(DbConnection &conn, QStringList &names);
bool DeleteAllAlbums(DbConnection &conn);

// Appends albums after the last stored position.
class AlbumTableCursor {
public:
    explicit AlbumTableCursor(DbConnection &conn);
    ~AlbumTableCursor();
    bool AddNew(const QString &albumName);

private:
    std::shared_ptr<Sql::Connection> m_connection; // outlives the statement
    std::unique_ptr<Sql::Statement> m_insert;
};
AlbumTableCursor OpenAlbumTableCursor(DbConnection &conn);

bool RewriteAlbumTable(DbConnection &conn, const QStringList &albumsInNodeOrder);
bool RenameAlbum(DbConnection &conn, const QString &oldName, const QString &newName,
                 const QStringList &albumsInNodeOrder);
bool DeleteAlbum(DbConnection &conn, const QString &albumName, const QStringList &albumsInNodeOrder);

// The record walks: visit gets each record in turn (the same object, refilled) and returns
// false to stop. They give false when a statement failed. The vector forms copy every record.
using RecordVisitor = std::function<bool(const MediaRecord &)>;
bool SelectAlbumEntries(DbConnection &conn, const QString &albumName, const RecordVisitor &visit);
std::vector<MediaRecord> SelectAlbumEntries(DbConnection &conn, const QString &albumName);
bool SearchEntriesByFileName(DbConnection &conn, const QString &text, const RecordVisitor &visit);
std::vector<MediaRecord> SearchEntriesByFileName(DbConnection &conn, const QString &text);
// A long album read in parts: at most limit records (a negative limit: all) whose id is above
// afterId, in id order. Each part is one short statement, so no read holds the file for long.
bool SelectAlbumEntriesAfter(DbConnection &conn, const QString &albumName, qint64 afterId, int limit,
                             const RecordVisitor &visit);

// The same reads for a worker thread, on a connection of its own (never the leased one) to
// the given file, opened without messages. damaged() tells whether the engine found the
// file damaged at the open or the last read.
class AlbumEntryReader {
public:
    AlbumEntryReader(const QString &path, const QString &password);
    ~AlbumEntryReader();
    AlbumEntryReader(const AlbumEntryReader &) = delete;
    AlbumEntryReader &operator=(const AlbumEntryReader &) = delete;

    bool isOpen() const { return m_connection != nullptr; }
    bool readAfter(const QString &albumName, qint64 afterId, int limit, const RecordVisitor &visit);
    // How many records of the album have an id above afterId; -1 when it cannot be told.
    int countAfter(const QString &albumName, qint64 afterId);
    bool damaged() const { return m_damaged; }

private:
    std::shared_ptr<Sql::Connection> m_connection;
    bool m_damaged = false;
};

// Takes new records. Inserts are committed in batches (and when the cursor is closed or
// destroyed), so adding thousands of files does not pay one disk flush each.
class EntryInsertCursor {
public:
    explicit EntryInsertCursor(DbConnection &conn);
    ~EntryInsertCursor();
    EntryInsertCursor(EntryInsertCursor &&) noexcept;
    EntryInsertCursor &operator=(EntryInsertCursor &&) = delete;

    bool isOpen() const;
    // Stores the record (its id is ignored) and gives the new id, also set in record.id;
    // 0 when it failed.
    qint64 insert(MediaRecord &record);
    // Commits what was inserted so far.
    bool flush();
    void close();
    // An insert or a commit failed: what was inserted since the last good commit is gone.
    bool failed() const { return m_failed; }

private:
    std::shared_ptr<Sql::Connection> m_connection;
    std::unique_ptr<Sql::Statement> m_insert;
    std::unique_ptr<Sql::Transaction> m_batch;
    int m_pending = 0;
    qint64 m_batchStartedMs = 0;
    bool m_failed = false;
};
EntryInsertCursor OpenEntryInsertCursor(DbConnection &conn);
qint64 InsertMediaRecord(EntryInsertCursor &cursor, MediaRecord &record);

// Why the last change through conn could not be stored, in the user's words: the disk is
// full, the data folder or the file is read-only, the file is locked, or the engine's text.
QString DescribeWriteFailure(DbConnection &conn);

bool DeleteAlbumEntries(DbConnection &conn, const QString &albumName);
bool RenameAlbumInEntries(DbConnection &conn, const QString &oldName, const QString &newName);
bool DeleteEntry(DbConnection &conn, qint64 id);
bool MoveEntryToAlbum(DbConnection &conn, qint64 id, const QString &albumName);
bool SetEntryNameAndPath(DbConnection &conn, qint64 id, const QString &fileName, const QString &path);
bool SetEntryPathAndSize(DbConnection &conn, qint64 id, const QString &path, const QString &size);

} // namespace ModuleDataBase
