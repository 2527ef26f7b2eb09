/*
 * Drives the fixture's main form through its ways of adding media (a direct call with an insert
 * cursor, the address box, the clipboard, a drop, the command line) and compares the rows of
 * ListView1 with the records stored for the album. An add yields a row number counted from 1, or 0
 * when the path is refused, and a path already listed yields the row it has. Adds go to the album
 * on show, so a test that wants another one shows it first. The clipboard and the progress clock
 * belong to the whole process, so the tests that set them put them back.
 */
#include "library_fixture.h"

#include "core/c_file_info.h"
#include "library/progress_pacer.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QScopeGuard>
#include <QUrl>

namespace {
// Album that receives the adds of every test here that shows no other one.
const QString kDefault = QStringLiteral("默认专辑");
} // namespace

TEST_F(LibraryTest, IdIsInTheTagBeforeTheAddReturnsAndDeletingTheRowRemovesExactlyItsRecord)
{
    // The quote would end an SQL string and the percent sign and underscore are LIKE wildcards, so
    // a path pasted into a statement would fail or match both files.
    const QString a = makeFile(QStringLiteral("it's 100%_/a.mp3"));
    const QString b = makeFile(QStringLiteral("it's 100%_/b.mp3"));
    QList<qint64> tags;
    {
        // The inner scope ends the cursor first and the connection after it, before the records
        // are read back.
        ModuleDataBase::DbConnection conn;
        ASSERT_TRUE(ModuleDataBase::OpenDatabase(conn));
        auto cursor = ModuleDataBase::OpenEntryInsertCursor(conn);
        for (const QString &p : {a, b}) {
            // The add takes its path by reference and rewrites it, so it gets a copy of the
            // constant list element.
            QString path = p;
            const int n = form->本地文件加入播放列表(path, &cursor);
            ASSERT_GT(n, 0);
            // Read while the cursor is still open: the id must not wait for the cursor to close.
            tags.append(form->ListView1->ListItems().Item(n).Tag().toLongLong());
            EXPECT_GT(tags.last(), 0);
        }
    }
    const auto stored = records(kDefault);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].id, tags[0]);
    EXPECT_EQ(stored[0].文件路径网址, a);
    EXPECT_EQ(stored[0].文件名, QStringLiteral("a.mp3"));
    // Kilobytes of 1,024 bytes with three decimals, so 2.000 stands for 2,048 bytes.
    EXPECT_EQ(stored[0].文件大小, QStringLiteral("2.000"));
    EXPECT_EQ(stored[0].文件类型, QStringLiteral("mp3"));
    // The model counts rows from 0 while ListItems() counts from 1, so this selects the row of
    // file a, whose id is tags[0].
    form->ListView1->listModel()->setSelected(0, true);
    form->删除选中项的数据库记录();
    const auto left = records(kDefault);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].id, tags[1]);
}

