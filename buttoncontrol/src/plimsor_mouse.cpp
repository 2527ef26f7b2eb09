// Plimsor's mouse handling: press, move, release and click, with the mouse capture that
// lets the control notice the pointer leaving.
#include "corvatile/plimsor.h"

#include "twips.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QWindow>

using namespace Corvatile;

namespace {

constexpr short kLeftButton = 1;

short buttonBits(Qt::MouseButtons buttons)
{
    short bits = 0;
    if (buttons & Qt::LeftButton)
        bits |= 1;
    if (buttons & Qt::RightButton)
        bits |= 2;
    if (buttons & Qt::MiddleButton)
        bits |= 4;
    return bits;
}

short shiftBits(Qt::KeyboardModifiers mods)
{
    short bits = 0;
    if (mods & Qt::ShiftModifier)
        bits |= 1;
    if (mods & Qt::ControlModifier)
        bits |= 2;
    if (mods & Qt::AltModifier)
        bits |= 4;
    return bits;
}

// A notification's arguments as the events carry them: buttons, shift keys, twips.
struct MouseArgs {
    short button;
    short shift;
    float x;
    float y;
};

MouseArgs mouseArgs(const QMouseEvent *event, Qt::MouseButtons buttons)
{
    return MouseArgs{buttonBits(buttons), shiftBits(event->modifiers()),
                     static_cast<float>(event->position().x() * kTwipsPerPixel),
                     static_cast<float>(event->position().y() * kTwipsPerPixel)};
}

// Counts the control as handling while a handler (and the host's events in it) runs.
// A host may delete the control in its handler: the count is then left alone.
class Handling {
public:
    Handling(QObject *owner, int &depth) : m_owner(owner), m_depth(depth) { ++m_depth; }
    ~Handling()
    {
        if (m_owner)
            --m_depth;
    }
    Handling(const Handling &) = delete;
    Handling &operator=(const Handling &) = delete;

private:
    QPointer<QObject> m_owner;
    int &m_depth;
};

} // namespace

void Plimsor::captureMouse()
{
    grabMouse();
}

void Plimsor::releaseCapture()
{
    releaseMouse();
}

void Plimsor::endCapture()
{
    if (!m_Captured)
        return;
    releaseCapture();
    m_Captured = false;
}

void Plimsor::forwardMissedMove(const QMouseEvent *event)
{
    // While this control held the capture, the widget under the pointer saw none of the
    // moves; the one that ended the capture is handed to it through its window, so Qt
    // sends it the enter and the move it missed (a toggle button would otherwise take
    // the next click as one made outside it).
    const QPointF global = event->globalPosition();
    QWidget *under = QApplication::widgetAt(global.toPoint());
    if (!under || under == this)
        return;
    QWidget *top = under->window();
    QWindow *handle = top->windowHandle();
    if (!handle)
        return;
    const QPointF local = top->mapFromGlobal(global);
    // Posted, so that it arrives after this move's handling is over.
    QCoreApplication::postEvent(handle, new QMouseEvent(QEvent::MouseMove, local, local, global, Qt::NoButton,
                                                        event->buttons(), event->modifiers()));
}

void Plimsor::UserControl_MouseDown(short &Button, short &Shift, float &X, float &Y)
{
    QPointer<Plimsor> self(this);
    Handling handling(this, m_handling);
    emit mouseDown(Button, Shift, X, Y);
    if (!self)
        return;
    if (Button & kLeftButton)
        SetButtonState(Down);
    emit mouseDown(Button, Shift, X, Y);
}

void Plimsor::UserControl_MouseMove(short &Button, short &Shift, float &X, float &Y)
{
    QPointer<Plimsor> self(this);
    Handling handling(this, m_handling);
    emit mouseMove(Button, Shift, X, Y);
    if (!self)
        return;
    const bool inside = X >= 0 && X <= widthTwips() && Y >= 0 && Y <= heightTwips();
    m_MouseInside = inside;
    const bool leftHeld = (Button & kLeftButton) != 0;
    const bool free = m_Style == 命令按钮 || !m_Value;
    if (free) {
        if (inside)
            SetButtonState(leftHeld ? Down : UP);
        else
            SetButtonState(leftHeld ? UP : Flat);
    }
    if (inside && !m_Captured) {
        captureMouse();
        m_Captured = true;
    } else if (!inside && !leftHeld && m_Captured) {
        releaseCapture();
        m_Captured = false;
    }
    emit mouseMove(Button, Shift, X, Y);
}

void Plimsor::UserControl_MouseUp(short &Button, short &Shift, float &X, float &Y)
{
    QPointer<Plimsor> self(this);
    Handling handling(this, m_handling);
    emit mouseUp(Button, Shift, X, Y);
    if (!self)
        return;
    if (Button & kLeftButton) {
        if (m_Style == 命令按钮) {
            SetButtonState(UP);
        } else if (m_MouseInside) {
            m_Value = !m_Value;
            SetButtonState(m_Value ? Down : Flat);
            // The host may assign the value in its handler; the look stays.
            emit valueChanged(m_Value);
            if (!self)
                return;
        }
    }
    // Keep receiving moves so that the pointer leaving is noticed.
    m_Captured = true;
    captureMouse();
    emit mouseUp(Button, Shift, X, Y);
}

void Plimsor::UserControl_Click()
{
    emit click();
}

void Plimsor::mousePressEvent(QMouseEvent *event)
{
    MouseArgs a = mouseArgs(event, event->button());
    if (event->button() == Qt::LeftButton)
        m_leftPressed = true;
    UserControl_MouseDown(a.button, a.shift, a.x, a.y);
}

void Plimsor::mouseMoveEvent(QMouseEvent *event)
{
    // A move carries every button held.
    MouseArgs a = mouseArgs(event, event->buttons());
    const bool wasCaptured = m_Captured;
    QPointer<Plimsor> self(this);
    UserControl_MouseMove(a.button, a.shift, a.x, a.y);
    if (self && wasCaptured && !m_Captured)
        forwardMissedMove(event);
}

void Plimsor::mouseReleaseEvent(QMouseEvent *event)
{
    MouseArgs a = mouseArgs(event, event->button());
    // A click is a left press and release over the control.
    const bool clicked = event->button() == Qt::LeftButton && m_leftPressed && rect().contains(event->position().toPoint());
    if (event->button() == Qt::LeftButton)
        m_leftPressed = false;
    QPointer<Plimsor> self(this);
    UserControl_MouseUp(a.button, a.shift, a.x, a.y);
    if (!self || !clicked)
        return;
    // The host's Click handler may open a modal window: the pointer must be free for it,
    // or that window could not be clicked until it was closed by keyboard.
    endCapture();
    m_blockedSinceRelease = false;
    UserControl_Click();
    // Unless a modal window came and went (the pointer has been elsewhere since), it is
    // still over the control: hold it again, so that its leaving is noticed as after any
    // release.
    if (self && !m_Captured && !m_blockedSinceRelease && isVisible() && !QApplication::activeModalWidget()
        && !QApplication::activePopupWidget()) {
        captureMouse();
        m_Captured = true;
    }
}

bool Plimsor::event(QEvent *event)
{
    // A modal window opened from one of the host's handlers gets the pointer.
    if (event->type() == QEvent::WindowBlocked) {
        m_blockedSinceRelease = true;
        endCapture();
    }
    return QWidget::event(event);
}

void Plimsor::hideEvent(QHideEvent *event)
{
    // A hidden control holds no pointer.
    endCapture();
    QWidget::hideEvent(event);
}
