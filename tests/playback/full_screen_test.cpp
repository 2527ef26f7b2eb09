// Full screen in a video window under a real X server and window manager: the picture keeps its
// drawing context into full screen and back, and after leaving full screen, by Escape, by a
// double-click or by "原始大小", it fills its window again.
#include "tests/playback/full_screen_support.h"

#include "platform/media/mpv_video_widget.h"
#include "playback/form_wmp.h"
#include "tests/support/x_input.h"

#include <QAction>
#include <QOpenGLContext>
#include <QOpenGLWidget>

#include <functional>

namespace {

bool reddish(QColor c) { return c.red() > 160 && c.blue() < 100; }
bool bluish(QColor c) { return c.blue() > 160 && c.red() < 100; }
// The whole picture in the window: red at the top left, blue at the other three quarters.
bool wholePicture(const QImage &shot)
{
    if (shot.isNull())
        return false;
    const int w = shot.width(), h = shot.height();
    return reddish(shot.pixelColor(w / 4, h / 4)) && bluish(shot.pixelColor(3 * w / 4, h / 4))
           && bluish(shot.pixelColor(w / 4, 3 * h / 4)) && bluish(shot.pixelColor(3 * w / 4, 3 * h / 4));
}

} // namespace

TEST_F(FullScreenUnderWindowManager, LeavingFullScreenGivesThePictureItsWindowBack)
{
    if (!XInput::available())
        GTEST_SKIP() << "xdotool is not installed (scripts/setup installs it)";
    const QString clip = quarterClip();
    ASSERT_FALSE(clip.isEmpty()) << "ffmpeg could not make the clip";
    Form_WMP *w = playInSmallWindow(clip, [](QWidget *window) { return wholePicture(onScreen(window)); });
    ASSERT_TRUE(w) << "the picture was not whole in its window before full screen";
    auto *video = w->findChild<MpvVideoWidget *>();

    const struct {
        const char *way;
        std::function<void()> leave;
    } ways[] = {
        {"Escape",
         [&] {
             // The key goes where the window manager put the focus, as a user's does.
             ASSERT_TRUE(TestEnv::waitFor([&] { return video->isActiveWindow(); }, 15000)) << "no focus";
             ASSERT_TRUE(XInput::key(QStringLiteral("Escape")));
         }},
        {"double-click", [&] { ASSERT_TRUE(XInput::doubleClick(video->mapToGlobal(video->rect().center()))); }},
        {"原始大小", [&] { w->wmp正常窗口播放->trigger(); }},
    };
    const QSize screen = QGuiApplication::primaryScreen()->size();
    for (const auto &way : ways) {
        SCOPED_TRACE(way.way);
        w->wmp全屏窗口播放->trigger();
        ASSERT_TRUE(TestEnv::waitFor([&] { return video->isFullScreen() && video->size() == screen; }, 15000));
        way.leave();
        EXPECT_TRUE(TestEnv::waitFor([&] { return !video->isWindow(); }, 15000));
        EXPECT_FALSE(w->WindowsMediaPlayer1.fullScreen());
        const bool whole = TestEnv::waitFor([&] { return wholePicture(onScreen(w)); }, 15000);
        EXPECT_TRUE(whole) << "the picture stayed at the screen's size (a blown-up corner)";
        EXPECT_EQ(video->geometry(), w->rect());
        if (!whole)
            onScreen(w).save(dir.filePath(QStringLiteral("left-full-screen.png")));
    }
}

TEST_F(FullScreenUnderWindowManager, ThePictureKeepsItsDrawingContextThroughFullScreen)
{
    // A new drawing context in the full-screen window would need a new video output from the
    // engine: the screen stayed black until the engine had decoded up to where the movie
    // stands (seconds on a busy machine). Playing or paused, into full screen and back, the
    // picture keeps the one it has and is on the screen.
    const QString clip = quarterClip();
    ASSERT_FALSE(clip.isEmpty()) << "ffmpeg could not make the clip";
    const QSize screen = QGuiApplication::primaryScreen()->size();
    for (const bool paused : {false, true}) {
        SCOPED_TRACE(paused ? "paused" : "playing");
        Form_WMP *w = playInSmallWindow(clip, [](QWidget *window) { return wholePicture(onScreen(window)); });
        ASSERT_TRUE(w) << "no picture in the window before full screen";
        auto *video = w->findChild<MpvVideoWidget *>();
        if (paused) {
            w->WindowsMediaPlayer1.controls.pause();
            ASSERT_TRUE(TestEnv::waitFor(
                [&] { return w->WindowsMediaPlayer1.media()->state() == MediaControl::State::Paused; }, 15000));
        }
        auto *view = video->findChild<QOpenGLWidget *>();
        ASSERT_TRUE(view && view->context());
        bool contextGone = false;
        QObject::connect(view->context(), &QOpenGLContext::aboutToBeDestroyed, video, [&] { contextGone = true; },
                         Qt::DirectConnection);

        w->wmp全屏窗口播放->trigger();
        Module1::FullScreenWanted = false;
        ASSERT_TRUE(TestEnv::waitFor([&] { return video->isFullScreen() && video->size() == screen; }, 15000));
        EXPECT_TRUE(TestEnv::waitFor([&] { return wholePicture(onScreen(video)); }, 15000)) << "no picture on the full screen";
        EXPECT_FALSE(contextGone) << "the picture got a new drawing context for the full screen";
        w->wmp正常窗口播放->trigger();
        ASSERT_TRUE(TestEnv::waitFor([&] { return !video->isWindow(); }, 15000));
        EXPECT_TRUE(TestEnv::waitFor([&] { return wholePicture(onScreen(w)); }, 15000)) << "no picture back in the window";
        EXPECT_FALSE(contextGone) << "the picture got a new drawing context back in its window";
        form->卸载所有播放窗口();
        flushDeletes();
    }
}
