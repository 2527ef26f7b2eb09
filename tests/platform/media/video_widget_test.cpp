/*
 * Checks the video widget: its mouse signals, its drawing through GL, its lifetime next to the
 * player, full screen, and the message hook laid over it. The mouse tests send made-up events
 * straight to the widget and work without a display. The GL tests skip on the offscreen platform;
 * elsewhere they wait for the render context, note the frame count, then seek and play until the
 * count grows. The player hands out the widget, but the window it sits in owns it.
 */
#include "tests/platform/media/media_test_support.h"

#include "platform/media/message_hook.h"
#include "platform/media/mpv_video_widget.h"
#include "tests/support/lit_share.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// Asks for the Qt platform in use at run time, so one binary can skip the GL tests offscreen and
// run them under Xvfb.
bool offscreen()
{
    return QGuiApplication::platformName() == QLatin1String("offscreen");
}

// Swallows what the player window's hook swallows: right presses and left double clicks.
class Hook : public QObject {
public:
    // Shows that a press reached the filter, so a missing signal means it was swallowed and not
    // lost earlier.
    int rightPresses = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        // The type is tested first because the cast is valid only for a mouse event.
        if (event->type() == QEvent::MouseButtonPress
            && static_cast<QMouseEvent *>(event)->button() == Qt::RightButton) {
            ++rightPresses;
            return true;
        }
        // Anything but a double click gets false here and travels on to the widget, a left press
        // included. The button of a double click is not looked at.
        return event->type() == QEvent::MouseButtonDblClick;
    }
};

// A player drawing through the GL widget, the widget filling a window of the size given.
struct GlPlayer {
    // The order of the members matters: they are destroyed in reverse, so the window and the
    // widget inside it go before the player. The opposite order has a test of its own below.
    MediaControl media;
    QWidget window;
    MpvVideoWidget *video;
    explicit GlPlayer(QSize size)
        : media(renderOptions())
    {
        auto *layout = new QVBoxLayout(&window);
        // Without margins the widget covers the whole window; the full screen test relies on this
        // when it compares the widget's geometry with the window's rectangle.
        layout->setContentsMargins(0, 0, 0, 0);
        video = media.videoWidget(&window);
        layout->addWidget(video);
        window.resize(size);
    }
    // Starts from the defaults set by the fixture, so the silent audio output stays, but draws
    // through the widget and plays at normal speed. It is static because the initializer list
    // calls it before the members exist.
    static MediaControl::Options renderOptions()
    {
        MediaControl::Options options = MediaControl::defaultOptions();
        options.video = MediaControl::Options::Video::Render;
        options.untimed = false;
        return options;
    }
};

} // namespace

TEST_F(MediaTest, VideoWidgetReportsMouseAndLetsAHookSwallowIt)
{
    MediaControl media;
    QWidget window;
    MpvVideoWidget *video = media.videoWidget(&window);
    ASSERT_NE(video, nullptr);
    // Asking again, even without a parent, returns the same widget and does not make a second one.
    EXPECT_EQ(media.videoWidget(), video);
    QSignalSpy right(video, &MpvVideoWidget::rightButtonPressed);
    QSignalSpy left(video, &MpvVideoWidget::leftButtonPressed);
    QSignalSpy doubled(video, &MpvVideoWidget::leftButtonDoubleClicked);
    // sendEvent delivers before it returns and runs event filters on the way, so the spies can be
    // read straight after a press.
    auto press = [&](QEvent::Type type, Qt::MouseButton button) {
        QMouseEvent event(type, QPointF(5, 5), video->mapToGlobal(QPointF(5, 5)), button, button, Qt::NoModifier);
        QCoreApplication::sendEvent(video, &event);
    };
    press(QEvent::MouseButtonPress, Qt::RightButton);
    press(QEvent::MouseButtonPress, Qt::LeftButton);
    press(QEvent::MouseButtonDblClick, Qt::LeftButton);
    EXPECT_EQ(right.count(), 1);
    // The double click must not count as a second left press.
    EXPECT_EQ(left.count(), 1);
    EXPECT_EQ(doubled.count(), 1);

    Hook hook;
    video->installEventFilter(&hook);
    press(QEvent::MouseButtonPress, Qt::RightButton);
    press(QEvent::MouseButtonDblClick, Qt::LeftButton);
    press(QEvent::MouseButtonPress, Qt::LeftButton);
    EXPECT_EQ(hook.rightPresses, 1);
    // The spies still hold the counts of the first round: right and double stay at 1 because the
    // filter took those events, while left goes from 1 to 2.
    EXPECT_EQ(right.count(), 1);
    EXPECT_EQ(doubled.count(), 1);
    EXPECT_EQ(left.count(), 2);
}

