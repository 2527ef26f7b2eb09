/*
 * Checks that one data folder has one holder at a time, first with lock objects alone and then
 * through the start-up window. The lock test covers a free folder, a held one, a lock file naming
 * an ended process, and a folder that does not exist. The window test points XDG_RUNTIME_DIR
 * elsewhere for a second Form_Load, so the second start finds no instance to hand over to and
 * meets the held data folder instead.
 */
#include "shell/data_folder_lock.h"
#include "shell/form_login.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

TEST(DataFolderLock, OneHolderAtATimeAndADeadHolderIsTakenOver)
{
    const QString folder = TestEnv::root() + QStringLiteral("/data");
    ASSERT_TRUE(QDir().mkpath(folder));
    {
        // Both objects live in one process, so the second must be refused even though the holder's
        // pid is its own.
        DataFolderLock first(folder), second(folder);
        EXPECT_EQ(first.take(), DataFolderLock::Result::Taken);
        EXPECT_EQ(second.take(), DataFolderLock::Result::HeldElsewhere);
    }
    // A lock file left by a process that is gone.
    QProcess gone;
    gone.start(QStringLiteral("true"));
    ASSERT_TRUE(gone.waitForStarted(5000));
    // The pid is read while QProcess still knows it: processId() gives 0 once the process has
    // ended.
    const qint64 pid = gone.processId();
    ASSERT_TRUE(gone.waitForFinished(5000));
    {
        QFile f(folder + QStringLiteral("/Orvenda.lock"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::number(pid) + "\nquorbel-app\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    }
    DataFolderLock after(folder);
    EXPECT_EQ(after.take(), DataFolderLock::Result::Taken);
    // A folder that is not there is run without a lock.
    DataFolderLock missing(TestEnv::root() + QStringLiteral("/none"));
    EXPECT_EQ(missing.take(), DataFolderLock::Result::Unavailable);
}

TEST(DataFolderLock, FirstInstanceOfAnotherRuntimeFolderIsSentAway)
{
    FormLogin first;
    ASSERT_EQ(first.Form_Load({}), FormLogin::Role::First);
    // Another login session: its own runtime folder, the same data folder.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const QString other = TestEnv::root() + QStringLiteral("/run-other");
    ASSERT_TRUE(QDir().mkpath(other));
    QFile::setPermissions(other, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(other));
    FormLogin second;
    const FormLogin::Role role = second.Form_Load({QStringLiteral("/x.mp3")});
    qputenv("XDG_RUNTIME_DIR", runtime);
    EXPECT_EQ(role, FormLogin::Role::Elsewhere);
    EXPECT_FALSE(second.isServing());
    EXPECT_EQ(second.heldDataFolder(), TestEnv::programHome());
    EXPECT_TRUE(DataFolderLock::heldMessage(second.heldDataFolder()).contains(TestEnv::programHome()));
    EXPECT_TRUE(first.isServing());
}
