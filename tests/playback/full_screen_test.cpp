// Full screen in a video window under a real X server and window manager: after leaving it,
// by Escape, by a double-click or by "原始大小", the picture fills its window again.
#include "tests/playback/full_screen_support.h"

#include "platform/media/mpv_video_widget.h"
#include "playback/form_wmp.h"
#include "tests/support/x_input.h"

#include <QAction>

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
    addRow(form->ListView1, clip).setSelected(true);
    form->ListView1_DblClick();
    auto *w = Forms::Find<Form_WMP>(QStringLiteral("Form_WMP"));
    ASSERT_TRUE(w);
    auto *video = w->findChild<MpvVideoWidget *>();
    ASSERT_TRUE(video);
    ASSERT_TRUE(TestEnv::waitFor([&] { return w->isVisible() && video->framesRendered() > 0; }, 30000));
    w->resize(320, 240);
    ASSERT_TRUE(TestEnv::waitFor([&] { return wholePicture(onScreen(w)); }, 30000))
        << "the picture was not whole in its window before full screen";

    const struct {
        const char *way;
        std::function<void()> leave;
    } ways[] = {
        {"Escape", [&] { ASSERT_TRUE(XInput::key(QStringLiteral("Escape"))); }},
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
