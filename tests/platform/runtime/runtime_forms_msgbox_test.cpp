/*
 * Covers two pieces of the runtime: the registry of loaded windows, and message and input boxes
 * answered by a test hook in place of a user. Windows are listed in load order and found by object
 * name. The hook records each box and takes queued answers in order; the tests compare exact
 * counts, so they need to start with no windows loaded and no records left.
 */
#include "platform/runtime/forms.h"
#include "platform/runtime/msg_box.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

namespace {

// The object name is what the registry looks a window up by.
QWidget *makeForm(const QString &name)
{
    auto *w = new QWidget;
    w->setObjectName(name);
    return w;
}

} // namespace

TEST(RuntimeForms, LoadOrderFindAndUnload)
{
    QWidget *a = makeForm(QStringLiteral("MainForm"));
    QWidget *b = makeForm(QStringLiteral("Form_WMP"));
    QWidget *c = makeForm(QStringLiteral("form_wmp"));
    Forms::Load(a);
    Forms::Load(b);
    Forms::Load(c);
    // Loading a window again neither adds a second entry nor moves it: the order stays a, b, c.
    Forms::Load(a);
    ASSERT_EQ(Forms::Count(), 3);
    EXPECT_EQ(Forms::All(), (QList<QWidget *>{a, b, c}));
    EXPECT_EQ(Forms::Find(QStringLiteral("Form_WMP")), b);
    EXPECT_EQ(Forms::Find(QStringLiteral("form_wmp")), c);
    // Names are matched by case, so this spelling finds neither of the two similar windows.
    EXPECT_FALSE(Forms::IsLoaded(QStringLiteral("FORM_WMP")));

    QPointer<QWidget> gone = b;
    Forms::Unload(QStringLiteral("Form_WMP"));
    EXPECT_FALSE(Forms::IsLoaded(QStringLiteral("Form_WMP")));
    EXPECT_FALSE(gone.isNull());
    // Unload takes the window off the list at once but deletes it later; with no event loop
    // running, the deferred delete is sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());
    EXPECT_EQ(Forms::All(), (QList<QWidget *>{a, c}));

    // A window destroyed behind the registry's back is not loaded any more.
    delete c;
    EXPECT_EQ(Forms::All(), (QList<QWidget *>{a}));
    Forms::Unload(a);
}

TEST(RuntimeMsgBox, HookRecordsAndAnswers)
{
    EXPECT_EQ(MsgBox(QStringLiteral("找不到数据库文件!"), Vb::vbCritical), Vb::vbOK);
    // With no answer queued the hook picks the default button, and vbDefaultButton2 makes that the
    // second of Yes and No.
    EXPECT_EQ(MsgBox(QStringLiteral("删除？"), Vb::vbYesNo | Vb::vbQuestion | Vb::vbDefaultButton2), Vb::vbNo);
    MsgBoxTestHook::QueueAnswer(Vb::vbYes);
    EXPECT_EQ(MsgBox(QStringLiteral("again"), Vb::vbYesNo), Vb::vbYes);
    EXPECT_EQ(MsgBox(QStringLiteral("own title"), Vb::vbOKOnly, QStringLiteral("Other")), Vb::vbOK);

    const auto records = MsgBoxTestHook::Records();
    ASSERT_EQ(records.size(), 4);
    EXPECT_EQ(records[0].prompt, QStringLiteral("找不到数据库文件!"));
    EXPECT_EQ(records[0].title, QStringLiteral("Orvenda"));
    // The mask 0x70 keeps the icon bits and drops the button set and the default button.
    EXPECT_EQ(records[0].buttons & 0x70, Vb::vbCritical);
    EXPECT_FALSE(records[0].input);
    EXPECT_EQ(records[3].title, QStringLiteral("Other"));
}

TEST(RuntimeMsgBox, InputBoxTrimsAndCancelGivesEmpty)
{
    MsgBoxTestHook::QueueInput(QStringLiteral("  新专辑 \t "));
    // nullopt plays the user pressing Cancel.
    MsgBoxTestHook::QueueInput(std::nullopt);
    MsgBoxTestHook::QueueInput(QStringLiteral("   "));
    // Only spaces are trimmed. The tab ends the trimming on the right, so the space before it
    // stays while the one after it goes.
    EXPECT_EQ(InputBox(QStringLiteral("名称"), QString(), QStringLiteral("默认")), QStringLiteral("新专辑 \t"));
    EXPECT_EQ(InputBox(QStringLiteral("名称")), QString());
    EXPECT_EQ(InputBox(QStringLiteral("名称")), QString());
    EXPECT_EQ(InputBox(QStringLiteral("no answer queued")), QString());
    const auto records = MsgBoxTestHook::Records();
    ASSERT_EQ(records.size(), 4);
    EXPECT_TRUE(records[0].input);
    // The default text is recorded for the test to check; the queued input is what gets returned.
    EXPECT_EQ(records[0].defaultText, QStringLiteral("默认"));
    EXPECT_EQ(records[0].title, QStringLiteral("Orvenda"));
}
