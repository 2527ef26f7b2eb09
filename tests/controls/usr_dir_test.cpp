/*
 * Checks a folder tree control against real folders, and the volume helpers behind it against
 * literal input. The UsrDirTest fixture creates the folders and replaces the system's volume list
 * with its own; a test then builds a control with make(), acts on its tree by click, expansion or
 * key, and reads back node texts, node paths, DirName and signals. Expanding a node and reloading
 * with F5 finish in the event loop, so such tests wait until Busy() is false before they look. A
 * reload builds new nodes, so node pointers must be fetched again after one.
 */
#include "controls/usr_dir/mod_disk_space.h"
#include "controls/usr_dir/usr_dir.h"
#include "platform/runtime/app.h"
#include "platform/runtime/msg_box.h"
#include "platform/settings/settings.h"
#include "tests/controls/control_test_util.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStyle>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <memory>

using modDiskSpace::DriveType;
using modDiskSpace::Volume;

namespace {

// Missing parent folders are created as well, and a folder that already exists counts as success.
// ASSERT_TRUE leaves only this function, which must therefore return void; the caller carries on
// after a failure.
void mkdirs(const QStringList &paths)
{
    for (const QString &p : paths)
        ASSERT_TRUE(QDir().mkpath(p)) << p.toStdString();
}

// Lists direct children only, in tree order, so comparing the result checks sorting as well as
// content.
QStringList childTexts(const QTreeWidgetItem *node)
{
    QStringList texts;
    for (int i = 0; i < node->childCount(); ++i)
        texts << node->child(i)->text(0);
    return texts;
}

// Compares with the shown text, which is in proper case: the folder "alpha" is found as "Alpha".
// Gives the first match, or nullptr if there is none.
QTreeWidgetItem *childByText(QTreeWidgetItem *node, const QString &text)
{
    for (int i = 0; i < node->childCount(); ++i)
        if (node->child(i)->text(0) == text)
            return node->child(i);
    return nullptr;
}

// Searches the whole tree and returns a list, because one folder can have a node under more than
// one root.
QList<QTreeWidgetItem *> nodesWithPath(QTreeWidget *tree, const QString &path)
{
    QList<QTreeWidgetItem *> found;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if (usrDir::nodePath(*it) == path)
            found << *it;
    return found;
}

void pressF5(QTreeWidget *tree)
{
    QKeyEvent ev(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
    // sendEvent delivers at once and does not take ownership, so the event can live on the stack.
    // The key has been handled on return, but the reload it starts may still be pending.
    QApplication::sendEvent(tree, &ev);
}

// A Desktop, a Documents folder and four volumes inside the test's own folder; the test
// folder itself is mounted too, so every path of the test lies on a volume.
class UsrDirTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Expected paths are compared as text, so symbolic links in the test root's own path are
        // resolved first.
        root = QDir(TestEnv::root()).canonicalPath();
        desktop = root + "/home/Desktop";
        documents = root + "/home/Documents";
        // The mixed-case names test proper casing. The vol branch is deep enough that folder c
        // still has a child and can be expanded.
        mkdirs({desktop + "/Zeta/Inner", desktop + "/alpha", documents + "/Music/Pop/Old", documents + "/MY MUSIC",
                documents + "/.hidden", root + "/vol/a/b/c/d", root + "/usb/photos", root + "/cd/video", root + "/net"});
        QFile file(documents + "/notes.txt");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The target does not exist, which leaves a link whose kind cannot be determined.
        QFile::link(root + "/nowhere", documents + "/Broken");
        // Tests rely on this order. The unready net volume gets no node, so the CD is volumes[4]
        // here but child 3 of the computer node.
        volumes = {
            {root, "/dev/sda1", "ext4", "", DriveType::Fixed, true},
            {root + "/vol", "/dev/sdb1", "ext4", "DATA", DriveType::Fixed, true},
            {root + "/usb", "/dev/sdc1", "vfat", "", DriveType::Removable, true},
            {root + "/net", "srv:/x", "nfs4", "", DriveType::Remote, false},
            {root + "/cd", "/dev/sr0", "iso9660", "", DriveType::CdRom, true},
        };
        // The lambda reads the member at each call, so a test can change volumes after make() and
        // the next query sees it.
        modDiskSpace::setVolumeSource([this] { return volumes; });
    }

