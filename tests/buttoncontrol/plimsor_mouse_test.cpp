/*
 * Checks how a Plimsor turns pointer moves, presses and releases into its look, its value, its
 * capture flag and the events a host receives. Some tests call the UserControl handlers directly
 * with twips, while others send real Qt mouse events in pixels, where one pixel is 15 twips. The
 * look depends on the left button, on whether the point is inside and, for a toggle, on the value.
 * The last tests let a host change an argument or delete the control from within an event.
 */
#include "plimsor_test_support.h"

#include <QApplication>
#include <QMouseEvent>

using namespace Corvatile;

namespace {

// The arguments arrive by value and are handed on as local variables, so the caller's table rows
// keep their numbers whatever happens during the call.
void move(Plimsor &b, short button, float x, float y)
{
    short s = 0;
    b.UserControl_MouseMove(button, s, x, y);
}

// A real mouse notification, as the window system delivers it (positions in pixels).
void send(Plimsor &b, QEvent::Type type, QPointF pos, Qt::MouseButton button, Qt::MouseButtons held)
{
    // button is the one that caused the event and held is the state after it, so a left release
    // passes LeftButton with NoButton held. sendEvent delivers synchronously, which lets a test
    // check the look on its next line.
    QMouseEvent e(type, pos, b.mapToGlobal(pos), button, held, Qt::NoModifier);
    QApplication::sendEvent(&b, &e);
}

} // namespace

