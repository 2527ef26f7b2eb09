/*
 * Turns the mouse button events of one widget into numbered messages and lets a handler decide
 * whether the widget still gets them. The event filter packs a switched-on press, release or
 * double click into msg, wParam and lParam, records them in m_intercepted and emits message(). A
 * handler that calls InvokeWindowProc with those same values during the emit marks the record, and
 * the filter then lets the original event through. Other values in range make InvokeWindowProc
 * build a new event and send it to the widget.
 */
#include "platform/media/message_hook.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>

namespace {

constexpr int kLeftDown = 513;
constexpr int kRightDown = 516;
constexpr int kMiddleDown = 519;

// The message for a mouse event: the button's press number, +1 release, +2 double click.
int messageFor(const QMouseEvent &event)
{
    int base = 0;
    switch (event.button()) {
    case Qt::LeftButton: base = kLeftDown; break;
    case Qt::RightButton: base = kRightDown; break;
    case Qt::MiddleButton: base = kMiddleDown; break;
    default: return 0;
    }
    switch (event.type()) {
    case QEvent::MouseButtonPress: return base;
    case QEvent::MouseButtonRelease: return base + 1;
    case QEvent::MouseButtonDblClick: return base + 2;
    default: return 0;
    }
}

qintptr keyFlags(const QMouseEvent &event)
{
    qintptr flags = 0;
    // On a release Qt's buttons() no longer holds the button just let go, so button() is added: a
    // left release still carries flag 1.
    const Qt::MouseButtons buttons = event.buttons() | event.button();
    if (buttons & Qt::LeftButton) flags |= 1;
    if (buttons & Qt::RightButton) flags |= 2;
    if (event.modifiers() & Qt::ShiftModifier) flags |= 4;
    if (event.modifiers() & Qt::ControlModifier) flags |= 8;
    if (buttons & Qt::MiddleButton) flags |= 16;
    return flags;
}

} // namespace

Msghook::Msghook(QObject *parent)
    : QObject(parent)
{
}

Msghook::~Msghook()
{
    if (m_target)
        m_target->removeEventFilter(this);
}

void Msghook::setHwndHook(QWidget *target)
{
    if (target == m_target)
        return;
    if (m_target)
        m_target->removeEventFilter(this);
    m_target = target;
    if (target)
        target->installEventFilter(this);
}

void Msghook::setMessage(int msg, bool on)
{
    if (on)
        m_messages.insert(msg);
    else
        m_messages.remove(msg);
}

bool Msghook::eventFilter(QObject *watched, QEvent *event)
{
    if (m_passing || watched != m_target)
        return false;
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick)
        return false;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    const int msg = messageFor(*mouse);
    if (!msg || !Message(msg))
        return false;
    const QPoint pos = mouse->position().toPoint();
    // The masks keep a negative coordinate inside its own 16 bits: x = -1, y = 5 packs to 0x5ffff,
    // and the qint16 casts in InvokeWindowProc turn 0xffff back into -1.
    const qintptr lParam = (qintptr(pos.y() & 0xffff) << 16) | qintptr(pos.x() & 0xffff);
    long result = 0;
    const qintptr wParam = keyFlags(*mouse);
    // Handed on unchanged from inside the handler, the widget gets the very event: a copy
    // would be a new press to Qt, which then never makes a double-click of the user's two.
    const Intercepted outer = m_intercepted;
    m_intercepted = {msg, wParam, lParam, watched, false};
    QPointer<Msghook> alive(this);
    emit message(msg, wParam, lParam, &result);
    // The handler may delete the hook: then the message stays caught.
    if (!alive)
        return true;
    const bool handOn = m_intercepted.handOn;
    // A handler that runs an event loop can cause a nested message; restoring the outer record
    // lets the enclosing handler still hand on its own.
    m_intercepted = outer;
    return !handOn;
}

void Msghook::InvokeWindowProc(int msg, qintptr wParam, qintptr lParam)
{
    QWidget *target = m_target;
    if (!target || msg < kLeftDown || msg > kMiddleDown + 2)
        return;
    Intercepted &now = m_intercepted;
    // Outside a handler the record's msg is 0, which the range check above excludes, so this
    // matches only during an emit. A second identical call finds handOn set and sends a copy.
    if (now.msg == msg && now.wParam == wParam && now.lParam == lParam && now.widget == target && !now.handOn) {
        now.handOn = true;
        return;
    }
    // Each button owns three consecutive numbers: 517 gives offset 1, a release, and lies between
    // 516 and 519, so it is the right button.
    const int offset = (msg - kLeftDown) % 3;
    const Qt::MouseButton button = msg < kRightDown ? Qt::LeftButton : msg < kMiddleDown ? Qt::RightButton : Qt::MiddleButton;
    const QEvent::Type type = offset == 0 ? QEvent::MouseButtonPress
                              : offset == 1 ? QEvent::MouseButtonRelease : QEvent::MouseButtonDblClick;
    const QPointF pos(qint16(lParam & 0xffff), qint16((lParam >> 16) & 0xffff));
    Qt::KeyboardModifiers modifiers;
    if (wParam & 4) modifiers |= Qt::ShiftModifier;
    if (wParam & 8) modifiers |= Qt::ControlModifier;
    const Qt::MouseButtons buttons = offset == 1 ? Qt::MouseButtons() : Qt::MouseButtons(button);
    QMouseEvent event(type, pos, target->mapToGlobal(pos), button, buttons, modifiers);
    // sendEvent runs the filter before it returns; without this flag the copy would be caught and
    // raised as a message again.
    m_passing = true;
    QApplication::sendEvent(target, &event);
    m_passing = false;
}
