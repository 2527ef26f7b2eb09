// Plimsor's mouse handling: press, move, release and click. The control notices the
// pointer leaving from the window system's leave notice; it never holds the pointer
// itself (Qt keeps sending it the moves while a button pressed on it is down).
#include "corvatile/plimsor.h"

#include "twips.h"

#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QList>
#include <QMetaObject>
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

// A modal window other than the control's own (or one owning it) is showing: the leave
// notice comes as it opens, before Qt counts it as the active modal window.
bool blockedByModalWindow(const QWidget *control)
{
    const QWidget *own = control->window();
    const QWidgetList tops = QApplication::topLevelWidgets();
    for (const QWidget *top : tops) {
        if (top == own || !top->isVisible() || !top->isModal())
            continue;
        bool owned = false;
        for (const QWidget *w = own; w && !owned; w = w->parentWidget())
            owned = w == top;
        if (!owned)
            return true;
    }
    return false;
}

} // namespace

bool Plimsor::insideTwips(float x, float y) const
{
    // Edges count as inside.
    return x >= 0 && x <= widthTwips() && y >= 0 && y <= heightTwips();
}

void Plimsor::followPointer(QPointF global)
{
    // The window's own pointer events tell where the pointer went when it leaves the
    // control for another widget of the window; the leave notice itself has no position.
    m_lastPointer = global;
    QObject *window = this->window()->windowHandle();
    if (window == m_pointerWindow)
        return;
    if (m_pointerWindow)
        m_pointerWindow->removeEventFilter(this);
    m_pointerWindow = window;
    if (window)
        window->installEventFilter(this);
}

void Plimsor::stopWatching()
{
    m_Captured = false;
    if (m_pointerWindow)
        m_pointerWindow->removeEventFilter(this);
    m_pointerWindow = nullptr;
}