TEST_F(LibraryTest, PathsAreCleanedLookedUpExactlyAndTestedForType)
{
    // The two names differ in case only, so this needs a file system that keeps them apart.
    const QString song = makeFile(QStringLiteral("Case/Song.MP3"));
    const QString lower = makeFile(QStringLiteral("Case/song.mp3"));
    const struct {
        QString input;
        QString cleaned;
        // Row the add must return; 0 means refused.
        int row;
    } cases[] = {
        {QStringLiteral("  ") + song + QStringLiteral("\r\n"), song, 1},
        {song, song, 1},                   // the same path again: the first row
        {lower, lower, 2},                 // another file on Linux: keys keep their case
        {QStringLiteral("file://") + song, song, 1},
        {QStringLiteral("http://h/a/Clip.WMV"), QStringLiteral("http://h/a/Clip.WMV"), 3},
        {QStringLiteral("http://h/noext"), QStringLiteral("http://h/noext"), 0},
        {QStringLiteral("http://h/a.mpeg1234"), QStringLiteral("http://h/a.mpeg1234"), 0},
        {QStringLiteral("http://h/a.txt"), QStringLiteral("http://h/a.txt"), 0},
        {TestEnv::root() + QStringLiteral("/nothing.mp3"), TestEnv::root() + QStringLiteral("/nothing.mp3"), 0},
        {TestEnv::root() + QStringLiteral("/media/Case"), TestEnv::root() + QStringLiteral("/media/Case"), 0},
    };
    ModuleDataBase::DbConnection conn;
    ASSERT_TRUE(ModuleDataBase::OpenDatabase(conn));
    auto cursor = ModuleDataBase::OpenEntryInsertCursor(conn);
    // The cases share one list and their order matters: song takes row 1, lower row 2 and the clip
    // row 3, while repeats return the earlier row and add nothing.
    for (const auto &c : cases) {
        QString path = c.input;
        EXPECT_EQ(form->本地文件加入播放列表(path, &cursor), c.row) << c.input.toStdString();
        // Checked after the call, which leaves the cleaned form in path even when it refuses the
        // entry.
        EXPECT_EQ(path, c.cleaned) << c.input.toStdString();
    }
    cursor.close();
    EXPECT_EQ(rowKeys(), (QStringList{song, lower, QStringLiteral("http://h/a/Clip.WMV")}));
    const ListItem net = form->ListView1->ListItems().Item(3);
    EXPECT_EQ(net.Text(), QStringLiteral("http://h/a/Clip.WMV")); // an address is shown whole
    // An address has no size to show; its type still comes from the extension, in the case it was
    // written.
    EXPECT_EQ(net.SubItems(1), QString());
    EXPECT_EQ(net.SubItems(2), QStringLiteral("WMV"));
    EXPECT_EQ(net.SmallIcon(), QStringLiteral("网络通用文件"));
    EXPECT_EQ(records(kDefault).size(), 3u);
    // Ten inputs but three rows: neither repeats nor refusals raise the count.
    EXPECT_EQ(panel(3), QStringLiteral("文件数：3"));
}

TEST_F(LibraryTest, AddressFromTheInputBoxIsAddedAndPlayed)
{
    // Queued before the command runs, because the command asks for its input while it runs. The
    // blanks around the address must be gone from the row key.
    MsgBoxTestHook::QueueInput(QStringLiteral("  http://h/x/Live.mp3 "));
    form->menu加入网址_Click();
    ASSERT_EQ(rowKeys(), QStringList{QStringLiteral("http://h/x/Live.mp3")});
    EXPECT_EQ(prompts(), QStringList{QStringLiteral("请输入多媒体网址：")});
    EXPECT_EQ(form->PlayIndex, 1);
    EXPECT_EQ(form->PlayingKey, QStringLiteral("http://h/x/Live.mp3"));
    EXPECT_FALSE(form->StopFlag);
    // The label takes the last part of the address, unlike the row, which shows an address whole.
    EXPECT_EQ(form->LabelFileName->text(), QStringLiteral("Live.mp3"));
    EXPECT_TRUE(form->ListView1->ListItems().Item(1).Selected());
    // Not playable: neither added nor played.
    form->StopFlag = true;
    MsgBoxTestHook::QueueInput(QStringLiteral("http://h/page.html"));
    form->menu加入网址_Click();
    EXPECT_EQ(rowKeys().size(), 1);
    // The first add had cleared the flag and the test set it again, so a play started by the
    // refused address would show here.
    EXPECT_TRUE(form->StopFlag);
    // Cancel does nothing.
    form->menu加入网址_Click();
    // No input was queued for this last call, which is how the hook stands in for Cancel.
    EXPECT_EQ(rowKeys().size(), 1);
}

TEST_F(LibraryTest, ClipboardFilesAreAdded)
{
    const QString a = makeFile(QStringLiteral("clip/a.mp3"));
    const QString b = makeFile(QStringLiteral("clip/b.txt"));
    // Allocated without a matching delete because the clipboard takes ownership in setMimeData.
    auto *data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)});
    QApplication::clipboard()->setMimeData(data);
    form->menu从剪贴板添加文件_Click();
    // The text file is skipped without stopping the add of its neighbour.
    EXPECT_EQ(rowKeys(), QStringList{a});
    EXPECT_EQ(records(kDefault).size(), 1u);
    QApplication::clipboard()->clear();
}

