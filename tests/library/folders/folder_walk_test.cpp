/*
 * Builds small folder trees on the real file system and checks what FolderWalk makes of them.
 * walkFolders() turns a start folder into an ordered folder list, collectFiles() takes that list
 * and returns the files matching the pattern, and listFiles() does the same for one folder. The
 * helpers build everything under tree() from relative paths, and relative() strips that prefix
 * again for comparison. A stop requested through onYield stays in force over later calls until
 * reset().
 */
#include "library/folder_walk.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Only names the folder; makeFolder() and makeFile() create it when they first need it.
QString tree()
{
    return TestEnv::root() + QStringLiteral("/tree");
}

// Missing parents are made too, so "A/A1/deep" gives three folders. A failed ASSERT here leaves
// only the helper, and the test body carries on.
void makeFolder(const QString &relative)
{
    ASSERT_TRUE(QDir().mkpath(tree() + QLatin1Char('/') + relative)) << relative.toStdString();
}

void makeFile(const QString &relative)
{
    const QString path = tree() + QLatin1Char('/') + relative;
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << relative.toStdString();
    f.write("x");
}

// The target is stored exactly as given, so ".." is resolved from the folder holding the link, and
// a target that does not exist is accepted. Parent folders are not made here and must already
// exist.
void makeLink(const QString &target, const QString &relative)
{
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(),
                        QFile::encodeName(tree() + QLatin1Char('/') + relative).constData()), 0)
        << relative.toStdString();
}

QStringList relative(const QStringList &paths)
{
    QStringList out;
    // Cuts the prefix and its slash. The root itself has no slash after it and comes back in full,
    // which is why expected lists can start with tree().
    for (const QString &p : paths)
        out.append(p.startsWith(tree() + QLatin1Char('/')) ? p.mid(tree().size() + 1) : p);
    return out;
}

// The order the walk must give, from the order in which it met each folder's children: the
// folder, then its children as one group, the groups depth first.
QStringList expectedOrder(const QString &root, const QStringList &walked)
{
    QHash<QString, QStringList> children;
    // Groups the paths by parent in the order they were met, leaving out the root. Sibling order
    // is thus taken from the walk itself, and only the grouping is put to the test.
    for (const QString &p : walked.mid(1))
        children[QFileInfo(p).path()].append(p);
    QStringList out{root};
    // A std::function, so that the lambda can call itself. With A/A1/deep, A/A2 and B/B1 it gives
    // root, A, B, A1, A2, deep, B1: the whole group of A is written before A1 is entered, and B is
    // entered last.
    std::function<void(const QString &)> visit = [&](const QString &folder) {
        const QStringList kids = children.value(folder);
        out += kids;
        for (const QString &k : kids)
            visit(k);
    };
    visit(root);
    return out;
}

} // namespace

TEST(FolderWalk, FoldersComeInGroupsDepthFirstAndEveryFolderOnce)
{
    // Five first-level folders, and eleven in all once the parents are counted.
    for (const char *f : {"A/A1/deep", "A/A2", "B/B1", "C", "中文目录/子", ".hidden/inner"})
        makeFolder(QString::fromUtf8(f));
    FolderWalk walk;
    const QStringList folders = walk.walkFolders(tree());
    ASSERT_FALSE(folders.isEmpty());
    EXPECT_EQ(folders.first(), tree());
    EXPECT_EQ(folders, expectedOrder(tree(), folders));
    QStringList sorted = relative(folders.mid(1));
    // Sibling order is not fixed by the test, so the full set is compared sorted; a folder listed
    // twice would show here.
    sorted.sort();
    EXPECT_EQ(sorted, (QStringList{QStringLiteral(".hidden"), QStringLiteral(".hidden/inner"), QStringLiteral("A"),
                                   QStringLiteral("A/A1"), QStringLiteral("A/A1/deep"), QStringLiteral("A/A2"),
                                   QStringLiteral("B"), QStringLiteral("B/B1"), QStringLiteral("C"),
                                   QStringLiteral("中文目录"), QStringLiteral("中文目录/子")}));
    // The first-level group stands right after the root, before any deeper folder.
    for (int i = 1; i <= 5; ++i)
        EXPECT_FALSE(relative({folders.at(i)}).first().contains(QLatin1Char('/'))) << i;
}

