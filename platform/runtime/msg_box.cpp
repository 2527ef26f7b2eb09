/*
 * Shows message and input boxes that block until answered, and translates between the Vb flag and
 * answer values and Qt's buttons. Both functions first fill a MsgBoxRecord. While the test hook is
 * installed they store that record and answer from the handler, the queues or a fallback, without
 * opening a window. Otherwise they build a Qt dialog, which prepared() places over the active
 * window and gives its title and wrapped prompt.
 */
#include "platform/runtime/msg_box.h"

#include "platform/runtime/app.h"
#include "platform/runtime/box_window.h"
#include "platform/runtime/text.h"

#include <QDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QQueue>

namespace {

struct HookState {
    bool installed = false;
    QQueue<int> answers;
    QQueue<std::optional<QString>> inputs;
    std::function<QVariant(const MsgBoxRecord &)> handler;
    QList<MsgBoxRecord> records;
};

HookState &hook()
{
    static HookState state;
    return state;
}

// The order in a list of these matters: defaultIndex() picks the default button by position.
struct ButtonSpec {
    QMessageBox::StandardButton button;
    int answer;
};

QList<ButtonSpec> buttonsFor(int buttons)
{
    // The low three bits choose the button set; the icon and default-button flags in the same
    // number are masked off. A value without a case gets a lone OK.
    switch (buttons & 7) {
    case Vb::vbOKCancel:
        return {{QMessageBox::Ok, Vb::vbOK}, {QMessageBox::Cancel, Vb::vbCancel}};
    case Vb::vbAbortRetryIgnore:
        return {{QMessageBox::Abort, Vb::vbAbort}, {QMessageBox::Retry, Vb::vbRetry}, {QMessageBox::Ignore, Vb::vbIgnore}};
    case Vb::vbYesNoCancel:
        return {{QMessageBox::Yes, Vb::vbYes}, {QMessageBox::No, Vb::vbNo}, {QMessageBox::Cancel, Vb::vbCancel}};
    case Vb::vbYesNo:
        return {{QMessageBox::Yes, Vb::vbYes}, {QMessageBox::No, Vb::vbNo}};
    case Vb::vbRetryCancel:
        return {{QMessageBox::Retry, Vb::vbRetry}, {QMessageBox::Cancel, Vb::vbCancel}};
    default:
        return {{QMessageBox::Ok, Vb::vbOK}};
    }
}

int defaultIndex(int buttons, int count)
{
    int index = 0;
    if (buttons & Vb::vbDefaultButton2)
        index = 1;
    if (buttons & Vb::vbDefaultButton3)
        index = 2;
    // A position beyond the last button falls back to the first: vbYesNo with vbDefaultButton3
    // gives index 2 of 2 buttons, so 0, which is Yes.
    return index < count ? index : 0;
}

QString captionOr(const QString &title)
{
    return title.isEmpty() ? App::Title() : title;
}

// A box belongs to no window: the one it stands over may unload while it is open (a player
// window whose entry failed) and would delete it with itself. Gives the prompt with its long
// names and addresses made to wrap like words, so the box is never wider than the screen.
QString prepared(QDialog &box, const QString &title, const QString &prompt)
{
    QWidget *over = BoxWindow::activeWindow();
    BoxWindow::standOver(box, over);
    box.setWindowTitle(title);
    // The width comes from the screen of the window underneath, or the primary screen when there
    // is none: 900 pixels available gives 300, while 1920 gives 640, capped at 400.
    return BoxWindow::breakable(prompt, box.fontMetrics(), BoxWindow::longRunWidth(over));
}

} // namespace

int defaultMsgBoxAnswer(int buttons)
{
    const auto specs = buttonsFor(buttons);
    return specs[defaultIndex(buttons, int(specs.size()))].answer;
}

