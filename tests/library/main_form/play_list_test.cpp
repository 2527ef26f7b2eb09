/*
 * Checks how an album's stored records become rows of the play list, and which records a load may
 * delete. Records go in through insert() or raw SQL, files on disk are then changed where the case
 * needs it, and show() loads the album. Rows and records are compared separately, because a record
 * can stay stored without having a row. Several tests load twice, to prove that a second load
 * neither removes nor adds anything more.
 */
#include "library_fixture.h"

#include <QImage>
#include <QSet>

#include <sys/stat.h>

namespace {
// Tests insert into this album without adding it first, so the freshly loaded window must already
// have its node or show() fails.
const QString kDefault = QStringLiteral("默认专辑");
} // namespace

TEST_F(LibraryTest, TwoRecordsWithOnePathGiveOneRowAndBothStay)
{
    const QString f = makeFile(QStringLiteral("same/Same.mp3"));
    const qint64 first = insert(kDefault, f);
    insert(kDefault, f);
    show(kDefault);
    ASSERT_EQ(rowKeys(), QStringList{f});
    // Rows are keyed by path, so the second record finds its key taken. The one row carries the
    // number of the record inserted first.
    EXPECT_EQ(form->ListView1->ListItems().Item(1).Tag().toLongLong(), first);
    EXPECT_EQ(records(kDefault).size(), 2u);
    show(kDefault);
    EXPECT_EQ(records(kDefault).size(), 2u);
}

TEST_F(LibraryTest, NullColumnsLoadEmptyAndRecordsWithoutPathOrNameStay)
{
    {
        // Raw SQL is used because insert() fills in size and type, which have to stay unset here.
        // The connection and both statements end with this block, before the load.
        ModuleDataBase::DbConnection conn;
        ASSERT_TRUE(ModuleDataBase::OpenDatabase(conn));
        Sql::Statement raw(conn.sql(), "INSERT INTO 多媒体表 (专辑名, 文件名, 文件路径网址) VALUES (?1, ?2, ?3)");
        raw.bind(1, kDefault).bind(2, QStringLiteral("n.mp3")).bind(3, QStringLiteral("http://h/n.mp3"));
        ASSERT_TRUE(raw.exec());
        // This record has an album and nothing else: it gets no row, yet it must survive the load,
        // hence one row but two records below.
        Sql::Statement nulls(conn.sql(), "INSERT INTO 多媒体表 (专辑名) VALUES (?1)");
        nulls.bind(1, kDefault);
        ASSERT_TRUE(nulls.exec());
    }
    show(kDefault);
    ASSERT_EQ(rowKeys(), QStringList{QStringLiteral("http://h/n.mp3")});
    const ListItem row = form->ListView1->ListItems().Item(1);
    EXPECT_EQ(row.Text(), QStringLiteral("n.mp3"));
    EXPECT_EQ(row.SubItems(1), QString());
    EXPECT_EQ(row.SubItems(2), QString());
    EXPECT_EQ(row.SmallIcon(), QStringLiteral("网络通用文件"));
    EXPECT_EQ(records(kDefault).size(), 2u);
    // The skipped record does not count as a failure; the load still reports that it completed.
    EXPECT_EQ(panel(2), QStringLiteral("加载播放列表完成."));
}

TEST_F(LibraryTest, NetworkSizeShowsOnlyWhenItReadsAsANumber)
{
    // Text that reads as a number is shown exactly as stored, group comma included; anything else,
    // such as 1.2.3 with its two points, gives an empty column.
    const struct {
        const char *stored;
        const char *shown;
    } cases[] = {{"1,234.500", "1,234.500"}, {"12", "12"}, {"正在探测...", ""}, {"未知", ""}, {"", ""}, {"1.2.3", ""}};
    // The counter makes each address different, 1.mp3 to 6.mp3; equal addresses would share one
    // row and break the count below.
    int i = 0;
    for (const auto &c : cases)
        insert(kDefault, QStringLiteral("http://h/%1.mp3").arg(++i), QString::fromUtf8(c.stored));
    show(kDefault);
    ASSERT_EQ(form->ListView1->ListItems().Count(), int(std::size(cases)));
    i = 0;
    for (const auto &c : cases)
        EXPECT_EQ(form->ListView1->ListItems().Item(++i).SubItems(1), QString::fromUtf8(c.shown)) << c.stored;
}

