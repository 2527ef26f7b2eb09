// The Flash window with its real engine, Ruffle in the locked browser page, under Xvfb: a
// generated vector movie and an FFmpeg video movie play (a picture is shown), the progress
// follows, the window unloads at the end and auto-advance moves on.
#include "tests/playback/playback_test_support.h"

#include "playback/form_flash.h"
#include "shell/component_check.h"
#include "tests/playback/failure_checks.h"
#include "tests/support/http_fixture_server.h"
#include "tests/support/swf_writer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPointer>
#include <QProcess>
#include <QSet>

namespace {

// Plays real SWF files through the main window's list and checks what reaches the screen, the
// progress slider and the list row. In most tests start() double-clicks the movie as row 1 and
// playThrough() samples the window until it unloads, while the failure tests wait for the unload
// or for the message instead. Afterwards a call to Timer1_Timer() stands for the auto-advance tick
// and must move PlayIndex to 2. QUORBEL_RUFFLE_DIR is shared by the whole process, so a test that
// sets it has to unset it before an assertion can leave the test.
class FlashRuffle : public PlaybackTest {
protected:
    QString write(const QString &name, const QByteArray &bytes)
    {
        // The file closes, and so is flushed, when f goes out of scope; the path returned names a
        // complete file.
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }
    // Starts the first row as a double-click does; the next row is one no engine plays.
    Form_Flash *start(const QString &movie)
    {
        addRow(form->ListView1, movie).setSelected(true);
        addRow(form->ListView1, madeFile(QStringLiteral("next.vob")));
        setMode(3);
        form->ListView1_DblClick();
        return Forms::Find<Form_Flash>(QStringLiteral("Form_Flash"));
    }
    // Samples every fourth pixel each way and drops the alpha and the low four bits of each
    // channel, so close shades count as one: 0xFF3A7C12 becomes 0x307010. Without the mask,
    // smoothed edges and compression noise would push up the colour counts the tests compare.
    static QSet<QRgb> colours(const QImage &image)
    {
        QSet<QRgb> out;
        for (int y = 0; y < image.height(); y += 4)
            for (int x = 0; x < image.width(); x += 4)
                out.insert(image.pixel(x, y) & 0xF0F0F0);
        return out;
    }
    // Plays the movie through; what the picture and the progress showed on the way.
    struct Seen {
        int frames = 0;
        // Stays -1 when no sample was taken, which tells that apart from a slider read at 0.
        int largestProgress = -1;
        QSet<QRgb> colours;
        bool unloaded = false;
    };
    // Works in two waits of up to 90 seconds each: first for ready state 4, then for the unload. A
    // window that goes away before it is ready gives the default Seen, with 0 frames and unloaded
    // false, so the callers' checks fail.
    Seen playThrough(Form_Flash *w, int pictureColours)
    {
        Seen seen;
        // Becomes null when the window is deleted during a wait, so the conditions below never
        // touch a dead window.
        QPointer<Form_Flash> alive(w);
        TestEnv::waitFor([&] { return !alive || alive->ShockwaveFlash1.ReadyState() == 4; }, 90000);
        if (!alive)
            return seen;
        // Read now because the window may be gone after the next wait. An unknown count becomes
        // -1, which no expected count matches.
        seen.frames = w->ShockwaveFlash1.TotalFrames().value_or(-1);
        seen.unloaded = TestEnv::waitFor(
            [&] {
                // A window can be unloaded while its object still waits for deletion, so either
                // state ends the wait.
                if (!alive || !Forms::IsLoaded(alive))
                    return true;
                seen.largestProgress = std::max(seen.largestProgress, form->ucSliderProgress->Value());
                // Grabbing stops once enough colours are collected. One grab adds all its colours
                // together, so the set can end up larger than pictureColours.
                if (seen.colours.size() < pictureColours)
                    if (QWidget *view = alive->ShockwaveFlash1.widget())
                        seen.colours.unite(colours(view->grab().toImage()));
                return false;
            },
            90000);
        return seen;
    }
};

} // namespace

