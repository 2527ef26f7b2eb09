// Later starts of the real program while the running player exits, as a file manager starts
// it on double-clicks: none may be told its file was taken and then lose it.
#include "library/module_database.h"
#include "platform/database/sql_statement.h"
#include "platform/database/sql_transaction.h"
#include "platform/dde/dde_link.h"
#include "tests/shell/main_form/session_env.h"
#include "tests/support/silent_wav.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QScopeGuard>

#include <algorithm>
#include <csignal>
#include <memory>
#include <vector>

namespace {

// Runs body with the operations of this process on another music.dat.
template <typename Body>
void onDatabase(const QString &db, Body body)
{
    const QString saved = ModuleDataBase::DbPath();
    ModuleDataBase::ReleaseSharedConnection();
    ModuleDataBase::SetDbPath(db);
    body();
    ModuleDataBase::ReleaseSharedConnection();
    ModuleDataBase::SetDbPath(saved);
}

QStringList storedPaths(const QString &db)
{
    QStringList out;
    onDatabase(db, [&] {
        ModuleDataBase::DbConnection conn;
        if (!ModuleDataBase::OpenDatabase(conn))
            return;
        Sql::Statement st(conn.sql(), "select 文件路径网址 from 多媒体表");
        while (st.next())
            out << st.text(0);
    });
    return out;
}

struct Start {
    QString file;
    std::unique_ptr<QProcess> process;
    bool duringExit = false;
};

} // namespace

