/*
 * Checks that the album tree, the stored album list and the media records agree after adds,
 * renames, deletes, row drops and exits. The tests drive the form's menu handlers and events, then
 * compare node texts, stored albums and records, often once more after a restart. Two rules run
 * through them: the exit empties the album standing first in the tree, and a tree that could not
 * be read from the database is not written back. Prompts and typed names pass through
 * MsgBoxTestHook, so a test queues its input before the command that asks for it.
 */
#include "library_fixture.h"

#include <QApplication>
#include <QByteArray>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace {
const QString kDefault = QStringLiteral("默认专辑");
// The end marks differ: an ASCII "!" here, a full-width "！" in the next text.
// RefusalsChangeNothing has to filter for both.
const QString kTaken = QStringLiteral("该专辑已经存在!");
const QString kBusy = QStringLiteral("请在下载或探测停止以后重试该操作！");
} // namespace

TEST_F(LibraryTest, EmptyTableGivesOneSelectedDefaultAlbumThatReachesTheTableLater)
{
    EXPECT_EQ(nodeTexts(), QStringList{kDefault});
    EXPECT_EQ(form->TreeView1->SelectedItem().Text(), kDefault);
    EXPECT_EQ(Module1::CurrentAlbum, kDefault);
    EXPECT_EQ(panel(1), QStringLiteral("当前专辑:") + kDefault);
    EXPECT_EQ(panel(3), QStringLiteral("文件数：0"));
    // An empty table still counts as read. The flag turns false only when reading fails, as the
    // tests near the end show.
    EXPECT_TRUE(form->albumTreeFromDatabase);
    // At this point the default album exists only as a node. The first add stores the whole tree,
    // so the default album lands in the table ahead of "B".
    EXPECT_TRUE(storedAlbums().isEmpty());
    addAlbum(QStringLiteral("B"));
    EXPECT_EQ(storedAlbums(), (QStringList{kDefault, QStringLiteral("B")}));
}

TEST_F(LibraryTest, AddRenameDeleteKeepOrderAcrossRestarts)
{
    // Apostrophes, "%" and "_" are plain characters in names.
    const QStringList names = {QStringLiteral("It's"), QStringLiteral("100%"), QStringLiteral("a_b"), QStringLiteral("ab")};
    // Two spaces before and one after each name: the nodes must show the names trimmed.
    for (const QString &n : names)
        addAlbum(QStringLiteral("  ") + n + QStringLiteral(" "));
    EXPECT_EQ(nodeTexts(), QStringList{kDefault} + names);
    // Added albums are not selected; the list keeps showing the first.
    EXPECT_EQ(form->TreeView1->SelectedItem().Text(), kDefault);
    restart();
    EXPECT_EQ(nodeTexts(), QStringList{kDefault} + names);

    const QString file = makeFile(QStringLiteral("x.mp3"));
    // The same path goes into both albums, so a rename that picked records by path instead of by
    // album would also take the one in "ab".
    show(QStringLiteral("a_b"));
    form->命令行播放(file);
    show(QStringLiteral("ab"));
    form->命令行播放(file);

    // Rename the selected album: its records follow, the similar "ab" keeps its own.
    show(QStringLiteral("a_b"));
    // The quote and the percent sign must survive both the rename and, further down, the restart.
    MsgBoxTestHook::QueueInput(QStringLiteral("c%'d"));
    form->menu重命名_Click();
    EXPECT_EQ(Module1::CurrentAlbum, QStringLiteral("c%'d"));
    EXPECT_EQ(panel(1), QStringLiteral("当前专辑:c%'d"));
    EXPECT_EQ(records(QStringLiteral("c%'d")).size(), 1u);
    EXPECT_EQ(records(QStringLiteral("ab")).size(), 1u);
    EXPECT_TRUE(records(QStringLiteral("a_b")).empty());

    // Delete the selected album: its records go, the next node is shown.
    show(QStringLiteral("100%"));
    // The tree is now default, It's, 100%, c%'d, ab. With the third node gone, the one that moves
    // up into its place, c%'d, becomes the shown album and its single row is loaded.
    form->menu删除专集_Click();
    EXPECT_EQ(nodeTexts(), (QStringList{kDefault, QStringLiteral("It's"), QStringLiteral("c%'d"), QStringLiteral("ab")}));
    EXPECT_EQ(Module1::CurrentAlbum, QStringLiteral("c%'d"));
    EXPECT_EQ(rowKeys(), QStringList{file});
    restart();
    EXPECT_EQ(nodeTexts(), (QStringList{kDefault, QStringLiteral("It's"), QStringLiteral("c%'d"), QStringLiteral("ab")}));
    EXPECT_EQ(records(QStringLiteral("ab")).size(), 1u);
}

