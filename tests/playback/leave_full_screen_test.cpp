// Leaving full screen under a real X server and window manager: every way out (Escape, a
// double-click on the picture, the window's own menu item) in every window with a picture
// gives the window back, mapped and showing its picture; and a movie that is paused or has
// ended shows its last frame again afterwards.
#include "tests/playback/full_screen_support.h"

#include "platform/media/mpv_video_widget.h"
#include "playback/form_dvd.h"
#include "playback/form_qt.h"
#include "playback/form_real.h"
#include "playback/form_wmp.h"
#include "tests/support/x_input.h"

#include <QAction>
#include <QFileInfo>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace {

// A window with a picture, as the test drives it.
struct PictureWindow {
    QWidget *window = nullptr;
    MpvVideoWidget *video = nullptr;
    std::function<void(bool)> menu;   // the window's own items: full screen on, off
};

// Our video widget in a window of its own making, without a player window around it.
struct OwnVideoWidget {
    MediaControl media;
    QWidget window;
    MpvVideoWidget *video = nullptr;
    explicit OwnVideoWidget(const QString &path)
    {
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        video = media.videoWidget(&window);
        layout->addWidget(video);
        window.resize(320, 240);   // the picture has no size of its own to offer the layout
        window.show();
        media.open(path);
    }
};

template <typename Form>
PictureWindow playerWindow(const char *name, std::function<void(Form *, bool)> menu)
{
    auto *w = Forms::Find<Form>(QString::fromLatin1(name));
    if (!w)
        return {};
    return {w, w->template findChild<MpvVideoWidget *>(), [w, menu](bool on) { menu(w, on); }};
}

} // namespace

TEST_F(FullScreenUnderWindowManager, EveryWayOutOfFullScreenGivesTheWindowBack)
{
    if (!XInput::available())
        GTEST_SKIP() << "xdotool is not installed (scripts/setup installs it)";
    auto encoded = [](const char *codec) { return QStringList{QStringLiteral("-c:v"), QString::fromLatin1(codec)}; };
    const QString wmv = quarterClip(QStringLiteral("quarter.wmv"), encoded("wmv2"));
    const QString rm = quarterClip(QStringLiteral("quarter.rm"), encoded("rv10"));
    const QString mov = quarterClip(QStringLiteral("quarter.mov"), encoded("mpeg4"));
    ASSERT_FALSE(wmv.isEmpty() || rm.isEmpty() || mov.isEmpty()) << "ffmpeg could not make the clips";
    const QString dvd = TestEnv::fixturesDir() + QStringLiteral("/dvd/VIDEO_TS/");
    ASSERT_TRUE(QFileInfo::exists(dvd + QStringLiteral("VIDEO_TS.IFO"))) << "no dvd fixture";

    auto fromList = [&](const QString &key) {
        addRow(form->ListView1, key).setSelected(true);
        form->ListView1_DblClick();
    };
    std::unique_ptr<OwnVideoWidget> own;
    const struct {
        const char *window;
        std::function<PictureWindow()> open;
    } windows[] = {
        {"Form_WMP", [&] {
             fromList(wmv);
             return playerWindow<Form_WMP>("Form_WMP", [](Form_WMP *w, bool on) {
                 (on ? w->wmp全屏窗口播放 : w->wmp正常窗口播放)->trigger();
             });
         }},
        {"Form_Real", [&] {
             fromList(rm);
             return playerWindow<Form_Real>("Form_Real", [](Form_Real *w, bool on) {
                 (on ? w->menu全屏幕 : w->menu原始大小)->trigger();
             });
         }},
        {"Form_QT", [&] {
             fromList(mov);
             return playerWindow<Form_QT>("Form_QT", [](Form_QT *w, bool on) {
                 (on ? w->menu全屏 : w->menu退出全屏)->trigger();
             });
         }},
        {"Form_DVD", [&] {
             Form_DVD::播放DVD(dvd);
             PictureWindow p = playerWindow<Form_DVD>("Form_DVD", [](Form_DVD *w, bool on) {
                 (on ? w->menu全屏播放 : w->menu正常窗口播放)->trigger();
             });
             // The title is short: paused, it cannot end while the test goes on. The disc's
             // first play starts the title anew, so pause again until the title holds still.
             if (auto *w = qobject_cast<Form_DVD *>(p.window)) {
                 TestEnv::waitFor([&] { return p.video->framesRendered() > 0; }, 30000);
                 TestEnv::waitFor([&] {
                     if (w->MSWebDVD1.PlayState() == DvdControl::dvdState_Running)
                         w->dvd暂停->trigger();
                     return w->MSWebDVD1.media()->state() == MediaControl::State::Paused;
                 }, 30000);
             }
             return p;
         }},
        {"own video widget", [&] {
             own = std::make_unique<OwnVideoWidget>(wmv);
             MediaControl *media = &own->media;
             return PictureWindow{&own->window, own->video, [media](bool on) { media->setFullScreen(on); }};
         }},
    };
    const struct {
        const char *way;
        std::function<void(const PictureWindow &)> leave;
    } ways[] = {
        // The user's key and clicks come from the X server, through the window manager's focus,
        // Qt's making of a double-click and the windows' message hooks.
        {"Escape",
         [](const PictureWindow &p) {
             // The key goes where the window manager put the focus, as a user's does.
             ASSERT_TRUE(TestEnv::waitFor([&] { return p.video->isActiveWindow(); }, 15000)) << "no focus";
             ASSERT_TRUE(XInput::key(QStringLiteral("Escape")));
         }},
        {"double-click",
         [](const PictureWindow &p) { ASSERT_TRUE(XInput::doubleClick(p.video->mapToGlobal(p.video->rect().center()))); }},
        {"menu item", [](const PictureWindow &p) { p.menu(false); }},
    };
    const QSize screen = QGuiApplication::primaryScreen()->size();
    for (const auto &row : windows) {
        SCOPED_TRACE(row.window);
        const PictureWindow p = row.open();
        ASSERT_TRUE(p.window && p.video && p.menu);
        ASSERT_TRUE(TestEnv::waitFor([&] { return p.window->isVisible() && p.video->framesRendered() > 0; }, 30000))
            << "renders " << p.video->rendersVideo() << ", context " << p.video->renderContextReady() << ", state "
            << int(p.video->control()->state());
        p.window->resize(320, 240);
        ASSERT_TRUE(TestEnv::waitFor([&] { return showsPicture(p.window); }, 30000))
            << "no picture in the window before full screen";
        for (const auto &way : ways) {
            SCOPED_TRACE(way.way);
            p.menu(true);
            // The choice the menus remember would send the next window full screen by itself.
            Module1::FullScreenWanted = false;
            ASSERT_TRUE(TestEnv::waitFor([&] { return p.video->isFullScreen() && p.video->size() == screen; }, 15000));
            way.leave(p);
            const bool left = TestEnv::waitFor([&] { return !p.video->control()->fullScreen() && !p.video->isWindow(); }, 15000);
            EXPECT_TRUE(left) << "still full screen";
            const bool shown = TestEnv::waitFor([&] { return showsPicture(p.window); }, 15000);
            EXPECT_TRUE(shown) << "visible " << p.window->isVisible() << ", exposed "
                               << (p.window->windowHandle() && p.window->windowHandle()->isExposed());
            if (!left || !shown) {
                onScreen(p.window).save(dir.filePath(QStringLiteral("left-full-screen.png")));
                // The next way starts from the window as it should have been.
                p.video->control()->setFullScreen(false);
                p.window->show();
            }
        }
        form->卸载所有播放窗口();
        own.reset();
        flushDeletes();
    }
}