TEST(FolderWalk, LinksToFoldersAreNotFollowedSoLoopsEnd)
{
    makeFolder(QStringLiteral("A/B"));
    makeFile(QStringLiteral("A/B/song.mp3"));
    makeLink(tree(), QStringLiteral("A/B/up"));          // to an ancestor
    makeLink(QStringLiteral(".."), QStringLiteral("A/parent"));
    makeLink(QStringLiteral("/proc"), QStringLiteral("proc"));
    makeLink(tree() + QStringLiteral("/A/B/song.mp3"), QStringLiteral("linked.mp3"));
    FolderWalk walk;
    walk.setPattern(QStringLiteral("*.mp3"));
    const QStringList folders = walk.walkFolders(tree());
    // The links up, parent and proc are neither entered nor listed as folders.
    EXPECT_EQ(relative(folders), (QStringList{tree(), QStringLiteral("A"), QStringLiteral("A/B")}));
    // A link to a regular file is a file.
    EXPECT_EQ(relative(walk.collectFiles(folders)), (QStringList{QStringLiteral("linked.mp3"), QStringLiteral("A/B/song.mp3")}));
}

TEST(FolderWalk, OnlyRegularFilesMatchingThePatternAreListed)
{
    makeFolder(QStringLiteral("m"));
    for (const char *f : {"m/Upper.MP3", "m/lower.mp3", "m/.hidden.mp3", "m/歌曲.mp3", "m/clip.rmvb", "m/long.mpegabc",
                          "m/text.txt", "m/noext"})
        makeFile(QString::fromUtf8(f));
    // From here on come a folder, a pipe, a link to a device, a dangling link and a socket, all
    // with names that fit *.mp3, so only their type can keep them out.
    makeFolder(QStringLiteral("m/folder.mp3"));
    const QString m = tree() + QStringLiteral("/m/");
    ASSERT_EQ(::mkfifo(QFile::encodeName(m + QStringLiteral("pipe.mp3")).constData(), 0600), 0);
    makeLink(QStringLiteral("/dev/null"), QStringLiteral("m/device.mp3"));
    makeLink(m + QStringLiteral("gone"), QStringLiteral("m/dangling.mp3"));
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(s, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray sockPath = QFile::encodeName(m + QStringLiteral("sock.mp3"));
    // sun_path is a small fixed array, so a long test root must fail here rather than overrun it
    // in the copy. Being strictly shorter also leaves a zero byte at the end.
    ASSERT_LT(size_t(sockPath.size()), sizeof addr.sun_path);
    std::copy(sockPath.begin(), sockPath.end(), addr.sun_path);
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);

    // Names stand in the order the listing must return, which ignores case: lower.mp3 before
    // Upper.MP3. Patterns ignore case too, *.* also takes noext, which has no dot, and an empty
    // pattern matches nothing.
    const struct {
        const char *pattern;
        QStringList names;
    } cases[] = {
        {"*.mp3", {".hidden.mp3", "lower.mp3", "Upper.MP3", "歌曲.mp3"}},
        {"*.MP3;*.r*", {".hidden.mp3", "clip.rmvb", "lower.mp3", "Upper.MP3", "歌曲.mp3"}},
        {"*.m*", {".hidden.mp3", "long.mpegabc", "lower.mp3", "Upper.MP3", "歌曲.mp3"}},
        {"*.*", {".hidden.mp3", "clip.rmvb", "long.mpegabc", "lower.mp3", "noext", "text.txt", "Upper.MP3", "歌曲.mp3"}},
        {"*.VOB", {}},
        {"", {}},
    };
    for (const auto &c : cases) {
        FolderWalk walk;
        walk.setPattern(QString::fromUtf8(c.pattern));
        QStringList expected;
        for (const QString &n : c.names)
            expected.append(m + n);
        EXPECT_EQ(walk.listFiles(m), expected) << c.pattern;
        // The same folder without its closing slash must give identical paths.
        EXPECT_EQ(walk.listFiles(tree() + QStringLiteral("/m")), expected) << c.pattern << " without separator";
    }
    ::close(s);
}