TEST_F(LibraryTest, RefusalsChangeNothing)
{
    struct Case {
        const char *name;
        // Takes the fixture as an argument, so the lambdas in the table need no capture.
        std::function<void(LibraryTest &)> act;
        // The refusal expected from the command; empty when it must end without any prompt holding
        // an exclamation mark.
        QString message;
    };
    addAlbum(QStringLiteral("Rock"));
    const Case cases[] = {
        {"add a taken name in other case", [](LibraryTest &t) { t.addAlbum(QStringLiteral("rOCK")); }, kTaken},
        {"cancel the add", [](LibraryTest &t) { t.form->menu添加专集_Click(); }, QString()},
        {"rename to a taken name",
         [](LibraryTest &t) {
             // The default album is the selected one here, so "ROCK" collides with another node,
             // "Rock", although the letter case differs.
             MsgBoxTestHook::QueueInput(QStringLiteral("ROCK"));
             t.form->menu重命名_Click();
         },
         kTaken},
        {"rename to the same text",
         [](LibraryTest &t) {
             MsgBoxTestHook::QueueInput(kDefault);
             t.form->menu重命名_Click();
         },
         QString()},
        {"delete while a transfer runs",
         [](LibraryTest &t) {
             // Stands in for a running transfer. Each case sets it back to null itself, since the
             // cases share one form and a leftover would make the later ones refuse too.
             t.form->transferBusyOverride = [] { return true; };
             t.form->menu删除专集_Click();
             t.form->transferBusyOverride = nullptr;
         },
         kBusy},
        {"rename while a transfer runs",
         [](LibraryTest &t) {
             t.form->transferBusyOverride = [] { return true; };
             t.form->menu重命名_Click();
             t.form->transferBusyOverride = nullptr;
         },
         kBusy},
    };
    for (const Case &c : cases) {
        // Prompts of the case before must not count towards this one.
        MsgBoxTestHook::Clear();
        c.act(*this);
        EXPECT_EQ(nodeTexts(), (QStringList{kDefault, QStringLiteral("Rock")})) << c.name;
        EXPECT_EQ(storedAlbums(), (QStringList{kDefault, QStringLiteral("Rock")})) << c.name;
        // Only prompts with an exclamation mark are compared, so a plain question or input prompt
        // does not disturb the result. Each expected text holds just one of the two marks and is
        // therefore found once.
        EXPECT_EQ(prompts().filter(QStringLiteral("！")).join(QString()) + prompts().filter(QStringLiteral("!")).join(QString()),
                  c.message)
            << c.name;
    }
    // The only album cannot go.
    show(QStringLiteral("Rock"));
    // Removes "Rock" and leaves the default album alone in the tree; the second delete is the one
    // that must be refused.
    form->menu删除专集_Click();
    MsgBoxTestHook::Clear();
    form->menu删除专集_Click();
    EXPECT_EQ(nodeTexts(), QStringList{kDefault});
    EXPECT_EQ(prompts(), QStringList{QStringLiteral("至少保留一项！")});
}