    // The source holds a pointer to this fixture, which is destroyed after the test, so it must be
    // taken out again.
    void TearDown() override { modDiskSpace::setVolumeSource({}); }

    // The control reads folders, volumes and the remembered folder as it starts, so whatever a
    // test wants in the first tree must be in place before this call.
    std::unique_ptr<usrDir> make()
    {
        auto d = std::make_unique<usrDir>();
        d->resize(300, 400);
        d->show();
        return d;
    }

    static QTreeWidgetItem *rootNode(usrDir &d) { return d.DirTree()->topLevelItem(0); }
    static QTreeWidgetItem *computer(usrDir &d) { return childByText(rootNode(d), "我的电脑"); }
    static QTreeWidgetItem *docsNode(usrDir &d) { return childByText(rootNode(d), "我的文档"); }
    // Emits the tree's signal directly, without a mouse event, so Qt itself neither selects nor
    // expands the node.
    static void clickNode(usrDir &d, QTreeWidgetItem *node) { emit d.DirTree()->itemClicked(node, 0); }

    QString root, desktop, documents;
    QList<Volume> volumes;
};

} // namespace

TEST_F(UsrDirTest, RootOrderAndVolumes)
{
    auto d = make();
    QTreeWidget *tree = d->DirTree();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(rootNode(*d)->text(0), QStringLiteral("桌面"));
    // The two special nodes come first and the Desktop's own folders follow in sorted order.
    EXPECT_EQ(childTexts(rootNode(*d)), (QStringList{"我的文档", "我的电脑", "Alpha", "Zeta"}));
    // Two levels under the Desktop.
    EXPECT_EQ(childTexts(childByText(rootNode(*d), "Zeta")), QStringList{"Inner"});
    // The unready network volume gets no node.
    EXPECT_EQ(childTexts(computer(*d)),
              (QStringList{"本地磁盘 (" + root + ")", "Data (" + root + "/vol)", "3.5 英寸软盘 (" + root + "/usb)",
                           "CD 驱动器 (" + root + "/cd)"}));
    // Removable volumes are not listed until opened; the others are, one level.
    EXPECT_EQ(computer(*d)->child(2)->childCount(), 0);
    // One level means that the volume shows a, but a's own folders are not what is compared here.
    EXPECT_EQ(childTexts(computer(*d)->child(1)), QStringList{"A"});
    EXPECT_EQ(usrDir::nodeKey(rootNode(*d)), QStringLiteral("root61_Desktop"));
    EXPECT_EQ(usrDir::nodeKey(computer(*d)), QStringLiteral("root63_mycomputer"));
}

TEST_F(UsrDirTest, FoldersAreRealVisibleDirectoriesInProperCase)
{
    auto d = make();
    QTreeWidgetItem *docs = docsNode(*d);
    // No hidden folder, no file, and no entry whose kind cannot be read (a broken link).
    EXPECT_EQ(childTexts(docs), (QStringList{"Music", "My Music"}));
    // Proper case is for display only; the path keeps the spelling on disk. Node paths end without
    // a slash, while DocumentsPath and DesktopPath end with one.
    EXPECT_EQ(usrDir::nodePath(docs->child(1)), documents + "/MY MUSIC");
    EXPECT_EQ(d->DocumentsPath(), documents + "/");
    EXPECT_EQ(d->DesktopPath(), desktop + "/");
}