// Needs a real display: runs under Xvfb (see CMakeLists.txt), skipped offscreen.
TEST_F(MediaTest, VideoIsDrawnIntoTheGlWidget)
{
    if (offscreen())
        GTEST_SKIP() << "needs a GL display; run under Xvfb";
    GlPlayer player(QSize(320, 240));
    MediaControl &media = player.media;
    QWidget &window = player.window;
    MpvVideoWidget *video = player.video;
    ASSERT_TRUE(media.rendersVideo());

    QSignalSpy started(&media, &MediaControl::playbackStarted);
    MediaControl::OpenOptions open;
    // Keeps the clip open if it ends during the waits below, so that the seek still has something
    // to act on.
    open.stayAtEnd = true;
    // Opened before the window shows, as a player window does: mpv decodes without a
    // picture until the GL widget exists, then switches to it.
    ASSERT_TRUE(media.open(clip("video.mp4"), open));
    ASSERT_TRUE(TestEnv::waitFor([&] { return started.count() > 0; }, 15000));
    window.show();
    ASSERT_TRUE(TestEnv::waitFor([&] { return video->renderContextReady(); }, 15000));
    ASSERT_TRUE(TestEnv::waitFor([&] { return video->framesRendered() > 0; }, 15000));
    // However far the clip got meanwhile, it now plays into the widget from near its start.
    const int before = video->framesRendered();
    ASSERT_TRUE(media.seek(0.2));
    media.play();
    // One new frame is enough to judge: a slow (sanitized, loaded) machine may reach the end
    // of the two-second clip after only a few.
    ASSERT_TRUE(TestEnv::waitFor([&] { return video->framesRendered() > before; }, 15000))
        << "frames " << video->framesRendered();
    const QImage frame = video->grabFrame();
    ASSERT_FALSE(frame.isNull());
    EXPECT_GT(litShare(frame), 0.3) << "the picture is black";
    // Set this variable to a file path to keep the grabbed picture for a look by eye.
    if (!qEnvironmentVariableIsEmpty("QUORBEL_SAVE_FRAME"))
        frame.save(qEnvironmentVariable("QUORBEL_SAVE_FRAME"));
}

TEST_F(MediaTest, DestroyingThePlayerBeforeItsWidgetIsSafe)
{
    if (offscreen())
        GTEST_SKIP() << "needs a GL display; run under Xvfb";
    // The window is declared outside the block and the player inside it, so the player is
    // destroyed first while the window still owns the widget.
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    window.resize(200, 150);
    {
        MediaControl media(GlPlayer::renderOptions());
        MpvVideoWidget *video = media.videoWidget(&window);
        layout->addWidget(video);
        window.show();
        ASSERT_TRUE(TestEnv::waitFor([&] { return video->renderContextReady(); }, 15000));
        QSignalSpy started(&media, &MediaControl::playbackStarted);
        ASSERT_TRUE(media.open(clip("video.mp4")));
        // Waits for playback, so that the player is torn down with a clip open and a live render
        // context, the hardest moment for it.
        ASSERT_TRUE(TestEnv::waitFor([&] { return started.count() > 0; }, 15000));
    }
    // The widget outlives its player and still paints (black).
    window.repaint();
    // Runs what is still queued, so an update left over from the destroyed player would be
    // delivered within this test.
    QCoreApplication::processEvents();
}

