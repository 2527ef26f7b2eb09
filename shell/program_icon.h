#pragma once

// The program's own icon: one picture (data/icons/quorbel.svg) in PNG sizes from 16 to 256
// pixels, compiled in. The main window, the tray icon and the desktop entry ("quorbel") show it.

#include <QIcon>
#include <QList>

namespace ProgramIcon {

QIcon icon();
QList<int> sizes();

} // namespace ProgramIcon