// The taken-name check ignores letter case, so it must leave out the node being renamed: "Jazz"
// matches only "jazz" itself and goes through, while "ROCK" above met a different node.
TEST_F(LibraryTest, CaseOnlyRenameRenamesNodeAndRecords)
{
    addAlbum(QStringLiteral("jazz"));
    show(QStringLiteral("jazz"));
    form->命令行播放(makeFile(QStringLiteral("j.mp3")));
    MsgBoxTestHook::QueueInput(QStringLiteral("Jazz"));
    form->menu重命名_Click();
    EXPECT_EQ(nodeTexts(), (QStringList{kDefault, QStringLiteral("Jazz")}));
    EXPECT_EQ(records(QStringLiteral("Jazz")).size(), 1u);
    // Holds only because the lookup tells "jazz" from "Jazz"; a record left under the old spelling
    // would show up here.
    EXPECT_TRUE(records(QStringLiteral("jazz")).empty());
}

TEST_F(LibraryTest, RenamingAnotherNodeLeavesTheShownAlbum)
{
    addAlbum(QStringLiteral("Other"));
    // The selection moved without loading (as after a refused switch): act on the selection.
    form->TreeView1->setSelectedItem(node(QStringLiteral("Other")));
    MsgBoxTestHook::QueueInput(QStringLiteral("Renamed"));
    form->menu重命名_Click();
    EXPECT_EQ(nodeTexts(), (QStringList{kDefault, QStringLiteral("Renamed")}));
    // The rename follows the tree's selection, while CurrentAlbum names the album whose rows are
    // listed. The two differ here, so CurrentAlbum must not take the new name.
    EXPECT_EQ(Module1::CurrentAlbum, kDefault);
}

TEST_F(LibraryTest, NodeClickRefusedWhileBusyKeepsTheShownAlbum)
{
    addAlbum(QStringLiteral("Two"));
    MsgBoxTestHook::Clear();
    form->transferBusyOverride = [] { return true; };
    // A real click moves the selection before the handler runs, so the refusal has to put it back
    // on the shown album as well as skip the load.
    form->TreeView1->setSelectedItem(node(QStringLiteral("Two")));
    form->TreeView1_NodeClick(node(QStringLiteral("Two")));
    EXPECT_EQ(prompts(), QStringList{kBusy});
    EXPECT_EQ(Module1::CurrentAlbum, kDefault);
    EXPECT_EQ(form->TreeView1->SelectedItem().Text(), kDefault);
    // Node indexes count from 1, so this is still the default album.
    EXPECT_EQ(form->AlbumNodeIndex, 1);
}

TEST_F(LibraryTest, ExitEmptiesTheFirstAlbumOnly)
{
    addAlbum(QStringLiteral("Keep"));
    const QString file = makeFile(QStringLiteral("k.mp3"));
    form->命令行播放(file);
    // "Keep" is the shown album at the exit, which proves that the emptied album is chosen by its
    // place in the tree and not by being shown.
    show(QStringLiteral("Keep"));
    form->命令行播放(file);
    form->shutdown(false);
    restart();
    EXPECT_TRUE(records(kDefault).empty());
    EXPECT_EQ(records(QStringLiteral("Keep")).size(), 1u);
    EXPECT_EQ(nodeTexts(), (QStringList{kDefault, QStringLiteral("Keep")}));
}

