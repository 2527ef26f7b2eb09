#pragma once
// The order of a start around the first window: what the window does not need in order to
// appear (the selected album's play list, which may hold 100,000 rows) waits until the
// window has painted once, so the frame, menus and album tree are up first.
//   FirstShow::setDeferring(true);                        // the real start only
//   FirstShow::afterFirstPaint(window, [] { load(); });   // deferred, or at once when not deferring
//   FirstShow::whenDone([] { takeCommandLines(); });       // after that work, in order
#include <QWidget>

#include <functional>

namespace FirstShow {

void setDeferring(bool deferring);
bool deferring();
// Runs work after the widget's first paint (or a short while after, when it never paints);
// at once when not deferring. Several works run in the order given; callbacks of whenDone()
// follow the last of them.
void afterFirstPaint(QWidget *widget, std::function<void()> work);
// Runs then after the deferred work, or at once when nothing waits.
void whenDone(std::function<void()> then);

} // namespace FirstShow
