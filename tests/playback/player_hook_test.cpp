// A user's clicks on the picture, sent through the X server. The message hook of the RealPlayer
// and DVD windows: a single left click reaches the picture, the second click of a double-click
// does not (the window keeps it), and a right click opens the window's own menu. The Windows
// Media window, without a hook: a double-click switches full screen on and off.
#include "tests/playback/full_screen_support.h"

#include "platform/media/mpv_video_widget.h"
#include "playback/form_dvd.h"
#include "playback/form_real.h"
#include "tests/support/x_input.h"

#include <QMenu>
#include <QSignalSpy>

#include <functional>

namespace {

class PictureUnderWindowManager : public FullScreenUnderWindowManager {};

} // namespace

TEST_F(PictureUnderWindowManager, TheMessageHookTakesTheUsersClicksOnThePicture)
{
    if (!XInput::available())
        GTEST_SKIP() << "xdotool is not installed (scripts/setup installs it)";
    const QString rm = quarterClip(QStringLiteral("quarter.rm"), {QStringLiteral("-c:v"), QStringLiteral("rv10")});
    ASSERT_FALSE(rm.isEmpty()) << "ffmpeg could not make the clip";
    const QString dvd = TestEnv::fixturesDir() + QStringLiteral("/dvd/VIDEO_TS/");
    ASSERT_TRUE(QFileInfo::exists(dvd + QStringLiteral("VIDEO_TS.IFO"))) << "no dvd fixture";

    const struct {
        const char *window;
        std::function<QWidget *()> open;
        std::function<QMenu *(QWidget *)> menu;
    } rows[] = {
        {"Form_Real",
         [&]() -> QWidget * {
             addRow(form->ListView1, rm).setSelected(true);
             form->ListView1_DblClick();
             return Forms::Find<Form_Real>(QStringLiteral("Form_Real"));
         },
         [](QWidget *w) { return static_cast<Form_Real *>(w)->menuReal菜单; }},
        {"Form_DVD", [&]() -> QWidget * { return Form_DVD::播放DVD(dvd); },
         [](QWidget *w) { return static_cast<Form_DVD *>(w)->menuDVD菜单; }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.window);
        QWidget *w = row.open();
        ASSERT_TRUE(w);
        auto *video = w->findChild<MpvVideoWidget *>();
        ASSERT_TRUE(video);
        ASSERT_TRUE(TestEnv::waitFor([&] { return w->isVisible() && video->framesRendered() > 0; }, 30000));
        w->resize(320, 240);
        ASSERT_TRUE(TestEnv::waitFor([&] { return showsPicture(w); }, 30000));
        QSignalSpy presses(video, &MpvVideoWidget::leftButtonPressed);
        QSignalSpy doubleClicks(video, &MpvVideoWidget::leftButtonDoubleClicked);
        const QPoint centre = video->mapToGlobal(video->rect().center());

        ASSERT_TRUE(XInput::click(centre));
        EXPECT_TRUE(TestEnv::waitFor([&] { return presses.count() == 1; }, 15000)) << "a single click did not reach the picture";
        ASSERT_TRUE(XInput::doubleClick(centre));
        // The menu opens after the double-click's events have all been handled.
        QMenu *menu = row.menu(w);
        ASSERT_TRUE(XInput::click(centre, 3));
        EXPECT_TRUE(TestEnv::waitFor([&] { return menu->isVisible(); }, 15000)) << "a right click opened no menu";
        EXPECT_EQ(presses.count(), 2) << "the double-click's second press reached the picture";
        EXPECT_EQ(doubleClicks.count(), 0);
        EXPECT_FALSE(video->isFullScreen());
        menu->hide();

        form->卸载所有播放窗口();
        flushDeletes();
    }
}

TEST_F(PictureUnderWindowManager, AUsersDoubleClickSwitchesTheWindowsMediaPictureToFullScreenAndBack)
{
    // The Windows Media window hooks nothing: the control's own double-click switches.
    if (!XInput::available())
        GTEST_SKIP() << "xdotool is not installed (scripts/setup installs it)";
    const QString clip = quarterClip();
    ASSERT_FALSE(clip.isEmpty()) << "ffmpeg could not make the clip";
    Form_WMP *w = playInSmallWindow(clip, [](QWidget *window) { return showsPicture(window); });
    ASSERT_TRUE(w) << "no picture in the window";
    auto *video = w->findChild<MpvVideoWidget *>();
    const QSize screen = QGuiApplication::primaryScreen()->size();

    ASSERT_TRUE(XInput::doubleClick(video->mapToGlobal(video->rect().center())));
    EXPECT_TRUE(TestEnv::waitFor([&] { return video->isFullScreen() && video->size() == screen; }, 15000))
        << "a double-click did not switch full screen on";
    EXPECT_TRUE(TestEnv::waitFor([&] { return showsPicture(video); }, 15000)) << "no picture on the full screen";
    EXPECT_FALSE(Module1::FullScreenWanted) << "the control's own switch is no choice of the menus";
    ASSERT_TRUE(XInput::doubleClick(video->mapToGlobal(video->rect().center())));
    EXPECT_TRUE(TestEnv::waitFor([&] { return !video->isWindow() && showsPicture(w); }, 15000))
        << "a double-click on the full screen did not give the window back";
    EXPECT_FALSE(w->WindowsMediaPlayer1.fullScreen());
}
