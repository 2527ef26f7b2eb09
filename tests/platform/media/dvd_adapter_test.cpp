/*
 * Drives DvdControl against a generated disc folder, an ISO image of a disc and a fake folder,
 * mostly through numbered Invoke calls as well as the named methods. A directory has to be set
 * before Play can work, and the MediaControl behind the adapter then does the playing. State and
 * chapter changes arrive later through the event loop, so each command is followed by a wait for
 * its effect before the next one is sent.
 */
#include "tests/platform/media/media_test_support.h"

#include "platform/media/dvd_control.h"

#include <QDir>
#include <QFile>

// A disc folder, its VIDEO_TS and an ISO resolve to themselves, and a file inside VIDEO_TS to that
// folder. An ordinary video, a folder without a disc, a relative name and an empty path give an
// empty device. Setting such a path through Invoke fails, leaves an error text and keeps the
// control uninitialized, so Play is refused.
TEST_F(MediaTest, DvdDirectoryAcceptsTheFolderItsParentAnIsoOrAFileInside)
{
    const QString root = clip("dvd");
    struct Row {
        QString path;
        QString device;
    };
    const Row rows[] = {
        {root, root},
        {root + QStringLiteral("/VIDEO_TS"), root + QStringLiteral("/VIDEO_TS")},
        {root + QStringLiteral("/VIDEO_TS/VTS_01_1.VOB"), root + QStringLiteral("/VIDEO_TS")},
        {clip("dvd.iso"), clip("dvd.iso")},
        {clip("video.mp4"), QString()},
        {TestEnv::root(), QString()},
        {QStringLiteral("VIDEO_TS"), QString()},
        {QString(), QString()},
    };
    for (const Row &row : rows)
        EXPECT_EQ(DvdControl::resolveDevice(row.path), row.device) << row.path.toStdString();

    DvdControl dvd;
    EXPECT_FALSE(dvd.Invoke(39, DispatchKind::PropertyPut, {TestEnv::root()}).ok);
    EXPECT_FALSE(dvd.lastError().isEmpty());
    EXPECT_FALSE(dvd.Play());
    EXPECT_EQ(dvd.PlayState(), DvdControl::dvdState_Unitialized);
}

