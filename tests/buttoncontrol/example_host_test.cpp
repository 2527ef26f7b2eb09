// Runs the example host on a real X display (under Xvfb) and checks its screenshot.
#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

// Starts the example host as a separate process, lets it write a screenshot and a text file beside
// it, then compares the border pixels of two buttons with the colours named in the text.
// readGeometry sorts the text lines into rectangles and colours by their first word, and the test
// samples the image with them. Both files are read only after the host has exited normally with
// code 0.
struct Placement {
    QRect rect;
};

// Reads "raised x y w h", "pressed ...", "light #rrggbb", "dark #rrggbb".
bool readGeometry(const QString &file, QHash<QString, QRect> &rects, QHash<QString, QColor> &colours)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QStringList parts = in.readLine().split(QLatin1Char(' '));
        // The number of fields decides the kind: "raised 10 10 80 30" becomes QRect(10, 10, 80,
        // 30), "light #ffffff" a colour, and lines of another length are skipped.
        if (parts.size() == 5)
            rects.insert(parts[0], QRect(parts[1].toInt(), parts[2].toInt(), parts[3].toInt(), parts[4].toInt()));
        else if (parts.size() == 2)
            colours.insert(parts[0], QColor(parts[1]));
    }
    // A repeated name replaces its earlier entry, so two different names of each kind are needed.
    return rects.size() == 2 && colours.size() == 2;
}

} // namespace

TEST(ExampleHost, ScreenshotShowsRaisedAndPressedButtons)
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "needs an X display; runs under Xvfb as corvatile_example_host_xvfb";
    QTemporaryDir dir;
    const QString shot = dir.filePath(QStringLiteral("host.png"));
    QProcess host;
    host.setProcessChannelMode(QProcess::ForwardedChannels);
    host.start(QStringLiteral(CORVATILE_HOST), {QStringLiteral("--screenshot"), shot});
    ASSERT_TRUE(host.waitForFinished(60000));
    ASSERT_EQ(host.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(host.exitCode(), 0);

    QHash<QString, QRect> rects;
    QHash<QString, QColor> colours;
    ASSERT_TRUE(readGeometry(shot + QStringLiteral(".txt"), rects, colours));
    const QImage img = QImage(shot).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(img.isNull());
    const QColor light = colours.value(QStringLiteral("light"));
    const QColor dark = colours.value(QStringLiteral("dark"));
    // With equal colours the edge checks could not tell raised from pressed.
    ASSERT_NE(light, dark);

    struct Row {
        const char *name;
        QColor topLeft;
        QColor bottomRight;
    };
    // The command button is raised, the toggle button that the host switched on is pressed.
    const Row rows[] = {{"raised", light, dark}, {"pressed", dark, light}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QRect r = rects.value(QString::fromLatin1(row.name));
        // A name absent from the file gives a null QRect, which contains() rejects.
        ASSERT_TRUE(img.rect().contains(r));
        const auto at = [&](int x, int y) { return img.pixelColor(r.x() + x, r.y() + y); };
        // Skips the ends, where light and dark edges meet: for a width of 80, x runs 2, 9 and so
        // on to 72.
        for (int x = 2; x < r.width() - 2; x += 7) {
            EXPECT_EQ(at(x, 0), row.topLeft) << "top at " << x;
            EXPECT_EQ(at(x, r.height() - 1), row.bottomRight) << "bottom at " << x;
        }
        for (int y = 2; y < r.height() - 2; y += 7) {
            EXPECT_EQ(at(0, y), row.topLeft) << "left at " << y;
            EXPECT_EQ(at(r.width() - 1, y), row.bottomRight) << "right at " << y;
        }
    }
}