// A node with a folder behind it gives its path with a closing slash. The computer node has no
// path and gives its label instead. Every click also saves DirName in the settings, where a later
// control looks for its starting folder.
TEST_F(UsrDirTest, DirNameOfRootsVolumesAndFolders)
{
    auto d = make();
    QSignalSpy clicks(d.get(), &usrDir::click);
    const struct { QTreeWidgetItem *node; QString dirName; } rows[] = {
        {rootNode(*d), desktop + "/"},
        {docsNode(*d), documents + "/"},
        {computer(*d), "我的电脑"},
        {computer(*d)->child(1), root + "/vol/"},
        {childByText(rootNode(*d), "Zeta"), desktop + "/Zeta/"},
        {childByText(docsNode(*d), "My Music"), documents + "/MY MUSIC/"},
    };
    int n = 0;
    for (const auto &row : rows) {
        clickNode(*d, row.node);
        EXPECT_EQ(d->DirName(), row.dirName);
        EXPECT_EQ(clicks.count(), ++n);
        EXPECT_EQ(Settings::GetSetting("设置", "最后一次打开的目录"), row.dirName);
    }
}

// The first click on an empty removable volume lists its folders and raises NodeClick; once it has
// children, a click does neither.
TEST_F(UsrDirTest, ClickOnRemovableVolumeListsItAndRaisesNodeClick)
{
    auto d = make();
    QTreeWidgetItem *usb = computer(*d)->child(2);
    QList<QTreeWidgetItem *> nodeClicks;
    QObject::connect(d.get(), &usrDir::nodeClick, [&](QTreeWidgetItem *node) { nodeClicks << node; });
    clickNode(*d, usb);
    EXPECT_EQ(childTexts(usb), QStringList{"Photos"});
    EXPECT_EQ(nodeClicks, QList<QTreeWidgetItem *>{usb});
    clickNode(*d, usb);  // it has children now: no second listing, no NodeClick
    EXPECT_EQ(nodeClicks.size(), 1);
    EXPECT_EQ(usb->childCount(), 1);
}

// The label is read anew at each click, not kept from loading. With an empty label the text is
// just a space and the mount point; the "CD 驱动器" name given at loading does not come back.
TEST_F(UsrDirTest, CdVolumeTakesTheDiscLabelWhenClicked)
{
    auto d = make();
    QTreeWidgetItem *cd = computer(*d)->child(3);
    volumes[4].label = "MY DISC";
    clickNode(*d, cd);
    EXPECT_EQ(cd->text(0), "My Disc (" + root + "/cd)");
    volumes[4].label = "";
    clickNode(*d, cd);
    EXPECT_EQ(cd->text(0), " (" + root + "/cd)");
}

// The result is true only for the first row, where each part is found and no slash ends the path.
// With a closing slash the folder is still opened but the result is false. A missing part stops
// the walk at the last folder found, here a. A volume alone selects nothing.
TEST_F(UsrDirTest, OpeningAGivenFolder)
{
    const struct { QString path; bool result; QString selected; } rows[] = {
        {"/vol/a/b/c", true, "/vol/a/b/c"},
        {"/vol/a/b/c/", false, "/vol/a/b/c"},
        {"/vol/a/x/c", false, "/vol/a"},
        {"/vol", false, ""},
        {"/vol/", false, ""},
    };
    for (const auto &row : rows) {
        // A new control for each row, so a current item left by the row before cannot be mistaken
        // for a result.
        auto d = make();
        EXPECT_EQ(d->打开指定目录(root + row.path), row.result) << row.path.toStdString();
        QTreeWidgetItem *current = d->DirTree()->currentItem();
        if (row.selected.isEmpty()) {
            EXPECT_EQ(current, nullptr) << row.path.toStdString();
            continue;
        }
        ASSERT_NE(current, nullptr) << row.path.toStdString();
        EXPECT_EQ(usrDir::nodePath(current), root + row.selected) << row.path.toStdString();
        EXPECT_TRUE(current->isExpanded()) << row.path.toStdString();  // it has children: opened
        // Opening by path completes before it returns, so unlike a user's expansion it needs no
        // wait.
        EXPECT_FALSE(d->Busy());
    }
    auto d = make();
    EXPECT_FALSE(d->打开指定目录("relative/path"));
    // Opening raises no Click; the opened nodes' handling leaves DirName at the last one.
    QSignalSpy clicks(d.get(), &usrDir::click);
    EXPECT_TRUE(d->打开指定目录(root + "/vol/a/b"));
    EXPECT_EQ(d->DirName(), root + "/vol/a/b/");
    EXPECT_EQ(clicks.count(), 0);
}

