/*
 * Turns Qt input values into the small integers declared in vb_input.h, and writes a handler's
 * drop choice back into the Qt event. The raise templates in the header call these functions
 * before they emit a view's signal; the key and drag templates then act on what the handler left
 * in its reference arguments. Nothing here keeps state between calls.
 */
#include "platform/controls/vb_input.h"

namespace VbInput {

int button(Qt::MouseButton b)
{
    switch (b) {
    case Qt::LeftButton:
        return vbLeftButton;
    case Qt::RightButton:
        return vbRightButton;
    case Qt::MiddleButton:
        return vbMiddleButton;
    default:
        return 0;
    }
}

// Held buttons add up as bits: left and right together give 1 | 2 = 3.
int buttons(Qt::MouseButtons b)
{
    int result = 0;
    if (b & Qt::LeftButton)
        result |= vbLeftButton;
    if (b & Qt::RightButton)
        result |= vbRightButton;
    if (b & Qt::MiddleButton)
        result |= vbMiddleButton;
    return result;
}

int shift(Qt::KeyboardModifiers m)
{
    int result = 0;
    if (m & Qt::ShiftModifier)
        result |= vbShiftMask;
    if (m & Qt::ControlModifier)
        result |= vbCtrlMask;
    if (m & Qt::AltModifier)
        result |= vbAltMask;
    return result;
}

int keyCode(int qtKey)
{
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return qtKey; // Qt uses the ASCII codes here
    // Relies on Qt numbering the function keys in a row: F5 is four past F1, so 112 + 4 = 116, the
    // value of VbKey::F5.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F16)
        return 112 + (qtKey - Qt::Key_F1);
    switch (qtKey) {
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Shift:
        return 16;
    case Qt::Key_Control:
        return 17;
    case Qt::Key_Alt:
        return 18;
    case Qt::Key_Pause:
        return 19;
    case Qt::Key_CapsLock:
        return 20;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Space:
        return 32;
    case Qt::Key_PageUp:
        return 33;
    case Qt::Key_PageDown:
        return 34;
    case Qt::Key_End:
        return 35;
    case Qt::Key_Home:
        return 36;
    case Qt::Key_Left:
        return 37;
    case Qt::Key_Up:
        return 38;
    case Qt::Key_Right:
        return 39;
    case Qt::Key_Down:
        return 40;
    case Qt::Key_Insert:
        return 45;
    case Qt::Key_Delete:
        return 46;
    // raiseKey takes 0 as "no code" and raises no signal for such a key.
    default:
        return 0;
    }
}

} // namespace VbInput

#include <QMouseEvent>
#include <QWidget>

namespace VbInput {

int dropEffect(Qt::DropAction action)
{
    switch (action) {
    case Qt::CopyAction:
        return vbDropEffectCopy;
    case Qt::MoveAction:
        return vbDropEffectMove;
    default:
        return vbDropEffectNone;
    }
}

bool applyDropEffect(QDropEvent *e, int effect)
{
    if (effect == vbDropEffectNone) {
        e->ignore();
        return false;
    }
    // Any effect other than none or move ends as a copy, including copy and move combined (3).
    // Plain accept() keeps the action set here, where acceptProposedAction() would put the
    // proposed one back.
    e->setDropAction(effect == vbDropEffectMove ? Qt::MoveAction : Qt::CopyAction);
    e->accept();
    return true;
}

MouseArgs mouseArgs(QWidget *control, QWidget *receiver, const QMouseEvent *e)
{
    MouseArgs a;
    // Qt reports no single button for a move, so the held ones are used there.
    a.button = e->type() == QEvent::MouseMove ? buttons(e->buttons()) : button(e->button());
    a.shift = shift(e->modifiers());
    // A viewport can start inside the control's frame, so its points are shifted to the control's
    // origin.
    const QPoint p = receiver == control ? e->position().toPoint() : receiver->mapTo(control, e->position().toPoint());
    a.x = p.x();
    a.y = p.y();
    return a;
}

} // namespace VbInput