TEST_F(MediaTest, FullScreenTakesThePictureOutOfItsWindowAndBack)
{
    if (offscreen())
        GTEST_SKIP() << "needs a GL display; run under Xvfb";
    GlPlayer player(QSize(240, 180));
    MediaControl &media = player.media;
    QWidget &window = player.window;
    MpvVideoWidget *video = player.video;
    window.show();
    ASSERT_TRUE(TestEnv::waitFor([&] { return video->renderContextReady(); }, 15000));
    MediaControl::OpenOptions open;
    open.stayAtEnd = true;
    ASSERT_TRUE(media.open(clip("clip.wmv"), open));

    media.setFullScreen(true);
    // The window system may take a while, so both conditions are waited for: the widget has become
    // a window of its own, and that window fills the screen.
    ASSERT_TRUE(TestEnv::waitFor([&] { return video->isWindow() && video->isFullScreen(); }, 5000));
    // It keeps its parent while it is a separate window, so the window's ownership of it does not
    // change.
    EXPECT_EQ(video->parentWidget(), &window);

    // Escape ends it, as the player windows expect of their picture.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(video, &escape);
    // The player's flag drops within the key event; the widget's move back into the window is
    // waited for separately.
    EXPECT_FALSE(media.fullScreen());
    ASSERT_TRUE(TestEnv::waitFor([&] { return !video->isWindow() && video->isVisible(); }, 5000));
    EXPECT_EQ(video->geometry(), window.rect()) << "back in its layout";

    // The picture still arrives after the GL context came back.
    ASSERT_TRUE(TestEnv::waitFor([&] { return video->renderContextReady(); }, 15000));
    // Counted after the context is ready again, so that only frames drawn since the return can
    // satisfy the wait.
    const int before = video->framesRendered();
    media.seek(0.2);
    media.play();
    // One new frame is enough to judge: a slow (sanitized, loaded) machine may reach the end
    // of the two-second clip after only a few.
    ASSERT_TRUE(TestEnv::waitFor([&] { return video->framesRendered() > before; }, 15000))
        << "frames " << video->framesRendered() << " from " << before << ", vo "
        << media.mpvProperty("current-vo").toString().toStdString() << ", state " << int(media.state()) << " vid " << media.mpvProperty("vid").toString().toStdString() << " opt vo " << media.mpvProperty("options/vo").toString().toStdString();
}

TEST_F(MediaTest, MessageHookKeepsRightClicksAndDoubleClicksAndHandsOnLeftPresses)
{
    MediaControl media;
    QWidget window;
    MpvVideoWidget *video = media.videoWidget(&window);
    video->resize(100, 80);
    QSignalSpy right(video, &MpvVideoWidget::rightButtonPressed);
    QSignalSpy left(video, &MpvVideoWidget::leftButtonPressed);
    QSignalSpy doubled(video, &MpvVideoWidget::leftButtonDoubleClicked);

    Msghook hook;
    hook.setHwndHook(video);
    // Only numbers switched on are reported. In the checks below 516 is the right press, 515 the
    // left double click and 513 the left press; no event sent here leads to 274.
    for (int m : {516, 515, 513, 274})
        hook.setMessage(m, true);
    QList<int> seen;
    qintptr lastLParam = 0, lastWParam = 0;
    QObject::connect(&hook, &Msghook::message, [&](int msg, qintptr wParam, qintptr lParam, long *result) {
        seen << msg;
        lastLParam = lParam;
        lastWParam = wParam;
        EXPECT_EQ(*result, 0);
        // A reported message stops at the hook unless the slot passes it on. Only the left press
        // is passed on, which is why the widget signals that one alone.
        if (msg == 513)
            hook.InvokeWindowProc(msg, wParam, lParam);
    });
    auto send = [&](QEvent::Type type, Qt::MouseButton button, QPointF at, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QMouseEvent event(type, at, video->mapToGlobal(at), button, button, mods);
        QCoreApplication::sendEvent(video, &event);
    };
    send(QEvent::MouseButtonPress, Qt::RightButton, QPointF(10, 20));
    // The position is packed as in a Windows mouse message, y in the high 16 bits and x in the low
    // ones: (10, 20) gives 20 * 65536 + 10 = 1310730.
    EXPECT_EQ(lastLParam, (20 << 16) | 10);
    send(QEvent::MouseButtonDblClick, Qt::LeftButton, QPointF(5, 5));
    send(QEvent::MouseButtonPress, Qt::LeftButton, QPointF(30, 40), Qt::ShiftModifier);
    // Flags for what is held down: 1 for the left button and 4 for Shift, together 5.
    EXPECT_EQ(lastWParam, 1 | 4);
    send(QEvent::MouseButtonRelease, Qt::LeftButton, QPointF(30, 40));  // 514 not switched on
    EXPECT_EQ(seen, (QList<int>{516, 515, 513}));
    EXPECT_EQ(right.count(), 0) << "the picture never sees the right click";
    EXPECT_EQ(doubled.count(), 0) << "nor the double click";
    ASSERT_EQ(left.count(), 1) << "the left press is handed on once";
    // The hook reports widget coordinates in lParam, yet the signal raised after handing on must
    // carry the global position.
    EXPECT_EQ(left.at(0).at(0).toPoint(), video->mapToGlobal(QPoint(30, 40)));

    // A null widget takes the hook off: the next right press reaches the widget, and the list of
    // seen messages stays at three.
    hook.setHwndHook(nullptr);
    send(QEvent::MouseButtonPress, Qt::RightButton, QPointF(1, 1));
    EXPECT_EQ(right.count(), 1);
    EXPECT_EQ(seen.size(), 3);
}
