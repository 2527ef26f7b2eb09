// The real program started from a file manager on a music.dat with a damaged page: the file it
// was started with and a file handed over by a later start must not reach the damaged file.
#include "library/module_database.h"
#include "tests/shell/main_form/session_env.h"
#include "tests/support/damaged_page.h"
#include "tests/support/silent_wav.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <csignal>

namespace {

QByteArray hashOf(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    return h.result().toHex();
}

// An album of 300 addresses, then one page in the middle of the file zeroed in place, as a
// failing disk leaves it.
void damageWithAnAlbum(const QString &db)
{
    const QString savedPath = ModuleDataBase::DbPath();
    ModuleDataBase::ReleaseSharedConnection();
    ModuleDataBase::SetDbPath(db);
    {
        ModuleDataBase::DbConnection conn;
        ASSERT_TRUE(ModuleDataBase::OpenDatabase(conn));
        ASSERT_TRUE(ModuleDataBase::RewriteAlbumTable(conn, {QStringLiteral("默认专辑"), QStringLiteral("Big")}));
        auto cursor = ModuleDataBase::OpenEntryInsertCursor(conn);
        for (int i = 0; i < 300; ++i) {
            ModuleDataBase::MediaRecord r;
            r.专辑名 = QStringLiteral("Big");
            r.文件路径网址 = QStringLiteral("http://h/%1.mp3").arg(i, 3, 10, QLatin1Char('0'));
            r.文件名 = r.文件路径网址.section(QLatin1Char('/'), -1);
            r.文件类型 = QStringLiteral("mp3");
            ASSERT_GT(ModuleDataBase::InsertMediaRecord(cursor, r), 0);
        }
        cursor.close();
    }
    ModuleDataBase::ReleaseSharedConnection();
    ModuleDataBase::SetDbPath(savedPath);
    ASSERT_TRUE(TestMedia::zeroPageInTheMiddle(db));
}

} // namespace

TEST(DamagedAtStart, AFileStartedWithAndOneHandedOverLeaveTheDamagedFileAsItIs)
{
    const QString home = TestEnv::root() + QStringLiteral("/damaged-start");
    const QString setUpRuntime = TestEnv::root() + QStringLiteral("/damaged-set-up");
    // A runtime folder of its own for the start under test: its hand-over socket shows that
    // this start, not the one that set up the folder, is serving.
    const QString runtime = TestEnv::root() + QStringLiteral("/damaged-run");
    ASSERT_TRUE(QDir().mkpath(home));
    {
        // The first start sets up the data folder.
        QProcess setUp;
        QProcessEnvironment env = session(home, setUpRuntime);
        env.insert(QStringLiteral("QUORBEL_EXIT_WHEN_LOADED"), QStringLiteral("1"));
        setUp.setProcessEnvironment(env);
        setUp.start(QStringLiteral(QUORBEL_EXECUTABLE), {});
        ASSERT_TRUE(setUp.waitForFinished(60000));
        ASSERT_EQ(setUp.exitCode(), 0);
    }
    const QString db = home + QStringLiteral("/music.dat");
    damageWithAnAlbum(db);
    const QByteArray before = hashOf(db);
    ASSERT_FALSE(before.isEmpty());

    const QString own = TestEnv::root() + QStringLiteral("/w05.wav");
    const QString handed = TestEnv::root() + QStringLiteral("/w06.wav");
    ASSERT_TRUE(TestMedia::writeSilentWav(own, 300));
    ASSERT_TRUE(TestMedia::writeSilentWav(handed, 300));

    // Started with a file, as a file manager starts it; a later start hands over another
    // while the first may still be loading.
    QProcess first;
    first.setProcessEnvironment(session(home, runtime));
    first.start(QStringLiteral(QUORBEL_EXECUTABLE), {own});
    ASSERT_TRUE(first.waitForStarted(10000));
    ASSERT_TRUE(TestEnv::waitFor([&] { return QFileInfo::exists(runtime + QStringLiteral("/Orvenda/Orvenda.FormDDE")); },
                                 30000));
    QProcess later;
    later.setProcessEnvironment(session(home, runtime));
    later.start(QStringLiteral(QUORBEL_EXECUTABLE), {handed});
    ASSERT_TRUE(later.waitForFinished(30000))
        << "first: " << int(first.state()) << " exit " << first.exitCode() << " status " << int(first.exitStatus())
        << "\n" << first.readAllStandardError().constData() << "\nlater:\n" << later.readAllStandardError().constData();
    EXPECT_EQ(later.exitCode(), 0);

    // The damage is told (the box waits for the user; its text also goes to stderr).
    QByteArray err;
    const QByteArray told = QStringLiteral("数据库文件已损坏").toUtf8();
    EXPECT_TRUE(TestEnv::waitFor([&] {
        err += first.readAllStandardError();
        return err.contains(told) || first.state() == QProcess::NotRunning;
    }, 60000)) << err.constData();
    EXPECT_TRUE(err.contains(told)) << err.constData();
    EXPECT_TRUE(err.contains(db.toUtf8())) << err.constData();

    // The user ends it; the exit writes nothing either.
    ::kill(pid_t(first.processId()), SIGTERM);
    ASSERT_TRUE(first.waitForFinished(30000));
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_EQ(hashOf(db), before);
    EXPECT_TRUE(QDir(home).entryList({QStringLiteral("music.dat?*")}, QDir::Files).isEmpty());
}
