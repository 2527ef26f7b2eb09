/*
 * Runs the file helpers of Module1 on real files, links and folders made under TestEnv::root(),
 * then checks drive lists and control arrays. The path tests build a small tree first and pass a
 * table of rows through one function, printing the row's input on a mismatch so that one failing
 * row can be told from its neighbours. The last parts of some tests change state shared by the
 * whole process: the current folder, the sysfs root and the CdRomDrives list. The first two are
 * set back by hand, so an ASSERT placed between change and reset could leave them changed for
 * later tests.
 */
#include "core/module1_files.h"
#include "core/module1_globals.h"
#include "core/module1_paths.h"
#include "tests/core/core_test_files.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QPointer>
#include <QFile>
#include <QUrl>

#include <sys/stat.h>

using namespace Module1;

TEST(Module1Files, VisibleEntryTest)
{
    const QString root = TestEnv::root() + QStringLiteral("/v");
    // As a glob, "[1]" would match the single character "1", so this name read as a pattern would
    // look for song1.mp3 and miss the file that is really there.
    makeFile(root + QStringLiteral("/song[1].mp3"));
    makeFile(root + QStringLiteral("/.hidden.mp3"));
    QDir().mkpath(root + QStringLiteral("/sub"));
    // Nothing is put in this folder, so the "/empty/" row shows that a path ending in a slash is
    // found because the folder exists, not because it has entries.
    QDir().mkpath(root + QStringLiteral("/empty"));
    struct Row {
        QString path;
        bool expected;
    } rows[] = {
        {root + QStringLiteral("/song[1].mp3"), true},
        {root + QStringLiteral("/*.mp3"), true},          // "[" in a name is no pattern
        {root + QStringLiteral("/song[1].mp?"), true},
        {root + QStringLiteral("/*.ogg"), false},
        {root + QStringLiteral("/.hidden.mp3"), false},   // hidden entries do not count
        {root + QStringLiteral("/.hid*"), false},
        {root + QStringLiteral("/sub"), true},            // folders count
        {root + QStringLiteral("/su?"), true},
        {root + QStringLiteral("/empty/"), true},         // an existing folder's content
        {root + QStringLiteral("/missing/"), false},
        {root + QStringLiteral("/missing/*.mp3"), false},
        {root + QStringLiteral("/song[1].mp3/"), false},
        {QString(), false},
    };
    for (const Row &r : rows)
        EXPECT_EQ(PathExists(r.path), r.expected) << r.path.toStdString();
}

TEST(Module1Files, LocalFileTestDecodesWholeUrls)
{
    const QString dir = TestEnv::root() + QStringLiteral("/My Music");
    // Cut at the "#", this name would become "a", which is never made. The row asking for "/a"
    // expects false, so treating "#" as the start of a fragment cannot pass unnoticed.
    makeFile(dir + QStringLiteral("/a#1 月.mp3"));
    makeFile(dir + QStringLiteral("/.hidden"));
    makeFile(dir + QStringLiteral("/what?.mp3"));
    const QString encoded = QUrl::fromLocalFile(dir + QStringLiteral("/a#1 月.mp3")).toString(QUrl::FullyEncoded);
    // Without an escaped "#" in the address the first row would pass even if nothing were decoded,
    // so the test stops here.
    ASSERT_TRUE(encoded.contains(QStringLiteral("%23")));
    struct Row {
        QString path;
        bool expected;
    } rows[] = {
        {encoded, true},
        {QStringLiteral("FILE:///") + encoded.mid(8), true}, // capitals in the prefix
        // A literal "#" or "?" in an address is part of the name, not a fragment or a query.
        {QStringLiteral("file://") + dir + QStringLiteral("/a#1 月.mp3"), true},
        {QStringLiteral("file://") + dir + QStringLiteral("/what?.mp3"), true},
        {QStringLiteral("file://") + dir + QStringLiteral("/a"), false},
        {dir + QStringLiteral("/a#1 月.mp3"), true},
        {dir + QStringLiteral("/.hidden"), true},             // hidden files are found
        {dir, false},                                         // a folder is no file
        {QStringLiteral("   "), false},
        {QString(), false},
        {dir + QStringLiteral("/*.mp3"), false},              // no wildcards
        {QStringLiteral("file:///nonexistent/x.mp3"), false},
    };
    for (const Row &r : rows)
        EXPECT_EQ(LocalFileExists(r.path), r.expected) << r.path.toStdString();
}

