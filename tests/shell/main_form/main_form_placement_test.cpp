// The main window's placement across starts, under a real X server and window manager:
// the frame's corner must come back where it was left, start after start.
#include "core/module1_placement.h"
#include "platform/runtime/numbers.h"
#include "platform/settings/settings.h"
#include "shell/main_form.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <memory>

namespace {

// A window manager of our own on the test's display; skipped where there is none.
class PlacementUnderWindowManager : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X display; the ctest entry main_form_placement_xvfb runs it under Xvfb";
        if (!TestEnv::WindowManager::available())
            GTEST_SKIP() << "openbox is not installed (scripts/setup installs it)";
        wm = std::make_unique<TestEnv::WindowManager>();
        ASSERT_TRUE(wm->started());
    }

    // One start as the program makes it: the window shown, then its placement restored;
    // gives the frame's corner once the manager has framed it, after the exit saved it.
    static QRect startAndExit()
    {
        auto form = std::make_unique<MainForm>();
        form->show();
        Module1::LoadFormPosition(form.get());
        TestEnv::waitFor([&] { return form->isVisible() && form->frameGeometry() != form->geometry(); });
        // Let the manager settle the move before reading back.
        TestEnv::waitFor([] { return false; }, 300);
        const QRect frame = form->frameGeometry();
        Module1::SaveFormPosition(form.get());
        return frame;
    }

    std::unique_ptr<TestEnv::WindowManager> wm;
};

} // namespace

TEST_F(PlacementUnderWindowManager, TenStartsComeBackToTheSamePlace)
{
    const QRect first = startAndExit();
    for (int i = 2; i <= 10; ++i) {
        const QRect again = startAndExit();
        EXPECT_EQ(again.topLeft(), first.topLeft()) << "start " << i;
        EXPECT_EQ(again.size(), first.size()) << "start " << i;
    }
}

TEST_F(PlacementUnderWindowManager, ACaptionOffEveryScreenIsPulledBackOn)
{
    startAndExit();
    const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
    const struct {
        const char *name;
        int topPixels;
        int leftPixels;
    } rows[] = {
        {"above the screen", -400, 100},
        {"below the screen", free.bottom() + 200, 100},
        {"left of the screen", 100, -3000},
        {"right of the screen", 100, free.right() + 50},
    };
    for (const auto &r : rows) {
        Settings::SaveSetting(QStringLiteral("MainForm"), QStringLiteral("上"), QString::number(pixelsToTwips(r.topPixels)));
        Settings::SaveSetting(QStringLiteral("MainForm"), QStringLiteral("左"), QString::number(pixelsToTwips(r.leftPixels)));
        const QRect frame = startAndExit();
        EXPECT_GE(frame.top(), free.top()) << r.name;
        EXPECT_LT(frame.top() + 30, free.bottom()) << r.name;
        EXPECT_GE(frame.intersected(free).width(), 100) << r.name;
    }
}
