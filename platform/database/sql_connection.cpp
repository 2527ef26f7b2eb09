/*
 * Wraps one SQLCipher database handle: open() sets the key and proves it with a first read, and
 * the other methods work on that handle until close() clears it. Errors are kept as a text and a
 * Failure class, which setLastError derives from the engine's result code. Statement objects run
 * on the same handle, so they should be finalized before it is closed.
 */
#include "platform/database/sql_connection.h"

#include "platform/database/sql_statement.h"

#include <QFile>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace Sql {

namespace {

void textFunctionTrampoline(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    auto fn = reinterpret_cast<Connection::TextFunction>(sqlite3_user_data(ctx));
    // NULL stays NULL, so the registered function is never called for it.
    if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    // Asked after sqlite3_value_text, which may convert the value, so the size is that of the
    // UTF-8 form.
    const int size = sqlite3_value_bytes(argv[0]);
    const QByteArray out = fn(QString::fromUtf8(bytes, size)).toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, since out is gone on return.
    sqlite3_result_text(ctx, out.constData(), int(out.size()), SQLITE_TRANSIENT);
}

Failure failureOf(int engineCode)
{
    // The low byte is the primary code, and open() turns extended codes on. SQLITE_BUSY_SNAPSHOT,
    // 517, gives 517 & 0xff = 5, which is SQLITE_BUSY.
    switch (engineCode & 0xff) {
    case SQLITE_OK:
        return Failure::None;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return Failure::Busy;
    case SQLITE_NOTADB:
        return Failure::NotADb;
    case SQLITE_CORRUPT:
        return Failure::Corrupt;
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_READONLY:
        return Failure::CantOpen;
    default:
        return Failure::Other;
    }
}

} // namespace

// SQLCipher takes this form as the key itself instead of deriving one from a passphrase. 32 bytes
// give 64 hex digits; the length is not checked here.
QString rawKeyText(const QByteArray &key32)
{
    return QStringLiteral("x'%1'").arg(QString::fromLatin1(key32.toHex()));
}

Connection::~Connection()
{
    close();
}

bool Connection::open(const QString &path, const QString &key, OpenMode mode, int busyTimeoutMs)
{
    // The old handle goes first, so a failed open leaves the connection closed rather than on the
    // earlier database.
    close();
    m_lastError.clear();
    m_lastFailure = Failure::None;
    // SQLITE_OPEN_NOMUTEX drops SQLite's own locking: two threads must not use this connection at
    // the same time. Without the create flag a missing file is an error.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    if (mode == OpenMode::Create)
        flags |= SQLITE_OPEN_CREATE;
    const QByteArray file = QFile::encodeName(path);
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(file.constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite can hand back a handle even when opening fails; its message is read before that
        // handle is closed. db is null only when none could be allocated.
        m_lastError = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        m_lastFailure = failureOf(rc);
        sqlite3_close(db);
        return false;
    }
    m_db = db;
    m_path = path;
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, busyTimeoutMs);

    // An empty key would leave the file in clear; this layer only keeps encrypted stores.
    const QByteArray keyBytes = key.toUtf8();
    if (keyBytes.isEmpty() || sqlite3_key(m_db, keyBytes.constData(), int(keyBytes.size())) != SQLITE_OK) {
        close();
        m_lastError = QStringLiteral("the key was refused");
        m_lastFailure = Failure::Other;
        return false;
    }
    // The key derivation and its check happen at the first read.
    Statement probe(*this, "SELECT count(*) FROM sqlite_master");
    if (probe.step() != Statement::Result::Row) {
        const QString error = probe.lastError();
        const Failure failure = m_lastFailure;
        // Finalized before close(), as sqlite3_close_v2 would otherwise keep the handle alive
        // until the probe goes out of scope.
        probe.finalize();
        close();
        m_lastError = error;
        m_lastFailure = failure;
        return false;
    }
    return true;
}

bool Connection::rekey(const QString &key)
{
    const QByteArray keyBytes = key.toUtf8();
    if (!m_db || keyBytes.isEmpty()) {
        m_lastError = QStringLiteral("database not open");
        m_lastFailure = Failure::Other;
        return false;
    }
    // SQLCipher rewrites every page under the new key, so this takes longer as the file grows.
    const int rc = sqlite3_rekey(m_db, keyBytes.constData(), int(keyBytes.size()));
    if (rc != SQLITE_OK) {
        setLastError(engineError(), rc);
        return false;
    }
    return true;
}