// Were the first node really removed, "Second" would move to the front and lose its records at the
// next exit. Deleting the first album therefore only empties it, as long as other albums exist;
// when it is the only one, the delete is refused.
TEST_F(LibraryTest, DeletingTheFirstAlbumKeepsAnEmptyOneInItsPlaceForTheExit)
{
    addAlbum(QStringLiteral("Second"));
    addAlbum(QStringLiteral("Third"));
    const QString first = makeFile(QStringLiteral("f/first.mp3"));
    const QString second = makeFile(QStringLiteral("f/second.mp3"));
    form->命令行播放(first);
    show(QStringLiteral("Second"));
    form->命令行播放(second);
    show(kDefault);
    ASSERT_EQ(rowKeys(), QStringList{first});

    MsgBoxTestHook::Clear();
    form->menu删除专集_Click();
    // Not asked; the first album is emptied and stays first, shown.
    EXPECT_TRUE(prompts().isEmpty()) << prompts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(nodeTexts(), (QStringList{kDefault, QStringLiteral("Second"), QStringLiteral("Third")}));
    EXPECT_EQ(form->TreeView1->SelectedItem().Index(), 1);
    EXPECT_EQ(Module1::CurrentAlbum, kDefault);
    EXPECT_TRUE(rowKeys().isEmpty());
    EXPECT_TRUE(records(kDefault).empty());

    // The next exit, from the exit command through its timer, as the user runs it.
    form->show();
    form->menu退出->trigger();
    // The exit goes on after trigger() returns, so the test waits for its last recorded step
    // before starting again.
    ASSERT_TRUE(TestEnv::waitFor([&] { return form->exitSteps.contains(QStringLiteral("end")); }, 10000));
    restart();
    EXPECT_EQ(nodeTexts(), (QStringList{kDefault, QStringLiteral("Second"), QStringLiteral("Third")}));
    EXPECT_EQ(storedAlbums(), (QStringList{kDefault, QStringLiteral("Second"), QStringLiteral("Third")}));
    show(QStringLiteral("Second"));
    // The record of "Second" outlived the exit because the emptied default album still stood in
    // front of it.
    EXPECT_EQ(rowKeys(), QStringList{second});
}