// Inside, a held left button gives Down and a free one gives UP. Outside, a held button gives UP
// and keeps the capture, while a free one gives Flat and ends it. A toggle that is on stays Down
// in all three of its rows, and only its capture changes. Button 2 alone counts as free.
TEST_F(PlimsorTest, MoveLookTable)
{
    struct Row {
        const char *name;
        int style;
        bool on;
        float x, y;
        short button;
        ButtonState expected;
        bool capturedAfter;
    };
    // 375 x 375 twips; edges count as inside.
    const Row rows[] = {
        {"command inside held", 命令按钮, false, 100, 100, 1, Down, true},
        {"command inside free", 命令按钮, false, 100, 100, 0, UP, true},
        {"command outside held", 命令按钮, false, 400, 100, 1, UP, true},
        {"command outside free", 命令按钮, false, 400, 100, 0, Flat, false},
        {"command right edge", 命令按钮, false, 375, 375, 0, UP, true},
        {"command X -1", 命令按钮, false, -1, 10, 0, Flat, false},
        {"command right button only", 命令按钮, false, 100, 100, 2, UP, true},
        {"toggle off inside held", 切换按钮, false, 100, 100, 1, Down, true},
        {"toggle off outside free", 切换按钮, false, 400, 100, 0, Flat, false},
        {"toggle on inside free", 切换按钮, true, 100, 100, 0, Down, true},
        {"toggle on outside free", 切换按钮, true, 400, 100, 0, Down, false},
        {"toggle on outside held", 切换按钮, true, 400, 100, 1, Down, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Plimsor b;
        b.putStyle(row.style);
        if (row.on)
            b.putValue(true);
        // Start captured, as after a move over the control.
        move(b, 0, 1, 1);
        // Without this starting state, the rows that expect the capture to end would pass even if
        // nothing had released it.
        ASSERT_TRUE(b.captured());
        move(b, row.button, row.x, row.y);
        EXPECT_EQ(b.buttonState(), row.expected);
        EXPECT_EQ(b.captured(), row.capturedAfter);
        EXPECT_EQ(b.mouseInside(), row.x >= 0 && row.x <= 375 && row.y >= 0 && row.y <= 375);
    }
}

TEST_F(PlimsorTest, MoveInsideTakesCaptureOnce)
{
    Plimsor b;
    EXPECT_FALSE(b.captured());
    move(b, 0, 10, 10);
    EXPECT_TRUE(b.captured());
    // Watching the pointer takes no hold on it: other widgets and programs keep their clicks.
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    // 500 twips lies beyond the 375 twip width and no button is held, so this move ends the
    // capture.
    move(b, 0, 500, 10);
    EXPECT_FALSE(b.captured());
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

// A click at pixel 5 is reported at 5 x 15 = 75 twips. MouseMove, MouseDown and MouseUp are each
// raised twice, and Click follows once, after the second MouseUp.
TEST_F(PlimsorTest, CommandClickThroughMouseNotifications)
{
    Plimsor b;
    b.show();
    EventLog log(&b);
    QList<ButtonState> looks;
    // Samples the look during each raise, because the change from Down to UP falls between the two
    // MouseUp events and cannot be seen after the release.
    QObject::connect(&b, &Plimsor::mouseUp, &b, [&](short &, short &, float &, float &) { looks << b.buttonState(); });
    send(b, QEvent::MouseMove, {5, 5}, Qt::NoButton, Qt::NoButton);
    send(b, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(b.buttonState(), Down);
    send(b, QEvent::MouseButtonRelease, {5, 5}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(b.buttonState(), UP);
    EXPECT_EQ(log.take(), (QStringList{QStringLiteral("MouseMove(0,0,75,75)"), QStringLiteral("MouseMove(0,0,75,75)"),
                                       QStringLiteral("MouseDown(1,0,75,75)"), QStringLiteral("MouseDown(1,0,75,75)"),
                                       QStringLiteral("MouseUp(1,0,75,75)"), QStringLiteral("MouseUp(1,0,75,75)"),
                                       QStringLiteral("Click")}));
    // Down at the first MouseUp, UP at the second.
    EXPECT_EQ(looks, (QList<ButtonState>{Down, UP}));
    EXPECT_TRUE(b.captured());
}

TEST_F(PlimsorTest, ToggleDraggedOutsideStaysOff)
{
    Plimsor b;
    b.putStyle(切换按钮);
    b.show();
    EventLog log(&b);
    send(b, QEvent::MouseMove, {5, 5}, Qt::NoButton, Qt::NoButton);
    send(b, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton, Qt::LeftButton);
    // Pixel 40 is 600 twips, outside the control, but the button is still held, so the look is UP
    // and not Flat.
    send(b, QEvent::MouseMove, {40, 5}, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(b.buttonState(), UP);
    send(b, QEvent::MouseButtonRelease, {40, 5}, Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(b.Value());
    EXPECT_EQ(b.buttonState(), UP);
    EXPECT_FALSE(log.take().contains(QStringLiteral("ValueChanged(true)")));
    // The release itself leaves the look at UP. It takes this further move, with a free button, to
    // flatten it.
    send(b, QEvent::MouseMove, {41, 5}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(b.buttonState(), Flat);
}

TEST_F(PlimsorTest, ToggleClickTurnsOnThenOff)
{
    Plimsor b;
    b.putStyle(切换按钮);
    b.show();
    EventLog log(&b);
    for (bool expected : {true, false}) {
        send(b, QEvent::MouseMove, {5, 5}, Qt::NoButton, Qt::NoButton);
        send(b, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton, Qt::LeftButton);
        EXPECT_EQ(b.buttonState(), Down);
        send(b, QEvent::MouseButtonRelease, {5, 5}, Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(b.Value(), expected);
        // Here a toggle differs from a command button: releasing it inside to the off state gives
        // Flat, where a command button returns to UP.
        EXPECT_EQ(b.buttonState(), expected ? Down : Flat);
        // take() has to empty the log as well as return it, or the second pass would count two
        // Clicks.
        const QStringList events = log.take();
        EXPECT_EQ(events.count(QStringLiteral("ValueChanged(%1)").arg(expected ? "true" : "false")), 1);
        EXPECT_EQ(events.count(QStringLiteral("Click")), 1);
    }
}

TEST_F(PlimsorTest, RightButtonChangesNothingButTakesCapture)
{
    Plimsor b;
    b.putStyle(切换按钮);
    b.show();
    send(b, QEvent::MouseMove, {5, 5}, Qt::NoButton, Qt::NoButton);
    move(b, 0, 500, 500); // captured and released again
    ASSERT_FALSE(b.captured());
    // Sets a known look after the capture has ended, so that a change of look or a new capture
    // below can only come from the right button.
    b.SetButtonState(Flat);
    EventLog log(&b);
    send(b, QEvent::MouseButtonPress, {5, 5}, Qt::RightButton, Qt::RightButton);
    EXPECT_EQ(b.buttonState(), Flat);
    send(b, QEvent::MouseButtonRelease, {5, 5}, Qt::RightButton, Qt::NoButton);
    EXPECT_EQ(b.buttonState(), Flat);
    EXPECT_FALSE(b.Value());
    EXPECT_TRUE(b.captured());
    EXPECT_FALSE(log.take().contains(QStringLiteral("Click")));
}

// The button argument is read again after the first raise. The host has set it to 0 by then, so
// the press no longer counts as a left one and the look stays UP.
TEST_F(PlimsorTest, HostClearingButtonInFirstMouseDownPreventsDownLook)
{
    Plimsor b;
    b.SetButtonState(UP);
    int raised = 0;
    QList<short> seen;
    QObject::connect(&b, &Plimsor::mouseDown, &b, [&](short &button, short &, float &, float &) {
        seen << button;
        if (++raised == 1)
            button = 0;
    });
    short button = 1, shift = 0;
    float x = 10, y = 10;
    b.UserControl_MouseDown(button, shift, x, y);
    EXPECT_EQ(b.buttonState(), UP);
    // The second raise carries the changed argument.
    EXPECT_EQ(seen, (QList<short>{1, 0}));
}

TEST_F(PlimsorTest, HostAssigningCurrentValueChangesValueNotLook)
{
    Plimsor b;
    b.putStyle(切换按钮);
    // The event passes the new value by reference, so this assignment overrides the True that the
    // simulated click has just set.
    QObject::connect(&b, &Plimsor::valueChanged, &b, [](bool &current) { current = false; });
    QList<ButtonState> looks;
    QObject::connect(&b, &Plimsor::mouseUp, &b, [&](short &, short &, float &, float &) { looks << b.buttonState(); });
    b.putValue(true);
    EXPECT_FALSE(b.Value());
    // Still Down after the handler; the final move outside then finds a free button.
    EXPECT_EQ(looks, (QList<ButtonState>{Down, Down}));
    EXPECT_EQ(b.buttonState(), Flat);
}

TEST_F(PlimsorTest, HostMayDeleteTheControlInItsEvent)
{
    auto *b = new Plimsor;
    // The handler must not touch the control after the host's event destroyed it.
    QObject::connect(b, &Plimsor::mouseDown, b, [b](short &, short &, float &, float &) { delete b; });
    // Created before the call because QPointer clears itself when the object is destroyed.
    // Afterwards it is the only variable here that can still be examined.
    QPointer<Plimsor> watch(b);
    short button = 1, shift = 0;
    float x = 1, y = 1;
    b->UserControl_MouseDown(button, shift, x, y);
    EXPECT_TRUE(watch.isNull());
}
