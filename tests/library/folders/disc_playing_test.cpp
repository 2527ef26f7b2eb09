// The disc commands over a fake drive list: folders stand in for mounted discs. What needs a
// real drive (the kernel's drive list, a disc being mounted, libdvdnav reading a real disc) is
// not reached here.
#include "tests/library/main_form/library_fixture.h"

#include "platform/runtime/forms.h"
#include "playback/disc_playing.h"

#include <QAction>
#include <QLabel>

namespace {

const QString kDefault = QStringLiteral("默认专辑");

// The base fixture supplies the form, the list rows and the records; this one swaps the drive
// lookup and the DVD start for hooks. A test fills drives, triggers a menu command, then reads
// dvdOpened, rowKeys() or records().
class DiscPlayingTest : public LibraryTest {
public:
    void SetUp() override
    {
        LibraryTest::SetUp();
        // Reads drives afresh at every call, so a test may change it between two commands. A blank
        // entry always follows the roots: {e, g} becomes {e, g, ""}, and with no drives the list
        // is still {""}.
        DiscPlaying::setDriveLister([this] { Module1::CdRomDrives = drives + QStringList{QString()}; });
        DiscPlaying::setDvdOpener([this](const QString &folder) { dvdOpened.append(folder); });
    }

    void TearDown() override
    {
        // Both hooks hold a pointer to this fixture, so they are replaced by empty ones before it
        // is destroyed.
        DiscPlaying::setDriveLister({});
        DiscPlaying::setDvdOpener({});
        LibraryTest::TearDown();
    }

    // A data disc: a VCD folder, a DVD folder, media files and a link back to its root.
    QString makeDisc(const QString &name)
    {
        // The root ends in a slash, so tests get expected paths by appending to it.
        const QString root = TestEnv::root() + QStringLiteral("/discs/") + name + QLatin1Char('/');
        for (const char *f : {"MPEGAV/AVSEQ01.DAT", "MPEGAV/.hidden.dat", "VIDEO_TS/VIDEO_TS.IFO", "MUSIC/Track.MP3",
                              "MUSIC/clip.avi", "MUSIC/readme.txt", "音乐/歌.mp3"}) {
            const QString path = root + QString::fromUtf8(f);
            QDir().mkpath(QFileInfo(path).path());
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("data");
        }
        // A walk that followed this link would come back to the root and meet the same files
        // again.
        QFile::link(root, root + QStringLiteral("MUSIC/back"));
        return root;
    }

    QString emptyDrive()
    {
        // An existing folder without content, and the same one at every call.
        const QString root = TestEnv::root() + QStringLiteral("/discs/empty/");
        QDir().mkpath(root);
        return root;
    }

    QStringList drives;
    QStringList dvdOpened;
};

} // namespace

TEST_F(DiscPlayingTest, DvdOpensOnTheFirstDriveThatHoldsADisc)
{
    const QString disc = makeDisc(QStringLiteral("F"));
    // Neither the device path nor the empty folder has a VIDEO_TS folder, so both must be passed
    // over before the third entry opens.
    drives = {QStringLiteral("/dev/sr0"), emptyDrive(), disc};
    form->menu播放DVD光盘->trigger();
    EXPECT_EQ(dvdOpened, QStringList{disc + QStringLiteral("VIDEO_TS/")});
    EXPECT_TRUE(form->StopFlag);

    // Cleared so that the last checks see only the two commands below: drives without a DVD, then
    // no drives at all.
    dvdOpened.clear();
    drives = {QStringLiteral("/dev/sr0"), emptyDrive()};
    form->menu播放DVD光盘->trigger();
    drives.clear();
    form->menu播放DVD光盘->trigger();
    EXPECT_TRUE(dvdOpened.isEmpty());
    EXPECT_TRUE(prompts().isEmpty());
}

