/*
 * Builds Qt mouse and key events on the stack and delivers them with sendEvent, which returns
 * after the widget has handled them, so a test can check the outcome on its next line.
 */
#include "tests/controls/control_test_util.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace ControlTest {

void mouse(QWidget *w, int type, QPointF pos, Qt::MouseButton button, Qt::MouseButtons buttons,
           Qt::KeyboardModifiers mods)
{
    QMouseEvent ev(static_cast<QEvent::Type>(type), pos, w->mapToGlobal(pos), button, buttons, mods);
    QApplication::sendEvent(w, &ev);
}

void press(QWidget *w, QPointF pos, Qt::MouseButton button, Qt::KeyboardModifiers mods)
{
    // The pressed button is also part of the buttons state, as in a real press.
    mouse(w, QEvent::MouseButtonPress, pos, button, button, mods);
}

void move(QWidget *w, QPointF pos, Qt::MouseButtons buttons)
{
    mouse(w, QEvent::MouseMove, pos, Qt::NoButton, buttons);
}

void release(QWidget *w, QPointF pos, Qt::MouseButton button, Qt::KeyboardModifiers mods)
{
    // The state after the release holds no button.
    mouse(w, QEvent::MouseButtonRelease, pos, button, Qt::NoButton, mods);
}

void key(QWidget *w, int type, int qtKey, Qt::KeyboardModifiers mods, const QString &text)
{
    QKeyEvent ev(static_cast<QEvent::Type>(type), qtKey, mods, text);
    QApplication::sendEvent(w, &ev);
}

} // namespace ControlTest
