/*
 * Checks how a window's place is saved to the settings and brought back. The widget's object name
 * is the settings section, and four values hold the bounds in twips, 15 to a pixel. A fifth,
 * "分辨率", does two jobs: it holds the screen size for a normal window, or "2" for a maximised and
 * "1" for a minimised one. Loading reads that value first to choose between the saved bounds, a
 * default and a window state, and the last test counts how often saving replaces the file.
 */
#include "core/module1_placement.h"
#include "platform/settings/settings.h"
#include "tests/support/file_replacements.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

using namespace Module1;

namespace {

// The place a window gets when its saved bounds do not apply: half the screen each way, centred. A
// screen of 800 by 600 gives 200, 150, 400, 300.
QRect half(const QSize &screen)
{
    return QRect(screen.width() / 4, screen.height() / 4, screen.width() / 2, screen.height() / 2);
}

// x() and y() include a window frame just as move() does, so these bounds compare directly with
// the numbers given to move() and resize().
QRect bounds(const QWidget &w)
{
    return QRect(w.x(), w.y(), w.width(), w.height());
}

} // namespace

TEST(Module1Placement, ScreenSizeTextIsLogicalPixels)
{
    const QSize s = QGuiApplication::primaryScreen()->size();
    EXPECT_EQ(GetScreenResolution(), QStringLiteral("%1*%2").arg(s.width()).arg(s.height()));
}

TEST(Module1Placement, RoundTripOfANormalWindowInTwips)
{
    QWidget saved;
    saved.setObjectName(QStringLiteral("Form_WMP"));
    saved.move(31, 47);
    saved.resize(333, 222);
    SaveFormPosition(&saved);
    EXPECT_EQ(Settings::GetSetting(QStringLiteral("Form_WMP"), QStringLiteral("分辨率")), GetScreenResolution());
    // Pixels times 15: 47 gives 705, 31 gives 465, 333 gives 4995 and 222 gives 3330.
    EXPECT_EQ(Settings::GetSetting(QStringLiteral("Form_WMP"), QStringLiteral("上")), QStringLiteral("705"));
    EXPECT_EQ(Settings::GetSetting(QStringLiteral("Form_WMP"), QStringLiteral("左")), QStringLiteral("465"));
    EXPECT_EQ(Settings::GetSetting(QStringLiteral("Form_WMP"), QStringLiteral("宽")), QStringLiteral("4995"));
    EXPECT_EQ(Settings::GetSetting(QStringLiteral("Form_WMP"), QStringLiteral("高")), QStringLiteral("3330"));

    QWidget loaded;
    // The same object name as the saved window, or loading would look in another section.
    loaded.setObjectName(QStringLiteral("Form_WMP"));
    LoadFormPosition(&loaded);
    EXPECT_EQ(bounds(loaded), QRect(31, 47, 333, 222));
}

TEST(Module1Placement, StatesAndScreenChanges)
{
    const QSize screen = QGuiApplication::primaryScreen()->size();
    const QString sec = QStringLiteral("MainForm");
    // The saved values 450, 600 and 750 twips are 30, 40 and 50 pixels. With "abc" as the top only
    // that value is passed over, so y keeps the 7 set by move() while the others are applied. The
    // "other screen" row counts on the test screen not being 1024*768.
    struct Row {
        const char *name;
        QString resolution;   // "" = nothing saved
        QString top;
        QRect expected;
        Qt::WindowStates state;
    } rows[] = {
        {"first run", QString(), QString(), half(screen), Qt::WindowNoState},
        {"other screen", QStringLiteral("1024*768"), QStringLiteral("300"), half(screen), Qt::WindowNoState},
        {"top not a number", GetScreenResolution(), QStringLiteral("abc"), QRect(30, 7, 40, 50), Qt::WindowNoState},
        {"minimised", QStringLiteral("1"), QString(), QRect(1, 7, 100, 100), Qt::WindowMinimized},
        {"maximised", QStringLiteral("2"), QString(), QRect(1, 7, 100, 100), Qt::WindowMaximized},
    };
    for (const Row &r : rows) {
        // "000" is neither a state nor the size of the screen, so the first-run row ends in the
        // default place although bounds are stored beside it.
        Settings::SaveSetting(sec, QStringLiteral("分辨率"), r.resolution.isEmpty() ? QStringLiteral("000") : r.resolution);
        Settings::SaveSetting(sec, QStringLiteral("上"), r.top.isEmpty() ? QStringLiteral("105") : r.top);
        Settings::SaveSetting(sec, QStringLiteral("左"), QStringLiteral("450"));
        Settings::SaveSetting(sec, QStringLiteral("宽"), QStringLiteral("600"));
        Settings::SaveSetting(sec, QStringLiteral("高"), QStringLiteral("750"));
        QWidget w;
        w.setObjectName(sec);
        w.move(1, 7);
        w.resize(100, 100);
        LoadFormPosition(&w);
        // A minimised or maximised window keeps the bounds it was given.
        if (r.state == Qt::WindowNoState) {
            EXPECT_EQ(bounds(w), r.expected) << r.name;
        }
        EXPECT_EQ(w.windowState(), r.state) << r.name;
    }
}