TEST(Module1Files, MakeFolderPathCleansNewLevelsAndKeepsExistingOnes)
{
    const QString base = TestEnv::root() + QStringLiteral("/Down");
    // This hidden folder has to exist before the rows run: cleaning strips leading dots from new
    // levels, and the row below it must show that a level already on disk is spared.
    QDir().mkpath(TestEnv::root() + QStringLiteral("/.local/share"));
    // A plain file in the place of a folder is what makes the "/plain.txt/sub" row fail to create
    // its level.
    makeFile(TestEnv::root() + QStringLiteral("/plain.txt"));
    struct Row {
        QString input;
        QString expected;
    } rows[] = {
        {base + QStringLiteral("/New:Folder/"), base + QStringLiteral("/NewFolder/")},
        {base + QStringLiteral("/a/b/c"), base + QStringLiteral("/a/b/c")},
        {base + QStringLiteral("/月亮 歌"), base + QStringLiteral("/月亮 歌")},
        // Existing levels stand as they are, even hidden ones.
        {TestEnv::root() + QStringLiteral("/.local/share/Orvenda"), TestEnv::root() + QStringLiteral("/.local/share/Orvenda")},
        // An outside name cannot climb out of the folder.
        {base + QStringLiteral("/../evil"), base + QStringLiteral("/evil")},
        // "." and ".." and names of dots make no level of their own.
        {base + QStringLiteral("/./x/../y/"), base + QStringLiteral("/x/y/")},
        {base + QStringLiteral("/.../z"), base + QStringLiteral("/z")},
        // A level that cannot be made gives "".
        {TestEnv::root() + QStringLiteral("/plain.txt/sub"), QString()},
        {QString(), QString()},
    };
    // The rows share one tree and run in order. The base folder is not made in advance, so the
    // first row also has to create "Down" itself.
    for (const Row &r : rows) {
        EXPECT_EQ(MakeFolderPath(r.input), r.expected) << r.input.toStdString();
        // The returned text alone could be right with nothing on disk, so each non-empty result
        // must also be a real folder.
        if (!r.expected.isEmpty()) {
            EXPECT_TRUE(QFileInfo(r.expected).isDir()) << r.expected.toStdString();
        }
    }
    // A cleaned ".local" would have left a folder "local" beside the hidden one.
    EXPECT_FALSE(QFileInfo::exists(TestEnv::root() + QStringLiteral("/local")));
    // This is where "/Down/../evil" would lead if ".." were followed instead of dropped.
    EXPECT_FALSE(QFileInfo::exists(TestEnv::root() + QStringLiteral("/evil")));
    // A level made of dots cleans to nothing. If the fallback name were put in its place, the base
    // folder would now hold a folder of that name.
    EXPECT_FALSE(QFileInfo::exists(base + QLatin1Char('/') + fallbackFileName()));
}