// Opening c also expands the nodes above it, but only the folder opened last carries the open
// picture.
TEST_F(UsrDirTest, OpenedFolderShowsTheOpenPictureOnly)
{
    auto d = make();
    ASSERT_TRUE(d->打开指定目录(root + "/vol/a/b/c"));
    QTreeWidgetItem *c = d->DirTree()->currentItem();
    QTreeWidgetItem *volume = computer(*d)->child(1);
    EXPECT_TRUE(volume->isExpanded());
    const QIcon open = d->style()->standardIcon(QStyle::SP_DirOpenIcon);
    // Icons are compared as rendered 16-pixel images, because QIcon has no equality operator.
    EXPECT_EQ(c->icon(0).pixmap(16).toImage(), open.pixmap(16).toImage());
    EXPECT_NE(volume->icon(0).pixmap(16).toImage(), open.pixmap(16).toImage());
    d->DirTree()->collapseItem(c);
    EXPECT_NE(c->icon(0).pixmap(16).toImage(), open.pixmap(16).toImage());
    d->DirTree()->expandItem(c);
    // The picture is set by work that runs after the expansion, so checking at once would be too
    // early.
    ASSERT_TRUE(TestEnv::waitFor([&] { return !d->Busy(); }));
    EXPECT_EQ(c->icon(0).pixmap(16).toImage(), open.pixmap(16).toImage());
}

// Documents has its own node and also lies on the volume mounted at the test root. Opening by path
// goes down through the volume and so creates a second node for Music. The two share a path, so
// their keys must differ.
TEST_F(UsrDirTest, FolderUnderTwoRootsShowsUnderEach)
{
    auto d = make();
    ASSERT_TRUE(d->打开指定目录(documents + "/Music/Pop"));
    const auto music = nodesWithPath(d->DirTree(), documents + "/Music");
    ASSERT_EQ(music.size(), 2);
    EXPECT_NE(usrDir::nodeKey(music[0]), usrDir::nodeKey(music[1]));
    // Both branches list the folder's own folders.
    for (QTreeWidgetItem *m : music) {
        clickNode(*d, m);
        EXPECT_EQ(childTexts(m), QStringList{"Pop"});
    }
}

TEST_F(UsrDirTest, StartsAtRememberedFolderOrProgramFolder)
{
    Settings::SaveSetting("设置", "最后一次打开的目录", documents + "/Music/");
    EXPECT_EQ(make()->DirName(), documents + "/Music/");
    // This is the text a click on the computer node stores. It names no folder, so the control
    // falls back to the program folder.
    Settings::SaveSetting("设置", "最后一次打开的目录", "我的电脑");
    EXPECT_EQ(make()->DirName(), App::Path());
}

// A plain file counts as existing and a closing slash makes no difference, while a hidden folder,
// a missing one and an empty path do not count.
TEST_F(UsrDirTest, FolderExistsTest)
{
    auto d = make();
    const struct { QString path; bool exists; } rows[] = {
        {documents, true}, {documents + "/", true}, {documents + "/notes.txt", true},
        {documents + "/.hidden", false}, {documents + "/missing", false}, {"我的电脑", false}, {"", false},
    };
    for (const auto &row : rows)
        EXPECT_EQ(d->目录是存在(row.path), row.exists) << row.path.toStdString();
}

