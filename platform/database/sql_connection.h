#pragma once

#include <QString>

struct sqlite3;

// A thin RAII layer over the SQLCipher C API. Values always travel as bound parameters
// (Sql::Statement); the key only ever goes through sqlite3_key or a bound ATTACH argument.
namespace Sql {

// The engine's result codes that callers tell apart.
enum class Failure {
    None,
    Busy,     // another connection holds the file locked
    NotADb,   // wrong key, or not an encrypted database at all
    Corrupt,  // damaged or cut short
    CantOpen, // the file cannot be opened (permissions, a folder, gone), or is read-only
    Full,     // no room to write: the disk or the user's quota is full, or a size limit met
    Other,
};

// Another process may hold the file briefly.
inline constexpr int kDefaultBusyTimeoutMs = 3000;

// The key text of a raw 256-bit key: the engine uses it as the key itself, with no key
// derivation. Any other text is a passphrase, stretched by the engine at every open.
QString rawKeyText(const QByteArray &key32);

enum class OpenMode {
    Existing, // the file must exist; it is never created
    Create,   // a missing file is created (only for setting up a new store)
};

class Connection {
public:
    Connection() = default;
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Opens the file and keys it. SQLCipher only notices a wrong key at the first read,
    // so one is made here: a wrong key or a file that is no database fails now, with the
    // engine's description in lastError(), and leaves the connection closed.
    bool open(const QString &path, const QString &key, OpenMode mode = OpenMode::Existing,
              int busyTimeoutMs = kDefaultBusyTimeoutMs);
    void close();
    bool isOpen() const { return m_db != nullptr; }
    const QString &path() const { return m_path; }

    // Runs statements that carry no values (schema, pragmas, savepoints).
    bool exec(const char *sql);
    qint64 lastInsertRowId() const;
    int changes() const;
    bool inTransaction() const;

    // Registers a deterministic one-argument text function for use in statements.
    using TextFunction = QString (*)(const QString &);
    bool createFunction(const char *name, TextFunction fn);

    // Writes a complete copy of the open database into a new file encrypted with key.
    // The copy must not exist yet; both path and key are bound, never spliced. After a
    // failure a partial copy may be left for the caller to remove.
    bool exportTo(const QString &copyPath, const QString &key);

    // Re-encrypts the whole file with another key, in one transaction of the engine's.
    bool rekey(const QString &key);
    void setBusyTimeout(int ms);

    QString lastError() const { return m_lastError; }
    // The kind of the last failure; None after clearFailure().
    Failure lastFailure() const { return m_lastFailure; }
    void setLastError(const QString &error) { m_lastError = error; }
    void setLastError(const QString &error, int engineCode);
    void setLastError(const QString &error, Failure failure)
    {
        m_lastError = error;
        m_lastFailure = failure;
    }
    void clearFailure() { m_lastFailure = Failure::None; }
    // The engine's description of its last failure.
    QString engineError() const;

    sqlite3 *handle() const { return m_db; }

    // Savepoint depth, kept by Sql::Transaction so that transactions nest.
    int enterSavepoint() { return ++m_savepointDepth; }
    void leaveSavepoint() { --m_savepointDepth; }

private:
    sqlite3 *m_db = nullptr;
    QString m_path;
    QString m_lastError;
    Failure m_lastFailure = Failure::None;
    int m_savepointDepth = 0;
};

} // namespace Sql
