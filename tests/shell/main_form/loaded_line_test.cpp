// The real program started with QUORBEL_EXIT_WHEN_LOADED: it says "loaded" and ends only once
// the selected album's play list is loaded, which waits for the window's first paint.
#include "library/module_database.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>

namespace {

// Starts the program on that data folder; gives what it wrote on stdout, or "" when it did not
// end by itself with code 0.
QByteArray startUntilLoaded(const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUORBEL_HOME"), home);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QUORBEL_EXIT_WHEN_LOADED"), QStringLiteral("1"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(QUORBEL_EXECUTABLE), {});
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        p.kill();
        p.waitForFinished(5000);
        return {};
    }
    return p.readAllStandardOutput();
}

} // namespace

TEST(StartUpLoadedLine, ComesAfterTheSelectedAlbumsPlayListIsLoaded)
{
    const QString home = TestEnv::root() + QStringLiteral("/loaded-line");
    ASSERT_TRUE(QDir().mkpath(home));
    // The first start sets up the data folder.
    ASSERT_EQ(startUntilLoaded(home).trimmed(), QByteArray("loaded"));

    // An album whose last entry is a file gone from a folder that is there: loading the play
    // list drops its record, so the record tells whether the load ran before the line. A big
    // album goes on loading after the window's first rows, and the line waits for its end.
    const QString savedPath = ModuleDataBase::DbPath();
    ModuleDataBase::ReleaseSharedConnection();
    ModuleDataBase::SetDbPath(home + QStringLiteral("/music.dat"));
    QString album;
    auto entries = [&] {
        ModuleDataBase::DbConnection conn;
        EXPECT_TRUE(ModuleDataBase::OpenDatabase(conn));
        const size_t n = ModuleDataBase::SelectAlbumEntries(conn, album).size();
        ModuleDataBase::CloseDatabase(conn);
        return n;
    };
    for (const int addresses : {1, 3000}) {
        SCOPED_TRACE(addresses);
        // An album of its own each time: it is the only one, so the one selected at start.
        album = QStringLiteral("专辑%1").arg(addresses);
        {
            ModuleDataBase::DbConnection conn;
            ASSERT_TRUE(ModuleDataBase::OpenDatabase(conn));
            ASSERT_TRUE(ModuleDataBase::RewriteAlbumTable(conn, {album}));
            auto cursor = ModuleDataBase::OpenEntryInsertCursor(conn);
            QStringList paths;
            for (int i = 0; i < addresses; ++i)
                paths << QStringLiteral("http://h/a%1.mp3").arg(i);
            paths << home + QStringLiteral("/gone.mp3");
            for (const QString &path : paths) {
                ModuleDataBase::MediaRecord r;
                r.专辑名 = album;
                r.文件名 = path.section(QLatin1Char('/'), -1);
                r.文件路径网址 = path;
                r.文件类型 = QStringLiteral("mp3");
                ASSERT_GT(ModuleDataBase::InsertMediaRecord(cursor, r), 0);
            }
            cursor.close();
            ModuleDataBase::CloseDatabase(conn);
        }
        ModuleDataBase::ReleaseSharedConnection();
        ASSERT_EQ(entries(), size_t(addresses) + 1);
        ModuleDataBase::ReleaseSharedConnection();

        EXPECT_EQ(startUntilLoaded(home).trimmed(), QByteArray("loaded"));
        EXPECT_EQ(entries(), size_t(addresses));
        ModuleDataBase::ReleaseSharedConnection();
    }
    ModuleDataBase::SetDbPath(savedPath);
}