TEST_F(UsrDirTest, F5ReloadsAndKeepsDirName)
{
    auto d = make();
    QTreeWidgetItem *zeta = childByText(rootNode(*d), "Zeta");
    clickNode(*d, zeta);
    const QString dirName = d->DirName();
    QSignalSpy keyDowns(d.get(), &usrDir::keyDown);
    // Created after the first load, so it can appear only if F5 reads the disk again.
    mkdirs({desktop + "/Later"});
    pressF5(d->DirTree());
    ASSERT_TRUE(TestEnv::waitFor([&] { return !d->Busy(); }));
    EXPECT_EQ(d->DirName(), dirName);
    EXPECT_EQ(childTexts(rootNode(*d)), (QStringList{"我的文档", "我的电脑", "Alpha", "Later", "Zeta"}));
    ASSERT_EQ(keyDowns.count(), 1);
    // The signal reports F5 as 116, not as the value of Qt::Key_F5.
    EXPECT_EQ(keyDowns.at(0).at(0).toInt(), 116);
}

TEST_F(UsrDirTest, F5AndReloadDuringAnExpandWaitForIt)
{
    auto d = make();
    QTreeWidgetItem *volume = computer(*d)->child(1);
    int reentries = 0;
    // A host that reloads the tree from inside the expand's own work.
    QObject::connect(d.get(), &usrDir::nodeClick, d.get(), [&](QTreeWidgetItem *) {
        ++reentries;
        // Both reload requests arrive while the control is busy. They must not rebuild the tree
        // under the running work, and opening a path is refused outright.
        d->LoadTreeView();
        pressF5(d->DirTree());
        EXPECT_FALSE(d->打开指定目录(root + "/vol/a"));
    });
    d->DirTree()->expandItem(computer(*d));
    ASSERT_TRUE(TestEnv::waitFor([&] { return !d->Busy(); }));
    // Fetched again, since a reload during the first expansion would have replaced the nodes.
    volume = computer(*d)->child(1);
    d->DirTree()->expandItem(volume);  // the user opens the volume: its work runs a turn later
    EXPECT_TRUE(d->Busy());
    pressF5(d->DirTree());             // ignored while busy
    ASSERT_TRUE(TestEnv::waitFor([&] { return !d->Busy(); }));
    // The postponed reload may only be queued when the first wait ends. This pass lets it start,
    // and the second wait lets it finish.
    QCoreApplication::processEvents();
    ASSERT_TRUE(TestEnv::waitFor([&] { return !d->Busy(); }));
    EXPECT_GT(reentries, 0);
    // The reload asked for inside the work ran after it: a fresh, collapsed tree.
    EXPECT_FALSE(computer(*d)->isExpanded());
    EXPECT_EQ(childTexts(computer(*d)->child(1)), QStringList{"A"});
}

TEST_F(UsrDirTest, DriveMembers)
{
    auto d = make();
    d->setDirName(root + "/vol/a/");
    // The path lies on two volumes, the test root and vol; the deeper mount point wins.
    EXPECT_EQ(d->Drive(), root + "/vol");
    bool ok = false;
    // The label comes back as stored, without the proper casing used in the tree.
    EXPECT_EQ(d->DriveName(&ok), QStringLiteral("DATA"));
    EXPECT_TRUE(ok);
    const QString space = d->DriveSpace();
    // Free space varies by machine, so only the form is checked: digits in comma-separated groups
    // of three. The number may also be empty.
    EXPECT_TRUE(QRegularExpression("^(\\d{1,3}(,\\d{3})*)? bytes$").match(space).hasMatch()) << space.toStdString();
    EXPECT_TRUE(MsgBoxTestHook::Records().isEmpty());

    d->setDirName(root + "/home/");
    // This path lies on the test root's volume, which has no label, so a fixed name stands in for
    // it.
    EXPECT_EQ(d->DriveName(&ok), QStringLiteral("Hard Drive"));

    d->setDirName("我的电脑");
    EXPECT_EQ(d->DriveSpace(), QString());
    ASSERT_EQ(MsgBoxTestHook::Records().size(), 1);
    EXPECT_EQ(MsgBoxTestHook::Records().at(0).prompt, QStringLiteral("Function failed!"));
    EXPECT_EQ(MsgBoxTestHook::Records().at(0).title, QStringLiteral("Error"));
    // The mask keeps only the icon bits of the message box flags, so the choice of buttons does
    // not matter here.
    EXPECT_EQ(MsgBoxTestHook::Records().at(0).buttons & 0x70, Vb::vbCritical);
    d->DriveName(&ok);
    EXPECT_FALSE(ok);
}

