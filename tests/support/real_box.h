#pragma once

// A real message box (the MsgBox test hook uninstalled) or another modal dialog, answered as a
// user does: its 确定 (the default button) clicked through the X server with xdotool, or from
// here when xdotool is missing. The box runs its own event loop, so the answer comes from a
// timer.
//
//   MsgBoxTestHook::Uninstall();
//   const RealBox::Seen box = RealBox::answer([&] { form->ListView1_DblClick(); });
//   EXPECT_TRUE(box.answered);

#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>

class QDialog;

namespace RealBox {

struct Seen {
    QString text;          // what a message box said (without the invisible break opportunities)
    QStringList shownWith; // the other visible top-level windows when it opened, by name
    QRect frame;           // the box with its frame, on the screen, once placed
    QRect button;          // its 确定 on the screen
    QRect screen;          // the screen's available part
    bool answered = false; // closed by its button
};

struct Steps {
    // Runs once while the box is open.
    std::function<void()> whileOpen;
    // The box is answered once this holds (or after 15 s).
    std::function<bool()> mayAnswer;
    // Looks at the box once it is placed, just before the answer.
    std::function<void(QDialog &)> inspect;
};

// Runs start(), which opens the box (now or from the event loop), and answers it; gives up
// after 90 s. Seen::answered is false when the box went without its answer.
Seen answer(const std::function<void()> &start, const Steps &steps = {});

// Clicks the left button at a point of the screen through the X server; false without xdotool.
bool clickThroughX(QPoint global);

} // namespace RealBox
