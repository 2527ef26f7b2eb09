#pragma once

// The right-click menu of the RealPlayer and DVD windows: the window's Msghook aimed at our
// own widget under the window's centre, with the shared message handler.
//
//   connectPlayerHook(Msghook1, menuReal菜单);          // once, in the constructor
//   Module1::HookPlayerWindowMessages(Msghook1, this);  // on every paint/show/resize
//
// 516 (right press) opens the menu and is kept; 515 (left double click) and 274 are kept;
// 513 (left press) is handed on to the widget unchanged, and so is 515 while the picture is
// full screen, where a double-click leaves full screen.

class Msghook;
class QMenu;
class QWidget;

namespace Module1 {
void HookPlayerWindowMessages(Msghook &hook, QWidget *window);
}

void connectPlayerHook(Msghook &hook, QMenu *menu);