TEST(Module1Files, UniqueNamesByNumbering)
{
    const QString d = TestEnv::root() + QStringLiteral("/u/");
    makeFile(d + QStringLiteral("a.mp3"));
    // Number 3 is taken while 1 and 2 are free, so a.mp3 must get [0001]: the search takes the
    // lowest free number, not the one after the highest.
    makeFile(d + QStringLiteral("a[0003].mp3"));
    makeFile(d + QStringLiteral("b.mp3"));
    makeFile(d + QStringLiteral("b[0001].mp3"));
    makeFile(d + QStringLiteral("readme"));
    makeFile(d + QStringLiteral(".hidden.ogg"));
    // Made read-only in the next step: a file that cannot be written still takes its name, so the
    // answer is ro[0001].wav.
    makeFile(d + QStringLiteral("ro.wav"));
    ::chmod(QFile::encodeName(d + QStringLiteral("ro.wav")).constData(), 0444);
    QDir().mkpath(d + QStringLiteral("folder.mp3"));
    // "[x]" is no number, so it stays part of the name and the counter goes after it, giving
    // c[x][0001].mp3.
    makeFile(d + QStringLiteral("c[x].mp3"));
    // "[2.5]" does count as a number and is taken off; n.mp3 is not in the folder, so it is free
    // and comes back without a counter.
    makeFile(d + QStringLiteral("n[2.5].mp3"));
    // The link's target is never made. QFileInfo::exists() follows links and would call this name
    // free, yet the name is taken and the expected answer is dangling[0001].mp3.
    QFile::link(d + QStringLiteral("nowhere"), d + QStringLiteral("dangling.mp3"));

    struct Row {
        QString input;
        QString expected;
    } rows[] = {
        {d + QStringLiteral("free.mp3"), d + QStringLiteral("free.mp3")},
        {d + QStringLiteral("a.mp3"), d + QStringLiteral("a[0001].mp3")},
        {d + QStringLiteral("a[0003].mp3"), d + QStringLiteral("a[0001].mp3")}, // a.mp3 is asked again, taken
        {d + QStringLiteral("b.mp3"), d + QStringLiteral("b[0002].mp3")},
        {d + QStringLiteral("readme"), d + QStringLiteral("readme[0001]")},
        {d + QStringLiteral(".hidden.ogg"), d + QStringLiteral(".hidden[0001].ogg")},
        {d + QStringLiteral("ro.wav"), d + QStringLiteral("ro[0001].wav")},
        {d + QStringLiteral("folder.mp3"), d + QStringLiteral("folder.mp3")}, // a folder does not take the name
        {d + QStringLiteral("c[x].mp3"), d + QStringLiteral("c[x][0001].mp3")},
        {d + QStringLiteral("n[2.5].mp3"), d + QStringLiteral("n.mp3")},
        {d + QStringLiteral("dangling.mp3"), d + QStringLiteral("dangling[0001].mp3")},
    };
    for (const Row &r : rows)
        EXPECT_EQ(GetUniqueFileName(r.input), r.expected) << r.input.toStdString();

    // A freed base name is given again for a numbered one.
    makeFile(d + QStringLiteral("z[0003].mp3"));
    EXPECT_EQ(GetUniqueFileName(d + QStringLiteral("z[0003].mp3")), d + QStringLiteral("z.mp3"));

    // A name without a folder comes back even when it exists.
    QDir::setCurrent(d);
    // The current folder now holds a.mp3, so the unchanged answer cannot come from the name being
    // free.
    EXPECT_EQ(GetUniqueFileName(QStringLiteral("a.mp3")), QStringLiteral("a.mp3"));
    // The current folder belongs to the whole process, so relative paths in later tests would
    // otherwise resolve inside "u".
    QDir::setCurrent(TestEnv::root());
}