TEST_F(LibraryTest, TreeNotFromTheDatabaseIsNeverWrittenBack)
{
    addAlbum(QStringLiteral("Safe"));
    insert(kDefault, QStringLiteral("http://h/s.mp3"));
    form.reset();
    ModuleDataBase::ReleaseSharedConnection();
    MsgBoxTestHook::Clear();
    // Built by hand because the hook has to be in place before Form_Load runs.
    form = std::make_unique<MainForm>();
    // The start-up check finds the file sound; then the tree cannot be read.
    form->loadStepHook = [](int step) {
        if (step == 14) {
            qputenv("QUORBEL_DB_PASSWORD", "wrong");
            // An open shared connection would go on working with the key it was opened with;
            // dropping it makes the next open use the wrong one.
            ModuleDataBase::ReleaseSharedConnection();
        }
    };
    form->Form_Load();
    // This flag is what keeps the exit from replacing the stored albums with the lone fallback
    // node.
    EXPECT_FALSE(form->albumTreeFromDatabase);
    EXPECT_TRUE(prompts().contains(QStringLiteral("连接数据库失败！")) ||
                prompts().filter(QStringLiteral("连接数据库出错")).size() > 0)
        << prompts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(nodeTexts(), QStringList{kDefault});
    // Exit with the key right again: neither the album list nor the first album is touched.
    qunsetenv("QUORBEL_DB_PASSWORD");
    ModuleDataBase::ReleaseSharedConnection();
    form->shutdown(false);
    EXPECT_EQ(storedAlbums(), (QStringList{kDefault, QStringLiteral("Safe")}));
    // A normal exit empties the first album, as in ExitEmptiesTheFirstAlbumOnly; here its record
    // must stay.
    EXPECT_EQ(records(kDefault).size(), 1u);
    // The file stays encrypted.
    QFile f(ModuleDataBase::DbPath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // An unencrypted SQLite file begins with this text, so finding it would mean the database had
    // been written in plain form.
    EXPECT_FALSE(f.read(16).startsWith("SQLite format 3"));
}

TEST_F(LibraryTest, DroppedRowsMoveToTheAlbumAndRowsWithoutRecordGetOne)
{
    addAlbum(QStringLiteral("Target"));
    const QString a = makeFile(QStringLiteral("d/a.mp3"));
    const QString b = makeFile(QStringLiteral("d/b.mp3"));
    const QString c = makeFile(QStringLiteral("d/c.mp3"));
    form->命令行播放(a);
    form->命令行播放(b);
    // A row without a record, as a folder listing adds it.
    form->File1Path = QFileInfo(c).path();
    // The pattern names one file, which keeps a.mp3 and b.mp3 in the same folder from being listed
    // again.
    form->File1Pattern = QStringLiteral("c.mp3");
    form->AddFileListBoxToPlayList();
    ASSERT_EQ(rowKeys(), (QStringList{a, b, c}));
    // ListItems counts from 1, so this is the row of c; without a record its tag is unset.
    EXPECT_FALSE(form->ListView1->ListItems().Item(3).Tag().isValid());
    ListViewModel *model = form->ListView1->listModel();
    model->setAllSelected(false);
    // The model counts from 0: rows 1 and 2 are b, which has a record, and c, which has none.
    model->setSelected(1, true);
    model->setSelected(2, true);

    // A drop on the shown album (any letter case) moves nothing.
    form->ListDragActive = true;
    form->TreeView1->setDropHighlight(node(QStringLiteral("Target")));
    // Makes the drop target the shown album in another letter case without loading anything. The
    // real name is put back right after the drop, because the later drops need the default album
    // as their source.
    Module1::CurrentAlbum = QStringLiteral("TARGET");
    form->TreeView1_OLEDragDrop();
    Module1::CurrentAlbum = kDefault;
    EXPECT_EQ(rowKeys().size(), 3);
    EXPECT_FALSE(form->ListDragActive);

    // Refused while a transfer runs.
    form->transferBusyOverride = [] { return true; };
    // A drop ends the drag even when it moves nothing, so the flag and the highlight are set anew
    // for each attempt.
    form->ListDragActive = true;
    form->TreeView1->setDropHighlight(node(QStringLiteral("Target")));
    form->TreeView1_OLEDragDrop();
    EXPECT_EQ(rowKeys().size(), 3);
    EXPECT_TRUE(form->TreeView1->DropHighlight().isNull());
    form->transferBusyOverride = nullptr;

    form->ListDragActive = true;
    form->TreeView1->setDropHighlight(node(QStringLiteral("Target")));
    form->TreeView1_OLEDragDrop();
    EXPECT_EQ(rowKeys(), QStringList{a});
    EXPECT_EQ(panel(3), QStringLiteral("文件数：1"));
    QStringList moved;
    for (const auto &r : records(QStringLiteral("Target")))
        moved.append(r.文件路径网址);
    // The record of b changes its album, and c gets its first record there.
    EXPECT_EQ(moved, (QStringList{b, c}));
    EXPECT_EQ(records(kDefault).size(), 1u);
}

TEST_F(LibraryTest, TreeTakesRowDropsOnlyFromThePlayList)
{
    addAlbum(QStringLiteral("There"));
    const QString a = makeFile(QStringLiteral("t/a.mp3"));
    form->命令行播放(a); // selects its row
    form->TreeView1->show();
    QTreeWidgetItem *item = node(QStringLiteral("There")).treeItem();
    const QPoint at = form->TreeView1->visualItemRect(item).center();
    // Drag events of an item view arrive at its viewport, and visualItemRect gives its position in
    // the same coordinates.
    QWidget *target = form->TreeView1->viewport();

    // Files dragged from another program: no highlight, nothing moves.
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(a)});
    form->ListDragActive = false;
    QDragEnterEvent foreign(at, Qt::MoveAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &foreign);
    EXPECT_FALSE(foreign.isAccepted());
    EXPECT_TRUE(form->TreeView1->DropHighlight().isNull());

    // Rows of the play list: the node under the pointer lights up and takes them.
    QMimeData rows;
    // The format marks the drag as coming from the play list. Which rows move is decided by the
    // list's selection, made when the file was played above.
    rows.setData(QStringLiteral("application/x-quorbel-play-list-rows"), QByteArray());
    form->ListDragActive = true;
    QDragEnterEvent enter(at, Qt::MoveAction, &rows, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(form->TreeView1->DropHighlight().Text(), QStringLiteral("There"));
    // The drop goes to the node that the enter event highlighted, so the enter has to be sent
    // first.
    QDropEvent drop(QPointF(at), Qt::MoveAction, &rows, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    EXPECT_TRUE(rowKeys().isEmpty());
    EXPECT_EQ(records(QStringLiteral("There")).size(), 1u);
    EXPECT_FALSE(form->ListDragActive);
    EXPECT_TRUE(form->TreeView1->DropHighlight().isNull());
}

TEST_F(LibraryTest, AlbumTableThatCannotBeReadIsNotWrittenBack)
{
    addAlbum(QStringLiteral("Kept"));
    form.reset();
    // Opens its own connection object for each rename. A failed ASSERT in here leaves only the
    // lambda, not the test.
    auto renameTable = [](const char *sql) {
        ModuleDataBase::DbConnection conn;
        ASSERT_TRUE(ModuleDataBase::OpenDatabase(conn));
        ASSERT_TRUE(conn.sql().exec(sql));
    };
    renameTable("ALTER TABLE 专辑表 RENAME TO 专辑表_away");
    start();
    EXPECT_FALSE(form->albumTreeFromDatabase);
    EXPECT_EQ(nodeTexts(), QStringList{kDefault});
    // The table is back before the exit, so a write of the fallback tree would succeed and lose
    // "Kept"; only the flag prevents that.
    renameTable("ALTER TABLE 专辑表_away RENAME TO 专辑表");
    form->shutdown(false);
    EXPECT_EQ(storedAlbums(), (QStringList{kDefault, QStringLiteral("Kept")}));
}

TEST_F(LibraryTest, FailedRenameOrDeleteKeepsTheNodeAsItsRecordsAre)
{
    addAlbum(QStringLiteral("Held"));
    insert(QStringLiteral("Held"), QStringLiteral("http://h/held.mp3"));
    {
        ModuleDataBase::DbConnection conn;
        ASSERT_TRUE(ModuleDataBase::OpenDatabase(conn));
        // A TEMP trigger lives in the connection that made it and not in the file. It makes every
        // update of a media record fail, and the next one does the same for deletes.
        ASSERT_TRUE(conn.sql().exec("CREATE TEMP TRIGGER no_update BEFORE UPDATE ON 多媒体表 BEGIN SELECT RAISE(ABORT, 'no'); END"));
        ASSERT_TRUE(conn.sql().exec("CREATE TEMP TRIGGER no_delete BEFORE DELETE ON 多媒体表 BEGIN SELECT RAISE(ABORT, 'no'); END"));
    }
    form->TreeView1->setSelectedItem(node(QStringLiteral("Held")));
    MsgBoxTestHook::QueueInput(QStringLiteral("Moved"));
    form->menu重命名_Click();
    // The record could not follow to "Moved", so the node must keep the old name; otherwise the
    // record would belong to an album missing from the tree.
    EXPECT_EQ(nodeTexts(), (QStringList{kDefault, QStringLiteral("Held")}));
    form->menu删除专集_Click();
    EXPECT_EQ(nodeTexts(), (QStringList{kDefault, QStringLiteral("Held")}));
    form->shutdown(false);
    // Closing the shared connection takes the triggers with it, so the checks below read what is
    // really stored.
    ModuleDataBase::ReleaseSharedConnection();
    EXPECT_EQ(storedAlbums(), (QStringList{kDefault, QStringLiteral("Held")}));
    EXPECT_EQ(records(QStringLiteral("Held")).size(), 1u);
}