// The setter stores the text as given and raises Click once, whereas opening a folder by path
// raises none.
TEST_F(UsrDirTest, DirNameLetRaisesClick)
{
    auto d = make();
    QSignalSpy clicks(d.get(), &usrDir::click);
    d->setDirName("/x/");
    EXPECT_EQ(d->DirName(), QStringLiteral("/x/"));
    EXPECT_EQ(clicks.count(), 1);
}

// Either the file system or the device can settle the type. udf on sr1 is a CD although only sr0
// is in the drive list, and ext4 on sr0 is one because of its device. vfat under /media is
// removable even with the flag off; exfat under /mnt has the flag on.
TEST(ModDiskSpace, DriveTypeOfVolumes)
{
    const struct { QString fs, mount, device; bool removable; DriveType type; } rows[] = {
        {"ext4", "/", "/dev/sda1", false, DriveType::Fixed},
        {"btrfs", "/home", "/dev/nvme0n1p2", false, DriveType::Fixed},
        {"vfat", "/media/u/STICK", "/dev/sdb1", false, DriveType::Removable},
        {"exfat", "/mnt/card", "/dev/sdc1", true, DriveType::Removable},
        {"iso9660", "/media/u/DISC", "/dev/sr0", false, DriveType::CdRom},
        {"udf", "/mnt/dvd", "/dev/sr1", false, DriveType::CdRom},
        {"ext4", "/mnt/x", "/dev/sr0", false, DriveType::CdRom},
        {"nfs4", "/srv/share", "host:/share", false, DriveType::Remote},
        {"cifs", "/mnt/win", "//host/c", false, DriveType::Remote},
        {"tmpfs", "/tmp", "tmpfs", false, DriveType::RamDisk},
        {"", "/mnt/odd", "", false, DriveType::Unknown},
    };
    for (const auto &row : rows)
        EXPECT_EQ(modDiskSpace::driveTypeOf(row.fs, row.mount, row.device, {"sr0"}, row.removable), row.type)
            << row.fs.toStdString() << " " << row.mount.toStdString();
}

// The file system alone does not decide: tmpfs is kept at /tmp but dropped at /dev/shm and
// /run/user, and vfat is kept under /run/media but dropped at /boot/efi.
TEST(ModDiskSpace, UserVolumesOnly)
{
    const struct { QString mount, fs; bool user; } rows[] = {
        {"/", "overlay", true}, {"/home", "ext4", true}, {"/tmp", "tmpfs", true},
        {"/run/media/u/STICK", "vfat", true}, {"/media/u/DISC", "iso9660", true},
        {"/proc", "proc", false}, {"/sys/fs/cgroup", "cgroup2", false}, {"/dev/shm", "tmpfs", false},
        {"/run/user/1000", "tmpfs", false}, {"/snap/core/1", "squashfs", false}, {"/boot/efi", "vfat", false},
    };
    for (const auto &row : rows)
        EXPECT_EQ(modDiskSpace::isUserVolume(row.mount, row.fs), row.user) << row.mount.toStdString();
}