TEST_F(LibraryTest, FilesDroppedOnThePlayListAreAddedFoldersAreNot)
{
    const QString a = makeFile(QStringLiteral("drop/a.mp3"));
    const QString b = makeFile(QStringLiteral("drop/sub/b.mp3"));
    QMimeData data;
    // The folder comes first and holds b, so if it were opened, b would land before a; the order
    // a, b shows that b came from its own entry.
    data.setUrls({QUrl::fromLocalFile(QFileInfo(b).path()), QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)});
    // A scroll area gets its drag and drop events through the viewport, not the outer widget.
    QWidget *target = form->ListView1->viewport();
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    EXPECT_EQ(rowKeys(), (QStringList{a, b}));
    EXPECT_EQ(records(kDefault).size(), 2u);
    // Text without a file list is refused.
    QMimeData text;
    text.setText(QStringLiteral("hello"));
    QDragEnterEvent refused(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &refused);
    EXPECT_FALSE(refused.isAccepted());
}

TEST_F(LibraryTest, EntriesSurviveARestart)
{
    addAlbum(QStringLiteral("Kept"));
    show(QStringLiteral("Kept"));
    const QString a = makeFile(QStringLiteral("r/a.mp3"));
    form->命令行播放(a);
    form->命令行播放(QStringLiteral("https://h/b.ogg"));
    // Size and icon are copied out now because restart() replaces the form they are read from.
    const QString size = form->ListView1->ListItems().Item(1).SubItems(1);
    const QString icon = form->ListView1->ListItems().Item(1).SmallIcon();
    restart();
    show(QStringLiteral("Kept"));
    EXPECT_EQ(rowKeys(), (QStringList{a, QStringLiteral("https://h/b.ogg")}));
    EXPECT_EQ(form->ListView1->ListItems().Item(1).SubItems(1), size);
    // The file keeps its type's picture, the address the network one, each in the image list.
    EXPECT_EQ(form->ListView1->ListItems().Item(1).SmallIcon(), icon);
    // Without this, the comparison above would also pass if both rows carried the network picture.
    EXPECT_NE(icon, QStringLiteral("网络通用文件"));
    EXPECT_TRUE(form->iml16->ListImages().Exists(icon));
    EXPECT_EQ(form->ListView1->ListItems().Item(2).SmallIcon(), QStringLiteral("网络通用文件"));
}

TEST_F(LibraryTest, SizesAboveFourGigabytesAreWhole)
{
    const QString big = makeFile(QStringLiteral("big/huge.mp3"), 0);
    QFile f(big);
    // The LL suffix makes the product 64 bits wide, since 5,368,709,120 does not fit an int. The
    // extra 512 bytes are half a kilobyte and give the .500.
    const qint64 bytes = 5LL * 1024 * 1024 * 1024 + 512;
    // Growing the empty file leaves a hole, so it need not take 5 GB of disk.
    if (!f.resize(bytes))
        GTEST_SKIP() << "the file system holds no sparse file of 5 GB";
    form->命令行播放(big);
    ASSERT_EQ(rowKeys(), QStringList{big});
    // 5 GiB and 512 bytes in kilobytes: a size cut to 32 bits would read 0.500.
    EXPECT_EQ(form->ListView1->ListItems().Item(1).SubItems(1), QStringLiteral("5,242,880.500"));
    EXPECT_EQ(records(kDefault).at(0).文件大小, QStringLiteral("5,242,880.500"));
    f.remove();
}

