#include "library/module_database.h"

#include "library/module_database_schema.h"
#include "platform/database/file_sync.h"
#include "platform/database/sql_statement.h"
#include "platform/runtime/app.h"
#include "platform/runtime/msg_box.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSettings>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

namespace ModuleDataBase {

namespace {

const QString kCopySuffix = QStringLiteral("DDD");
const QString kJournalSuffix = QStringLiteral("-journal");

struct FileIdentity {
    dev_t dev = 0;
    ino_t ino = 0;
    bool operator==(const FileIdentity &) const = default;
};

std::optional<FileIdentity> identityOf(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return FileIdentity{st.st_dev, st.st_ino};
}

// The one connection that operations lease, so that only the first pays the key derivation.
// It is bound to the file it opened: another path, another password or another file at the
// path (compaction replaced it) opens a new one.
struct SharedConnection {
    QMutex mutex;
    std::shared_ptr<Sql::Connection> connection;
    QString path;
    QString password;
    FileIdentity identity;
    Qt::HANDLE owner = nullptr;

    bool inUse() const { return connection && connection.use_count() > 1; }
    void drop()
    {
        connection.reset();
        path.clear();
        password.clear();
    }
};

SharedConnection &shared()
{
    static SharedConnection s;
    return s;
}

struct PathState {
    QMutex mutex;
    QString path;
};

PathState &pathState()
{
    static PathState s;
    return s;
}

std::shared_ptr<Sql::Connection> openConnection(const QString &path, const QString &password, QString *error)
{
    auto connection = std::make_shared<Sql::Connection>();
    if (!connection->open(path, password) || !registerFunctions(*connection)) {
        *error = connection->lastError();
        return nullptr;
    }
    return connection;
}

// Hands out the shared connection when it is idle or already leased on this thread;
// otherwise a private one.
std::shared_ptr<Sql::Connection> leaseConnection(const QString &path, const QString &password,
                                                 const FileIdentity &identity, QString *error)
{
    SharedConnection &s = shared();
    QMutexLocker lock(&s.mutex);
    const Qt::HANDLE self = QThread::currentThreadId();
    const bool matches = s.connection && s.path == path && s.password == password && s.identity == identity;
    if (matches && (!s.inUse() || s.owner == self)) {
        s.owner = self;
        return s.connection;
    }
    if (s.inUse())
        return openConnection(path, password, error);
    s.drop();
    auto connection = openConnection(path, password, error);
    if (connection) {
        s.connection = connection;
        s.path = path;
        s.password = password;
        s.identity = identity;
        s.owner = self;
    }
    return connection;
}

void showError(bool show, const QString &text)
{
    if (show)
        MsgBox(text, Vb::vbCritical);
}

bool fileExists(const QString &path)
{
    return QFileInfo::exists(path);
}

// The engine treats a journal as one to roll back when its first byte is not zero.
bool isLiveJournal(const QString &journal)
{
    QFile f(journal);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    char first = 0;
    return f.read(&first, 1) == 1 && first != 0;
}

// Both tables present: enough to trust a copy as the database.
bool holdsBothTables(Sql::Connection &connection)
{
    Sql::Statement s(connection, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN (?1, ?2)");
    s.bind(1, QStringLiteral("专辑表")).bind(2, QStringLiteral("多媒体表"));
    return s.next() && s.int64(0) == 2;
}

qint64 rowCount(Sql::Connection &connection, const char *sql)
{
    Sql::Statement s(connection, sql);
    return s.next() ? s.int64(0) : -1;
}

bool sameContent(Sql::Connection &a, Sql::Connection &b)
{
    for (const char *sql : {"SELECT count(*) FROM 专辑表", "SELECT count(*) FROM 多媒体表"}) {
        const qint64 n = rowCount(a, sql);
        if (n < 0 || n != rowCount(b, sql))
            return false;
    }
    return true;
}

// Writes the compacted copy and renames it over the file; gives why it could not.
// No message is shown from here: a message box lets events through, and an operation
// started from one must not find the shared connection locked.
QString compactInto(const QString &path, const QString &copy, const QString &password)
{
    SharedConnection &s = shared();
    QMutexLocker lock(&s.mutex);
    // An operation still open would go on writing into the replaced file.
    if (s.inUse() && s.path == path)
        return QStringLiteral("数据库正在使用");
    s.drop();

    QString error;
    {
        Sql::Connection source;
        Sql::Connection check;
        if (!source.open(path, password)) {
            error = source.lastError();
        } else if (!source.exportTo(copy, password)) {
            error = source.lastError();
        } else if (!check.open(copy, password)) {
            error = check.lastError();
        } else if (!sameContent(source, check)) {
            error = QStringLiteral("the copy is incomplete");
        }
    }
    // A live journal beside the file would be rolled back into the new one. Opening the
    // source has already rolled back a crashed one; what may stay is an inert leftover.
    if (error.isEmpty() && isLiveJournal(path + kJournalSuffix))
        error = QStringLiteral("the database has an unfinished transaction");
    if (error.isEmpty() && Sql::syncFile(copy, &error))
        Sql::replaceFile(copy, path, &error);
    return error;
}

// Seeds a newly set-up program data folder with an empty database.
void seedFolder(const QString &folder)
{
    const QString path = folder + QStringLiteral("/music.dat");
    if (fileExists(path) || fileExists(path + kCopySuffix))
        return;
    CreateEmptyDatabase(path, DbPasswordFor(folder));
}

const bool kSeederRegistered = [] {
    App::addSeeder(seedFolder);
    return true;
}();

} // namespace

QString DbPath()
{
    PathState &s = pathState();
    {
        QMutexLocker lock(&s.mutex);
        if (!s.path.isEmpty())
            return s.path;
    }
    return App::Path() + QStringLiteral("/music.dat");
}

void SetDbPath(const QString &path)
{
    {
        PathState &s = pathState();
        QMutexLocker lock(&s.mutex);
        s.path = path;
    }
    if (!path.isEmpty())
        RestoreInterruptedCompaction(path);
}

QString DbPasswordFor(const QString &programFolder)
{
    const QString fromEnvironment = qEnvironmentVariable("QUORBEL_DB_PASSWORD");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    const QString config = programFolder + QStringLiteral("/database.ini");
    if (fileExists(config)) {
        QSettings settings(config, QSettings::IniFormat);
        const QString configured = settings.value(QStringLiteral("Database/DbPassword")).toString();
        if (!configured.isEmpty())
            return configured;
    }
    return QString::fromLatin1(kDefaultPassword);
}

QString DbPassword()
{
    return DbPasswordFor(App::Path());
}

DbConnection::DbConnection() = default;

DbConnection::~DbConnection()
{
    CloseDatabase(*this);
}

bool DbConnection::isOpen() const
{
    return m_connection && m_connection->isOpen();
}

Sql::Connection &DbConnection::sql()
{
    return isOpen() ? *m_connection : m_closed;
}

QString DbConnection::lastError() const
{
    return m_connection ? m_connection->lastError() : m_closed.lastError();
}

bool OpenDatabase(DbConnection &conn, const QString &pathArg, const QString &passwordArg)
{
    const QString path = pathArg.isEmpty() ? DbPath() : pathArg;
    const QString password = passwordArg.isEmpty() ? DbPassword() : passwordArg;
    if (!fileExists(path))
        RestoreInterruptedCompaction(path, password);
    const auto identity = identityOf(path);
    if (!identity) {
        MsgBox(QStringLiteral("找不到数据库文件!"), Vb::vbCritical);
        return false;
    }
    CloseDatabase(conn);
    QString error;
    conn.m_connection = leaseConnection(path, password, *identity, &error);
    if (conn.isOpen())
        return true;
    conn.m_connection.reset();
    conn.m_closed.setLastError(error);
    if (error.isEmpty())
        MsgBox(QStringLiteral("连接数据库失败！"), Vb::vbCritical);
    else
        MsgBox(QStringLiteral("连接数据库出错：") + error, Vb::vbCritical);
    return false;
}

void CloseDatabase(DbConnection &conn)
{
    // A leased connection stays open for the next operation; a private one closes here.
    conn.m_connection.reset();
}

void PrewarmConnection(const QString &path, const QString &password)
{
    const auto identity = identityOf(path);
    if (!identity)
        return;
    SharedConnection &s = shared();
    // The first operation waits on the shared connection's lock while this runs, then
    // finds the connection ready; a failure leaves it to open (and report) as usual.
    QMutexLocker lock(&s.mutex);
    if (s.connection)
        return; // an operation came first: never pay for a second connection
    QString error;
    if (auto connection = openConnection(path, password, &error)) {
        s.connection = connection;
        s.path = path;
        s.password = password;
        s.identity = *identity;
        s.owner = nullptr;
    }
}

void ReleaseSharedConnection()
{
    SharedConnection &s = shared();
    QMutexLocker lock(&s.mutex);
    if (!s.inUse())
        s.drop();
}

bool CreateEmptyDatabase(const QString &path, const QString &password)
{
    if (fileExists(path))
        return false;
    // Built beside the target and linked into place, so a half-made file never carries the name.
    const QString temp = path + QStringLiteral(".new");
    QFile::remove(temp);
    QFile::remove(temp + kJournalSuffix);
    bool ok = false;
    {
        Sql::Connection c;
        ok = c.open(temp, password, Sql::OpenMode::Create) && createSchema(c);
    }
    ok = ok && Sql::syncFile(temp);
    if (ok) {
        ::chmod(QFile::encodeName(temp).constData(), 0600);
        ok = ::link(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) == 0;
    }
    QFile::remove(temp);
    return ok;
}

bool RestoreInterruptedCompaction(const QString &path, const QString &passwordArg)
{
    const QString copy = path + kCopySuffix;
    if (fileExists(path) || !fileExists(copy))
        return false;
    const QString password = passwordArg.isEmpty() ? DbPassword() : passwordArg;
    {
        // Opening rolls back a hot journal the copy may have; a copy without both tables
        // (an export cut short) is left alone for the user.
        Sql::Connection c;
        if (!c.open(copy, password) || !holdsBothTables(c))
            return false;
    }
    if (isLiveJournal(copy + kJournalSuffix))
        return false;
    return Sql::syncFile(copy) && Sql::replaceFile(copy, path);
}

bool CompactDatabase(const QString &pathArg, bool showMessages, const QString &passwordArg)
{
    const QString path = pathArg.isEmpty() ? DbPath() : pathArg;
    const QString password = passwordArg.isEmpty() ? DbPassword() : passwordArg;
    const QString copy = path + kCopySuffix;
    const QString failed = QStringLiteral("压缩数据库出错：");

    // A copy beside a missing database is the database: bring it back, never delete it.
    if (!fileExists(path))
        RestoreInterruptedCompaction(path, password);
    const auto identity = identityOf(path);
    if (!identity) {
        showError(showMessages, failed + QStringLiteral("找不到数据库文件"));
        return false;
    }
    QFile::remove(copy);
    QFile::remove(copy + kJournalSuffix);
    if (fileExists(copy) || fileExists(copy + kJournalSuffix)) {
        showError(showMessages, QStringLiteral("无法压缩数据库！"));
        return false;
    }

    const QString error = compactInto(path, copy, password);
    if (!error.isEmpty()) {
        QFile::remove(copy);
        QFile::remove(copy + kJournalSuffix);
        showError(showMessages, failed + error);
        return false;
    }
    if (showMessages)
        MsgBox(QStringLiteral("压缩数据库完成！"), Vb::vbInformation);
    return true;
}

} // namespace ModuleDataBase