TEST_F(FullScreenUnderWindowManager, APausedOrEndedMovieShowsItsLastFrameAfterFullScreen)
{
    const struct {
        const char *when;
        std::function<void(Form_QT *)> reach;
        MediaControl::State state;
    } rows[] = {
        {"paused", [](Form_QT *w) {
             w->menu暂停->trigger();
             if (QuickTimeMovie *movie = w->QTControl1.Movie())
                 movie->setTime(QuickTimeMovie::kTimeScale / 2);
         }, MediaControl::State::Paused},
        {"ended", [](Form_QT *) {}, MediaControl::State::AtEnd},
    };
    const QSize screen = QGuiApplication::primaryScreen()->size();
    for (const auto &row : rows) {
        SCOPED_TRACE(row.when);
        addRow(form->ListView1, clip("clip.mov")).setSelected(true);
        form->ListView1_DblClick();
        auto *w = Forms::Find<Form_QT>(QStringLiteral("Form_QT"));
        ASSERT_TRUE(w);
        auto *video = w->findChild<MpvVideoWidget *>();
        ASSERT_TRUE(video);
        MediaControl *media = w->QTControl1.media();
        ASSERT_TRUE(TestEnv::waitFor([&] { return w->isVisible() && video->framesRendered() > 0; }, 30000));
        w->resize(320, 240);
        row.reach(w);
        ASSERT_TRUE(TestEnv::waitFor([&] { return media->state() == row.state; }, 30000));
        ASSERT_TRUE(TestEnv::waitFor([&] { return showsPicture(w); }, 30000)) << "no picture before full screen";

        // The picture was lost only now and then: a few rounds.
        for (int round = 1; round <= 3; ++round) {
            SCOPED_TRACE(round);
            w->menu全屏->trigger();
            ASSERT_TRUE(TestEnv::waitFor([&] { return video->isFullScreen() && video->size() == screen; }, 15000));
            EXPECT_TRUE(TestEnv::waitFor([&] { return litShare(onScreen(video)) > 0.3; }, 15000))
                << "the full screen is black";
            w->menu退出全屏->trigger();
            ASSERT_TRUE(TestEnv::waitFor([&] { return !video->isWindow(); }, 15000));
            const bool shown = TestEnv::waitFor([&] { return showsPicture(w); }, 15000);
            EXPECT_TRUE(shown) << "the picture is black after full screen";
            if (!shown)
                onScreen(w).save(dir.filePath(QStringLiteral("after-full-screen.png")));
            EXPECT_EQ(media->state(), row.state) << "the movie stays where it was";
        }
        // And it still plays: on from the pause, from the start after the end.
        w->menu播放->trigger();
        EXPECT_TRUE(TestEnv::waitFor([&] { return media->state() == MediaControl::State::Playing; }, 15000));
        if (row.state == MediaControl::State::AtEnd) {
            EXPECT_LT(w->QTControl1.Movie()->Time(), w->QTControl1.Movie()->Duration());
        }
        form->卸载所有播放窗口();
        flushDeletes();
    }
}
