// Removing entries on the real window: rows, records and files together; the transfer guard.
#include "list_commands_fixture.h"

#include "core/module1.h"
#include "core/module1_folders.h"
#include "network/form_download_save.h"

#include <QClipboard>
#include <QComboBox>
#include <QPushButton>
#include <QGuiApplication>
#include <QUrl>

#include <sys/stat.h>

// Runs the form's removal, copy, move, open-folder and copy-address commands directly and compares
// what each leaves in the rows, the stored records, the folders and the message boxes. A test
// fills an album with files and addresses, selects by key and calls the menu handler. Hooks stand
// in for the folder picker, the busy check and the opening of a URL, and have to be set before the
// command that uses them. A picker answers through Module1::LastFolderPath and SaveFolderChosen.
// Boxes add up until MsgBoxTestHook::Clear, so it is called before a new count.
TEST_F(ListCommandsTest, RecycleKeepsRowAndRecordOfAFileTheTrashDidNotTake)
{
    const QString kept = makeFile(QStringLiteral("r/kept.mp3"));
    const QString missing = makeFile(QStringLiteral("r/missing.mp3"));
    const QString url = QStringLiteral("http://h/n.mp3");
    const QString other = makeFile(QStringLiteral("r/other.mp3"));
    album({kept, missing, url, other});
    // Removed only after the album is filled, so the row and its record exist while the file does
    // not.
    QFile::remove(missing);
    // No trash can take anything: a plain file stands where it would be.
    QDir().mkpath(TestEnv::dataHome());
    {
        QFile block(TestEnv::dataHome() + QStringLiteral("/Trash"));
        ASSERT_TRUE(block.open(QIODevice::WriteOnly));
    }
    // The fourth entry, other.mp3, stays unselected and must come through both deletes untouched.
    select({kept, missing, url});
    form->menu删除到回收站_Click();
    // Only kept.mp3 is reported. The missing file and the address have nothing to put in a trash,
    // so their rows and records go without a box.
    ASSERT_EQ(prompts().size(), 1);
    EXPECT_TRUE(prompts()[0].startsWith(QStringLiteral("删除文件出错："))) << prompts()[0].toStdString();
    EXPECT_EQ(MsgBoxTestHook::Records()[0].buttons, Vb::vbOKOnly);
    EXPECT_TRUE(QFileInfo::exists(kept)); // never deleted for good
    EXPECT_EQ(sortedKeys(), (QStringList{kept, other}));
    EXPECT_EQ(storedPaths(), (QStringList{kept, other}));
    EXPECT_EQ(panel(3), QStringLiteral("文件数：2"));
    // The row is still there at the next load, because its record is.
    show(kDefault);
    EXPECT_EQ(sortedKeys(), (QStringList{kept, other}));
    // With a trash the file goes there, and the row and record go.
    QFile::remove(TestEnv::dataHome() + QStringLiteral("/Trash"));
    MsgBoxTestHook::Clear();
    select({kept});
    form->menu删除到回收站_Click();
    EXPECT_TRUE(prompts().isEmpty());
    // The file lies in the trash's files folder under its own name, so it was moved there and not
    // destroyed.
    EXPECT_TRUE(QFileInfo::exists(TestEnv::dataHome() + QStringLiteral("/Trash/files/kept.mp3")));
    EXPECT_EQ(rowKeys(), QStringList{other});
    EXPECT_EQ(storedPaths(), QStringList{other});
}

