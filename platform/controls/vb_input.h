#pragma once

// Mouse buttons, shift states and key codes as the windows' handlers expect them:
//   button: 1 left, 2 right, 4 middle;  shift: 1 Shift, 2 Ctrl, 4 Alt;
//   key codes: 13 Enter, 27 Esc, 46 Delete, 116 F5, letters and digits as their upper-case ASCII.
// raiseMouse/raiseKey/raiseKeyPress turn a view's Qt events into its VB-style signals.
#include <QAbstractItemView>
#include <QDropEvent>
#include <QString>
#include <Qt>

class QMimeData;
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

// Drag and drop (manual drop mode): states of OLEDragOver and drop effects.
constexpr int vbEnter = 0;
constexpr int vbLeave = 1;
constexpr int vbOver = 2;
constexpr int vbDropEffectNone = 0;
constexpr int vbDropEffectCopy = 1;
constexpr int vbDropEffectMove = 2;

int button(Qt::MouseButton b);
int buttons(Qt::MouseButtons b);
int shift(Qt::KeyboardModifiers m);
// The key code of a Qt key, 0 for keys without one.
int keyCode(int qtKey);

// The arguments of a MouseDown/MouseUp/MouseMove event: the button that changed (the
// buttons held, for a move), the shift state and the point in the control's own pixels.
struct MouseArgs {
    int button = 0;
    int shift = 0;
    int x = 0;
    int y = 0;
};
MouseArgs mouseArgs(QWidget *control, QWidget *receiver, const QMouseEvent *e);

// Raises a view's MouseDown/MouseUp/MouseMove signal for an event its viewport received.
template <typename View>
void raiseMouse(View *view, const QMouseEvent *e, void (View::*signal)(int, int, int, int))
{
    const MouseArgs a = mouseArgs(view, view->viewport(), e);
    (view->*signal)(a.button, a.shift, a.x, a.y);
}

// Raises KeyDown/KeyUp; true when the handler swallowed the key by setting its code to 0.
template <typename View>
bool raiseKey(View *view, int qtKey, Qt::KeyboardModifiers modifiers, void (View::*signal)(int &, int))
{
    int code = keyCode(qtKey);
    if (code == 0)
        return false;
    (view->*signal)(code, shift(modifiers));
    return code == 0;
}

// Raises KeyPress with the character typed; true when the handler swallowed it (KeyAscii = 0).
template <typename View>
bool raiseKeyPress(View *view, const QString &typed, void (View::*signal)(int &))
{
    if (typed.isEmpty() || !typed.at(0).isPrint())
        return false;
    int keyAscii = typed.at(0).unicode();
    (view->*signal)(keyAscii);
    return keyAscii == 0;
}

int dropEffect(Qt::DropAction action);
// Gives the event the effect a handler chose; true when something may be dropped.
bool applyDropEffect(QDropEvent *e, int effect);

// Raises OLEDragOver (data, effect&, button, shift, x, y, state) for an event on the viewport.
template <typename View>
bool raiseDragOver(View *view, QDropEvent *e, int state,
                   void (View::*signal)(const QMimeData *, int &, int, int, int, int, int))
{
    const QPoint p = view->viewport()->mapTo(view, e->position().toPoint());
    int effect = dropEffect(e->proposedAction());
    (view->*signal)(e->mimeData(), effect, buttons(e->buttons()), shift(e->modifiers()), p.x(), p.y(), state);
    return applyDropEffect(e, effect);
}

// Raises OLEDragDrop (data, effect&, button, shift, x, y).
template <typename View>
void raiseDragDrop(View *view, QDropEvent *e, void (View::*signal)(const QMimeData *, int &, int, int, int, int))
{
    const QPoint p = view->viewport()->mapTo(view, e->position().toPoint());
    int effect = dropEffect(e->proposedAction());
    (view->*signal)(e->mimeData(), effect, buttons(e->buttons()), shift(e->modifiers()), p.x(), p.y());
    applyDropEffect(e, effect);
}

} // namespace VbInput