TEST_F(FlashRuffle, AGeneratedVectorMoviePlaysToItsEndAndTheListMovesOn)
{
    const QString movie = write(QStringLiteral("square.swf"), SwfWriter::vectorMovie(24, 12.0));
    Form_Flash *w = start(movie);
    ASSERT_NE(w, nullptr);
    const Seen seen = playThrough(w, 2);
    EXPECT_EQ(seen.frames, 24);
    EXPECT_TRUE(seen.unloaded);
    // Half of the 24 frames is enough: the slider moves in steps and is read by polling, so its
    // last value before the unload may be missed.
    EXPECT_GE(seen.largestProgress, 12) << "the progress slider follows the frames";
    EXPECT_EQ(form->ucSliderProgress->Max(), 24);
    // The stage's blue and the square's red are on the screen.
    bool blue = false, red = false;
    for (QRgb c : seen.colours) {
        // The colours are already masked, so each channel is a multiple of 16: above 0xA0 means at
        // least 0xB0, and below 0x40 means at most 0x30.
        blue = blue || (qBlue(c) > 0xA0 && qRed(c) < 0x40);
        red = red || (qRed(c) > 0xC0 && qBlue(c) < 0x40);
    }
    EXPECT_TRUE(blue && red) << "colours seen: " << seen.colours.size();
    // An empty second column means the entry was not marked as failed; the failure tests below
    // find their mark in this same cell.
    EXPECT_EQ(form->ListView1->ListItems().Item(1).SubItems(1), QString());
    flushDeletes();
    form->Timer1_Timer();
    EXPECT_EQ(form->PlayIndex, 2);
}

TEST_F(FlashRuffle, AnFfmpegVideoMoviePlaysToItsEnd)
{
    const QString movie = dir.filePath(QStringLiteral("video.swf"));
    QProcess ffmpeg;
    // Two seconds at 10 pictures a second give the 20 frames expected below. The .swf ending of
    // the output name selects the container.
    ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                                            QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                            QStringLiteral("testsrc=duration=2:size=160x120:rate=10"),
                                            QStringLiteral("-c:v"), QStringLiteral("flv1"), QStringLiteral("-an"), movie});
    // Also false when ffmpeg cannot be started, so a missing program fails here and not later as a
    // movie that will not play.
    ASSERT_TRUE(ffmpeg.waitForFinished(60000));
    ASSERT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();
    Form_Flash *w = start(movie);
    ASSERT_NE(w, nullptr);
    const Seen seen = playThrough(w, 8);
    EXPECT_EQ(seen.frames, 20);
    EXPECT_TRUE(seen.unloaded);
    EXPECT_GE(seen.largestProgress, 10);
    EXPECT_GE(seen.colours.size(), 8) << "the test picture's colour bars";
    flushDeletes();
    form->Timer1_Timer();
    EXPECT_EQ(form->PlayIndex, 2);
}

TEST_F(FlashRuffle, AOneFrameMovieEndsOnceShownAndTheListMovesOn)
{
    const QString ffmpegMovie = dir.filePath(QStringLiteral("one-ffmpeg.swf"));
    QProcess ffmpeg;
    // This source has no duration and would run on endlessly; "-frames:v 1" is what ends the
    // encoding after one picture.
    ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                                            QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                            QStringLiteral("testsrc=size=320x240:rate=12"), QStringLiteral("-frames:v"),
                                            QStringLiteral("1"), QStringLiteral("-f"), QStringLiteral("swf"), ffmpegMovie});
    ASSERT_TRUE(ffmpeg.waitForFinished(60000));
    ASSERT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();
    const QString movies[] = {write(QStringLiteral("one-vector.swf"), SwfWriter::vectorMovie(1, 12.0)), ffmpegMovie};
    for (const QString &movie : movies) {
        SCOPED_TRACE(movie.toStdString());
        // Makes the new movie row 1 again, so Item(1) and PlayIndex 2 below refer to this round.
        form->ListView1->ListItems().Clear();
        Form_Flash *w = start(movie);
        ASSERT_NE(w, nullptr);
        const Seen seen = playThrough(w, 1);
        EXPECT_EQ(seen.frames, 1);
        EXPECT_TRUE(seen.unloaded) << "the window of a one-frame movie stayed open";
        EXPECT_EQ(form->ListView1->ListItems().Item(1).SubItems(1), QString());
        flushDeletes();
        form->Timer1_Timer();
        EXPECT_EQ(form->PlayIndex, 2) << "auto-advance did not move on";
    }
}