// One command meets four kinds of entry: an address and a missing file lose only row and record,
// an existing file is deleted as well, and a read-only file is refused and keeps everything.
TEST_F(ListCommandsTest, DeleteForGoodDropsUrlExistingAndMissingEntriesAndKeepsAReadOnlyFile)
{
    const QString url = QStringLiteral("http://h/u.mp3");
    const QString there = makeFile(QStringLiteral("g/there.mp3"));
    const QString missing = makeFile(QStringLiteral("g/missing.mp3"));
    const QString locked = makeFile(QStringLiteral("g/locked.mp3"));
    const QString untouched = makeFile(QStringLiteral("g/untouched.mp3"));
    album({url, there, missing, locked, untouched});
    QFile::remove(missing);
    select({url, there, missing});
    form->menu彻底删除_Click();
    EXPECT_TRUE(prompts().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(there));
    // Looks in the trash to tell this command from the recycling one, which would also have made
    // the file vanish from its folder.
    EXPECT_FALSE(QFileInfo::exists(TestEnv::dataHome() + QStringLiteral("/Trash/files/there.mp3")));
    EXPECT_EQ(sortedKeys(), (QStringList{locked, untouched}));
    EXPECT_EQ(storedPaths(), (QStringList{locked, untouched}));
    ::chmod(QFile::encodeName(locked).constData(), 0444);
    // On Linux the right to delete a file depends on its folder and not on the file's own mode, so
    // 0444 alone would not stop the removal. The refusal has to come from the command.
    select({locked});
    form->menu彻底删除_Click();
    ASSERT_EQ(prompts().size(), 1);
    EXPECT_TRUE(prompts()[0].startsWith(QStringLiteral("删除文件出错：")));
    EXPECT_TRUE(QFileInfo::exists(locked));
    EXPECT_EQ(sortedKeys(), (QStringList{locked, untouched}));
    // The refused row is still selected. Here Item is given the row's key and not its number.
    EXPECT_TRUE(form->ListView1->ListItems().Item(locked).Selected());
    // With rows but nothing selected nothing happens but the count.
    form->ListView1->listModel()->setAllSelected(false);
    MsgBoxTestHook::Clear();
    form->menu彻底删除_Click();
    EXPECT_TRUE(prompts().isEmpty());
    EXPECT_EQ(rowKeys().size(), 2);
}

// Three clearing commands run one after another on the same album, each starting from the rows the
// one before it left. None of them may delete a file.
TEST_F(ListCommandsTest, ClearingSelectedMissingAndNetworkRowsTakesTheirRecordsOnly)
{
    const QString a = makeFile(QStringLiteral("c/a.mp3"));
    const QString b = makeFile(QStringLiteral("c/b.mp3"));
    const QString gone = makeFile(QStringLiteral("c/gone.mp3"));
    // This file has a folder of its own that is removed with it further down, as when a disk is
    // unmounted. gone.mp3 loses only itself while its folder stays.
    const QString unmounted = makeFile(QStringLiteral("mnt/disk/u.mp3"));
    const QString url = QStringLiteral("http://h/n.mp3");
    album({a, b, gone, unmounted, url});
    // Rows added without a record go as well, and nothing else is touched.
    form->ListView1->ListItems().Add(QStringLiteral("ftp://h/x.mp3"), QStringLiteral("x.mp3"));
    select({a});
    form->menu清除选中项_Click();
    EXPECT_TRUE(QFileInfo::exists(a));
    // The ftp row is missing from this list although it is still shown, because it was added
    // without a record.
    QStringList afterClear{b, gone, unmounted, url};
    afterClear.sort();
    EXPECT_EQ(storedPaths(), afterClear);
    QFile::remove(gone);
    QDir(TestEnv::root() + QStringLiteral("/media/mnt/disk")).removeRecursively();
    // b.mp3 exists and is selected on purpose: a command that cleared whatever the user had
    // selected would take it by mistake.
    select({b});
    form->menu清除不存在的磁盘文件项_Click();
    // The selection is replaced: only the gone file's row goes; a vanished disk keeps its rows.
    QStringList left{b, unmounted, url, QStringLiteral("ftp://h/x.mp3")};
    left.sort();
    EXPECT_EQ(sortedKeys(), left);
    EXPECT_EQ(form->ListView1->listModel()->selectedCount(), 0);
    // Equal to the rows above without the ftp one, which never had a record.
    QStringList stored{b, unmounted, url};
    stored.sort();
    EXPECT_EQ(storedPaths(), stored);
    // Takes the http row with its record and the ftp row that has none. The row of the vanished
    // disk is no network row and stays, which makes the count 2.
    form->menu清除所有网络文件_Click();
    QStringList disk{b, unmounted};
    disk.sort();
    EXPECT_EQ(sortedKeys(), disk);
    EXPECT_EQ(storedPaths(), disk);
    EXPECT_EQ(panel(3), QStringLiteral("文件数：2"));
}

// Clearing goes by album and not by the rows shown, so a record that has no row must go too, while
// another album's record and the files on disk stay.
TEST_F(ListCommandsTest, ClearingTheListDeletesEveryRecordOfTheAlbumAndNoFile)
{
    const QString a = makeFile(QStringLiteral("e/a.mp3"));
    addAlbum(QStringLiteral("其他"));
    // A record in a second album, which would be lost if the delete were not limited to the shown
    // one.
    insert(QStringLiteral("其他"), QStringLiteral("http://h/keep.mp3"));
    album({a, QStringLiteral("http://h/1.mp3")});
    insert(kDefault, QStringLiteral("")); // a record the list never shows
    form->menu清空播放列表_Click();
    EXPECT_TRUE(rowKeys().isEmpty());
    EXPECT_TRUE(records(kDefault).empty());
    EXPECT_EQ(records(QStringLiteral("其他")).size(), 1u);
    EXPECT_TRUE(QFileInfo::exists(a));
    EXPECT_EQ(panel(3), QStringLiteral("文件数：0"));
}

