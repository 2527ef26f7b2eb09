#pragma once

// How an entry its engine could not play ends, the same for every player window: "无法播放" in
// its row, the file and the reason in the status bar, and a box when the user started the play
// himself (auto-advance would pile up boxes over a list of broken entries). The window itself
// unloads first; the box is posted, so it never opens inside an engine's signal.
//
//   PlayerWindows::reportCannotPlay(key, engineText, PlayerWindows::startedByHand());
//   PlayerWindows::CannotPlay failure{key, engineText, byHand};
//   failure.headline = QStringLiteral("QuickTime无法打开播放该文件！");   // instead of "无法播放"
//   failure.advice = QStringLiteral("请确认DVD光盘有没有放入光驱！");      // last line of the box
//   PlayerWindows::reportCannotPlay(failure);
//
// The engine's own words (libmpv's, Ruffle's, the file system's) are mostly English: the
// reason is said in Chinese, with the engine's text after it in brackets.
//   PlayerWindows::failureReason("loading failed")  ->  "文件无法载入（loading failed）"

#include "platform/runtime/msg_box.h"

#include <QString>

namespace PlayerWindows {

struct CannotPlay {
    QString key;        // the entry: path or address
    QString reason;     // the engine's text, or a reason of ours
    bool byHand = true; // started by the user, not by auto-advance
    QString headline = QStringLiteral("无法播放");
    QString advice;
    int icon = Vb::vbExclamation;
};

void reportCannotPlay(const CannotPlay &failure);
void reportCannotPlay(const QString &key, const QString &reason, bool byHand);

// A failure's box is posted and not up yet: auto-advance starts the next entry once the box
// is up, under it, not before it.
bool cannotPlayBoxWaiting();

// The message the status bar and the box show: "<headline> <file>：<reason>".
QString cannotPlayText(const CannotPlay &failure);

// A reason in the user's language; text that is Chinese already stays as it is.
QString failureReason(const QString &engineText);

// The name of the entry as the user knows it: the file name, or the folder's for a folder.
QString entryName(const QString &key);

} // namespace PlayerWindows