TEST(ExitHandOver, LaterStartsDuringASlowExitPlayInANewPlayerOrFailVisibly)
{
    const QString home = TestEnv::root() + QStringLiteral("/exit-home");
    const QString runtime = TestEnv::root() + QStringLiteral("/exit-run");
    ASSERT_TRUE(QDir().mkpath(home));
    QProcessEnvironment env = session(home, runtime);
    env.insert(QStringLiteral("QUORBEL_MEDIA_AO"), QStringLiteral("null"));
    env.insert(QStringLiteral("QUORBEL_MEDIA_VO"), QStringLiteral("null"));
    {
        // In a runtime folder of its own: the socket there shows which start serves.
        QProcess setUp;
        QProcessEnvironment e = session(home, TestEnv::root() + QStringLiteral("/exit-set-up"));
        e.insert(QStringLiteral("QUORBEL_EXIT_WHEN_LOADED"), QStringLiteral("1"));
        setUp.setProcessEnvironment(e);
        setUp.start(QStringLiteral(QUORBEL_EXECUTABLE), {});
        ASSERT_TRUE(setUp.waitForFinished(60000));
        ASSERT_EQ(setUp.exitCode(), 0);
    }
    // A big first album: the exit empties it, which takes its time, as a big file's
    // compaction does at the menu's exit.
    const QString db = home + QStringLiteral("/music.dat");
    onDatabase(db, [] {
        ModuleDataBase::DbConnection conn;
        ASSERT_TRUE(ModuleDataBase::OpenDatabase(conn));
        ASSERT_TRUE(ModuleDataBase::RewriteAlbumTable(conn, {QStringLiteral("默认专辑"), QStringLiteral("其他")}));
        Sql::Transaction tx(conn.sql());
        auto cursor = ModuleDataBase::OpenEntryInsertCursor(conn);
        for (int i = 0; i < 120000; ++i) {
            ModuleDataBase::MediaRecord r;
            r.专辑名 = i % 2 ? QStringLiteral("默认专辑") : QStringLiteral("其他");
            r.文件路径网址 = QStringLiteral("http://host/album/%1/a long name for a song %1.mp3").arg(i);
            r.文件名 = QStringLiteral("a long name for a song %1.mp3").arg(i);
            r.文件类型 = QStringLiteral("mp3");
            ASSERT_GT(ModuleDataBase::InsertMediaRecord(cursor, r), 0);
        }
        cursor.close();
        ASSERT_TRUE(tx.commit());
    });

    const auto wav = [](const QString &name) {
        const QString path = TestEnv::root() + QStringLiteral("/exit-") + name + QStringLiteral(".wav");
        return TestMedia::writeSilentWav(path, 300) ? path : QString();
    };
    const auto launch = [&](const QString &file) {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(env);
        p->start(QStringLiteral(QUORBEL_EXECUTABLE), {file});
        return p;
    };

    QProcess old;
    old.setProcessEnvironment(env);
    old.setProcessChannelMode(QProcess::ForwardedChannels);
    old.start(QStringLiteral(QUORBEL_EXECUTABLE), {});
    ASSERT_TRUE(old.waitForStarted(10000));
    std::vector<Start> starts;
    auto end = qScopeGuard([&] {
        for (Start &s : starts)
            if (s.process->state() != QProcess::NotRunning) {
                ::kill(pid_t(s.process->processId()), SIGTERM);
                s.process->waitForFinished(30000);
            }
        if (old.state() != QProcess::NotRunning) {
            ::kill(pid_t(old.processId()), SIGKILL);
            old.waitForFinished(10000);
        }
    });
    // It is the first instance once it listens; a start before that could race it for the lock.
    ASSERT_TRUE(TestEnv::waitFor([&] { return QFileInfo::exists(runtime + QStringLiteral("/Orvenda/Orvenda.FormDDE")); },
                                 60000));
    // Up and taking files: one handed over is stored.
    const QString warm = wav(QStringLiteral("warm"));
    auto warmUp = launch(warm);
    ASSERT_TRUE(TestEnv::waitFor([&] { return storedPaths(db).contains(warm); }, 60000));
    ASSERT_TRUE(TestEnv::waitFor([&] { return warmUp->state() == QProcess::NotRunning; }, 10000));
    ASSERT_EQ(warmUp->exitCode(), 0);

    // The user ends it. Once its exit has begun (it answers that it is ending; a start before
    // that is taken by the running player, as it should be), the file manager starts the
    // program every 100 ms.
    ASSERT_EQ(::kill(pid_t(old.processId()), SIGTERM), 0);
    QElapsedTimer exitClock;
    exitClock.start();
    const QString socket = runtime + QStringLiteral("/Orvenda/Orvenda.FormDDE");
    const auto answer = [&] {
        // Asked, never confirmed: nothing is taken by this.
        QLocalSocket probe;
        probe.connectToServer(socket);
        if (!probe.waitForConnected(1000))
            return -1;
        probe.write(Dde::encodeFrame(QStringLiteral("/probe.wav")));
        probe.flush();
        char c = 0;
        const int got = probe.waitForReadyRead(2000) && probe.getChar(&c) ? int(c) : -1;
        probe.abort();
        return got;
    };
    ASSERT_TRUE(TestEnv::waitFor([&] { return answer() == int(Dde::kEnding); }, 30000));
    int afterEnd = 0;
    for (int i = 0; afterEnd < 3 && i < 600; ++i) {
        const bool oldRuns = old.state() != QProcess::NotRunning;
        if (!oldRuns)
            ++afterEnd;
        const QString file = wav(QStringLiteral("started %1").arg(i));
        starts.push_back({file, launch(file), oldRuns});
        TestEnv::waitFor([] { return false; }, 100);
    }
    ASSERT_EQ(old.state(), QProcess::NotRunning);
    const qint64 exitMs = exitClock.elapsed();
    const long during = std::count_if(starts.begin(), starts.end(), [](const Start &s) { return s.duringExit; });
    // Too quick an exit would test nothing.
    ASSERT_GE(during, 3) << "the exit took " << exitMs << " ms";

    // One of them is the new player; the others handed over to it or ended.
    const auto runningCount = [&] {
        return std::count_if(starts.begin(), starts.end(),
                             [](const Start &s) { return s.process->state() != QProcess::NotRunning; });
    };
    ASSERT_TRUE(TestEnv::waitFor([&] { return runningCount() <= 1; }, 60000));
    ASSERT_EQ(runningCount(), 1) << "no new player runs";
    QStringList expected;
    for (Start &s : starts) {
        SCOPED_TRACE(s.file.toStdString());
        if (s.process->state() != QProcess::NotRunning || s.process->exitCode() == 0) {
            expected << s.file;
        } else {
            // Failed, and said so.
            const QByteArray err = s.process->readAllStandardError();
            EXPECT_TRUE(err.contains("quorbel:")) << err.constData();
        }
    }
    EXPECT_EQ(expected.size(), int(starts.size())) << "some later starts failed";
    QStringList stored;
    EXPECT_TRUE(TestEnv::waitFor([&] {
        stored = storedPaths(db);
        for (const QString &f : expected)
            if (!stored.contains(f))
                return false;
        return true;
    }, 60000));
    for (const QString &f : expected)
        EXPECT_TRUE(stored.contains(f)) << "lost: " << f.toStdString();
}