// While a transfer runs, each of the nine commands and a column click must refuse with the same
// box and change nothing. Copying leaves the rows as they are and is let through.
TEST_F(ListCommandsTest, EveryCommandThatReordersOrRemovesRowsWaitsForTheTransfers)
{
    const QString a = makeFile(QStringLiteral("b/a.mp3"), 100);
    const QString b = makeFile(QStringLiteral("b/b.mp3"), 100);
    album({a, b, QStringLiteral("http://h/c.mp3")});
    // The picker answers at once with a valid folder, so a move that got past the guard would
    // really take place and be noticed.
    form->showSaveFolderPicker = [] {
        Module1::LastFolderPath = TestEnv::root() + QStringLiteral("/to/");
        Module1::SaveFolderChosen = true;
    };
    QDir().mkpath(TestEnv::root() + QStringLiteral("/to"));
    // Reports a running transfer for the rest of the test, the copy at the end included.
    form->transferBusyOverride = [] { return true; };
    const std::pair<const char *, void (MainForm::*)()> commands[] = {
        {"彻底删除", &MainForm::menu彻底删除_Click},
        {"删除到回收站", &MainForm::menu删除到回收站_Click},
        {"清除选中项", &MainForm::menu清除选中项_Click},
        {"清除不存在的磁盘文件项", &MainForm::menu清除不存在的磁盘文件项_Click},
        {"清除所有网络文件", &MainForm::menu清除所有网络文件_Click},
        {"清空", &MainForm::menu清空播放列表_Click},
        {"移动文件到", &MainForm::menu移动文件到_Click},
        {"标明疑似相同文件", &MainForm::menu标明疑似相同文件_Click},
        {"选中指定类型文件", &MainForm::menu选中指定类型文件_Click},
    };
    for (const auto &[name, command] : commands) {
        // Selected anew for each command, so that it has something to work on and an unchanged
        // list is due to the guard and not to an empty selection.
        select({b, a});
        const QStringList before = rowKeys();
        MsgBoxTestHook::Clear();
        (form.get()->*command)();
        EXPECT_EQ(prompts(), QStringList{QStringLiteral("请在下载或探测停止以后重试该操作！")}) << name;
        // value(0) gives a default record when no box was shown, so a missing box fails the check
        // and does not read past the end.
        EXPECT_EQ(MsgBoxTestHook::Records().value(0).buttons, Vb::vbCritical) << name;
        EXPECT_EQ(rowKeys(), before) << name;
        EXPECT_EQ(records(kDefault).size(), 3u) << name;
        EXPECT_TRUE(QFileInfo::exists(a) && QFileInfo::exists(b)) << name;
    }
    MsgBoxTestHook::Clear();
    const QStringList before = rowKeys();
    // Sorting by a column reorders rows without a menu command, so it is checked apart from the
    // table.
    form->ListView1_ColumnClick(1);
    EXPECT_EQ(prompts(), QStringList{QStringLiteral("请在下载或探测停止以后重试该操作！")});
    EXPECT_EQ(rowKeys(), before);
    // Copying changes no row and runs.
    MsgBoxTestHook::Clear();
    // The rows selected in the last round are still selected, as the refused commands changed
    // nothing, so the copy has files to take.
    form->menu复制文件到_Click();
    EXPECT_TRUE(prompts().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(TestEnv::root() + QStringLiteral("/to/a.mp3")));
}

