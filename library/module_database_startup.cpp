// The start-up check of music.dat: what a crash, a new machine or another program left there
// is sorted out before the first operation, and the user is told once what was done.
#include "library/module_database.h"

#include "library/module_database_files.h"
#include "platform/database/file_sync.h"
#include "platform/database/sql_statement.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace ModuleDataBase {

using namespace Files;

namespace {

// A lock held for longer than this at start-up is another program's, not a passing write;
// waiting longer would only keep the window blank.
constexpr int kStartBusyTimeoutMs = 500;

qint64 tableCount(Sql::Connection &connection)
{
    Sql::Statement s(connection, "SELECT count(*) FROM sqlite_master WHERE type = 'table'");
    return s.next() ? s.int64(0) : -1;
}

// Leftovers of a compaction or a creation cut short; the intact file makes them worthless.
void removeLeftovers(const QString &path)
{
    for (const QString &suffix : {kCopySuffix, kNewSuffix}) {
        QFile::remove(path + suffix);
        QFile::remove(path + suffix + kJournalSuffix);
    }
}

// A new empty database in place of path, in one rename: path is never half-made.
bool replaceWithEmpty(const QString &path, const QString &password, QString *error)
{
    const QString temp = path + kNewSuffix;
    if (!makeEmptyDatabase(temp, password)) {
        *error = QStringLiteral("无法写入新的数据库文件");
        return false;
    }
    // The journal of what stood here belongs to it, not to the new file.
    QFile::remove(path + kJournalSuffix);
    if (!Sql::replaceFile(temp, path, error)) {
        QFile::remove(temp);
        return false;
    }
    return true;
}

// A name beside the file, with the time, that nothing else has.
QString asideName(const QString &path)
{
    const QString base = path + QStringLiteral(".damaged-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = base;
    for (int n = 2; QFileInfo(name).exists() || QFileInfo(name).isSymLink(); ++n)
        name = base + QLatin1Char('-') + QString::number(n);
    return name;
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

StartupReport unusable(const QString &path, const QString &reason)
{
    StartupReport r;
    r.state = StartupReport::State::Unusable;
    r.message = QStringLiteral("无法使用数据库文件：") + path + QStringLiteral("\r\n") + reason;
    return r;
}

// The damaged file is kept for the user (with its journal); an empty database takes its place.
StartupReport setAside(const QString &path, const QString &target, const QString &password, const OpenFailure &failed)
{
    // The engine's own words go to the log; the user reads ours. A file keyed with another
    // password looks the same as a foreign one: the hint lets the user bring it back by hand.
    qWarning("music.dat cannot be read: %s", qPrintable(failed.error));
    const QString damaged = failed.kind == Sql::Failure::Corrupt
        ? QStringLiteral("数据库文件无法读取：它已损坏或者不完整。")
        : QStringLiteral("数据库文件无法读取：它不是本软件的数据库，或者不是用现在设置的密码加密的。");
    const QString keptAs = asideName(target);
    if (::rename(QFile::encodeName(target).constData(), QFile::encodeName(keptAs).constData()) != 0)
        return unusable(path, damaged + QStringLiteral("\r\n它也无法改名保存：") + systemError());
    if (QFileInfo::exists(target + kJournalSuffix))
        ::rename(QFile::encodeName(target + kJournalSuffix).constData(),
                 QFile::encodeName(keptAs + kJournalSuffix).constData());
    StartupReport r;
    r.keptAs = keptAs;
    QString error;
    if (!replaceWithEmpty(target, password, &error)) {
        r = unusable(path, damaged + QStringLiteral("\r\n原文件已改名保存为：") + keptAs +
                               QStringLiteral("\r\n但无法建立新的数据库：") + error);
        r.keptAs = keptAs;
        return r;
    }
    r.state = StartupReport::State::Replaced;
    r.message = damaged + QStringLiteral("\r\n原文件已改名保存为：") + keptAs +
                QStringLiteral("\r\n现在使用一个新的空数据库。");
    return r;
}

StartupReport prepareAt(const QString &path, const QString &target, const QString &password, OpenFailure &failed)
{
    const QFileInfo link(path);
    if (link.isSymLink() && !link.exists()) {
        // The link's target may be on a disk that is not mounted: nothing is made there.
        return unusable(path, QStringLiteral("它链接到的文件不存在：") + link.symLinkTarget());
    }
    RestoreInterruptedCompaction(target, password);

    StartupReport report;
    struct stat st {};
    if (::lstat(QFile::encodeName(target).constData(), &st) != 0) {
        if (errno != ENOENT)
            return unusable(path, systemError());
        if (!CreateEmptyDatabase(target, password))
            return unusable(path, QStringLiteral("无法建立新的数据库文件：") + systemError());
        report.state = StartupReport::State::Created;
        return report;
    }
    if (!S_ISREG(st.st_mode))
        return unusable(path, QStringLiteral("这个名字下不是一个文件"));
    QString error;
    if (st.st_size == 0) {
        if (!replaceWithEmpty(target, password, &error))
            return unusable(path, error);
        report.state = StartupReport::State::Created;
        return report;
    }

    auto connection = openKeyed(target, password, &failed, kStartBusyTimeoutMs);
    if (connection) {
        // A file without any table holds nothing: an empty start. One that opens with our key
        // but holds none of our tables is another program's: every add would fail on it, so it
        // is set aside like a damaged one. One with a table of ours missing is ours: the
        // operations report what they cannot do.
        const qint64 tables = tableCount(*connection);
        if (tables > 0 && programTableCount(*connection) == 0) {
            connection.reset();
            failed = {QStringLiteral("the file holds none of the program's tables"), Sql::Failure::NotADb};
            return setAside(path, target, password, failed);
        }
        if (tables != 0) {
            connection->setBusyTimeout(Sql::kDefaultBusyTimeoutMs);
            removeLeftovers(target);
            adoptSharedConnection(path, password, std::move(connection));
            return report;
        }
        connection.reset();
        if (!replaceWithEmpty(target, password, &error))
            return unusable(path, error);
        report.state = StartupReport::State::Created;
        return report;
    }
    switch (failed.kind) {
    case Sql::Failure::NotADb:
    case Sql::Failure::Corrupt:
        return setAside(path, target, password, failed);
    case Sql::Failure::Busy:
        // Left as it is; the operations that follow give up quickly and say nothing more.
        report.state = StartupReport::State::Locked;
        report.message = QStringLiteral("数据库文件正被其他程序锁定，专辑暂时无法读取和保存：\r\n") + path +
                         QStringLiteral("\r\n请关闭占用它的程序后重新启动本软件。");
        return report;
    default:
        return unusable(path, failed.error);
    }
}

} // namespace

StartupReport PrepareDatabase(const QString &pathArg, const QString &passwordArg)
{
    const QString path = pathArg.isEmpty() ? DbPath() : pathArg;
    const QString password = passwordArg.isEmpty() ? DbPassword() : passwordArg;
    ReleaseSharedConnection();
    ForgetFailures();
    const QString target = resolved(path);
    OpenFailure failed;
    StartupReport report = prepareAt(path, target, password, failed);
    if (report.state == StartupReport::State::Locked || report.state == StartupReport::State::Unusable) {
        // The user hears of it here; the operations that fail the same way stay quiet.
        noteOpenFailure(QFileInfo(target).isFile() ? QStringLiteral("连接数据库出错：") + failed.error
                                                   : QStringLiteral("找不到数据库文件!"),
                        failed.kind);
    }
    return report;
}

} // namespace ModuleDataBase
