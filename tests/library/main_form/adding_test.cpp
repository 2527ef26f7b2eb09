#include "library_fixture.h"

#include "core/c_file_info.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QUrl>

namespace {
const QString kDefault = QStringLiteral("默认专辑");
} // namespace

TEST_F(LibraryTest, IdIsInTheTagBeforeTheAddReturnsAndDeletingTheRowRemovesExactlyItsRecord)
{
    const QString a = makeFile(QStringLiteral("it's 100%_/a.mp3"));
    const QString b = makeFile(QStringLiteral("it's 100%_/b.mp3"));
    QList<qint64> tags;
    {
        ModuleDataBase::DbConnection conn;
        ASSERT_TRUE(ModuleDataBase::OpenDatabase(conn));
        auto cursor = ModuleDataBase::OpenEntryInsertCursor(conn);
        for (const QString &p : {a, b}) {
            QString path = p;
            const int n = form->本地文件加入播放列表(path, &cursor);
            ASSERT_GT(n, 0);
            tags.append(form->ListView1->ListItems().Item(n).Tag().toLongLong());
            EXPECT_GT(tags.last(), 0);
        }
    }
    const auto stored = records(kDefault);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].id, tags[0]);
    EXPECT_EQ(stored[0].文件路径网址, a);
    EXPECT_EQ(stored[0].文件名, QStringLiteral("a.mp3"));
    EXPECT_EQ(stored[0].文件大小, QStringLiteral("2.000"));
    EXPECT_EQ(stored[0].文件类型, QStringLiteral("mp3"));
    form->ListView1->listModel()->setSelected(0, true);
    form->删除选中项的数据库记录();
    const auto left = records(kDefault);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].id, tags[1]);
}

TEST_F(LibraryTest, PathsAreCleanedLookedUpExactlyAndTestedForType)
{
    const QString song = makeFile(QStringLiteral("Case/Song.MP3"));
    const QString lower = makeFile(QStringLiteral("Case/song.mp3"));
    const struct {
        QString input;
        QString cleaned;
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
    for (const auto &c : cases) {
        QString path = c.input;
        EXPECT_EQ(form->本地文件加入播放列表(path, &cursor), c.row) << c.input.toStdString();
        EXPECT_EQ(path, c.cleaned) << c.input.toStdString();
    }
    cursor.close();
    EXPECT_EQ(rowKeys(), (QStringList{song, lower, QStringLiteral("http://h/a/Clip.WMV")}));
    const ListItem net = form->ListView1->ListItems().Item(3);
    EXPECT_EQ(net.Text(), QStringLiteral("Clip.WMV"));
    EXPECT_EQ(net.SubItems(1), QString());
    EXPECT_EQ(net.SubItems(2), QStringLiteral("WMV"));
    EXPECT_EQ(net.SmallIcon(), QStringLiteral("网络通用文件"));
    EXPECT_EQ(records(kDefault).size(), 3u);
    EXPECT_EQ(panel(3), QStringLiteral("文件数：3"));
}

TEST_F(LibraryTest, AddressFromTheInputBoxIsAddedAndPlayed)
{
    MsgBoxTestHook::QueueInput(QStringLiteral("  http://h/x/Live.mp3 "));
    form->menu加入网址_Click();
    ASSERT_EQ(rowKeys(), QStringList{QStringLiteral("http://h/x/Live.mp3")});
    EXPECT_EQ(prompts(), QStringList{QStringLiteral("请输入多媒体网址：")});
    EXPECT_EQ(form->PlayIndex, 1);
    EXPECT_EQ(form->PlayingKey, QStringLiteral("http://h/x/Live.mp3"));
    EXPECT_FALSE(form->StopFlag);
    EXPECT_EQ(form->LabelFileName->text(), QStringLiteral("Live.mp3"));
    EXPECT_TRUE(form->ListView1->ListItems().Item(1).Selected());
    // Not playable: neither added nor played.
    form->StopFlag = true;
    MsgBoxTestHook::QueueInput(QStringLiteral("http://h/page.html"));
    form->menu加入网址_Click();
    EXPECT_EQ(rowKeys().size(), 1);
    EXPECT_TRUE(form->StopFlag);
    // Cancel does nothing.
    form->menu加入网址_Click();
    EXPECT_EQ(rowKeys().size(), 1);
}

TEST_F(LibraryTest, ClipboardFilesAreAdded)
{
    const QString a = makeFile(QStringLiteral("clip/a.mp3"));
    const QString b = makeFile(QStringLiteral("clip/b.txt"));
    auto *data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)});
    QApplication::clipboard()->setMimeData(data);
    form->menu从剪贴板添加文件_Click();
    EXPECT_EQ(rowKeys(), QStringList{a});
    EXPECT_EQ(records(kDefault).size(), 1u);
    QApplication::clipboard()->clear();
}

TEST_F(LibraryTest, FilesDroppedOnThePlayListAreAddedFoldersAreNot)
{
    const QString a = makeFile(QStringLiteral("drop/a.mp3"));
    const QString b = makeFile(QStringLiteral("drop/sub/b.mp3"));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QFileInfo(b).path()), QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)});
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
    const QString size = form->ListView1->ListItems().Item(1).SubItems(1);
    const QString icon = form->ListView1->ListItems().Item(1).SmallIcon();
    restart();
    show(QStringLiteral("Kept"));
    EXPECT_EQ(rowKeys(), (QStringList{a, QStringLiteral("https://h/b.ogg")}));
    EXPECT_EQ(form->ListView1->ListItems().Item(1).SubItems(1), size);
    // The file keeps its type's picture, the address the network one, each in the image list.
    EXPECT_EQ(form->ListView1->ListItems().Item(1).SmallIcon(), icon);
    EXPECT_NE(icon, QStringLiteral("网络通用文件"));
    EXPECT_TRUE(form->iml16->ListImages().Exists(icon));
    EXPECT_EQ(form->ListView1->ListItems().Item(2).SmallIcon(), QStringLiteral("网络通用文件"));
}

TEST_F(LibraryTest, SizesAboveFourGigabytesAreWhole)
{
    const QString big = makeFile(QStringLiteral("big/huge.mp3"), 0);
    QFile f(big);
    const qint64 bytes = 5LL * 1024 * 1024 * 1024 + 512;
    if (!f.resize(bytes))
        GTEST_SKIP() << "the file system holds no sparse file of 5 GB";
    form->命令行播放(big);
    ASSERT_EQ(rowKeys(), QStringList{big});
    EXPECT_EQ(form->ListView1->ListItems().Item(1).SubItems(1), CFileInfo::FormatFileSize(bytes));
    EXPECT_EQ(records(kDefault).at(0).文件大小, CFileInfo::FormatFileSize(bytes));
    f.remove();
}