TEST_F(LibraryTest, AddressesMatchWithoutCaseInSchemeAndHostAndShowWhole)
{
    const QString local = makeFile(QStringLiteral("net/Live.mp3"));
    const QString localLower = makeFile(QStringLiteral("net/live.mp3"));
    const struct {
        const char *name;
        QString first;
        QString second;
        // True when the second spelling must find the first one's row. Scheme and host ignore
        // case, but the path, the user name before the @ and local paths do not.
        bool oneRow;
    } cases[] = {
        {"scheme and host", QStringLiteral("HTTP://H/Dir/Live.mp3"), QStringLiteral("http://h/Dir/Live.mp3"), true},
        {"host with port", QStringLiteral("http://Media.Example:8080/a.wma"), QStringLiteral("http://media.example:8080/a.wma"), true},
        {"mms", QStringLiteral("MMS://Host/live.wma"), QStringLiteral("mms://host/live.wma"), true},
        {"path", QStringLiteral("http://h/Dir/Live.mp3"), QStringLiteral("http://h/dir/live.mp3"), false},
        {"user name", QStringLiteral("ftp://Ann@h/a.mp3"), QStringLiteral("ftp://ann@h/a.mp3"), false},
        {"local path", local, localLower, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case so that the first add is row 1 and the second can only be 1
        // (found) or 2 (added).
        form->ListView1->ListItems().Clear();
        const int first = form->addPathsToPlayList({c.first});
        const int second = form->addPathsToPlayList({c.second});
        ASSERT_EQ(first, 1);
        EXPECT_EQ(second, c.oneRow ? 1 : 2);
        // The row keeps the spelling it was added with.
        EXPECT_EQ(rowKeys().first(), c.first);
    }
    // In an address only a backslash cuts the shown name: old\dir\Song.mp3 gives Song.mp3, while
    // forward slashes leave it whole. A local path is cut to its file name.
    const struct {
        QString path;
        QString shown;
    } names[] = {
        {QStringLiteral("http://h/Dir/Live.mp3"), QStringLiteral("http://h/Dir/Live.mp3")},
        {QStringLiteral("rtsp://h/live/stream.rm"), QStringLiteral("rtsp://h/live/stream.rm")},
        {QStringLiteral("http://h/old\\dir\\Song.mp3"), QStringLiteral("Song.mp3")},
        {local, QStringLiteral("Live.mp3")},
    };
    form->ListView1->ListItems().Clear();
    for (const auto &n : names) {
        const int row = form->addPathsToPlayList({n.path});
        ASSERT_GT(row, 0) << n.path.toStdString();
        EXPECT_EQ(form->ListView1->ListItems().Item(row).Text(), n.shown) << n.path.toStdString();
    }
    // The record keeps the name the row shows.
    const auto stored = records(kDefault);
    ASSERT_FALSE(stored.empty());
    // The local file is the last entry of names, so its record is the newest.
    EXPECT_EQ(stored.back().文件名, QStringLiteral("Live.mp3"));
    bool wholeAddressStored = false;
    for (const auto &r : stored)
        wholeAddressStored |= r.文件名 == QStringLiteral("http://h/Dir/Live.mp3");
    EXPECT_TRUE(wholeAddressStored);
}

TEST_F(LibraryTest, TheProgressBarMovesByTimeWhileAddingAndLoading)
{
    QStringList files;
    for (int i = 0; i < 30; ++i)
        files << makeFile(QStringLiteral("slow/%1.mp3").arg(i));
    QList<int> shown;
    QObject::connect(form->ProgressBar1, &QProgressBar::valueChanged, [&shown](int v) { shown << v; });
    // Zeroed before the clock is installed so that the pacer's times start from a known point.
    g_fakeProgressMs = 0;
    ProgressPacer::setClock(slowProgressClock);
    // A guard rather than a last line, because a failing ASSERT returns early and later tests
    // would then run on the fake clock.
    const auto restoreClock = qScopeGuard([] { ProgressPacer::setClock(nullptr); });

    // The order matters: loading reads back the 30 entries that adding has stored.
    const struct {
        const char *name;
        std::function<void()> work;
    } cases[] = {
        {"adding", [&] { form->addPathsToPlayList(files); }},
        {"loading", [&] { show(kDefault); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        shown.clear();
        c.work();
        ASSERT_EQ(form->ListView1->ListItems().Count(), 30);
        QList<int> moves;
        // Zeros are the bar being reset, not progress, so they are left out of the count.
        for (int v : shown)
            if (v > 0)
                moves << v;
        // 30 rows at 40 ms each: the bar moves every 100 ms or so, not once per row, and
        // not only after hundreds of rows.
        EXPECT_GE(moves.size(), 5);
        // 30 rows at 40 ms make 1,200 ms, about 10 to 12 moves at one per 100 ms or so. A move per
        // row would give some 30 and break the upper bound.
        EXPECT_LE(moves.size(), 13);
        EXPECT_TRUE(std::is_sorted(moves.begin(), moves.end()));
        // The bar must be back at zero once the work ends, ready for the next run.
        EXPECT_EQ(form->ProgressBar1->Value(), 0);
    }
}
