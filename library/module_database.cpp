#include "library/module_database.h"

#include "library/module_database_files.h"
#include "library/module_database_schema.h"
#include "platform/database/file_sync.h"
#include "platform/database/sql_statement.h"
#include "platform/runtime/app.h"
#include "platform/runtime/msg_box.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSettings>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

namespace ModuleDataBase {

using namespace Files;

namespace {

// While the file is found locked, later opens give up quickly: each would otherwise wait
// the whole busy time-out and freeze the window.
constexpr int kLockedRetryMs = 200;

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

// The one connection that operations lease, so that only the first pays for opening.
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

// What the user has been told about opening the database, and whether it was locked.
struct OpenState {
    QMutex mutex;
    QString toldFailure;
    bool locked = false;
};

OpenState &openState()
{
    static OpenState s;
    return s;
}

int openBusyTimeout()
{
    OpenState &o = openState();
    QMutexLocker lock(&o.mutex);
    return o.locked ? kLockedRetryMs : Sql::kDefaultBusyTimeoutMs;
}

std::shared_ptr<Sql::Connection> openConnection(const QString &path, const QString &password, OpenFailure *failed)
{
    return openKeyed(path, password, failed, openBusyTimeout());
}

// Hands out the shared connection when it is idle or already leased on this thread;
// otherwise a private one.
std::shared_ptr<Sql::Connection> leaseConnection(const QString &path, const QString &password,
                                                 const FileIdentity &identity, OpenFailure *failed)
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
        return openConnection(path, password, failed);
    s.drop();
    auto connection = openConnection(path, password, failed);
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
    if (s.inUse())
        return QStringLiteral("数据库正在使用");
    s.drop();

