#pragma once

// Boxes and dialogs that stand over a window without belonging to it, and fit the screen.
//
//   QMessageBox box;                                  // no parent: nothing can take it away
//   BoxWindow::standOver(box, BoxWindow::activeWindow());
//   box.setText(BoxWindow::breakable(text, box.fontMetrics(), BoxWindow::longRunWidth(&box)));
//
// A window may unload while a box over it runs its own event loop (a player window whose
// entry failed goes by a deferred delete): had it owned the box, it would delete it with itself.

#include <QString>

class QFontMetrics;
class QRect;
class QWidget;

namespace BoxWindow {

// The application's active window when it is shown, else null.
QWidget *activeWindow();

// Keeps `dialog` (a top-level of its own) above `over` and centred on it; `over` may go
// while the dialog is open. Call before showing the dialog.
void standOver(QWidget &dialog, QWidget *over);

// The part of the screen a window may take: the screen of `near` (else the primary one).
QRect availableGeometry(const QWidget *near);

// A run of text without a place to break it (a long path, an address, a name of one word)
// that is wider than this is made breakable between any two of its characters.
int longRunWidth(const QWidget *near);

// The text with an invisible break opportunity (U+200B) between the characters of every run
// that has none and is wider than `width`, so that word wrap can break it like any words.
QString breakable(const QString &text, const QFontMetrics &metrics, int width);

// The text without the break opportunities breakable() put in.
QString unbroken(const QString &text);

} // namespace BoxWindow