// A name already taken in the target gets a number, and the file that held it stays. The copy
// comes first because its result decides the number the move gets later.
TEST_F(ListCommandsTest, CopyAndMoveUseFreeNamesAndMoveDropsOnlyTheMovedEntries)
{
    const QString a = makeFile(QStringLiteral("m/Song.mp3"), 111);
    const QString b = makeFile(QStringLiteral("m/b.mp3"), 222);
    const QString url = QStringLiteral("http://h/u.mp3");
    const QString to = TestEnv::root() + QStringLiteral("/to/");
    QDir().mkpath(to);
    {
        QFile taken(to + QStringLiteral("Song.mp3"));
        ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
        // Five bytes, so a size of 5 below shows that the file in the folder was not overwritten
        // by the 111-byte song.
        taken.write("taken");
    }
    album({a, b, url});
    bool chosen = true;
    form->showSaveFolderPicker = [&] {
        Module1::LastFolderPath = to.chopped(1); // the picker's folder may lack its "/"
        Module1::SaveFolderChosen = chosen;
    };
    select({a, url});
    form->menu复制文件到_Click();
    // Song.mp3 is taken, so the copy lands as Song[001].mp3.
    EXPECT_EQ(QFileInfo(to + QStringLiteral("Song[001].mp3")).size(), 111);
    EXPECT_EQ(QFileInfo(to + QStringLiteral("Song.mp3")).size(), 5);
    EXPECT_EQ(rowKeys().size(), 3);
    // The address was not copied, and the copy says so as the move does.
    EXPECT_EQ(prompts(), QStringList{QStringLiteral("复制文件出错：不是磁盘文件：") + url});
    MsgBoxTestHook::Clear();
    select({a, b, url});
    // The picker holds chosen by reference, so changing it here changes its next answer. With
    // false the folder is set but not confirmed, and the move must do nothing.
    chosen = false;
    form->menu移动文件到_Click();
    EXPECT_EQ(rowKeys().size(), 3);
    EXPECT_TRUE(QFileInfo::exists(a));
    chosen = true;
    form->menu移动文件到_Click();
    // Boxes were not cleared after the cancelled move, so this single text also shows that
    // cancelling said nothing.
    EXPECT_EQ(prompts(), QStringList{QStringLiteral("移动文件出错：不是磁盘文件：") + url});
    // Song.mp3 and the copy's Song[001].mp3 are both taken by now, so the next free name is
    // Song[002].mp3.
    EXPECT_EQ(QFileInfo(to + QStringLiteral("Song[002].mp3")).size(), 111);
    EXPECT_EQ(QFileInfo(to + QStringLiteral("b.mp3")).size(), 222);
    EXPECT_FALSE(QFileInfo::exists(a));
    EXPECT_EQ(rowKeys(), QStringList{url});
    EXPECT_EQ(storedPaths(), QStringList{url});
    EXPECT_EQ(panel(3), QStringLiteral("文件数：1"));
}

// A folder is handed over only when the selected row is a local file whose folder exists. An
// address, a removed folder and an empty selection must each open nothing.
TEST_F(ListCommandsTest, OpenFolderOpensOnlyAnExistingFolderAsAFileUrl)
{
    QList<QUrl> opened;
    // Records each URL and returns true, so no file manager is started during the test.
    ListCommands::setOpenUrlHook([&opened](const QUrl &u) {
        opened << u;
        return true;
    });
    const QString a = makeFile(QStringLiteral("o/a b.mp3"));
    album({a, QStringLiteral("http://h/x/y.mp3")});
    const struct {
        QString key;
        bool opens;
    } cases[] = {{a, true}, {QStringLiteral("http://h/x/y.mp3"), false}};
    for (const auto &c : cases) {
        opened.clear();
        select({c.key});
        form->menu打开文件所在文件夹_Click();
        EXPECT_EQ(opened.size(), c.opens ? 1 : 0) << c.key.toStdString();
    }
    select({a});
    form->menu打开文件所在文件夹_Click();
    ASSERT_FALSE(opened.isEmpty());
    EXPECT_TRUE(opened.last().isLocalFile());
    // The folder of the file is opened, not the file, and the path ends with a slash.
    EXPECT_EQ(opened.last().toLocalFile(), QFileInfo(a).path() + QLatin1Char('/'));
    // A folder that is gone is not handed over.
    opened.clear();
    QDir(QFileInfo(a).path()).removeRecursively();
    // The row is still selected although its folder is gone, so it is the missing folder that
    // stops the command here.
    form->menu打开文件所在文件夹_Click();
    EXPECT_TRUE(opened.isEmpty());
    form->ListView1->listModel()->setAllSelected(false);
    form->menu打开文件所在文件夹_Click();
    EXPECT_TRUE(opened.isEmpty());
    // The hook refers to the local list, so it is taken out before that list goes out of scope.
    ListCommands::setOpenUrlHook({});
}

TEST_F(ListCommandsTest, CopyAddressPutsAnAddressOnTheClipboardAndRefusesAFile)
{
    const QString a = makeFile(QStringLiteral("a/a.mp3"));
    album({a, QStringLiteral("http://h/Case.mp3")});
    // A known text on the clipboard makes it visible whether the refused command wrote anything.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    select({a});
    form->menu复制网址_Click();
    EXPECT_EQ(prompts(), QStringList{QStringLiteral("这不是网址！")});
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    select({QStringLiteral("http://h/Case.mp3")});
    form->menu复制网址_Click();
    // The comparison is case-sensitive, so the capital C shows that the address was not turned to
    // lower case on its way.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("http://h/Case.mp3"));
}