TEST_F(DiscPlayingTest, MediaFilesOfEveryDiscAreAddedWithRecordsAndTheLastRootIsRemembered)
{
    const QString e = makeDisc(QStringLiteral("E"));
    const QString g = makeDisc(QStringLiteral("G"));
    drives = {e, emptyDrive(), QStringLiteral("/dev/sr1"), g};
    form->menu播放所有光盘的MP3->trigger();
    QStringList expected;
    // Three files per disc count, so two discs give the 6 records checked below; readme.txt and
    // the files under MPEGAV and VIDEO_TS stay out.
    for (const QString &root : {e, g})
        expected << root + QStringLiteral("MUSIC/Track.MP3") << root + QStringLiteral("MUSIC/clip.avi")
                 << root + QStringLiteral("音乐/歌.mp3");
    // Both sides are sorted, so the order of the rows is not checked here.
    expected.sort();
    QStringList keys = rowKeys();
    keys.sort();
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(records(kDefault).size(), 6u);
    EXPECT_EQ(form->LabelFileName->text(), QStringLiteral("搜索光驱MP3文件完毕。"));
    // The blank entry the lister puts after g must not replace it.
    EXPECT_EQ(Module1::LastFolderPath, g);
    EXPECT_FALSE(form->StopFlag);
    EXPECT_FALSE(Forms::IsLoaded(QStringLiteral("Form_SsWJ")));
    EXPECT_TRUE(prompts().isEmpty());
}

TEST_F(DiscPlayingTest, WithoutADriveTheCommandsOnlyTellTheirProgress)
{
    form->menu播放所有光盘的MP3->trigger();
    EXPECT_EQ(form->LabelFileName->text(), QStringLiteral("搜索光驱MP3文件完毕。"));
    form->menu播放所有光盘的CD->trigger();
    EXPECT_EQ(form->LabelFileName->text(), QStringLiteral("搜索光驱CD文件完毕。"));
    form->menu播放所有光盘的VCD->trigger();
    EXPECT_EQ(form->LabelFileName->text(), QStringLiteral("搜索光驱VCD影像文件完毕。"));
    EXPECT_TRUE(rowKeys().isEmpty());
    EXPECT_TRUE(prompts().isEmpty());
}

TEST_F(DiscPlayingTest, VcdFilesHiddenOnesIncludedAreListedWithoutRecords)
{
    const QString e = makeDisc(QStringLiteral("E"));
    drives = {emptyDrive(), e};
    form->menu播放所有光盘的VCD->trigger();
    // Compared unsorted, so the hidden file has to come first. The names end in .dat and .DAT, so
    // letter case must not matter to the search.
    EXPECT_EQ(rowKeys(), (QStringList{e + QStringLiteral("MPEGAV/.hidden.dat"), e + QStringLiteral("MPEGAV/AVSEQ01.DAT")}));
    EXPECT_TRUE(records(kDefault).empty());
    EXPECT_EQ(form->LabelFileName->text(), QStringLiteral("搜索光驱VCD影像文件完毕。"));
}

TEST_F(DiscPlayingTest, DiscFoldersAreFoundWhateverTheirLetterCase)
{
    const QString root = emptyDrive();
    QDir().mkpath(root + QStringLiteral("mpegav"));
    // The result carries the spelling found on disc, not the one asked for, plus a closing slash;
    // a folder that is not there gives an empty string.
    EXPECT_EQ(DiscPlaying::discFolder(root, QStringLiteral("Mpegav")), root + QStringLiteral("mpegav/"));
    EXPECT_EQ(DiscPlaying::discFolder(root, QStringLiteral("VIDEO_TS")), QString());
    const struct {
        QString root;
        bool disc;
    } cases[] = {{QString(), false}, {QStringLiteral("   "), false}, {QStringLiteral("/dev/sr0"), false},
                 {root, true}, {TestEnv::root() + QStringLiteral("/nowhere/"), false}};
    // Only an existing folder counts as a disc: blank text, a device path and a missing folder do
    // not.
    for (const auto &c : cases)
        EXPECT_EQ(DiscPlaying::holdsDisc(c.root), c.disc) << c.root.toStdString();
}