TEST(Module1Files, OpticalDrivesFromTheKernelListWithMountPoints)
{
    // One mount point ends in a slash and one does not, while the expected roots both end in
    // exactly one. The disk mounted at "/" must not show up in the results.
    const QList<QPair<QString, QString>> mounts = {
        {QStringLiteral("/dev/sda1"), QStringLiteral("/")},
        {QStringLiteral("/dev/sr0"), QStringLiteral("/media/u/DISC")},
        {QStringLiteral("/dev/sr2"), QStringLiteral("/media/u/月亮/")},
    };
    struct Row {
        QString info;
        QStringList expected;
    } rows[] = {
        {QStringLiteral("CD-ROM information, Id: cdrom.c 3.20\n\ndrive name:\t\tsr0\ndrive speed:\t\t1\n"),
         {QStringLiteral("/media/u/DISC/")}},
        // Newest first in the kernel's list; a drive without a mounted disc is its device.
        {QStringLiteral("drive name:\t\tsr2\tsr1\tsr0\n"),
         {QStringLiteral("/media/u/DISC/"), QStringLiteral("/dev/sr1"), QStringLiteral("/media/u/月亮/")}},
        {QString(), {}},
        {QStringLiteral("drive name:\n"), {}},
    };
    for (const Row &r : rows)
        EXPECT_EQ(cdRomRoots(r.info, mounts), r.expected) << r.info.toStdString();

    // More drives than the old 16-root buffer held: every one is listed.
    QString many = QStringLiteral("drive name:");
    QList<QPair<QString, QString>> manyMounts;
    // Counts down because the kernel's text names the newest drive first; the result has to come
    // out in the opposite order, from sr0 up.
    for (int i = 19; i >= 0; --i) {
        many += QStringLiteral("\tsr%1").arg(i);
        manyMounts.append({QStringLiteral("/dev/sr%1").arg(i), QStringLiteral("/mnt/cd%1").arg(i)});
    }
    const QStringList roots = cdRomRoots(many, manyMounts);
    // An ASSERT, since first() and at(10) below must not be reached with a shorter list.
    ASSERT_EQ(roots.size(), 20);
    EXPECT_EQ(roots.first(), QStringLiteral("/mnt/cd0/"));
    // Sorted as text, sr10 would come right after sr1, at index 2. Index 10 proves that the order
    // goes by number.
    EXPECT_EQ(roots.at(10), QStringLiteral("/mnt/cd10/"));

    // Drives the block devices know, with no disc and missing from the driver's text.
    const QString sys = TestEnv::root() + QStringLiteral("/sys");
    // sda is there to be passed over: of the block devices, just the sr ones are optical drives.
    for (const char *name : {"sr0", "sr1", "sda"})
        QDir().mkpath(sys + QStringLiteral("/block/") + QLatin1String(name));
    // With no driver text the drives come from sys/block alone. The mount of sr2 adds nothing,
    // because a mount only gives a known drive its root and does not make a drive.
    EXPECT_EQ(cdRomRoots(QString(), mounts, sys), (QStringList{QStringLiteral("/media/u/DISC/"), QStringLiteral("/dev/sr1")}));
    // sr1 is in both sources and is listed once, and sr0, known only to sys/block, is merged in
    // before it.
    EXPECT_EQ(cdRomRoots(QStringLiteral("drive name:\tsr1\n"), {}, sys),
              (QStringList{QStringLiteral("/dev/sr0"), QStringLiteral("/dev/sr1")}));
    // ListCdRomDrives() takes no arguments and leaves its result in the global CdRomDrives, so the
    // made-up tree has to be handed over through this setting. The check asks for one entry rather
    // than the whole list, since the test does not supply the driver text or the mounts.
    setSysfsRoot(sys);
    ListCdRomDrives();
    EXPECT_TRUE(CdRomDrives.contains(QStringLiteral("/dev/sr1")));
    setSysfsRoot(QStringLiteral("/sys"));

    // On this machine: whatever it has, the list ends with one empty element.
    ListCdRomDrives();
    ASSERT_FALSE(CdRomDrives.isEmpty());
    EXPECT_EQ(CdRomDrives.last(), QString());
}

TEST(Module1Files, ControlArrayElementsExistWhileLoaded)
{
    // Serves as element 0, which therefore exists without a Load. Declared before the pool, it
    // also outlives it.
    QObject design;
    ControlArray<QObject> pool(&design, [](int) { return new QObject; });
    // Loading 2 without 1 leaves a gap, so existence has to be asked per index and cannot be read
    // from the highest one.
    ASSERT_TRUE(pool.Load(2));
    EXPECT_TRUE(ControlExists(pool, 0));
    EXPECT_TRUE(ControlExists(pool, 2));
    EXPECT_FALSE(ControlExists(pool, 1));
    QPointer<QObject> held = pool[2];
    EXPECT_TRUE(ControlExists(held));
    pool.Unload(2);
    EXPECT_FALSE(ControlExists(pool, 2));
    // No event loop runs here, so a deletion put off with deleteLater() takes place only when its
    // event is sent by hand. The QPointer turns null once the object is destroyed; the pool has
    // already forgotten the index before that.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(ControlExists(held));
}
