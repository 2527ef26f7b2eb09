#pragma once

// The one notification-area icon of the program: added at start-up, removed at exit.
// A left click shows the main window; a right click opens the menu given as its pop-up.

#include <QString>

class QMenu;
class QSystemTrayIcon;
class QWidget;

namespace modTray {

// Adds the icon with the window's icon (or the icon file when it exists). Tips are cut
// to 127 bytes. Gives the icon, or nullptr when there is no tray on this desktop.
QSystemTrayIcon *AddTrayIcon(QWidget *owner, const QString &tip, const QString &iconFile, int unused);
// Shows a balloon on the icon (information icon for kind 1). Texts are cut to 255 bytes,
// titles to 63. Nothing happens without a tray.
void ShowTrayBalloon(QWidget *owner, const QString &text, const QString &title, int iconKind);
void RemoveTrayIcon();
QSystemTrayIcon *icon();
// Whether the desktop has a tray that can show the icon.
bool available();
// Whether the icon is in a tray now: added, shown, and a tray host there.
bool shownInTray();

// Cuts a text to at most maxBytes UTF-8 bytes, on a character boundary.
QString cutToBytes(const QString &text, int maxBytes);

} // namespace modTray
