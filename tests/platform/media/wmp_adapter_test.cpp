/*
 * Plays clips through WindowsMediaPlayer and checks the order of its play and open states, its
 * errors, and its seek, pause and stop controls. Setting a URL is enough to start a clip unless
 * autostart is switched off first. States arrive later as signals, so a recorder is connected
 * before the URL is set and the tests wait on what it has collected. Times are in seconds, and the
 * position is an optional that is empty when there is none to report.
 */
#include "tests/platform/media/media_test_support.h"

#include "platform/media/windows_media_player.h"

using WMP = WindowsMediaPlayer;

namespace {

// Play and open states go into separate lists, so the order is known within each list but not
// between the two.
struct Recorder {
    QList<int> play;
    QList<int> open;
    explicit Recorder(WMP &wmp)
    {
        QObject::connect(&wmp, &WMP::playStateChange, [this](int s) { play << s; });
        QObject::connect(&wmp, &WMP::openStateChange, [this](int s) { open << s; });
    }
};

} // namespace

TEST_F(MediaTest, WmpPlaysEachClipThroughItsStatesToStopped)
{
    // In time, as a user hears it: played untimed, a clip can end before this thread has seen
    // it open, and the facts read at the open are gone with it.
    MediaControl::Options options = MediaControl::defaultOptions();
    // Only the pace changes; the silent audio output from the fixture's defaults is kept.
    options.untimed = false;
    MediaControl::setDefaultOptions(options);
    struct Row {
        const char *file;
        bool picture;
        double seconds;
    };
    for (const Row &row : {Row{"clip.wmv", true, 2.0}, Row{"video.mp4", true, 2.0}, Row{"sine.wma", false, 3.0}}) {
        WMP wmp;
        Recorder rec(wmp);
        int widthAtOpen = -1;
        // Empty means that the open state never came or no length was known then, which a plain
        // 0.0 could not tell apart from a real value.
        std::optional<double> durationAtOpen;
        QObject::connect(&wmp, &WMP::openStateChange, [&](int s) {
            // Width and length are read inside the signal, at the moment the clip is open, because
            // they no longer hold once it has stopped.
            if (s == WMP::wmposMediaOpen) {
                widthAtOpen = wmp.currentMedia.imageSourceWidth();
                durationAtOpen = wmp.currentMedia.duration();
            }
        });
        EXPECT_FALSE(wmp.controls.currentPosition().has_value());
        wmp.setURL(clip(row.file));
        EXPECT_EQ(wmp.currentMedia.sourceURL(), clip(row.file));
        ASSERT_TRUE(TestEnv::waitFor([&] { return rec.play.contains(WMP::wmppsStopped); }, 15000)) << row.file;
        EXPECT_EQ(rec.open.first(), WMP::wmposMediaChanging) << row.file;
        EXPECT_TRUE(rec.open.contains(WMP::wmposMediaOpen)) << row.file;
        // For the sound-only clip the width must not be above zero. The starting -1 would pass
        // too, so the check for the open state above is what proves the clip opened.
        EXPECT_EQ(widthAtOpen > 0, row.picture) << row.file;
        ASSERT_TRUE(durationAtOpen.has_value()) << row.file;
        EXPECT_NEAR(*durationAtOpen, row.seconds, 0.3) << row.file;
        const QList<int> expected = {WMP::wmppsTransitioning, WMP::wmppsPlaying, WMP::wmppsMediaEnded, WMP::wmppsStopped};
        // A busy machine may let the cache run dry for a moment: buffering, then playing again.
        QList<int> seen;
        for (int s : rec.play) {
            // Leaving out buffering first makes the two Playing states around it neighbours, and
            // the second is then dropped. Transitioning, Playing, Buffering, Playing, MediaEnded,
            // Stopped becomes the four states expected.
            if (s != WMP::wmppsBuffering && (seen.isEmpty() || seen.last() != s))
                seen << s;
        }
        EXPECT_EQ(seen, expected) << row.file;
        EXPECT_EQ(wmp.playState(), WMP::wmppsStopped);
    }
}

TEST_F(MediaTest, WmpFailuresEndInTheReadyState)
{
    // Two of these name files, the other two are refused by the source check; the player must
    // behave alike for both kinds.
    for (const QString &url : {clip("broken.mp4"), clip("missing.wmv"), QStringLiteral("lavfi://sine"),
                               QStringLiteral("javascript:alert(1)")}) {
        WMP wmp;
        Recorder rec(wmp);
        QSignalSpy errors(&wmp, &WMP::errorOccurred);
        wmp.setURL(url);
        ASSERT_TRUE(TestEnv::waitFor([&] { return rec.play.contains(WMP::wmppsReady); }, 15000)) << url.toStdString();
        // One failure gives one error, not one for each stage that notices it.
        EXPECT_EQ(errors.count(), 1) << url.toStdString();
        EXPECT_FALSE(rec.play.contains(WMP::wmppsPlaying)) << url.toStdString();
        EXPECT_FALSE(rec.open.contains(WMP::wmposMediaOpen)) << url.toStdString();
    }
}

TEST_F(MediaTest, WmpPausesResumesSeeksAndStops)
{
    WMP wmp;
    Recorder rec(wmp);
    QSignalSpy moved(&wmp, &WMP::positionChange);
    // Must come before the URL, which would otherwise start the clip; it now opens and rests in
    // Paused.
    wmp.setAutoStart(false);
    wmp.setURL(clip("video.mp4"));
    ASSERT_TRUE(TestEnv::waitFor([&] { return wmp.playState() == WMP::wmppsPaused; }, 15000));
    wmp.controls.setCurrentPosition(1.0);
    ASSERT_TRUE(TestEnv::waitFor([&] { return moved.count() > 0; }));
    // The second argument is the new position. The clip is still paused, so it stays within 0.05
    // of the second asked for.
    EXPECT_NEAR(moved.at(0).at(1).toDouble(), 1.0, 0.05);
    EXPECT_NEAR(*wmp.controls.currentPosition(), 1.0, 0.05);
    wmp.controls.play();
    ASSERT_TRUE(TestEnv::waitFor([&] { return wmp.playState() == WMP::wmppsPlaying; }));
    wmp.controls.pause();
    ASSERT_TRUE(TestEnv::waitFor([&] { return wmp.playState() == WMP::wmppsPaused; }));
    wmp.controls.stop();
    ASSERT_TRUE(TestEnv::waitFor([&] { return wmp.playState() == WMP::wmppsStopped; }));
    // Stopping by hand must not look like reaching the end: MediaEnded belongs to a clip that has
    // played out.
    EXPECT_FALSE(rec.play.contains(WMP::wmppsMediaEnded));
    // After a stop there is no position at all, so a caller has to test the optional before using
    // its value.
    EXPECT_FALSE(wmp.controls.currentPosition().has_value());
}

TEST_F(MediaTest, WmpFullScreenIsAFlagTheWindowReads)
{
    WMP wmp;
    EXPECT_FALSE(wmp.fullScreen());
    wmp.setFullScreen(true);
    EXPECT_TRUE(wmp.fullScreen());
    // The flag is passed on to the underlying player, and it can be set without a video widget
    // having been asked for.
    EXPECT_TRUE(wmp.media()->fullScreen());
    wmp.setFullScreen(false);
    EXPECT_FALSE(wmp.fullScreen());
    EXPECT_EQ(wmp.settings.volume(), 50);
}
