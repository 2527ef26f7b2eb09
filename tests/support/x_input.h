#pragma once

// Input as a user's: the pointer and keyboard of the test's X display, driven with xdotool,
// so that the events come from the X server through the window manager, focus, Qt's own
// double-click making and every event filter on the way. For tests that run under Xvfb.
//
//   if (!XInput::available()) GTEST_SKIP();
//   XInput::doubleClick(widget->mapToGlobal(widget->rect().center()));
//   XInput::key(QStringLiteral("Escape"));          // to the window that has the focus

#include <QPoint>
#include <QString>
#include <QStringList>

namespace XInput {

// The xcb platform with xdotool on the path.
bool available();
// Runs xdotool and waits for it. The test's own events wait meanwhile, so all that one call
// sends reaches the test's windows in one batch.
bool xdotool(const QStringList &args);
bool moveTo(QPoint global);
// Moves there and clicks a button (1 left, 3 right) count times, as quickly as a user's
// double-click.
bool click(QPoint global, int button = 1, int count = 1);
bool doubleClick(QPoint global);
// Presses and releases a key (an X key name: "Escape", "Return", "ctrl+a").
bool key(const QString &name);

} // namespace XInput
