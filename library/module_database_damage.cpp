// A music.dat found damaged while the program runs: remembered for the run, told once with
// where the file is, and never written again in that run.
#include "library/module_database.h"

#include "library/module_database_files.h"
#include "platform/database/sql_statement.h"
#include "platform/runtime/msg_box.h"

#include <QFileInfo>
#include <QMutex>

#include <functional>

namespace ModuleDataBase {

namespace {

struct DamageState {
    QMutex mutex;
    QString path; // the DbPath() found damaged; empty while nothing was found
    bool told = false;
    QString checkedPath; // the DbPath() whose whole-file check has answered
    QString runningPath; // the DbPath() whose check runs now, with how to wait for it
    std::function<void()> waitForRunning;
};

DamageState &damage()
{
    static DamageState s;
    return s;
}

void noteDamage(const QString &path)
{
    DamageState &d = damage();
    QMutexLocker lock(&d.mutex);
    d.path = path;
}

} // namespace

namespace Files {

void forgetDamage()
{
    DamageState &d = damage();
    QMutexLocker lock(&d.mutex);
    d.path.clear();
    d.told = false;
    d.checkedPath.clear();
    d.runningPath.clear();
    d.waitForRunning = nullptr;
}

void noteDamageAt(const QString &file)
{
    const QString path = DbPath();
    if (file == path || resolved(file) == resolved(path))
        noteDamage(path);
}

void keepFromWriting(Sql::Connection &connection)
{
    // The engine refuses every change on this connection from now on; reads still work,
    // so what can be read of the albums stays in sight.
    if (connection.isOpen())
        connection.exec("PRAGMA query_only = 1");
}

void noteOpenedOrDamaged(Sql::Connection &connection, Sql::Failure failure, const QString &path)
{
    if (failure == Sql::Failure::Corrupt)
        noteDamage(path);
    if (DatabaseDamaged())
        keepFromWriting(connection);
}

} // namespace Files

bool DatabaseDamaged()
{
    const QString path = DbPath();
    DamageState &d = damage();
    QMutexLocker lock(&d.mutex);
    return !d.path.isEmpty() && d.path == path;
}

bool NoteDamageIfAny(DbConnection &conn)
{
    if (conn.isOpen() && conn.sql().lastFailure() == Sql::Failure::Corrupt) {
        noteDamage(DbPath());
        Files::keepFromWriting(conn.sql());
    }
    return DatabaseDamaged();
}

bool CheckDatabaseFile(const QString &path, const QString &password)
{
    // A connection of its own, for the thread it runs on; a file held locked for long is
    // not waited for.
    Files::OpenFailure failed;
    const auto connection = Files::openKeyed(path, password, &failed, 500);
    if (!connection)
        return failed.kind != Sql::Failure::Corrupt; // what keeps it from opening is told elsewhere
    // The engine's quick check reads every page of the tables but skips the slower index
    // comparisons: a damaged page shows, and the check stays short.
    Sql::Statement check(*connection, "PRAGMA quick_check(1)");
    // A lock or a busy disk says nothing about the file: only the engine's word counts.
    if (check.next())
        return check.text(0) == QLatin1String("ok");
    return connection->lastFailure() != Sql::Failure::Corrupt;
}

void NoteDatabaseDamaged(const QString &path)
{
    if (path == DbPath())
        noteDamage(path);
}

void NoteCheckRunning(const QString &path, std::function<void()> waitForAnswer)
{
    DamageState &d = damage();
    QMutexLocker lock(&d.mutex);
    d.runningPath = path;
    d.waitForRunning = std::move(waitForAnswer);
}

void NoteCheckAnswered(const QString &path, bool whole)
{
    if (!whole)
        NoteDatabaseDamaged(path);
    DamageState &d = damage();
    QMutexLocker lock(&d.mutex);
    if (d.runningPath == path) {
        d.runningPath.clear();
        d.waitForRunning = nullptr;
    }
    if (path == DbPath())
        d.checkedPath = path;
}

bool CheckPending()
{
    const QString path = DbPath();
    DamageState &d = damage();
    QMutexLocker lock(&d.mutex);
    // A check whose owner went without an answer is no longer waited for.
    return d.runningPath == path && d.waitForRunning && d.checkedPath != path;
}

bool WaitForCheck()
{
    const QString path = DbPath();
    std::function<void()> waitForRunning;
    {
        DamageState &d = damage();
        QMutexLocker lock(&d.mutex);
        if (d.checkedPath == path)
            return d.path != path;
        if (d.runningPath == path)
            waitForRunning = d.waitForRunning;
    }
    if (waitForRunning)
        waitForRunning();
    bool checked = false;
    {
        DamageState &d = damage();
        QMutexLocker lock(&d.mutex);
        checked = d.checkedPath == path;
    }
    // No check has run on this file yet (the window is not up, or there is none): this change
    // waits for one of its own.
    if (!checked)
        NoteCheckAnswered(path, CheckDatabaseFile(path, DbPassword()));
    return !DatabaseDamaged();
}

bool WritableAfterCheck(DbConnection &conn)
{
    if (WaitForCheck())
        return true;
    Files::keepFromWriting(conn.sql());
    return false;
}

void TellDatabaseDamage()
{
    if (!DatabaseDamaged())
        return;
    {
        DamageState &d = damage();
        QMutexLocker lock(&d.mutex);
        if (d.told)
            return;
        d.told = true;
    }
    const QString file = Files::resolved(DbPath());
    // Also for a log or a terminal: the box may wait unseen behind other windows.
    qWarning("%s", qPrintable(QStringLiteral("数据库文件已损坏：") + file));
    MsgBox(QStringLiteral("数据库文件已损坏：") + file +
               QStringLiteral("\r\n专辑中的部分内容无法读出。本次运行不再向这个文件写入，专辑和播放列表的改动不会保存。"
                              "\r\n请退出本软件，把这个文件复制保存后移走；下次启动时会建立一个新的空数据库。"),
           Vb::vbCritical);
}

} // namespace ModuleDataBase