TEST_F(LibraryTest, OnlyAFileGoneFromAFolderThatIsThereLosesItsRecord)
{
    // Five records go in, four stay and one has a row. Only gone.mp3 loses its record, because its
    // folder still exists and still holds kept.mp3. The others have a missing folder, an empty
    // folder or a Windows path, none of which proves that the file was deleted.
    const QString kept = makeFile(QStringLiteral("here/kept.mp3"));
    const QString gone = makeFile(QStringLiteral("here/gone.mp3"));
    const QString vanished = makeFile(QStringLiteral("unmounted/sub/v.mp3"));
    const QString mountPoint = makeFile(QStringLiteral("mnt/m.mp3"));
    for (const QString &p : {kept, gone, vanished, mountPoint})
        insert(kDefault, p);
    const QString windows = QStringLiteral("C:\\music\\w.mp3");
    insert(kDefault, windows);
    QFile::remove(gone);
    QDir(TestEnv::root() + QStringLiteral("/media/unmounted")).removeRecursively();
    QFile::remove(mountPoint); // leaves an empty folder, as an unmounted disk leaves its mount point
    show(kDefault);
    EXPECT_EQ(rowKeys(), QStringList{kept});
    EXPECT_EQ(pathsOf(records(kDefault)), (QStringList{kept, vanished, mountPoint, windows}));
    // The second load must not delete the records that the first one kept without a row. The file
    // count follows the rows, so it is 1 and not 4.
    show(kDefault);
    EXPECT_EQ(rowKeys(), QStringList{kept});
    EXPECT_EQ(panel(3), QStringLiteral("文件数：1"));
}

TEST_F(LibraryTest, RowsOfLocalFilesShowStoredSizeTypeAndOneIconPerTypeName)
{
    const QString a = makeFile(QStringLiteral("i/a.mp3"));
    const QString b = makeFile(QStringLiteral("i/B.MP3"));
    const QString c = makeFile(QStringLiteral("i/c.wav"));
    insert(kDefault, a, QStringLiteral("2.000"));
    // The file on disk has 2048 bytes, which would be 2.000, so seeing 9.000 in the row proves
    // that the size comes from the record.
    insert(kDefault, b, QStringLiteral("9.000"));
    insert(kDefault, c);
    show(kDefault);
    ASSERT_EQ(rowKeys(), (QStringList{a, b, c}));
    const ListItem rowA = form->ListView1->ListItems().Item(1);
    const ListItem rowB = form->ListView1->ListItems().Item(2);
    EXPECT_EQ(rowB.Text(), QStringLiteral("B.MP3"));
    EXPECT_EQ(rowB.SubItems(1), QStringLiteral("9.000"));
    EXPECT_EQ(rowB.SubItems(2), QStringLiteral("MP3"));
    const ListItem rowC = form->ListView1->ListItems().Item(3);
    // Compared in lower case, since the types mp3 and MP3 must share one picture whichever
    // spelling its key took.
    EXPECT_EQ(rowA.SmallIcon().toLower(), rowB.SmallIcon().toLower());
    EXPECT_NE(rowA.SmallIcon().toLower(), rowC.SmallIcon().toLower());
    // Each row's key names a real 16 x 16 picture with a mark on it, and a file's picture
    // is not the network one.
    const QImage network = form->iml16->ListImages().Item(QStringLiteral("网络通用文件")).toImage();
    for (const ListItem &row : {rowA, rowB, rowC}) {
        const QImage pic = form->iml16->ListImages().Item(row.SmallIcon()).toImage();
        ASSERT_EQ(pic.size(), QSize(16, 16)) << row.Key().toStdString();
        QSet<QRgb> colours;
        for (int y = 0; y < pic.height(); ++y)
            for (int x = 0; x < pic.width(); ++x)
                colours.insert(pic.pixel(x, y));
        // A plain fill would give a single colour, so more than two means that something is drawn
        // on the picture.
        EXPECT_GT(colours.size(), 2) << row.Key().toStdString();
        EXPECT_NE(pic, network) << row.Key().toStdString();
    }
    ASSERT_EQ(network.size(), QSize(16, 16));
    const int images = form->iml16->ListImages().Count();
    EXPECT_EQ(images, 3); // network, mp3, wav
    // Loading again must reuse the pictures already in the image list, so the count stays at 3.
    show(kDefault);
    EXPECT_EQ(form->iml16->ListImages().Count(), images);
}

