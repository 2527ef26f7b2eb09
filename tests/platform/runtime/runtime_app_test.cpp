#include "platform/runtime/app.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>

#include <memory>

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The portable test puts a music.dat beside the test program for a moment; the test of the
// per-user folder, run at the same time by another process of this program, must not see it.
std::unique_ptr<QLockFile> lockProgramFolder()
{
    auto lock = std::make_unique<QLockFile>(QCoreApplication::applicationDirPath() + QStringLiteral("/music.dat.test-lock"));
    if (!lock->lock())
        return nullptr;
    return lock;
}

} // namespace

TEST(RuntimeApp, TitleAndVersion)
{
    EXPECT_EQ(App::Title(), QStringLiteral("Orvenda"));
    EXPECT_GE(App::Major(), 1);
    EXPECT_GE(App::Minor(), 0);
    EXPECT_GE(App::Revision(), 0);
}

TEST(RuntimeApp, QuorbelHomeWinsAndIsSeededWhenEmpty)
{
    QTemporaryDir seed;
    writeFile(seed.filePath(QStringLiteral("table.txt")), "seeded");
    App::setSeedDirectory(seed.path());
    const QString home = TestEnv::root() + QStringLiteral("/elsewhere/");
    qputenv("QUORBEL_HOME", QFile::encodeName(home));
    const QString path = App::Path();
    EXPECT_EQ(path, TestEnv::root() + QStringLiteral("/elsewhere"));
    EXPECT_TRUE(QFileInfo(path).isDir());
    EXPECT_TRUE(QFileInfo::exists(path + QStringLiteral("/table.txt")));

    // A folder that already holds files is not seeded again: nothing of the user's is replaced.
    writeFile(path + QStringLiteral("/table.txt"), "mine");
    QFile::remove(path + QStringLiteral("/other"));
    App::Path();
    QFile f(path + QStringLiteral("/table.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("mine"));
    App::setSeedDirectory(QStringLiteral(":/seed"));
}

TEST(RuntimeApp, FallsBackToPrivateDataFolder)
{
    qunsetenv("QUORBEL_HOME");
    const auto lock = lockProgramFolder();
    ASSERT_TRUE(lock);
    // The test program's folder holds no music.dat, so the per-user folder is chosen.
    ASSERT_FALSE(QFileInfo::exists(QCoreApplication::applicationDirPath() + QStringLiteral("/music.dat")));
    const QString path = App::Path();
    EXPECT_EQ(path, TestEnv::dataHome() + QStringLiteral("/Orvenda"));
    EXPECT_TRUE(QFileInfo(path).isDir());
    EXPECT_EQ(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther), 0);
}

TEST(RuntimeApp, PortableFolderWhenExecutableFolderHoldsDatabase)
{
    qunsetenv("QUORBEL_HOME");
    const auto lock = lockProgramFolder();
    ASSERT_TRUE(lock);
    const QString exeDir = QCoreApplication::applicationDirPath();
    const QString marker = exeDir + QStringLiteral("/music.dat");
    ASSERT_FALSE(QFileInfo::exists(marker));
    writeFile(marker, "db");
    const QString path = App::Path();
    QFile::remove(marker);
    EXPECT_EQ(path, exeDir);
}
