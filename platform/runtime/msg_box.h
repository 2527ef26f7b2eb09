#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

// Message and input boxes captioned with the application title. Every box goes through
// here so that tests can answer them.
namespace Vb {
// Buttons
constexpr int vbOKOnly = 0;
constexpr int vbOKCancel = 1;
constexpr int vbAbortRetryIgnore = 2;
constexpr int vbYesNoCancel = 3;
constexpr int vbYesNo = 4;
constexpr int vbRetryCancel = 5;
// Icons
constexpr int vbCritical = 16;
constexpr int vbQuestion = 32;
constexpr int vbExclamation = 48;
constexpr int vbInformation = 64;
// Default button
constexpr int vbDefaultButton2 = 256;
constexpr int vbDefaultButton3 = 512;
// Answers
constexpr int vbOK = 1;
constexpr int vbCancel = 2;
constexpr int vbAbort = 3;
constexpr int vbRetry = 4;
constexpr int vbIgnore = 5;
constexpr int vbYes = 6;
constexpr int vbNo = 7;
} // namespace Vb

// Shows a message box; returns the answer (Vb::vbOK, Vb::vbYes, ...).
int MsgBox(const QString &prompt, int buttons = Vb::vbOKOnly, const QString &title = QString());

// Shows an input box. The answer is trimmed of spaces; Cancel and an empty answer give "".
QString InputBox(const QString &prompt, const QString &title = QString(), const QString &defaultText = QString());

// What tests see of every box.
struct MsgBoxRecord {
    bool input = false;        // an input box
    QString prompt;
    QString title;             // the caption shown
    int buttons = 0;           // button, icon and default flags (message boxes)
    QString defaultText;       // input boxes
};

// Test hook: when installed, no box is shown; each is recorded and answered from a queue,
// else with its default button (message box) or Cancel (input box).
class MsgBoxTestHook {
public:
    static void Install();
    static void Uninstall();
    static bool IsInstalled();
    static void QueueAnswer(int answer);
    static void QueueInput(const std::optional<QString> &answer);
    // A handler, when set, answers instead of the queue: an int for a message box,
    // a QString (or a null QVariant for Cancel) for an input box.
    static void SetHandler(std::function<QVariant(const MsgBoxRecord &)> handler);
    static QList<MsgBoxRecord> Records();
    static void Clear();
};

// The answer a message box gives when the user just presses Enter.
int defaultMsgBoxAnswer(int buttons);
