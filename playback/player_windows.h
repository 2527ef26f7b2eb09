#pragma once

// What every player window shares with the main window: the window names, the play-state
// and progress reports into the transport bar, and the one way to unload a player window.
//
//   PlayerWindows::isPlayerWindow(w)        one of the six player window names, exactly
//   PlayerWindows::loaded()                 the loaded player windows, in load order
//   PlayerWindows::reportPlaying() / reportIdle() / reportProgress(max, value)
//   PlayerWindows::unload(w)                runs the window's Form_Unload once, then Forms::Unload
//   PlayerWindows::markPlayingRow(key, text) writes text into the size column of the row
//                                            being played when its key is `key`
//   PlayerWindows::reportCannotPlay(...)     an engine's failure, told the user (cannot_play.h)
//
// A player window exposes Q_INVOKABLE void Form_Unload(); unload() calls it before the window
// leaves the loaded list. Nothing here deletes a window at once (Forms::Unload defers it).

#include <QList>
#include <optional>
#include <QString>
#include <QStringList>

class QWidget;

namespace PlayerWindows {

const QStringList &names();
bool isPlayerWindow(const QWidget *w);
QList<QWidget *> loaded();
QWidget *first();

void reportPlaying();
void reportIdle();
// Max, then Min = 0, then Value; a step without a value (a failed read) is skipped.
void reportProgress(std::optional<int> max, std::optional<int> value);

// A window without a picture hides when the main window hides such windows (or cannot be
// asked), else shows; a window with a picture shows.
void showByPicture(QWidget *w, bool hasPicture);

void unload(QWidget *w);
void markPlayingRow(const QString &key, const QString &text);

// Whether the entry starting now was started by the user (not by auto-advance).
bool startedByHand();

} // namespace PlayerWindows
