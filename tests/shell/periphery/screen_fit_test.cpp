// Windows and boxes with long texts on a real screen of known width (Xvfb, 1280 and 1024 px, with
// openbox): long names and addresses wrap, and the window, its frame and its buttons stay on
// the screen, where the user clicks 确定 through the X server.
#include "platform/runtime/box_window.h"
#include "platform/runtime/forms.h"
#include "platform/runtime/msg_box.h"
#include "shell/about.h"
#include "shell/settings_facade.h"
#include "tests/support/real_box.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QScopeGuard>
#include <QStringList>
#include <QWidget>

#include <memory>

namespace {

// Each test here shows real windows and needs both an X display and a window manager. SetUp skips
// the test when either is absent; TearDown still runs after a skip, when wm is null, and resetting
// a null pointer does nothing.
class ScreenFitUnderWindowManager : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X display; the ctest entries periphery_screen_fit_*_xvfb run it under Xvfb";
        if (!TestEnv::WindowManager::available())
            GTEST_SKIP() << "openbox is not installed (scripts/setup installs it)";
        // The window manager must run before the main window is shown, since the wait below is for
        // the frame that it puts around that window.
        wm = std::make_unique<TestEnv::WindowManager>();
        ASSERT_TRUE(wm->started());
        // The hook is taken out so that MsgBox opens a real window that can be measured and
        // clicked. TearDown puts it back for the tests that follow in the same process.
        MsgBoxTestHook::Uninstall();
        // A main window for the boxes to stand over.
        main.setWindowTitle(QStringLiteral("Orvenda"));
        main.resize(640, 480);
        main.show();
        // With no frame the two rectangles are equal; they differ once the window manager has
        // added its title bar and borders.
        ASSERT_TRUE(TestEnv::waitFor([&] { return main.frameGeometry() != main.geometry(); }, 10000));
        main.activateWindow();
        // Focus is waited for but not required: the result is dropped, and after five seconds the
        // test goes on without it.
        TestEnv::waitFor([&] { return QGuiApplication::focusWindow() == main.windowHandle(); }, 5000);
    }
    void TearDown() override
    {
        MsgBoxTestHook::Install();
        Forms::Reset();
        wm.reset();
    }

    // The failed ASSERT_TRUE leaves only this function, so the caller's own checks still run. It
    // comes first because the rectangles tell nothing about a box that was not answered.
    static void expectOnScreen(const RealBox::Seen &seen)
    {
        ASSERT_TRUE(seen.answered) << "确定 could not be clicked on the screen";
        EXPECT_TRUE(seen.screen.contains(seen.frame))
            << "the window " << seen.frame.x() << "," << seen.frame.y() << " " << seen.frame.width() << "x"
            << seen.frame.height() << " leaves the screen " << seen.screen.width() << "x" << seen.screen.height();
        EXPECT_TRUE(seen.screen.contains(seen.button)) << "确定 is off the screen";
        EXPECT_TRUE(seen.frame.contains(seen.button))
            << "确定 at " << seen.button.x() << "," << seen.button.y() << " " << seen.button.width() << "x"
            << seen.button.height() << " outside the window " << seen.frame.x() << "," << seen.frame.y() << " "
            << seen.frame.width() << "x" << seen.frame.height();
    }

    QWidget main;
    std::unique_ptr<TestEnv::WindowManager> wm;
};

// A name of one word that fills a whole name (251 bytes), and a long address.
const QString kLongName = QStringLiteral("%1.mp3").arg(QString(247, QLatin1Char('n')));
// Pads the page address with x up to the wanted length: the address has 60 characters, so 214 adds
// 154. The padding has no space or punctuation where a line could break by itself. The length must
// not be below 60, as nothing is cut.
QString longAddress(int length)
{
    QString page = QStringLiteral("https://www.brenmoor-software.example.com/downloads/orvenda/");
    return page + QString(length - page.size(), QLatin1Char('x'));
}

} // namespace