TEST_F(LibraryTest, FolderListingAddsRowsWithoutRecords)
{
    const QString a = makeFile(QStringLiteral("cd/Track1.MP3"));
    makeFile(QStringLiteral("cd/notes.txt"));
    const QString b = makeFile(QStringLiteral("cd/track2.mp3"));
    form->File1Path = QFileInfo(a).path();
    form->File1Pattern = QStringLiteral("*.mp3");
    form->AddFileListBoxToPlayList();
    // The second call finds both paths already listed and adds nothing. The pattern leaves out
    // notes.txt but takes Track1.MP3 despite its capitals.
    form->AddFileListBoxToPlayList();
    ASSERT_EQ(rowKeys(), (QStringList{a, b}));
    EXPECT_EQ(form->ListView1->ListItems().Item(1).SubItems(2), QStringLiteral("MP3"));
    EXPECT_EQ(form->ListView1->ListItems().Item(1).SubItems(1), QStringLiteral("2.000"));
    EXPECT_TRUE(records(kDefault).empty());
    EXPECT_EQ(panel(3), QStringLiteral("文件数：2"));
    // A load rebuilds the list from the records, and the folder listing stored none, so its rows
    // disappear.
    show(kDefault);
    EXPECT_TRUE(rowKeys().isEmpty());
}

TEST_F(LibraryTest, APipeOrAFolderNamedLikeMediaStaysInSight)
{
    const QString song = makeFile(QStringLiteral("odd/song.mp3"));
    const QString folder = QFileInfo(song).absolutePath() + QStringLiteral("/folder.mp3");
    const QString pipe = QFileInfo(song).absolutePath() + QStringLiteral("/pipe.mp3");
    ASSERT_TRUE(QDir().mkpath(folder));
    // Opening a pipe for reading normally blocks until something writes to it, so a load that
    // opened its entries that way would hang here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    for (const QString &p : {song, folder, pipe})
        insert(kDefault, p);
    show(kDefault);
    // Every record of the album has its row, so the list and the file count agree.
    EXPECT_EQ(rowKeys(), (QStringList{song, folder, pipe}));
    EXPECT_EQ(records(kDefault).size(), 3u);
    EXPECT_EQ(panel(3), QStringLiteral("文件数：3"));
}

TEST_F(LibraryTest, EntriesBehindALinkToSomethingGoneKeepTheirRecords)
{
    // A disk that is not mounted: links into it, and links to folders on it, dangle.
    const QString away = makeFile(QStringLiteral("usb/album/far.mp3"));
    // This folder exists and is not empty during the load, so a missing file in it counts as
    // deleted. That makes gone.mp3 the control case beside the two dangling links.
    const QString list = TestEnv::root() + QStringLiteral("/media/list");
    ASSERT_TRUE(QDir().mkpath(list));
    const QString fileLink = list + QStringLiteral("/far.mp3");
    const QString folderLink = list + QStringLiteral("/album");
    ASSERT_TRUE(QFile::link(away, fileLink));
    ASSERT_TRUE(QFile::link(QFileInfo(away).absolutePath(), folderLink));
    const QString throughFolder = folderLink + QStringLiteral("/far.mp3");
    // And one file that is really gone from a folder that is really there.
    const QString kept = makeFile(QStringLiteral("list/kept.mp3"));
    const QString gone = makeFile(QStringLiteral("list/gone.mp3"));
    for (const QString &p : {fileLink, throughFolder, kept, gone})
        insert(kDefault, p);
    QFile::remove(gone);
    ASSERT_TRUE(QDir(TestEnv::root() + QStringLiteral("/media/usb")).removeRecursively());

    show(kDefault);
    // Of four records only the one for gone.mp3 is deleted. The path through the folder link
    // cannot be reached, so it has no row below, but its record waits for the disk to return.
    EXPECT_EQ(pathsOf(records(kDefault)), (QStringList{fileLink, throughFolder, kept}));
    // The link itself stands in the list's folder: its row stays in sight with its record.
    EXPECT_EQ(rowKeys(), (QStringList{fileLink, kept}));
    // Remounted, everything plays again from the same records.
    makeFile(QStringLiteral("usb/album/far.mp3"));
    // The file is back at the same path, so both links resolve again and the hidden record regains
    // its row in its stored place.
    show(kDefault);
    EXPECT_EQ(rowKeys(), (QStringList{fileLink, throughFolder, kept}));
}
