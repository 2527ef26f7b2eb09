// Full screen in the Windows Media window, on a real X server with a window manager: from the
// menu's "全屏幕" until the screen shows the picture, for a playing movie and a paused one,
// against a plain resize of the same window to the screen's size (the picture drawn once more
// at a new size) in the same run. Prints the medians in milliseconds and in the movie's
// frames, and the ratio full screen / resize; the target is a few frames (ratio 2 or less).
// Without a display it runs itself again under xvfb-run, and it starts openbox itself.
// Usage: full_screen_bench [rounds]
#include "bench/support/bench_env.h"
#include "bench/support/pump_clock.h"
#include "core/module1_globals.h"
#include "platform/media/media_control.h"
#include "platform/media/mpv_video_widget.h"
#include "platform/runtime/forms.h"
#include "playback/form_wmp.h"
#include "playback/player_windows.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWindow>

#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

using BenchSupport::Clock;
using BenchSupport::median;
using BenchSupport::msSince;
using BenchSupport::pumpUntil;

namespace {

constexpr double kFps = 25;

// Runs this program again under a virtual X server; returns only when that cannot start.
void runUnderXvfb(int argc, char **argv)
{
    std::vector<char *> args;
    const char *pre[] = {"xvfb-run", "-a", "-s", "-screen 0 1024x768x24"};
    for (const char *a : pre)
        args.push_back(const_cast<char *>(a));
    for (int i = 0; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    execvp("xvfb-run", args.data());
}

// A movie as a camera would give it: a moving picture, a key frame every ten seconds.
bool makeMovie(const QString &path)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                  QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("testsrc2=size=640x480:rate=25:duration=120"),
                  QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-q:v"), QStringLiteral("4"),
                  QStringLiteral("-g"), QStringLiteral("250"), path});
    return ffmpeg.waitForFinished(180000) && ffmpeg.exitCode() == 0;
}

// The screen shows the picture there: the test picture is in strong colours, an empty screen
// (black, or the X server's grey weave) has none.
bool showsPicture(const QRect &where)
{
    const QImage shot = QGuiApplication::primaryScreen()
                            ->grabWindow(0, where.x(), where.y(), where.width(), where.height())
                            .toImage()
                            .convertToFormat(QImage::Format_RGB32);
    if (shot.isNull())
        return false;
    int coloured = 0;
    for (int y = 0; y < shot.height(); y += 2)
        for (int x = 0; x < shot.width(); x += 2) {
            const QColor c = shot.pixelColor(x, y);
            coloured += std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 60;
        }
    return coloured * 4 > shot.width() * shot.height() / 4;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QUORBEL_BENCH_NO_XVFB")) {
        setenv("QUORBEL_BENCH_NO_XVFB", "1", 1);
        runUnderXvfb(argc, argv);
        std::fprintf(stderr, "needs a display, or xvfb-run to make one\n");
        return 1;
    }
    const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 9;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QTemporaryDir root;
    BenchSupport::useFoldersIn(root);
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    MediaControl::Options options;
    options.audioOutput = QStringLiteral("null");
    MediaControl::setDefaultOptions(options);

    QProcess openbox;
    openbox.start(QStandardPaths::findExecutable(QStringLiteral("openbox")), {QStringLiteral("--sm-disable")});
    if (!openbox.waitForStarted()) {
        std::fprintf(stderr, "openbox did not start\n");
        return 1;
    }
    const QString movie = root.path() + QStringLiteral("/movie.avi");
    if (!makeMovie(movie)) {
        std::fprintf(stderr, "ffmpeg could not make the movie\n");
        return 1;
    }

    Form_WMP *w = Form_WMP::load();
    w->WindowsMediaPlayer1.setURL(movie);
    auto *video = w->findChild<MpvVideoWidget *>();
    if (!video || !pumpUntil([&] { return w->isVisible() && video->framesRendered() > 0; }, 60000)) {
        std::fprintf(stderr, "the movie did not play\n");
        return 2;
    }
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Where only the full-screen (or resized) picture can be: far from the small window.
    const QRect probe(screen.width() * 3 / 4, screen.height() * 3 / 4, 160, 120);
    auto small = [&] {
        w->setGeometry(screen.x() + 40, screen.y() + 40, 320, 240);
        return pumpUntil([&] { return !video->isWindow() && !showsPicture(probe); });
    };
    if (!small())
        return 3;

    MediaControl *media = w->WindowsMediaPlayer1.media();
    auto timeFullScreen = [&](std::vector<double> &into, bool count) {
        const auto t0 = Clock::now();
        w->wmp全屏窗口播放->trigger();
        if (!pumpUntil([&] { return showsPicture(probe); }))
            return false;
        if (count)
            into.push_back(msSince(t0));
        w->wmp正常窗口播放->trigger();
        Module1::FullScreenWanted = false;
        return small();
    };
    auto timeResize = [&](std::vector<double> &into, bool count) {
        const auto t0 = Clock::now();
        w->setGeometry(screen);
        if (!pumpUntil([&] { return showsPicture(probe); }))
            return false;
        if (count)
            into.push_back(msSince(t0));
        return small();
    };

    std::vector<double> resize, playing, paused;
    for (int i = 0; i < rounds + 1; ++i) {
        // The first round warms caches and the GL driver; it is not counted.
        const bool count = i > 0;
        if (media->isPaused())
            w->WindowsMediaPlayer1.controls.play();
        pumpUntil([&] { return media->state() == MediaControl::State::Playing; });
        if (!timeResize(resize, count) || !timeFullScreen(playing, count)) {
            std::fprintf(stderr, "round %d: the picture did not show\n", i);
            return 4;
        }
        w->WindowsMediaPlayer1.controls.pause();
        pumpUntil([&] { return media->state() == MediaControl::State::Paused; });
        if (!timeFullScreen(paused, count)) {
            std::fprintf(stderr, "round %d: the paused picture did not show\n", i);
            return 4;
        }
    }
    const double ref = median(resize);
    auto line = [&](const char *what, const std::vector<double> &v) {
        const double ms = median(v);
        std::printf("%-28s %8.1f ms  %5.1f frames  %5.2fx resize%s\n", what, ms, ms * kFps / 1000, ms / ref,
                    ms / ref <= 2.0 ? "" : "  OVER TARGET");
    };
    std::printf("median of %d rounds, movie at %.0f frames a second\n", rounds, kFps);
    std::printf("%-28s %8.1f ms  %5.1f frames\n", "resize to the screen (ref)", ref, ref * kFps / 1000);
    line("full screen, playing", playing);
    line("full screen, paused", paused);
    PlayerWindows::unload(w);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    openbox.terminate();
    openbox.waitForFinished(3000);
    return 0;
}
