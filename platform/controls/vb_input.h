#pragma once

// Mouse buttons, shift states and key codes as the windows' handlers expect them:
//   button: 1 left, 2 right, 4 middle;  shift: 1 Shift, 2 Ctrl, 4 Alt;
//   key codes: 13 Enter, 27 Esc, 46 Delete, 116 F5, letters and digits as their upper-case ASCII.
#include <Qt>

class QKeyEvent;
class QMouseEvent;

// Key codes the handlers compare against.
namespace VbKey {
constexpr int Back = 8;
constexpr int Tab = 9;
constexpr int Return = 13;
constexpr int Escape = 27;
constexpr int Space = 32;
constexpr int Left = 37;
constexpr int Up = 38;
constexpr int Right = 39;
constexpr int Down = 40;
constexpr int F5 = 116;
} // namespace VbKey

namespace VbInput {

constexpr int vbLeftButton = 1;
constexpr int vbRightButton = 2;
constexpr int vbMiddleButton = 4;

constexpr int vbShiftMask = 1;
constexpr int vbCtrlMask = 2;
constexpr int vbAltMask = 4;

int button(Qt::MouseButton b);
int buttons(Qt::MouseButtons b);
int shift(Qt::KeyboardModifiers m);
// The key code of a Qt key, 0 for keys without one.
int keyCode(int qtKey);

} // namespace VbInput

class QWidget;

namespace VbInput {

// The arguments of a MouseDown/MouseUp/MouseMove event: the button that changed (the
// buttons held, for a move), the shift state and the point in the control's own pixels.
struct MouseArgs {
    int button = 0;
    int shift = 0;
    int x = 0;
    int y = 0;
};
MouseArgs mouseArgs(QWidget *control, QWidget *receiver, const QMouseEvent *e);

} // namespace VbInput