TEST(Module1Placement, MaximisedAndMinimisedSavesKeepTheLastNormalBounds)
{
    QWidget w;
    w.setObjectName(QStringLiteral("Form_Real"));
    w.move(10, 20);
    w.resize(300, 200);
    SaveFormPosition(&w);
    w.setWindowState(Qt::WindowMaximized);
    SaveFormPosition(&w);
    EXPECT_EQ(Settings::GetSetting(QStringLiteral("Form_Real"), QStringLiteral("分辨率")), QStringLiteral("2"));
    // Still 300 * 15 from the first save: a maximised save changes the state and leaves the
    // bounds, so the window has a normal size to return to.
    EXPECT_EQ(Settings::GetSetting(QStringLiteral("Form_Real"), QStringLiteral("宽")), QStringLiteral("4500"));
    w.setWindowState(Qt::WindowMinimized);
    SaveFormPosition(&w);
    EXPECT_EQ(Settings::GetSetting(QStringLiteral("Form_Real"), QStringLiteral("分辨率")), QStringLiteral("1"));
    // 20 * 15, untouched by both later saves.
    EXPECT_EQ(Settings::GetSetting(QStringLiteral("Form_Real"), QStringLiteral("上")), QStringLiteral("300"));
}

TEST(Module1Placement, DragWithoutAWindowSystemMoveIsRefused)
{
    // The offscreen platform has no window manager to run a move loop.
    QWidget w;
    EXPECT_FALSE(RoundAng::DragWindow(&w));
    // A null widget is answered with false as well, not dereferenced.
    EXPECT_FALSE(RoundAng::DragWindow(nullptr));
}

TEST(Module1Placement, EachSaveWritesTheSettingsFileOnce)
{
    // A player window saves on every switch of entries; each write of the file waits for
    // the disk, so the whole placement goes in one.
    struct Row {
        const char *name;
        Qt::WindowStates state;
        QString resolution;
    };
    const Row rows[] = {
        {"normal", Qt::WindowNoState, GetScreenResolution()},
        {"maximised", Qt::WindowMaximized, QStringLiteral("2")},
        {"minimised", Qt::WindowMinimized, QStringLiteral("1")},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        // Each row has a section of its own, so its first save always has something new to write.
        const QString section = QStringLiteral("Form_QT_") + QLatin1String(r.name);
        QWidget w;
        w.setObjectName(section);
        w.move(20, 40);
        w.resize(300, 200);
        w.setWindowState(r.state);
        // Writes still waiting from earlier have to reach the disk before the watcher starts, or
        // they would be counted with this save.
        Settings::flush();
        FileReplacements writes(Settings::storeFile(QStringLiteral("Orvenda")));
        // A watcher that is not running would report no writes whatever the save does, so its
        // count would mean nothing.
        ASSERT_TRUE(writes.isWatching());
        SaveFormPosition(&w);
        // The count is read after a flush so that a write held back by the settings is included.
        Settings::flush();
        EXPECT_EQ(writes.count(), 1);
        // Closed again where it was: nothing to write.
        SaveFormPosition(&w);
        Settings::flush();
        // The count runs on from the first save, so 1 here means the second one wrote nothing.
        EXPECT_EQ(writes.count(), 1);
        EXPECT_EQ(Settings::GetSetting(section, QStringLiteral("分辨率")), r.resolution);
        // Bounds are checked for the normal window alone, as the other two states do not save
        // theirs.
        if (r.state == Qt::WindowNoState) {
            // All five landed in that one write.
            EXPECT_EQ(Settings::GetSetting(section, QStringLiteral("上")), QStringLiteral("600"));
            EXPECT_EQ(Settings::GetSetting(section, QStringLiteral("左")), QStringLiteral("300"));
            EXPECT_EQ(Settings::GetSetting(section, QStringLiteral("宽")), QStringLiteral("4500"));
            EXPECT_EQ(Settings::GetSetting(section, QStringLiteral("高")), QStringLiteral("3000"));
            QWidget restored;
            restored.setObjectName(section);
            LoadFormPosition(&restored);
            EXPECT_EQ(bounds(restored), QRect(20, 40, 300, 200));
        }
    }
}