TEST(FolderWalk, RecyclerIsPassedOverOnlyUnderAVolumeRootAndPagefileEverywhere)
{
    // All of these are made as folders, even pagefile.sys.
    for (const char *f : {"RECYCLER/x", "Keep/recycler/y", "pagefile.sys", "Keep/PAGEFILE.SYS", "Keep/z"})
        makeFolder(QString::fromUtf8(f));
    FolderWalk walk;
    // With tree() as the only volume root, RECYCLER directly below it is dropped together with x,
    // while Keep/recycler, one level deeper, stays.
    walk.setVolumeRoots({tree()});
    QStringList got = relative(walk.walkFolders(tree()).mid(1));
    got.sort();
    EXPECT_EQ(got, (QStringList{QStringLiteral("Keep"), QStringLiteral("Keep/recycler"), QStringLiteral("Keep/recycler/y"),
                                QStringLiteral("Keep/z")}));
}

TEST(FolderWalk, AStopFromInsideTheWalkEndsItAtOnce)
{
    // Gives d0/s0 to d19/s19 with one file each: 1 root + 20 + 20 = 41 folders.
    for (int i = 0; i < 20; ++i)
        makeFile(QStringLiteral("d%1/s%2/a.mp3").arg(i).arg(i));
    FolderWalk walk;
    walk.setPattern(QStringLiteral("*.mp3"));
    int yields = 0;
    walk.onYield = [&] {
        if (++yields == 3)
            walk.stop();
    };
    const QStringList folders = walk.walkFolders(tree());
    EXPECT_EQ(yields, 3);
    // The root's group, then the first subfolder's group (its one folder walked at the
    // second yield, holding none), nothing more.
    EXPECT_EQ(folders.size(), 1 + 20 + 1);
    // The list already holds one folder with an a.mp3, so the empty result comes from the stop
    // still being in force.
    EXPECT_TRUE(walk.collectFiles(folders).isEmpty());

    // Lifts the stop; the callback is removed as well, so the full walk runs without one.
    walk.reset();
    walk.onYield = nullptr;
    const QStringList all = walk.walkFolders(tree());
    EXPECT_EQ(all.size(), 41);
    walk.reset();
    int loadYields = 0;
    walk.onYield = [&] {
        if (++loadYields == 4)
            walk.stop();
    };
    // The first 21 folders hold no files, so four files at the fourth yield mean that yields go
    // with files here, not folders. The file whose yield asks for the stop is still kept.
    EXPECT_EQ(walk.collectFiles(all).size(), 4);
}

TEST(FolderWalk, SystemTreesAreLeftAlone)
{
    // Whole path parts are compared from the root: /dev/shm is inside /dev, but /devices only
    // shares its first letters and /home/dev lies elsewhere.
    const struct {
        const char *path;
        bool system;
    } cases[] = {{"/proc", true}, {"/proc/1/root", true}, {"/sys/", true}, {"/dev", true}, {"/dev/shm", true},
                 {"/devices", false}, {"/processes/x", false}, {"/home/dev", false}, {"/", false}};
    for (const auto &c : cases)
        EXPECT_EQ(FolderWalk::isSystemTree(QString::fromUtf8(c.path)), c.system) << c.path;
    FolderWalk walk;
    // The start folder is still returned, but nothing below it is listed.
    EXPECT_EQ(walk.walkFolders(QStringLiteral("/proc")), QStringList{QStringLiteral("/proc")});
}

TEST(FolderWalk, PathsAreJoinedWithOneSeparator)
{
    // A slash is added only where the folder lacks one, so "/" and "b" give "/b", not "//b".
    const struct {
        const char *folder, *name, *joined;
    } cases[] = {{"/a", "b.mp3", "/a/b.mp3"}, {"/a/", "b.mp3", "/a/b.mp3"}, {"/", "b", "/b"}, {"/音乐", "歌.mp3", "/音乐/歌.mp3"}};
    for (const auto &c : cases)
        EXPECT_EQ(FolderWalk::joinPath(QString::fromUtf8(c.folder), QString::fromUtf8(c.name)), QString::fromUtf8(c.joined))
            << c.folder;
}
