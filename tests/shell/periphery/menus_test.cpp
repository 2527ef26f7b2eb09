// The help menu's windows opened from the real main window, as the user opens them.
#include "platform/controls/rich_text_box.h"
#include "platform/runtime/forms.h"
#include "shell/about.h"
#include "shell/instructions.h"
#include "shell/main_form.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QCoreApplication>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QTimer>

TEST(PeripheryMenus, AboutOpensModallyOverTheMainWindow)
{
    MainForm form;
    form.show();
    QString caption, version;
    // The callback is queued before trigger() because trigger() returns only after the modal
    // window is closed. The window's own event loop runs it, and its click on cmdOK ends that
    // loop. If another window or none is modal, both strings stay empty and the checks below fail.
    QTimer::singleShot(0, [&] {
        if (auto *about = qobject_cast<frmAbout *>(QApplication::activeModalWidget())) {
            caption = about->windowTitle();
            version = about->lblVersion->text();
            about->cmdOK->click();
        }
    });
    form.menu关于->trigger();
    EXPECT_EQ(caption, QStringLiteral("关于 Orvenda"));
    EXPECT_TRUE(version.startsWith(QStringLiteral("版本 ")));
    // Deferred deletions wait for an event loop, and none runs here, so they are delivered by hand
    // before asking whether the form is still loaded.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(Forms::IsLoaded(QStringLiteral("frmAbout")));
    Forms::Reset();
}

TEST(PeripheryMenus, InstructionsOpenWithoutBlockingAndRunTheCheckOnce)
{
    int probes = 0;
    userage::probeHook = [&] {
        ++probes;
        return ComponentCheck::Machine{};
    };
    MainForm form;
    form.show();
    form.menu使用说明->trigger();
    auto *w = Forms::Find<userage>(QStringLiteral("userage"));
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // Six components, the audio output and the mixer.
    EXPECT_EQ(w->RichTextBox1->Text().count(QLatin1Char('\n')), 8);
    // Chosen again while open: the same window, no new check.
    form.menu使用说明->trigger();
    // The hook runs once for each check, so a count still at 1 shows that the second choice reused
    // the open window.
    EXPECT_EQ(probes, 1);
    w->Command1_Click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    form.menu使用说明->trigger();
    EXPECT_EQ(probes, 2);
    // The hook holds a reference to the local counter and must not outlive this test.
    userage::probeHook = nullptr;
    Forms::Find<userage>(QStringLiteral("userage"))->Command1_Click();
    Forms::Reset();
}
