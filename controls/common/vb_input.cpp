/*
 * Translates Qt's modifiers, mouse buttons and keys into the plain numbers carried by the
 * controls' events. The functions are independent and keep no state; input without a counterpart
 * yields 0 or adds no bit.
 */
#include "controls/common/vb_input.h"

int vbShiftState(Qt::KeyboardModifiers mods)
{
    int s = 0;
    if (mods & Qt::ShiftModifier)
        s |= 1;
    if (mods & Qt::ControlModifier)
        s |= 2;
    if (mods & Qt::AltModifier)
        s |= 4;
    return s;
}

// Takes one button, the one that caused an event; a combination of held buttons belongs in
// vbButtons.
int vbButton(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 4;
    default: return 0;
    }
}

// Adds up the held buttons: left and right together give 3.
int vbButtons(Qt::MouseButtons buttons)
{
    int b = 0;
    if (buttons & Qt::LeftButton)
        b |= 1;
    if (buttons & Qt::RightButton)
        b |= 2;
    if (buttons & Qt::MiddleButton)
        b |= 4;
    return b;
}

int vbKeyCode(int qtKey)
{
    // Qt numbers these keys by their ASCII characters, capitals for the letters.
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return qtKey;  // the same codes
    // F1 to F24 are consecutive in Qt, so F5 gives 112 + 4 = 116, the value of VbKey::F5.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return 112 + (qtKey - Qt::Key_F1);
    switch (qtKey) {
    case Qt::Key_Backspace: return VbKey::Back;
    // Qt reports Shift+Tab as Key_Backtab; both give 9, and the shift state tells them apart.
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VbKey::Tab;
    // Key_Return is the main key and Key_Enter the keypad one; events do not distinguish them.
    case Qt::Key_Return:
    case Qt::Key_Enter: return VbKey::Return;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Pause: return 19;
    case Qt::Key_CapsLock: return 20;
    case Qt::Key_Escape: return VbKey::Escape;
    case Qt::Key_Space: return VbKey::Space;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return VbKey::Left;
    case Qt::Key_Up: return VbKey::Up;
    case Qt::Key_Right: return VbKey::Right;
    case Qt::Key_Down: return VbKey::Down;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    default: return 0;
    }
}