TEST_F(FlashRuffle, BytesThatAreNoMovieEndTheEntry)
{
    const QString movie = write(QStringLiteral("broken.swf"), QByteArray("these bytes are no Flash movie at all"));
    Form_Flash *w = start(movie);
    ASSERT_NE(w, nullptr);
    QPointer<Form_Flash> alive(w);
    // Only the unload is awaited, since these bytes never give a frame count or a picture to
    // sample.
    EXPECT_TRUE(TestEnv::waitFor([&] { return !alive || !Forms::IsLoaded(alive); }, 90000));
    EXPECT_EQ(form->ListView1->ListItems().Item(1).SubItems(1), QStringLiteral("无法播放"));
}

TEST_F(FlashRuffle, WhereTheCheckFindsNoRuffleNoMoviePlays)
{
    // Ruffle taken away by the environment: the component check says it is missing, and the
    // window does not play from another copy either.
    const QString empty = dir.filePath(QStringLiteral("no-ruffle"));
    QDir().mkpath(empty);
    // Set before both the check and the start, so the two look in the same empty folder.
    qputenv("QUORBEL_RUFFLE_DIR", QFile::encodeName(empty));
    EXPECT_EQ(ComponentCheck::rufflePath(), QString());
    const QString movie = write(QStringLiteral("square.swf"), SwfWriter::vectorMovie(24, 12.0));
    Form_Flash *w = start(movie);
    QPointer<Form_Flash> alive(w);
    // The result is kept and checked only after the variable is unset, so later tests in this
    // process find Ruffle again. A null w also ends this wait at once.
    const bool ended = TestEnv::waitFor([&] { return !alive || !Forms::IsLoaded(alive); }, 90000);
    qunsetenv("QUORBEL_RUFFLE_DIR");
    EXPECT_TRUE(ended);
    EXPECT_EQ(form->ListView1->ListItems().Item(1).SubItems(1), QStringLiteral("无法播放"));
}

TEST_F(FlashRuffle, AMovieThatCannotPlayIsToldInChineseByHandAndByAutoAdvance)
{
    const QString noRuffle = dir.filePath(QStringLiteral("no-ruffle"));
    QDir().mkpath(noRuffle);
    const struct Row {
        const char *what;
        const char *name;
        QByteArray bytes;
        bool withoutRuffle;
        const char *reason;
    } rows[] = {
        {"bytes that are no movie", "broken.swf", QByteArray("these bytes are no Flash movie at all"), false, "broken.swf：不是有效的Flash影片"},
        {"Ruffle missing", "square.swf", SwfWriter::vectorMovie(24, 12.0), true, "找不到Flash播放组件Ruffle"},
    };
    // Ten times as many frames as square.swf, so it is still loaded when loadedPlayers() is
    // checked right after the advance.
    const QString next = write(QStringLiteral("next.swf"), SwfWriter::vectorMovie(240, 12.0));
    for (const Row &r : rows) {
        for (const bool byHand : {true, false}) {
            SCOPED_TRACE(std::string(r.what) + (byHand ? ", by hand" : ", by auto-advance"));
            // The round before leaves next.swf playing, so its window has to go before the list is
            // filled again.
            form->卸载所有播放窗口();
            flushDeletes();
            form->ListView1->ListItems().Clear();
            addRow(form->ListView1, write(QString::fromLatin1(r.name), r.bytes));
            addRow(form->ListView1, next);
            // The old status text and message box records are cleared, or waitUntilTold() could
            // take the last round's message for this one's.
            form->StatusBar1->Panels().Item(2)->setText(QString());
            MsgBoxTestHook::Clear();
            setMode(3);
            if (r.withoutRuffle)
                qputenv("QUORBEL_RUFFLE_DIR", QFile::encodeName(noRuffle));
            FailureChecks::startFirstRow(*form, byHand);
            EXPECT_EQ(loadedPlayers(), QStringList{QStringLiteral("Form_Flash")});
            const bool told = FailureChecks::waitUntilTold(*form, byHand, 90000);
            // Unset before the assertion, which may leave the test, and before the tick below,
            // because next.swf needs Ruffle to play.
            qunsetenv("QUORBEL_RUFFLE_DIR");
            ASSERT_TRUE(told) << "the entry ended without a word";
            QCoreApplication::processEvents();
            FailureChecks::expectToldAsFailure(*form, 1, QString::fromLatin1(r.name), byHand, QString::fromUtf8(r.reason));

            // Auto-advance goes on: the next movie plays.
            flushDeletes();
            form->Timer1_Timer();
            EXPECT_EQ(form->PlayIndex, 2);
            EXPECT_EQ(loadedPlayers(), QStringList{QStringLiteral("Form_Flash")});
        }
    }
}