void Connection::setBusyTimeout(int ms)
{
    // Lasts only for the current handle; open() sets the timeout from its own argument.
    if (m_db)
        sqlite3_busy_timeout(m_db, ms);
}

void Connection::setLastError(const QString &error, int engineCode)
{
    m_lastError = error;
    m_lastFailure = failureOf(engineCode);
    // A write the kernel refused for want of room reaches us as an I/O error (or as "full"
    // for a short write): the system's own error tells which.
    if (m_db && ((engineCode & 0xff) == SQLITE_IOERR || (engineCode & 0xff) == SQLITE_FULL)) {
        // Reports the latest system error on the handle, so setLastError has to run before another
        // engine call.
        const int err = sqlite3_system_errno(m_db);
        if ((engineCode & 0xff) == SQLITE_FULL || err == ENOSPC || err == EDQUOT || err == EFBIG)
            m_lastFailure = Failure::Full;
    }
}

void Connection::close()
{
    if (!m_db)
        return;
    // Statements are RAII objects finalized before this; close_v2 copes with stragglers.
    sqlite3_close_v2(m_db);
    // With the handle cleared, a second close(), such as the destructor's, does nothing.
    m_db = nullptr;
    m_savepointDepth = 0;
}

bool Connection::exec(const char *sql)
{
    if (!m_db) {
        m_lastError = QStringLiteral("database not open");
        return false;
    }
    char *err = nullptr;
    // sql may hold several statements; they run in order up to the first failure, and outside a
    // transaction the earlier ones stay done. The message belongs to the caller, hence
    // sqlite3_free, which accepts null.
    if (const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &err); rc != SQLITE_OK) {
        setLastError(err ? QString::fromUtf8(err) : engineError(), rc);
        sqlite3_free(err);
        return false;
    }
    return true;
}

qint64 Connection::lastInsertRowId() const
{
    return m_db ? qint64(sqlite3_last_insert_rowid(m_db)) : 0;
}

int Connection::changes() const
{
    return m_db ? sqlite3_changes(m_db) : 0;
}

bool Connection::inTransaction() const
{
    // Autocommit is off between a BEGIN or outermost SAVEPOINT and its end.
    return m_db && sqlite3_get_autocommit(m_db) == 0;
}

bool Connection::createFunction(const char *name, TextFunction fn)
{
    if (!m_db)
        return false;
    // SQLITE_DETERMINISTIC promises the same result for the same text, so fn must not depend on
    // changing state. The function pointer itself travels as the user data that the trampoline
    // casts back.
    const int rc = sqlite3_create_function_v2(m_db, name, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                              reinterpret_cast<void *>(fn), textFunctionTrampoline,
                                              nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        m_lastError = engineError();
        return false;
    }
    return true;
}

bool Connection::exportTo(const QString &copyPath, const QString &key)
{
    if (!m_db) {
        m_lastError = QStringLiteral("database not open");
        return false;
    }
    // The copy is made here, empty and private: an attached file inherits the main
    // file's open flags, which never allow creating one.
    const int fd = ::open(QFile::encodeName(copyPath).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        m_lastError = QStringLiteral("cannot create the copy: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    ::close(fd);
    {
        Statement attach(*this, "ATTACH DATABASE ?1 AS quorbel_copy KEY ?2");
        // Bound values need no escaping, which matters for a key in the x'...' form with its
        // quotes.
        attach.bind(1, copyPath).bind(2, key);
        if (!attach.exec()) {
            m_lastError = attach.lastError();
            return false;
        }
    }
    bool ok;
    QString error;
    {
        // The inner scope finalizes this statement before the DETACH, which SQLite refuses while
        // the attached database is in use.
        Statement copy(*this, "SELECT sqlcipher_export('quorbel_copy')");
        ok = copy.exec();
        error = copy.lastError();
    }
    // Runs after a failed export too, so the name is free for the next one. The export's own error
    // takes precedence over a detach error.
    if (!exec("DETACH DATABASE quorbel_copy")) {
        if (ok)
            error = m_lastError;
        ok = false;
    }
    // exec() may have put its own message here, so the chosen one is written back.
    m_lastError = error;
    return ok;
}

QString Connection::engineError() const
{
    return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("database not open");
}

} // namespace Sql
