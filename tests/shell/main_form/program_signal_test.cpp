// The real program, started as a user starts it, ended by SIGTERM while a start-up message
// is still open.
#include "platform/settings/settings.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>

#include <csignal>

TEST(ProgramStart, TerminatedWhileAStartUpMessageIsOpenItStillSaves)
{
    const QString home = TestEnv::root() + QStringLiteral("/program");
    ASSERT_TRUE(QDir().mkpath(home));
    {
        // A damaged music.dat: the start puts it aside and opens a message about it.
        QFile f(home + QStringLiteral("/music.dat"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray noise(8192, Qt::Uninitialized);
        QRandomGenerator gen(11);
        for (char &c : noise)
            c = char(gen.bounded(256));
        f.write(noise);
    }
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUORBEL_HOME"), home);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(QUORBEL_EXECUTABLE), {});
    ASSERT_TRUE(program.waitForStarted(10000));
    const auto aside = [&] { return !QDir(home).entryList({QStringLiteral("music.dat.damaged-*")}, QDir::Files).isEmpty(); };
    ASSERT_TRUE(TestEnv::waitFor(aside, 20000)) << program.readAllStandardError().constData();

    ::kill(pid_t(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(20000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    // The shutdown ran: the window placement is in the settings and the new database is there.
    EXPECT_FALSE(Settings::GetSetting(QStringLiteral("MainForm"), QStringLiteral("分辨率")).isEmpty());
    EXPECT_TRUE(QFile::exists(home + QStringLiteral("/music.dat")));
}