// Names come from the "drive name:" line only and keep its order, so sr1 stays ahead of sr0. Empty
// input gives an empty list.
TEST(ModDiskSpace, CdromDrivesFromProcInfo)
{
    const QByteArray info = "CD-ROM information, Id: cdrom.c 3.20 2003/12/17\n\n"
                            "drive name:\t\tsr1\tsr0\n"
                            "drive speed:\t\t24\t24\n";
    EXPECT_EQ(modDiskSpace::parseCdromDrives(info), (QStringList{"sr1", "sr0"}));
    EXPECT_TRUE(modDiskSpace::parseCdromDrives("").isEmpty());
}

// Uses the machine's real volumes, which works only while no test source is set. A path that
// cannot be measured gives -1, which keeps it apart from a full disk with 0 bytes free.
TEST(ModDiskSpace, SystemVolumesIncludeTheRoot)
{
    const QList<Volume> list = modDiskSpace::Volumes();
    ASSERT_FALSE(list.isEmpty());
    EXPECT_EQ(list.front().mountPoint, QStringLiteral("/"));
    EXPECT_GT(modDiskSpace::GetDiskFreeBytes("/"), 0);
    EXPECT_EQ(modDiskSpace::GetDiskFreeBytes("relative"), -1);
}

// The first letter of each word becomes upper case and the rest lower case. Double spaces survive,
// and characters without case pass through unchanged.
TEST(UsrDirText, ProperCase)
{
    const struct { QString in, out; } rows[] = {
        {"MY MUSIC", "My Music"}, {"program files", "Program Files"}, {"mp3", "Mp3"},
        {"a  b", "A  B"}, {"音乐 DATA", "音乐 Data"}, {"", ""},
    };
    for (const auto &row : rows)
        EXPECT_EQ(usrDir::properCase(row.in), row.out) << row.in.toStdString();
}

TEST_F(UsrDirTest, SystemFileSystemsAreNotListedAsFolders)
{
    if (!QFileInfo::exists("/proc/self"))
        GTEST_SKIP() << "no /proc here";
    EXPECT_TRUE(modDiskSpace::systemMountPoints().contains("/proc"));
    // The only volume is the real root, set before make(), so child 0 of the computer node lists
    // the machine's top-level folders. Proc and Sys exist there but are mount points of system
    // file systems.
    volumes = {{"/", "/dev/root", "ext4", "", DriveType::Fixed, true}};
    auto d = make();
    const QStringList folders = childTexts(computer(*d)->child(0));
    EXPECT_TRUE(folders.contains("Usr"));
    EXPECT_FALSE(folders.contains("Proc"));
    EXPECT_FALSE(folders.contains("Sys"));
}

TEST(ModDiskSpace, MountTableLines)
{
    // Mount tables write a space in a path as the octal escape \040, which must be decoded. The
    // device column is dropped, and the blank line yields no entry.
    const QByteArray mounts = "proc /proc proc rw,nosuid 0 0\n"
                              "/dev/sdb1 /media/u/MY\\040DISK vfat rw 0 0\n"
                              "\n";
    const auto list = modDiskSpace::parseMounts(mounts);
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0], qMakePair(QStringLiteral("/proc"), QStringLiteral("proc")));
    EXPECT_EQ(list[1], qMakePair(QStringLiteral("/media/u/MY DISK"), QStringLiteral("vfat")));
}

TEST_F(UsrDirTest, TreeColours)
{
    auto d = make();
    d->SetTreeViewBackColor(QColor(10, 20, 30));
    d->SetTreeViewForeColor(QColor(200, 100, 0));
    EXPECT_EQ(d->GetTreeViewBackColor(), QColor(10, 20, 30));
    EXPECT_EQ(d->GetTreeViewForeColor(), QColor(200, 100, 0));
    const QImage img = d->DirTree()->viewport()->grab().toImage();
    // The bottom right corner lies clear of the nodes, so the pixel shows the bare background.
    EXPECT_EQ(QColor(img.pixel(img.width() - 3, img.height() - 3)), QColor(10, 20, 30));
}
