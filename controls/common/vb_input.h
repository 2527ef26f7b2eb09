#pragma once

// The numbers the controls' events carry for keys, buttons and modifier keys:
//   vbShiftState(mods)   1 Shift, 2 Ctrl, 4 Alt, added together
//   vbButton(button)     1 left, 2 right, 4 middle, 0 none
//   vbButtons(buttons)   the same for the buttons held
//   vbKeyCode(qtKey)     the key code of a Qt key (A..Z 65..90, F1 112, Enter 13, Space 32,
//                        arrows 37..40, ...); 0 for keys without one

#include <Qt>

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

int vbShiftState(Qt::KeyboardModifiers mods);
int vbButton(Qt::MouseButton button);
int vbButtons(Qt::MouseButtons buttons);
int vbKeyCode(int qtKey);