TEST_F(ScreenFitUnderWindowManager, TheAboutWindowWithALongAddressStaysOnTheScreen)
{
    using namespace UserSettings;
    const QString page = longAddress(214);
    ASSERT_EQ(page.size(), 214);
    setText(kWebSection, kProductPageKey, page);
    setText(kWebSection, kFeedbackMailKey, QStringLiteral("feedback@") + QString(120, QLatin1Char('m')) + QStringLiteral(".example.com"));
    // The guard writes the defaults back on every way out, an early return from an assertion
    // included, so the long texts do not stay in the settings.
    auto restore = qScopeGuard([] {
        setText(kWebSection, kProductPageKey, kProductPageDefault);
        setText(kWebSection, kFeedbackMailKey, kFeedbackMailDefault);
    });
    QString shownPage;
    QStringList cutOff;
    RealBox::Steps steps;
    // showModal returns only after the window is closed, so the labels are measured in this step,
    // while they still have their final sizes. A failed assertion in here leaves the lambda, not
    // the test.
    steps.inspect = [&](QDialog &box) {
        auto *about = qobject_cast<frmAbout *>(&box);
        ASSERT_TRUE(about);
        // The text is compared after unbroken(), so the check is on the address itself and not on
        // how the window splits it into lines.
        shownPage = BoxWindow::unbroken(about->Label8->text());
        // Every line shown whole inside the window.
        for (QLabel *l : about->findChildren<QLabel *>()) {
            // Word wrap is not part of a label's alignment and has to be added, or a wrapped text
            // would be measured as one long line.
            const int flags = int(l->alignment()) | (l->wordWrap() ? int(Qt::TextWordWrap) : 0);
            // The text is laid out in the label's real width with a height of 10000, more than it
            // can fill, so the result is the height it needs. A word that cannot break comes out
            // wider than the label and is caught by the width comparison.
            const QRect needed = l->fontMetrics().boundingRect(QRect(0, 0, l->width(), 10000), flags, l->text());
            if (needed.width() > l->contentsRect().width() || needed.height() > l->contentsRect().height()
                || !about->rect().contains(l->geometry()))
                cutOff << QStringLiteral("%1 (%2x%3 in %4x%5)")
                              .arg(BoxWindow::unbroken(l->text()))
                              .arg(needed.width())
                              .arg(needed.height())
                              .arg(l->contentsRect().width())
                              .arg(l->contentsRect().height());
        }
    };
    const RealBox::Seen seen = RealBox::answer([&] { frmAbout::showModal(&main); }, steps);
    expectOnScreen(seen);
    EXPECT_EQ(shownPage, QStringLiteral("Brenmoor软件园：") + page);
    EXPECT_TRUE(cutOff.isEmpty()) << "cut off: " << cutOff.join(QStringLiteral("; ")).toStdString();
}

TEST_F(ScreenFitUnderWindowManager, MessageBoxesWithLongNamesStayOnTheScreen)
{
    const QString folder = QStringLiteral("/home/user/音乐/下载的歌曲/");
    // arg() with two arguments fills in both at once, so a percent sign inside a name would not be
    // taken for a place marker. The third row replaces each of 40 spaces with eight characters,
    // giving 320 characters without a space.
    const struct {
        const char *name;
        QString text;
    } rows[] = {
        {"the move box with long names",
         QStringLiteral("移动文件出错：\n%1%2（文件名太长）\n%1%2（文件名太长）\n%1b%2（目标文件夹里已有同名文件）")
             .arg(folder, kLongName)},
        {"a long address", QStringLiteral("无法打开网页，请手动打开：") + longAddress(214)},
        {"a long Chinese line", QString(40, QLatin1Char(' ')).replace(QLatin1Char(' '), QStringLiteral("播放列表中的文件"))},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Starts at a value other than vbOK, so the last check passes only if MsgBox itself
        // returned it.
        int answer = 0;
        const RealBox::Seen seen = RealBox::answer([&] { answer = MsgBox(row.text, Vb::vbExclamation); });
        expectOnScreen(seen);
        EXPECT_EQ(seen.text, row.text);
        EXPECT_EQ(answer, Vb::vbOK);
    }
}