bool Plimsor::eventFilter(QObject *watched, QEvent *event)
{
    if (m_lookStale && watched->isWindowType()) {
        // Where the pointer goes while the control cannot react, over any of the program's
        // windows; leaving one of them, it may be anywhere.
        switch (event->type()) {
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
            m_lastPointer = static_cast<QMouseEvent *>(event)->globalPosition();
            m_pointerSeen = true;
            break;
        case QEvent::Leave:
            m_pointerSeen = false;
            break;
        default:
            break;
        }
    }
    if (watched == m_pointerWindow) {
        switch (event->type()) {
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
            m_lastPointer = static_cast<QMouseEvent *>(event)->globalPosition();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Plimsor::pointerLeft()
{
    // Disabled, hidden or blocked, the control watches nothing and keeps its look until it
    // can react again, as it gets no mouse notifications then.
    if (!m_Captured)
        return;
    if (blockedByModalWindow(this)) {
        stopWatchingUntilItCanReact();
        return;
    }
    // When the pointer lies outside, the control gets the move a capture would have
    // brought, so the host still sees it leave: where the window saw it last, or where
    // the platform says it is now (it went to another window).
    QList<QPointF> candidates;
    if (m_pointerWindow)
        candidates << m_lastPointer;
    candidates << QPointF(QCursor::pos());
    for (const QPointF &global : candidates) {
        const QPointF at = mapFromGlobal(global);
        MouseArgs a{buttonBits(QGuiApplication::mouseButtons()), shiftBits(QGuiApplication::keyboardModifiers()),
                    static_cast<float>(at.x() * kTwipsPerPixel), static_cast<float>(at.y() * kTwipsPerPixel)};
        if (!insideTwips(a.x, a.y)) {
            QPointer<Plimsor> self(this);
            UserControl_MouseMove(a.button, a.shift, a.x, a.y);
            if (self)
                stopWatching();
            return;
        }
    }
    // Still over it, under another window: no move comes, the pointer is gone all the same.
    stopWatching();
    m_MouseInside = false;
    if (m_Style == 命令按钮 || !m_Value)
        SetButtonState(Flat);
}

bool Plimsor::canReact() const
{
    return isEnabled() && isVisible() && !blockedByModalWindow(this);
}

void Plimsor::stopWatchingUntilItCanReact()
{
    // The pointer was over it: its look then may outlast the pointer.
    if (m_Captured && !m_lookStale) {
        m_lookStale = true;
        m_pointerSeen = false;
        qApp->installEventFilter(this);
    }
    stopWatching();
}

bool Plimsor::pointerOver() const
{
    // Where the program last saw the pointer, in one of its windows that it has not left
    // since; else whether it came over the control and has not left it (the window system
    // tells both, but not every platform knows its pointer). The window the pointer was in
    // may still be closing: only the control's own window is asked.
    if (m_pointerSeen) {
        const QWidget *top = window();
        return top->childAt(top->mapFromGlobal(m_lastPointer.toPoint())) == this;
    }
    return underMouse();
}

void Plimsor::pointerArrived()
{
    // A move brought with the arrival has been handled already.
    if (!m_arrivalPending)
        return;
    m_arrivalPending = false;
    if (!canReact() || !underMouse())
        return;
    // The pointer came without moving (a window over it went away, the control was shown
    // under it): the control gets the move it would have had, so it shows that it is there.
    // Where it came, or where the window saw it since.
    const QPointF global = m_lastPointer;
    const QPointF at = mapFromGlobal(global);
    MouseArgs a{buttonBits(QGuiApplication::mouseButtons()), shiftBits(QGuiApplication::keyboardModifiers()),
                static_cast<float>(at.x() * kTwipsPerPixel), static_cast<float>(at.y() * kTwipsPerPixel)};
    if (!insideTwips(a.x, a.y))
        return;
    followPointer(global);
    UserControl_MouseMove(a.button, a.shift, a.x, a.y);
}

void Plimsor::reactAgain()
{
    // Enabled, shown or unblocked again. While it could not react it watched nothing and
    // kept the look the pointer had given it, though the pointer may have gone meanwhile.
    if (!m_lookStale || !canReact())
        return;
    m_lookStale = false;
    qApp->removeEventFilter(this);
    // A move over it may have come first.
    if (m_Captured)
        return;
    if (pointerOver()) {
        // Still there: its leaving turns the look flat, as after any move over it.
        m_Captured = true;
        return;
    }
    m_MouseInside = false;
    if (m_Style == 命令按钮 || !m_Value)
        SetButtonState(Flat);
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
    const bool inside = insideTwips(X, Y);
    m_MouseInside = inside;
    const bool leftHeld = (Button & kLeftButton) != 0;
    const bool free = m_Style == 命令按钮 || !m_Value;
    if (free) {
        if (inside)
            SetButtonState(leftHeld ? Down : UP);
        else
            SetButtonState(leftHeld ? UP : Flat);
    }
    // Watching the pointer needs no hold on it: the window system reports its leaving
    // (Leave), and while a button is down Qt sends the moves here anyway.
    if (inside && !m_Captured)
        m_Captured = true;
    else if (!inside && !leftHeld && m_Captured)
        stopWatching();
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
    // Watch for the pointer leaving, as after any release.
    m_Captured = true;
    emit mouseUp(Button, Shift, X, Y);
}

void Plimsor::UserControl_Click()
{
    emit click();
}

void Plimsor::mousePressEvent(QMouseEvent *event)
{
    m_arrivalPending = false;
    MouseArgs a = mouseArgs(event, event->button());
    followPointer(event->globalPosition());
    if (event->button() == Qt::LeftButton)
        m_leftPressed = true;
    // Moves and the press may come in one batch: where the press lies decides.
    m_MouseInside = insideTwips(a.x, a.y);
    UserControl_MouseDown(a.button, a.shift, a.x, a.y);
}

void Plimsor::mouseMoveEvent(QMouseEvent *event)
{
    m_arrivalPending = false;
    // A move carries every button held.
    MouseArgs a = mouseArgs(event, event->buttons());
    followPointer(event->globalPosition());
    UserControl_MouseMove(a.button, a.shift, a.x, a.y);
}

void Plimsor::mouseReleaseEvent(QMouseEvent *event)
{
    m_arrivalPending = false;
    MouseArgs a = mouseArgs(event, event->button());
    // A click is a left press and release over the control.
    const bool clicked = event->button() == Qt::LeftButton && m_leftPressed && rect().contains(event->position().toPoint());
    if (event->button() == Qt::LeftButton)
        m_leftPressed = false;
    followPointer(event->globalPosition());
    // The release's own position decides whether a toggle button flips.
    m_MouseInside = insideTwips(a.x, a.y);
    QPointer<Plimsor> self(this);
    UserControl_MouseUp(a.button, a.shift, a.x, a.y);
    if (self && clicked)
        UserControl_Click();
}

bool Plimsor::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Enter:
        // Mostly a move over the control follows at once; when none comes (the pointer was
        // uncovered where it rests), the arrival is handled as that move.
        m_arrivalPending = true;
        m_lastPointer = static_cast<QEnterEvent *>(event)->globalPosition();
        QMetaObject::invokeMethod(this, [this] { pointerArrived(); }, Qt::QueuedConnection);
        break;
    case QEvent::Leave: {
        m_arrivalPending = false;
        // The host may delete the control in the MouseMove this raises.
        QPointer<Plimsor> self(this);
        pointerLeft();
        if (!self)
            return true;
        break;
    }
    case QEvent::EnabledChange:
        // A disabled control gets no mouse notifications: it watches nothing.
        if (!isEnabled()) {
            stopWatchingUntilItCanReact();
            m_leftPressed = false;
        } else {
            reactAgainLater();
        }
        break;
    case QEvent::WindowBlocked:
        // A modal window opened from one of the host's handlers has the pointer now.
        stopWatchingUntilItCanReact();
        m_leftPressed = false;
        break;
    case QEvent::WindowUnblocked:
        reactAgainLater();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void Plimsor::reactAgainLater()
{
    // Once the host's handler that enabled, showed or unblocked it has run, and the modal
    // window is gone for good.
    QMetaObject::invokeMethod(this, [this] { reactAgain(); }, Qt::QueuedConnection);
}

void Plimsor::showEvent(QShowEvent *event)
{
    reactAgainLater();
    QWidget::showEvent(event);
}

void Plimsor::hideEvent(QHideEvent *event)
{
    stopWatchingUntilItCanReact();
    m_leftPressed = false;
    QWidget::hideEvent(event);
}