    QString error;
    {
        OpenFailure failed;
        const auto source = openConnection(path, password, &failed);
        Sql::Connection check;
        if (!source) {
            error = failed.error;
        } else if (!source->exportTo(copy, FileKey(password))) {
            error = source->lastError();
        } else if (!check.open(copy, FileKey(password))) {
            error = check.lastError();
        } else if (!sameContent(*source, check)) {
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

// A file keyed the old way, opened so: whether the engine finds a page of it damaged (the
// known damage of its path counts without a second look).
bool legacyDamaged(Sql::Connection &legacy, const QString &path)
{
    const QString dbPath = DbPath();
    if (DatabaseDamaged() && (path == dbPath || resolved(path) == resolved(dbPath)))
        return true;
    Sql::Statement check(legacy, "PRAGMA quick_check(1)");
    if (check.next())
        return check.text(0) != QLatin1String("ok");
    return legacy.lastFailure() == Sql::Failure::Corrupt || legacy.lastFailure() == Sql::Failure::NotADb;
}

// Gives a program data folder without a database an empty one.
void seedFolder(const QString &folder)
{
    const QString path = folder + QStringLiteral("/music.dat");
    if (Files::exists(path) || Files::exists(path + kCopySuffix))
        return;
    CreateEmptyDatabase(path, DbPasswordFor(folder));
}

const bool kSeederRegistered = [] {
    App::addSeeder(seedFolder);
    return true;
}();

} // namespace

namespace Files {

bool exists(const QString &path)
{
    return QFileInfo::exists(path);
}

QString resolved(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isSymLink())
        return path;
    const QString target = info.canonicalFilePath();
    // A link to nothing yet: its target is where the file belongs.
    return target.isEmpty() ? info.symLinkTarget() : target;
}

bool isLiveJournal(const QString &journal)
{
    QFile f(journal);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    char first = 0;
    return f.read(&first, 1) == 1 && first != 0;
}

int programTableCount(Sql::Connection &connection)
{
    Sql::Statement s(connection, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN (?1, ?2)");
    s.bind(1, QStringLiteral("专辑表")).bind(2, QStringLiteral("多媒体表"));
    return s.next() ? int(s.int64(0)) : -1;
}

bool holdsBothTables(Sql::Connection &connection)
{
    return programTableCount(connection) == 2;
}

std::shared_ptr<Sql::Connection> openKeyed(const QString &path, const QString &password, OpenFailure *failed,
                                           int busyTimeoutMs)
{
    auto connection = std::make_shared<Sql::Connection>();
    if (!connection->open(path, FileKey(password), Sql::OpenMode::Existing, busyTimeoutMs)) {
        *failed = {connection->lastError(), connection->lastFailure()};
        if (failed->kind != Sql::Failure::NotADb)
            return nullptr;
        // A file written before the raw key: its key is the password itself, stretched by
        // the engine. It is rekeyed in place, so this costs one start only.
        auto legacy = std::make_shared<Sql::Connection>();
        if (!legacy->open(path, password, Sql::OpenMode::Existing, busyTimeoutMs))
            return nullptr;
        // The rekey rewrites every page: a damaged file is never given it. It stays as it is,
        // readable the old way as far as it can be read, and is told as damaged.
        if (legacyDamaged(*legacy, path)) {
            noteDamageAt(path);
            keepFromWriting(*legacy);
        } else if (!legacy->rekey(FileKey(password))) {
            // A failed rekey (a read-only file) leaves it readable the old way; compaction
            // writes its copy with the new key in any case. The connection the rekey failed
            // on is not trusted further.
            const Sql::Failure why = legacy->lastFailure();
            legacy = std::make_shared<Sql::Connection>();
            if (!legacy->open(path, password, Sql::OpenMode::Existing, busyTimeoutMs))
                return nullptr;
            if (why == Sql::Failure::Corrupt || why == Sql::Failure::NotADb) {
                noteDamageAt(path);
                keepFromWriting(*legacy);
            }
        }
        connection = legacy;
    }
    if (!registerFunctions(*connection)) {
        *failed = {connection->lastError(), connection->lastFailure()};
        return nullptr;
    }
    *failed = {};
    return connection;
}

bool makeEmptyDatabase(const QString &temp, const QString &password)
{
    QFile::remove(temp);
    QFile::remove(temp + kJournalSuffix);
    bool ok = false;
    {
        Sql::Connection c;
        ok = c.open(temp, FileKey(password), Sql::OpenMode::Create) && createSchema(c);
    }
    ok = ok && Sql::syncFile(temp);
    if (ok)
        ::chmod(QFile::encodeName(temp).constData(), 0600);
    else
        QFile::remove(temp);
    return ok;
}

void adoptSharedConnection(const QString &path, const QString &password, std::shared_ptr<Sql::Connection> connection)
{
    const auto identity = identityOf(path);
    SharedConnection &s = shared();
    QMutexLocker lock(&s.mutex);
    if (!identity || s.inUse())
        return;
    s.connection = std::move(connection);
    s.path = path;
    s.password = password;
    s.identity = *identity;
    s.owner = nullptr;
}

void noteOpenFailure(const QString &message, Sql::Failure kind)
{
    OpenState &o = openState();
    QMutexLocker lock(&o.mutex);
    o.toldFailure = message;
    o.locked = kind == Sql::Failure::Busy;
}

void noteOpenSuccess()
{
    OpenState &o = openState();
    QMutexLocker lock(&o.mutex);
    o.toldFailure.clear();
    o.locked = false;
}

} // namespace Files

QString FileKey(const QString &password)
{
    // One hash, with a label of its own so the key is never the plain hash of the password.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArrayView("Orvenda music.dat key\n"));
    hash.addData(password.toUtf8());
    return Sql::rawKeyText(hash.result());
}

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
    // Another file, another story: what was told about the old one does not hold.
    ForgetFailures();
    forgetDamage();
    if (!path.isEmpty())
        RestoreInterruptedCompaction(path);
}

QString DbPasswordFor(const QString &programFolder)
{
    const QString fromEnvironment = qEnvironmentVariable("QUORBEL_DB_PASSWORD");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    const QString config = programFolder + QStringLiteral("/database.ini");
    if (Files::exists(config)) {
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

bool OpenDatabase(DbConnection &conn, const QString &pathArg, const QString &passwordArg, bool showMessages)
{
    const QString path = pathArg.isEmpty() ? DbPath() : pathArg;
    const QString password = passwordArg.isEmpty() ? DbPassword() : passwordArg;
    if (!Files::exists(path))
        RestoreInterruptedCompaction(path, password);
    CloseDatabase(conn);
    QString message;
    OpenFailure failed;
    if (const auto identity = identityOf(path)) {
        conn.m_connection = leaseConnection(path, password, *identity, &failed);
        if (conn.isOpen()) {
            // Failures before this operation say nothing about the file now.
            conn.m_connection->clearFailure();
            noteOpenSuccess();
            noteOpenedOrDamaged(*conn.m_connection, Sql::Failure::None, path);
            if (showMessages)
                TellDatabaseDamage();
            return true;
        }
        noteOpenedOrDamaged(conn.m_closed, failed.kind, path);
        conn.m_connection.reset();
        conn.m_closed.setLastError(failed.error, failed.kind);
        message = failed.error.isEmpty() ? QStringLiteral("连接数据库失败！") : QStringLiteral("连接数据库出错：") + failed.error;
    } else {
        message = QStringLiteral("找不到数据库文件!");
    }
    // One failure is told once: a locked or missing file fails every operation alike, and a
    // box for each would bury the window. Any successful open lets it be told again.
    bool told = false;
    {
        OpenState &o = openState();
        QMutexLocker lock(&o.mutex);
        told = o.toldFailure == message;
    }
    if (!showMessages) {
        noteOpenFailure(told ? message : QString(), failed.kind);
        return false;
    }
    noteOpenFailure(message, failed.kind);
    if (!told)
        MsgBox(message, Vb::vbCritical);
    return false;
}

void CloseDatabase(DbConnection &conn)
{
    NoteDamageIfAny(conn);
    // A leased connection stays open for the next operation; a private one closes here.
    conn.m_connection.reset();
}

QString DescribeWriteFailure(DbConnection &conn)
{
    const QString file = resolved(DbPath());
    const QString folder = QFileInfo(file).absolutePath();
    const QString lost = QStringLiteral("新加入的文件没有保存到专辑中。");
    if (DatabaseDamaged())
        return QStringLiteral("数据库文件已损坏，") + lost + QStringLiteral("\r\n") + file;
    const auto writable = [](const QString &path) {
        return ::access(QFile::encodeName(path).constData(), W_OK) == 0;
    };
    // Gone, a link to nothing, a folder: the start told it already; an add tells it again,
    // with what brings the albums back.
    if (!identityOf(DbPath()))
        return QStringLiteral("找不到数据库文件，") + lost + QStringLiteral("\r\n") + file +
               QStringLiteral("\r\n请放回这个文件后重新启动本软件。");
    switch (conn.sql().lastFailure()) {
    case Sql::Failure::Full:
        return QStringLiteral("磁盘已满，") + lost + QStringLiteral("\r\n数据文件夹：") + folder;
    case Sql::Failure::Busy:
        return QStringLiteral("数据库文件正被其他程序锁定，") + lost + QStringLiteral("\r\n") + file;
    default:
        break;
    }
    // The engine says little more than "cannot open" or "read-only": the folder (where the
    // journal must be made) and the file tell which.
    if (!writable(folder))
        return QStringLiteral("数据文件夹是只读的，") + lost + QStringLiteral("\r\n数据文件夹：") + folder;
    if (!writable(file))
        return QStringLiteral("数据库文件是只读的，") + lost + QStringLiteral("\r\n") + file;
    return lost + QStringLiteral("\r\n") + conn.lastError();
}

bool DatabaseLocked()
{
    {
        OpenState &o = openState();
        QMutexLocker lock(&o.mutex);
        if (o.locked)
            return true;
    }
    SharedConnection &s = shared();
    QMutexLocker lock(&s.mutex);
    return s.connection && s.connection->lastFailure() == Sql::Failure::Busy;
}

void ForgetFailures()
{
    {
        OpenState &o = openState();
        QMutexLocker lock(&o.mutex);
        o.locked = false;
        o.toldFailure.clear();
    }
    ForgetStatementFailures();
}

void ForgetStatementFailures()
{
    SharedConnection &s = shared();
    QMutexLocker lock(&s.mutex);
    if (s.connection)
        s.connection->clearFailure();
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
    if (Files::exists(path))
        return false;
    // Built beside the target and linked into place, so a half-made file never carries the name.
    const QString temp = path + kNewSuffix;
    if (!makeEmptyDatabase(temp, password))
        return false;
    const bool ok = ::link(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) == 0;
    QFile::remove(temp);
    return ok;
}

bool RestoreInterruptedCompaction(const QString &pathArg, const QString &passwordArg)
{
    const QString path = resolved(pathArg);
    const QString copy = path + kCopySuffix;
    if (Files::exists(path) || !Files::exists(copy))
        return false;
    const QString password = passwordArg.isEmpty() ? DbPassword() : passwordArg;
    {
        // Opening rolls back a hot journal the copy may have; a copy without both tables
        // (an export cut short) is left alone for the user.
        OpenFailure failed;
        const auto c = openKeyed(copy, password, &failed);
        if (!c || !holdsBothTables(*c))
            return false;
    }
    if (isLiveJournal(copy + kJournalSuffix))
        return false;
    return Sql::syncFile(copy) && Sql::replaceFile(copy, path);
}

bool CompactDatabase(const QString &pathArg, bool showMessages, const QString &passwordArg)
{
    // The copy is made in the folder of the file itself and renamed over it: a music.dat that
    // links to another disk stays a link, and the rename never crosses disks.
    const QString path = resolved(pathArg.isEmpty() ? DbPath() : pathArg);
    const QString password = passwordArg.isEmpty() ? DbPassword() : passwordArg;
    const QString copy = path + kCopySuffix;
    const QString failed = QStringLiteral("压缩数据库出错：");
    // A copy of a damaged file would be short of what could not be read, and would replace
    // the file that still holds it.
    if (!WaitForCheck() || DatabaseDamaged()) {
        showError(showMessages, failed + QStringLiteral("数据库文件已损坏"));
        return false;
    }

    // A copy beside a missing database is the database: bring it back, never delete it.
    if (!Files::exists(path))
        RestoreInterruptedCompaction(path, password);
    const auto identity = identityOf(path);
    if (!identity) {
        showError(showMessages, failed + QStringLiteral("找不到数据库文件"));
        return false;
    }
    QFile::remove(copy);
    QFile::remove(copy + kJournalSuffix);
    if (Files::exists(copy) || Files::exists(copy + kJournalSuffix)) {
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