int MsgBox(const QString &prompt, int buttons, const QString &title)
{
    MsgBoxRecord record;
    record.prompt = prompt;
    record.title = captionOr(title);
    record.buttons = buttons;
    HookState &h = hook();
    if (h.installed) {
        // Stored before the handler runs, so Records() called from within it already includes this
        // box.
        h.records.append(record);
        if (h.handler) {
            const QVariant v = h.handler(record);
            // An invalid QVariant means the handler declines; the queued answers and then the
            // default button decide.
            if (v.isValid())
                return v.toInt();
        }
        if (!h.answers.isEmpty())
            return h.answers.dequeue();
        return defaultMsgBoxAnswer(buttons);
    }

    QMessageBox box;
    // Markup characters in a prompt, such as those in a file name, are shown literally.
    box.setTextFormat(Qt::PlainText);
    box.setText(prepared(box, record.title, prompt));
    switch (buttons & 0x70) {
    case Vb::vbCritical: box.setIcon(QMessageBox::Critical); break;
    case Vb::vbQuestion: box.setIcon(QMessageBox::Question); break;
    case Vb::vbExclamation: box.setIcon(QMessageBox::Warning); break;
    case Vb::vbInformation: box.setIcon(QMessageBox::Information); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
    }
    const auto specs = buttonsFor(buttons);
    for (const auto &s : specs)
        box.addButton(s.button);
    // Has to follow the addButton calls, since QMessageBox looks the default up among the buttons
    // it already has.
    box.setDefaultButton(specs[defaultIndex(buttons, int(specs.size()))].button);
    box.exec();
    const auto clicked = box.standardButton(box.clickedButton());
    for (const auto &s : specs)
        if (s.button == clicked)
            return s.answer;
    // Closing the box answers Cancel where there is one, else the default.
    for (const auto &s : specs)
        if (s.answer == Vb::vbCancel)
            return s.answer;
    return defaultMsgBoxAnswer(buttons);
}

QString InputBox(const QString &prompt, const QString &title, const QString &defaultText)
{
    MsgBoxRecord record;
    record.input = true;
    record.prompt = prompt;
    record.title = captionOr(title);
    record.defaultText = defaultText;
    HookState &h = hook();
    std::optional<QString> answer;
    if (h.installed) {
        h.records.append(record);
        if (h.handler) {
            const QVariant v = h.handler(record);
            // Unlike in MsgBox, an installed handler has the last word here: a null result counts
            // as Cancel and the queued inputs are not consulted.
            answer = v.isNull() ? std::nullopt : std::optional<QString>(v.toString());
        } else if (!h.inputs.isEmpty()) {
            // A queued nullopt acts as Cancel. With nothing queued the result is the same, and
            // defaultText is not used as an answer.
            answer = h.inputs.dequeue();
        }
    } else {
        QInputDialog dialog;
        dialog.setInputMode(QInputDialog::TextInput);
        dialog.setLabelText(prepared(dialog, record.title, prompt));
        // QInputDialog has no accessor for its label, so it is looked up as a child. Without word
        // wrap the break points added by prepared() would have no effect.
        if (auto *label = dialog.findChild<QLabel *>())
            label->setWordWrap(true);
        dialog.setTextValue(defaultText);
        if (dialog.exec() == QDialog::Accepted)
            answer = dialog.textValue();
    }
    // Cancel gives a null QString, while accepted text is trimmed.
    return answer ? Text::Trim(*answer) : QString();
}

void MsgBoxTestHook::Install()
{
    hook().installed = true;
}

void MsgBoxTestHook::Uninstall()
{
    // Replacing the whole state also drops queued answers, records and the handler.
    hook() = HookState{};
}

bool MsgBoxTestHook::IsInstalled()
{
    return hook().installed;
}

void MsgBoxTestHook::QueueAnswer(int answer)
{
    hook().answers.enqueue(answer);
}

void MsgBoxTestHook::QueueInput(const std::optional<QString> &answer)
{
    hook().inputs.enqueue(answer);
}

void MsgBoxTestHook::SetHandler(std::function<QVariant(const MsgBoxRecord &)> handler)
{
    hook().handler = std::move(handler);
}

QList<MsgBoxRecord> MsgBoxTestHook::Records()
{
    return hook().records;
}

// Leaves the hook installed, so later boxes still open no window and fall back to their defaults.
void MsgBoxTestHook::Clear()
{
    HookState &h = hook();
    h.records.clear();
    h.answers.clear();
    h.inputs.clear();
    h.handler = nullptr;
}
