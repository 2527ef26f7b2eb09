#pragma once

// The program's own icon: one picture (data/icons/quorbel.svg) in PNG sizes from 16 to 256
// pixels, compiled in. The main window, the tray icon and the desktop entry ("quorbel") show it.
// A window gives the window system every size of its icon when it is made, each decoded
// first: a start that defers its work shows its window with the sizes of title bars, task
// bars and trays, and adds the large ones after the first paint.
//   window->setWindowIcon(ProgramIcon::forStart());
//   ProgramIcon::completeAfterFirstPaint(window);

#include <QIcon>
#include <QList>

class QWidget;

namespace ProgramIcon {

QIcon icon();
QList<int> sizes();
// The whole icon, or on a deferring start only its small sizes.
QIcon forStart();
// The whole icon for the window and the application once the window has painted.
void completeAfterFirstPaint(QWidget *window);

} // namespace ProgramIcon