// The save window must open each time, also when the folder is the one used last, and that folder
// must be accepted again.
TEST_F(ListCommandsTest, CopyAndMoveAskTheSaveFolderPickerAndTakeTheSameFolderAgain)
{
    const QString to = TestEnv::root() + QStringLiteral("/again/");
    QDir().mkpath(to);
    // The old folder browser, were it shown, would answer the folder used last time.
    Module1::setBrowseForFolderHook([to](QWidget *, const QString &, const QString &) { return to; });
    const QString a = makeFile(QStringLiteral("again/from/a.mp3"), 10);
    const QString b = makeFile(QStringLiteral("again/from/b.mp3"), 20);
    album({a, b});
    // The order matters: the first step puts a.mp3 into the folder, so the move in the third finds
    // the name taken and lands as a[001].mp3.
    const struct {
        const char *command;
        void (MainForm::*run)();
        QString row;
        const char *landed;
        qint64 size;
    } steps[] = {
        {"复制文件到", &MainForm::menu复制文件到_Click, a, "a.mp3", 10},
        {"复制文件到 the same folder again", &MainForm::menu复制文件到_Click, b, "b.mp3", 20},
        {"移动文件到 the same folder again", &MainForm::menu移动文件到_Click, a, "a[001].mp3", 10},
    };
    for (const auto &s : steps) {
        QStringList seen;
        select({s.row});
        // Arranged before the command, because the command does not return until its window is
        // answered. The list is new in each step and takes the name of the window that opened.
        answerSavePicker(to, &seen);
        (form.get()->*s.run)();
        // Exactly one window, and the right one. The old folder browser would have given the same
        // folder, so the copied file alone could not tell them apart.
        EXPECT_EQ(seen, QStringList{QStringLiteral("Form_DownLoadSave")}) << s.command;
        EXPECT_EQ(QFileInfo(to + QString::fromUtf8(s.landed)).size(), s.size) << s.command;
        EXPECT_EQ(Module1::LastFolderPath, to) << s.command;
    }
    EXPECT_EQ(QDir(to).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("a.mp3"), QStringLiteral("a[001].mp3"), QStringLiteral("b.mp3")}));
    EXPECT_FALSE(QFileInfo::exists(a));
    EXPECT_EQ(rowKeys(), QStringList{b});
    // 取消 chooses nothing: nothing is copied.
    select({b});
    ListCommandsTest::onModal("Form_DownLoadSave", [](QWidget *w) { static_cast<Form_DownLoadSave *>(w)->Command2->click(); });
    form->menu复制文件到_Click();
    // Still three files: a copy made in spite of the cancel would have added b[001].mp3 as a
    // fourth.
    EXPECT_EQ(QDir(to).entryList(QDir::Files).size(), 3);
    Module1::setBrowseForFolderHook({});
}

// A file that merely has the copied name plus .part belongs to the user. The copy may neither
// write through it nor remove it as a leftover.
TEST_F(ListCommandsTest, CopyLeavesTheUsersOwnPartFileAlone)
{
    const QString song = makeFile(QStringLiteral("part/from/taken.mp3"), 100);
    const QString to = TestEnv::root() + QStringLiteral("/part/to/");
    QDir().mkpath(to);
    {
        // The block closes the file, so its text is on disk before the copy starts.
        QFile mine(to + QStringLiteral("taken.mp3.part"));
        ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
        mine.write("the user's own");
    }
    album({song});
    select({song});
    QStringList seen;
    answerSavePicker(to, &seen);
    form->menu复制文件到_Click();
    // Hidden files are listed too, so a working file left behind under a dot name would show up
    // here.
    EXPECT_EQ(QDir(to).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{QStringLiteral("taken.mp3"), QStringLiteral("taken.mp3.part")}));
    EXPECT_EQ(QFileInfo(to + QStringLiteral("taken.mp3")).size(), 100);
    QFile mine(to + QStringLiteral("taken.mp3.part"));
    ASSERT_TRUE(mine.open(QIODevice::ReadOnly));
    // The content is compared, since a file replaced under the same name would pass the check of
    // names above.
    EXPECT_EQ(mine.readAll(), QByteArray("the user's own"));
}
