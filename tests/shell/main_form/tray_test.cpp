// The tray icon with a real tray host (trayer) on an X display, and the program's icon.
#include "shell/first_show.h"
#include "shell/main_form.h"
#include "shell/start_line.h"
#include "shell/mod_tray.h"
#include "shell/program_icon.h"
#include "tests/shell/main_form/loaded_form.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QSystemTrayIcon>

#include <memory>

namespace {

using MainFormTest::Loaded;

// How many pixels of the icon's orange disc the screen shows inside the rectangle.
int orangePixels(const QRect &area)
{
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
    int n = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            n += (c.red() > 200 && c.green() > 110 && c.green() < 225 && c.blue() < 110) ? 1 : 0;
        }
    return n;
}

} // namespace

TEST(ProgramIcon, EverySizeIsOurPicture)
{
    const QIcon icon = ProgramIcon::icon();
    ASSERT_FALSE(icon.isNull());
    for (int s : ProgramIcon::sizes()) {
        SCOPED_TRACE(s);
        const QImage image = icon.pixmap(QSize(s, s)).toImage();
        ASSERT_EQ(image.size(), QSize(s, s));
        // Transparent corners, the orange disc in the middle.
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
        const QColor middle = image.pixelColor(s / 2 - s / 5, s / 2 - s / 5);
        EXPECT_GT(middle.red(), 200);
        EXPECT_LT(middle.blue(), 110);
    }
    MainForm f;
    EXPECT_EQ(f.windowIcon().availableSizes().size(), ProgramIcon::sizes().size());
}

TEST(ProgramIcon, ARealStartShowsTheSmallSizesFirstAndAllOnceItPainted)
{
    // Every size of a window's icon is decoded when the window is made: a real start makes
    // its window with the small ones and completes the icon after the first paint.
    FirstShow::setDeferring(true);
    struct Restore {
        ~Restore() { FirstShow::setDeferring(false); }
    } restore;
    MainForm f;
    f.show();
    ProgramIcon::completeAfterFirstPaint(&f);
    const QList<QSize> first = f.windowIcon().availableSizes();
    EXPECT_LT(first.size(), ProgramIcon::sizes().size());
    EXPECT_TRUE(first.contains(QSize(16, 16)));
    EXPECT_TRUE(first.contains(QSize(32, 32)));
    ASSERT_TRUE(TestEnv::waitFor([&] { return f.windowIcon().availableSizes().size() == ProgramIcon::sizes().size(); },
                                 30000));
    EXPECT_EQ(QApplication::windowIcon().availableSizes().size(), ProgramIcon::sizes().size());
}

TEST(ProgramIcon, DesktopEntryNamesTheShippedIcon)
{
    const QString entry = QStringLiteral(QUORBEL_SOURCE_DIR "/data/quorbel.desktop");
    QFile f(entry);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("\nIcon=quorbel\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nExec=quorbel ")));
    EXPECT_TRUE(QFile::exists(QStringLiteral(QUORBEL_SOURCE_DIR "/data/icons/quorbel.svg")));
    const QString validate = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (validate.isEmpty())
        GTEST_SKIP() << "desktop-file-validate is not installed";
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(validate, {entry});
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAll().constData();
}

// Runs under Xvfb with trayer (its own ctest entry); skipped elsewhere.
TEST(TrayUnderXvfb, HostStartedLaterGetsTheIconAndTheCloseBoxThenHides)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X display (the xvfb ctest entry runs it)";
    const QString trayer = QStandardPaths::findExecutable(QStringLiteral("trayer"));
    if (trayer.isEmpty())
        GTEST_SKIP() << "trayer is not installed (scripts/setup installs it)";
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable()) << "a tray host runs already";

    Loaded l;
    MainForm &f = *l.form;
    ASSERT_TRUE(TestEnv::waitFor([&] { return f.isVisible(); }));
    QSystemTrayIcon *icon = modTray::icon();
    ASSERT_NE(icon, nullptr);
    EXPECT_FALSE(icon->icon().isNull());
    // No host yet: the close box must not strand the window.
    EXPECT_FALSE(modTray::shownInTray());
    f.close();
    EXPECT_TRUE(f.isVisible());
    EXPECT_TRUE(TestEnv::waitFor([&] { return f.isMinimized(); }));
    StartLine::showWindow(f);
    EXPECT_TRUE(TestEnv::waitFor([&] { return f.isVisible() && !f.isMinimized(); }));

    // The host appears while the player runs.
    QProcess host;
    host.start(trayer, {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"), QStringLiteral("right"),
                        QStringLiteral("--widthtype"), QStringLiteral("request"), QStringLiteral("--height"), QStringLiteral("32"),
                        QStringLiteral("--SetDockType"), QStringLiteral("false")});
    ASSERT_TRUE(host.waitForStarted(10000));
    struct Stop {
        QProcess &p;
        ~Stop()
        {
            p.terminate();
            if (!p.waitForFinished(3000))
                p.kill();
            p.waitForFinished(3000);
        }
    } stop{host};
    ASSERT_TRUE(TestEnv::waitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 10000));
    // The icon is embedded in the host and its picture is on the screen.
    ASSERT_TRUE(TestEnv::waitFor([&] { return icon->geometry().isValid() && !icon->geometry().isEmpty(); }, 10000));
    EXPECT_TRUE(modTray::shownInTray());
    EXPECT_TRUE(TestEnv::waitFor([&] { return orangePixels(icon->geometry()) > 10; }, 5000))
        << "icon at " << icon->geometry().x() << "," << icon->geometry().y();

    // Now the close box hides to the tray, and the icon brings the window back.
    f.close();
    EXPECT_TRUE(TestEnv::waitFor([&] { return f.isHidden(); }));
    EXPECT_FALSE(f.ExitFlag);
    emit icon->activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(TestEnv::waitFor([&] { return f.isVisible() && !f.isMinimized(); }));
}
