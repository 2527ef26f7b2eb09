// Two sessions of one user (two runtime folders) started on one data folder, as programs.
#include "tests/shell/main_form/session_env.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <csignal>

TEST(DataFolder, SecondSessionOnTheSameDataFolderSaysSoAndEnds)
{
    const QString home = TestEnv::root() + QStringLiteral("/program");
    ASSERT_TRUE(QDir().mkpath(home));
    const QString runA = TestEnv::root() + QStringLiteral("/run-a");
    const QString runB = TestEnv::root() + QStringLiteral("/run-b");

    QProcess a;
    a.setProcessEnvironment(session(home, runA));
    a.setProcessChannelMode(QProcess::ForwardedChannels);
    a.start(QStringLiteral(QUORBEL_EXECUTABLE), {});
    ASSERT_TRUE(a.waitForStarted(10000));
    ASSERT_TRUE(TestEnv::waitFor([&] {
        return QFileInfo::exists(runA + QStringLiteral("/Orvenda/Orvenda.FormDDE"))
               && QFileInfo::exists(home + QStringLiteral("/Orvenda.lock"));
    }, 20000));

    QProcess b;
    QProcessEnvironment envB = session(home, runB);
    // Were it to start its window, it would say so and end.
    envB.insert(QStringLiteral("QUORBEL_EXIT_WHEN_SHOWN"), QStringLiteral("1"));
    b.setProcessEnvironment(envB);
    b.start(QStringLiteral(QUORBEL_EXECUTABLE), {TestEnv::root() + QStringLiteral("/x.wav")});
    ASSERT_TRUE(b.waitForStarted(10000));
    QByteArray err;
    const QByteArray expected = QStringLiteral("正被另一个会话中运行的 Orvenda 使用").toUtf8();
    EXPECT_TRUE(TestEnv::waitFor([&] {
        err += b.readAllStandardError();
        return err.contains(expected) || b.state() == QProcess::NotRunning;
    }, 20000));
    err += b.readAllStandardError();
    EXPECT_TRUE(err.contains(expected)) << err.constData();
    EXPECT_FALSE(b.readAllStandardOutput().contains("shown"));
    // Its message box is open: it ends when the user closes it; here it is ended.
    if (b.state() != QProcess::NotRunning) {
        b.kill();
        b.waitForFinished(5000);
    }
    EXPECT_FALSE(QFileInfo::exists(runB + QStringLiteral("/Orvenda/Orvenda.FormDDE")));

    // The first still serves its own session.
    QProcess c;
    c.setProcessEnvironment(session(home, runA));
    c.start(QStringLiteral(QUORBEL_EXECUTABLE), {});
    ASSERT_TRUE(c.waitForFinished(15000));
    EXPECT_EQ(c.exitCode(), 0);

    ::kill(pid_t(a.processId()), SIGTERM);
    ASSERT_TRUE(a.waitForFinished(20000));
    EXPECT_EQ(a.exitCode(), 0);
}
