// What a copy leaves in the target folder: a whole file under its name, or nothing a user could
// take for a file of theirs, even when the copying process is killed midway.
#include "list_commands_fixture.h"

#include "library/file_copy.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum class Way { Unnamed, Named };

const char *wayName(Way way)
{
    return way == Way::Unnamed ? "unnamed file" : "hidden named file";
}

QStringList everyName(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A large file that costs no disk: sparse, with some bytes at its start and its end.
QString bigSource(qint64 bytes)
{
    const QString path = TestEnv::root() + QStringLiteral("/source/big.bin");
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("start");
    EXPECT_TRUE(f.resize(bytes));
    f.seek(bytes - 3);
    f.write("end");
    return path;
}

// True once the process holds a file of the folder open: the copy is under way.
bool writesInto(qint64 pid, const QString &folder)
{
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    const QByteArray prefix = QFile::encodeName(folder) + '/';
    for (const QString &fd : QDir(fds).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot)) {
        char target[4096];
        const ssize_t n = ::readlink(QFile::encodeName(fds + QLatin1Char('/') + fd).constData(), target, sizeof target);
        if (n > 0 && QByteArray(target, int(n)).startsWith(prefix))
            return true;
    }
    return false;
}

// Starts the helper that copies source into folder over and over; success once it has run a
// round.
::testing::AssertionResult copyLoopRunning(QProcess &helper, const QString &source, const QString &folder, bool named)
{
    QStringList args{source, folder};
    if (named)
        args << QStringLiteral("named");
    helper.start(QStringLiteral(FILE_COPY_KILL_HELPER), args);
    if (!helper.waitForStarted(30000))
        return ::testing::AssertionFailure() << "the helper did not start";
    if (!TestEnv::waitFor([&] { return helper.canReadLine() || helper.state() != QProcess::Running; }, 60000))
        return ::testing::AssertionFailure() << "the helper said nothing";
    if (helper.readLine().trimmed() != QByteArray("ready"))
        return ::testing::AssertionFailure() << helper.readAllStandardError().toStdString();
    return ::testing::AssertionSuccess();
}

} // namespace

TEST_F(ListCommandsTest, ACopyKilledMidwayLeavesNoFileAUserCouldTakeForTheirs)
{
    constexpr qint64 kBytes = 48LL << 20;
    const QString source = bigSource(kBytes);
    for (Way way : {Way::Unnamed, Way::Named}) {
        for (int run = 0; run < 3; ++run) {
            SCOPED_TRACE(std::string(wayName(way)) + ", run " + std::to_string(run));
            const QString folder = TestEnv::root() + QStringLiteral("/killed-%1-%2").arg(int(way)).arg(run);
            QDir().mkpath(folder);
            QProcess helper;
            auto reap = qScopeGuard([&] {
                helper.kill();
                helper.waitForFinished(30000);
            });
            ASSERT_TRUE(copyLoopRunning(helper, source, folder, way == Way::Named));
            ASSERT_TRUE(TestEnv::waitFor([&] { return writesInto(helper.processId(), folder); }, 30000));
            ::kill(pid_t(helper.processId()), SIGKILL);
            ASSERT_TRUE(helper.waitForFinished(30000));
            EXPECT_EQ(helper.exitStatus(), QProcess::CrashExit);
            for (const QString &name : everyName(folder)) {
                SCOPED_TRACE(name.toStdString());
                if (name == QStringLiteral("copy.bin")) {
                    // Killed between a whole copy and its removal.
                    EXPECT_EQ(QFileInfo(folder + QStringLiteral("/copy.bin")).size(), kBytes);
                    continue;
                }
                // Only the fallback leaves something behind, hidden and named as the program's.
                EXPECT_EQ(way, Way::Named);
                EXPECT_TRUE(name.startsWith(QStringLiteral(".orvenda-copy-")));
            }
        }
    }
}

TEST_F(ListCommandsTest, ACopyNeverReplacesAFileAndKeepsTheBytesAndPermissions)
{
    const QString source = makeFile(QStringLiteral("c/song.mp3"), 3000);
    ::chmod(QFile::encodeName(source).constData(), 0640);
    for (Way way : {Way::Unnamed, Way::Named}) {
        SCOPED_TRACE(wayName(way));
        FileCopy::setUnnamedFilesAllowed(way == Way::Unnamed);
        auto back = qScopeGuard([] { FileCopy::setUnnamedFilesAllowed(true); });
        const QString folder = TestEnv::root() + QStringLiteral("/copies-%1/").arg(int(way));
        QDir().mkpath(folder);
        QString why;
        ASSERT_TRUE(FileCopy::copyNoReplace(source, folder + QStringLiteral("song.mp3"), &why)) << why.toStdString();
        QFile copy(folder + QStringLiteral("song.mp3"));
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        EXPECT_EQ(copy.readAll(), QByteArray(3000, 'x'));
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(copy.fileName()).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0640u);
        // A name that is taken stays as it is, and the failed copy leaves nothing.
        {
            QFile taken(folder + QStringLiteral("taken.mp3"));
            ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
            taken.write("mine");
        }
        EXPECT_FALSE(FileCopy::copyNoReplace(source, folder + QStringLiteral("taken.mp3"), &why));
        EXPECT_FALSE(why.isEmpty());
        QFile taken(folder + QStringLiteral("taken.mp3"));
        ASSERT_TRUE(taken.open(QIODevice::ReadOnly));
        EXPECT_EQ(taken.readAll(), QByteArray("mine"));
        EXPECT_EQ(everyName(folder), (QStringList{QStringLiteral("song.mp3"), QStringLiteral("taken.mp3")}));
    }
}