TEST_F(MediaTest, DvdPlaysAGeneratedFolderAndStepsChapters)
{
    DvdControl dvd;
    ASSERT_TRUE(dvd.Invoke(39, DispatchKind::PropertyPut, {clip("dvd/VIDEO_TS")}).ok) << dvd.lastError().toStdString();
    EXPECT_FALSE(dvd.PlayNextChapter()) << "nothing plays yet";
    ASSERT_TRUE(dvd.Invoke(2).ok);
    // Used again after the stop and the second Play, so the adapter has to keep one player
    // throughout.
    MediaControl *media = dvd.media();
    ASSERT_TRUE(TestEnv::waitFor([&] { return media->state() == MediaControl::State::Playing; }, 15000));
    EXPECT_EQ(dvd.Invoke(17, DispatchKind::PropertyGet).value.toInt(), DvdControl::dvdState_Running);
    // While paused, playback cannot move on by itself, so each chapter change below comes from a
    // step. Three chapters have indexes 0 to 2: two steps forward succeed and the third is
    // refused.
    ASSERT_TRUE(dvd.Invoke(3).ok);
    ASSERT_TRUE(TestEnv::waitFor([&] { return dvd.PlayState() == DvdControl::dvdState_Paused; }));
    EXPECT_EQ(media->chapterCount(), 3);
    ASSERT_TRUE(dvd.Invoke(28).ok);
    ASSERT_TRUE(TestEnv::waitFor([&] { return media->chapter() == 1; }));
    ASSERT_TRUE(dvd.Invoke(28).ok);
    ASSERT_TRUE(TestEnv::waitFor([&] { return media->chapter() == 2; }));
    EXPECT_FALSE(dvd.Invoke(28).ok) << "past the last chapter";
    ASSERT_TRUE(dvd.Invoke(29).ok);
    ASSERT_TRUE(TestEnv::waitFor([&] { return media->chapter() == 1; }));
    ASSERT_TRUE(dvd.Invoke(30).ok);
    EXPECT_TRUE(dvd.Invoke(11, DispatchKind::Method, {1.5}).ok);
    // The rate call also ends the pause: both the new rate and the running state are expected.
    ASSERT_TRUE(TestEnv::waitFor([&] { return media->rate() == 1.5 && dvd.PlayState() == DvdControl::dvdState_Running; }));
    // Playing again while at 1.5 has to bring the rate back to 1.0.
    EXPECT_TRUE(dvd.Invoke(2).ok);
    ASSERT_TRUE(TestEnv::waitFor([&] { return media->rate() == 1.0; }));
    dvd.Invoke(16, DispatchKind::PropertyPut, {true});
    EXPECT_TRUE(dvd.FullScreenMode());
    dvd.setFullScreenMode(false);
    ASSERT_TRUE(dvd.Invoke(4).ok);
    ASSERT_TRUE(TestEnv::waitFor([&] { return dvd.PlayState() == DvdControl::dvdState_Stopped; }));
    EXPECT_FALSE(dvd.Invoke(4).ok) << "stop on a stopped disc";
    EXPECT_FALSE(dvd.Invoke(28).ok) << "chapters on a stopped disc";
    // Play again starts from the beginning.
    ASSERT_TRUE(dvd.Play());
    ASSERT_TRUE(TestEnv::waitFor([&] { return media->state() == MediaControl::State::Playing; }, 15000));
    // The second chapter starts beyond 1.5 seconds, so a smaller position means playback did not
    // resume where it had stopped.
    EXPECT_LT(*media->position(), 1.5);
}

// The image is handed over as it is, without being unpacked, and must offer the same three
// chapters as the folder.
TEST_F(MediaTest, DvdPlaysAnIsoImageWithItsChapters)
{
    DvdControl dvd;
    ASSERT_TRUE(dvd.setDVDDirectory(clip("dvd.iso")));
    ASSERT_TRUE(dvd.Play());
    ASSERT_TRUE(TestEnv::waitFor([&] { return dvd.media()->state() == MediaControl::State::Playing; }, 15000));
    EXPECT_EQ(dvd.media()->chapterCount(), 3);
    EXPECT_TRUE(dvd.media()->hasVideo());
    ASSERT_TRUE(dvd.Pause());
    ASSERT_TRUE(TestEnv::waitFor([&] { return dvd.PlayState() == DvdControl::dvdState_Paused; }));
}

// Accepting the directory says nothing about its content; the failure comes only after Play,
// through errorOccurred.
TEST_F(MediaTest, DvdFolderThatIsNoDiscReportsAnError)
{
    // A VIDEO_TS folder whose files are not DVD structures.
    const QString fake = TestEnv::root() + QStringLiteral("/fake/VIDEO_TS");
    ASSERT_TRUE(QDir().mkpath(fake));
    QFile ifo(fake + QStringLiteral("/VIDEO_TS.IFO"));
    ASSERT_TRUE(ifo.open(QIODevice::WriteOnly));
    ifo.write("not a dvd");
    // Closing writes out the buffered bytes, so the player finds the bad content and not an empty
    // file.
    ifo.close();
    DvdControl dvd;
    QSignalSpy errors(&dvd, &DvdControl::errorOccurred);
    ASSERT_TRUE(dvd.setDVDDirectory(fake));
    dvd.Play();
    ASSERT_TRUE(TestEnv::waitFor([&] { return errors.count() > 0; }, 15000));
    // The folder stays accepted, so the control ends up stopped and not uninitialized.
    EXPECT_EQ(dvd.PlayState(), DvdControl::dvdState_Stopped);
}
