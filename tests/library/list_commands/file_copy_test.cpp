// What a copy leaves in the target folder: a whole file under its name, or nothing a user could
// take for a file of theirs, even when the copying process is killed midway.
#include "list_commands_fixture.h"

#include "library/file_copy.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>

#include <csignal>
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
            QStringList args{source, folder};
            if (way == Way::Named)
                args << QStringLiteral("named");
            helper.start(QStringLiteral(FILE_COPY_KILL_HELPER), args);
            ASSERT_TRUE(helper.waitForStarted(30000));
            auto reap = qScopeGuard([&] {
                helper.kill();
                helper.waitForFinished(30000);
            });
            ASSERT_TRUE(TestEnv::waitFor([&] { return helper.canReadLine() || helper.state() != QProcess::Running; }, 60000));
            ASSERT_EQ(helper.readLine().trimmed(), QByteArray("ready")) << helper.readAllStandardError().toStdString();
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