TEST_F(ListCommandsTest, CopyCommandWhereUnnamedFilesAreMissingLeavesOnlyTheCopies)
{
    FileCopy::setUnnamedFilesAllowed(false);
    auto back = qScopeGuard([] { FileCopy::setUnnamedFilesAllowed(true); });
    const QString a = makeFile(QStringLiteral("fallback/a.mp3"), 100);
    const QString b = makeFile(QStringLiteral("fallback/b.mp3"), 200);
    const QString to = TestEnv::root() + QStringLiteral("/fallback-to/");
    QDir().mkpath(to);
    album({a, b});
    select({a, b});
    QStringList seen;
    answerSavePicker(to, &seen);
    form->menu复制文件到_Click();
    EXPECT_EQ(seen, QStringList{QStringLiteral("Form_DownLoadSave")});
    EXPECT_EQ(everyName(to), (QStringList{QStringLiteral("a.mp3"), QStringLiteral("b.mp3")}));
    EXPECT_EQ(QFileInfo(to + QStringLiteral("b.mp3")).size(), 200);
    EXPECT_EQ(rowKeys().size(), 2);
}

TEST_F(ListCommandsTest, TheNextCopyIntoAFolderRemovesWhatKilledCopiesLeftThereAndNothingElse)
{
    constexpr qint64 kBytes = 48LL << 20;
    const QString source = bigSource(kBytes);
    const QString folder = TestEnv::root() + QStringLiteral("/leftovers");
    QDir().mkpath(folder);
    // A copy on a file system without unnamed files, killed midway (again if it was killed
    // just after its file got its name).
    QStringList leftovers;
    qint64 deadPid = 0;
    for (int run = 0; run < 5 && leftovers.isEmpty(); ++run) {
        QProcess helper;
        ASSERT_TRUE(copyLoopRunning(helper, source, folder, true));
        ASSERT_TRUE(TestEnv::waitFor([&] { return writesInto(helper.processId(), folder); }, 30000));
        deadPid = helper.processId();
        ::kill(pid_t(deadPid), SIGKILL);
        ASSERT_TRUE(helper.waitForFinished(30000));
        QFile::remove(folder + QStringLiteral("/copy.bin"));
        leftovers = everyName(folder).filter(QStringLiteral(".orvenda-copy-"));
    }
    ASSERT_EQ(leftovers.size(), 1) << everyName(folder).join(QLatin1Char('|')).toStdString();

    // Names like ours that are not provably a dead copy's leftover.
    const QString dead = QString::number(deadPid);
    const QString oldForm = folder + QStringLiteral("/.orvenda-copy-AbC123");
    const QString link = folder + QStringLiteral("/.orvenda-copy-") + dead + QStringLiteral("-Link00");
    const QString dir = folder + QStringLiteral("/.orvenda-copy-") + dead + QStringLiteral("-Dir000");
    const QString locked = folder + QStringLiteral("/.orvenda-copy-") + dead + QStringLiteral("-Lock00");
    const QString mine = folder + QStringLiteral("/.orvenda-copy-of-my-notes");
    for (const QString &f : {oldForm, locked, mine}) {
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("keep");
    }
    ASSERT_TRUE(QFile::link(source, link));
    ASSERT_TRUE(QDir().mkpath(dir));
    // A copy still writing holds its lock, whatever its number looks like from here (another
    // process namespace, say).
    const int held = ::open(QFile::encodeName(locked).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    auto release = qScopeGuard([held] { ::close(held); });
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    // Another copy running at the same time, in another process.
    QProcess running;
    auto reap = qScopeGuard([&] {
        running.kill();
        running.waitForFinished(30000);
    });
    ASSERT_TRUE(copyLoopRunning(running, source, folder, true));

    // The user copies into that folder, twice while the other copy runs.
    const QString song = makeFile(QStringLiteral("left/song.mp3"), 300);
    album({song});
    FileCopy::setUnnamedFilesAllowed(false);
    auto back = qScopeGuard([] { FileCopy::setUnnamedFilesAllowed(true); });
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        carryInto({song}, folder, &MainForm::menu复制文件到_Click);
        EXPECT_TRUE(prompts().isEmpty()) << prompts().join(QLatin1Char('|')).toStdString();
        EXPECT_FALSE(QFileInfo::exists(folder + QLatin1Char('/') + leftovers.first()));
        // The running copy went on undisturbed.
        EXPECT_EQ(running.state(), QProcess::Running) << running.readAllStandardError().toStdString();
    }
    EXPECT_EQ(QFileInfo(folder + QStringLiteral("/song.mp3")).size(), 300);
    EXPECT_EQ(QFileInfo(folder + QStringLiteral("/song[001].mp3")).size(), 300);
    for (const QString &kept : {oldForm, link, dir, locked, mine}) {
        SCOPED_TRACE(kept.toStdString());
        EXPECT_TRUE(QFileInfo(kept).exists() || QFileInfo(kept).isSymLink());
    }
}