TEST_F(FlashRuffle, AMovieCannotReachTheNetworkNorOpenPages)
{
    // A live local server that would answer both addresses, so an empty request list means nothing
    // was asked for, not that the target was dead.
    HttpFixtureServer server;
    HttpScript page;
    page.body = QByteArray("<html>page</html>");
    server.route(QStringLiteral("/page"), page);
    HttpScript other;
    other.body = SwfWriter::vectorMovie(2, 12.0);
    server.route(QStringLiteral("/other.swf"), other);
    const QByteArray pageUrl = server.url(QStringLiteral("/page")).toEncoded();
    const QByteArray movieUrl = server.url(QStringLiteral("/other.swf")).toEncoded();
    // The three links try a new page, the movie's own page and a second movie loaded into a level
    // above this one.
    const QString movie = write(QStringLiteral("links.swf"),
                                SwfWriter::vectorMovie(12, 12.0, 320, 240,
                                                       {{pageUrl, "_blank"}, {pageUrl, "_self"}, {movieUrl, "_level1"}}));
    Form_Flash *w = start(movie);
    ASSERT_NE(w, nullptr);
    const Seen seen = playThrough(w, 1);
    EXPECT_EQ(seen.frames, 12);
    EXPECT_TRUE(seen.unloaded);
    EXPECT_EQ(server.requests().size(), 0);
    // The Flash window has unloaded by now, so the main window is the only top-level widget that
    // may be visible. Hidden ones are allowed.
    for (QWidget *top : QApplication::topLevelWidgets())
        EXPECT_FALSE(top->isVisible() && top != form.get()) << top->metaObject()->className();
}

// The component check loads the browser library into the process; a movie played after it
// must still get a working browser. Its own ctest entry: it needs a process whose browser
// library was not loaded before.
namespace {
// Kept at namespace scope because qInstallMessageHandler takes a plain function pointer, which
// cannot carry a capture.
QStringList g_messages;
void keepMessage(QtMsgType, const QMessageLogContext &, const QString &text)
{
    g_messages << text;
}
} // namespace

TEST_F(FlashRuffle, AMoviePlaysAfterTheComponentCheckLoadedTheBrowserLibrary)
{
    // Loaded without its shared OpenGL context, QtWebEngine says so and draws without one.
    const QtMessageHandler previous = qInstallMessageHandler(keepMessage);
    const ComponentCheck::Machine machine = ComponentCheck::probe();
    qInstallMessageHandler(previous);
    ASSERT_TRUE(machine.webEngine);
    EXPECT_TRUE(g_messages.filter(QStringLiteral("initialized from a plugin")).isEmpty()) << g_messages.join('\n').toStdString();
    const QString movie = write(QStringLiteral("after-check.swf"), SwfWriter::vectorMovie(24, 12.0));
    Form_Flash *w = start(movie);
    ASSERT_NE(w, nullptr);
    const Seen seen = playThrough(w, 2);
    EXPECT_EQ(seen.frames, 24);
    EXPECT_TRUE(seen.unloaded);
}
