#pragma once

#include <QPoint>
#include <QStringList>
#include <Qt>

class QWidget;
class QObject;

namespace ControlTest {

// Sends one mouse event straight to a widget (press, move, release or double click).
void mouse(QWidget *w, int type, QPointF pos, Qt::MouseButton button, Qt::MouseButtons buttons,
           Qt::KeyboardModifiers mods = Qt::NoModifier);
void press(QWidget *w, QPointF pos, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers mods = Qt::NoModifier);
void move(QWidget *w, QPointF pos, Qt::MouseButtons buttons = Qt::LeftButton);
void release(QWidget *w, QPointF pos, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers mods = Qt::NoModifier);
void key(QWidget *w, int type, int qtKey, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString &text = QString());

} // namespace ControlTest
