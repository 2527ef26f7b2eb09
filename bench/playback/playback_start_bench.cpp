// From the double-click on a play-list row to playback start (mpv's playback-restart) in the
// Windows Media window, against a bare libmpv loadfile of the same file in the same process
// with the same start-up options. Both make their player in the timed part and run with
// ao=null vo=null. Prints the ratio; the target is 1.3 or less.
#include "bench/support/ratio_reporter.h"
#include "platform/controls/list_view.h"
#include "platform/media/media_control.h"
#include "platform/runtime/forms.h"
#include "playback/form_wmp.h"
#include "shell/main_form.h"
#include "shell/type_lists.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTimer>

#include <mpv/client.h>

#include <clocale>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

QString g_clip;
MainForm *g_form = nullptr;

// Runs pending deleteLater() calls without returning to an event loop. processEvents() alone does
// not deliver DeferredDelete events posted outside a running loop, so they are sent by hand; the
// second pass takes objects that handlers released during processEvents().
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Each iteration builds a new mpv core and times it from mpv_create() to the first
// MPV_EVENT_PLAYBACK_RESTART, so the core's own start-up is part of the figure.
void bareLibmpv(benchmark::State &state)
{
    // Must outlive the loop: cmd holds a bare pointer into these bytes.
    const QByteArray path = g_clip.toUtf8();
    for (auto _ : state) {
        mpv_handle *mpv = mpv_create();
        // These go in before mpv_initialize(), because settings such as config and load-scripts
        // are read while the core initializes.
        for (const auto &[name, value] : std::initializer_list<std::pair<const char *, const char *>>{
                 {"config", "no"}, {"ao", "null"}, {"vo", "null"}, {"load-scripts", "no"}, {"ytdl", "no"},
                 {"osc", "no"}, {"load-stats-overlay", "no"}, {"load-osd-console", "no"},
                 {"load-auto-profiles", "no"}})
            mpv_set_option_string(mpv, name, value);
        mpv_initialize(mpv);
        const char *cmd[] = {"loadfile", path.constData(), nullptr};
        mpv_command(mpv, cmd);
        for (;;) {
            // After 10 seconds without an event this gives MPV_EVENT_NONE, which matches neither
            // test below, and the wait starts again.
            mpv_event *event = mpv_wait_event(mpv, 10);
            if (event->event_id == MPV_EVENT_PLAYBACK_RESTART)
                break;
            if (event->event_id == MPV_EVENT_END_FILE) {
                state.SkipWithError("bare libmpv could not play the clip");
                break;
            }
        }
        state.PauseTiming();
        mpv_terminate_destroy(mpv);
        state.ResumeTiming();
    }
}

// Runs the handler directly, then spins a local event loop until the control reports playback or
// its end; ok tells the two apart.
void doubleClickToPlayback(benchmark::State &state)
{
    for (auto _ : state) {
        QEventLoop loop;
        bool ok = false;
        // The window is made inside the double-click: wait for its control's start.
        QMetaObject::Connection watch;
        QTimer poll;
        // Interval 0 fires on each turn of the loop, so the window is noticed with little added
        // delay.
        poll.setInterval(0);
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            auto *w = Forms::Find<Form_WMP>(QStringLiteral("Form_WMP"));
            // Once watch holds a connection the signals decide, and further ticks do nothing.
            if (!w || watch)
                return;
            MediaControl *media = w->WindowsMediaPlayer1.media();
            // Playback may have begun before this tick found the window; its signal would then be
            // past, and waiting for it would hang.
            if (media->state() == MediaControl::State::Playing) {
                ok = true;
                loop.quit();
                return;
            }
            watch = QObject::connect(media, &MediaControl::playbackStarted, &loop, [&] { ok = true; loop.quit(); });
            QObject::connect(media, &MediaControl::finished, &loop, [&] { loop.quit(); });
        });
        g_form->ListView1_DblClick();
        poll.start();
        loop.exec();
        if (!ok)
            state.SkipWithError("the Windows Media window did not play the clip");
        state.PauseTiming();
        // Teardown stays out of the timing, and comes before the next iteration looks up Form_WMP
        // by name again.
        g_form->卸载所有播放窗口();
        flushDeletes();
        state.ResumeTiming();
        if (!ok)
            break;
    }
}

// Wall time is needed because mpv works on its own threads. MinTime and UseRealTime also become
// part of the reported names, which main() looks up in full.
BENCHMARK(bareLibmpv)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(doubleClickToPlayback)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

using BenchSupport::RatioReporter;

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The QApplication constructor adopts the environment's locale on Unix, while libmpv needs
    // LC_NUMERIC to be "C"; hence this comes after it and before any player.
    std::setlocale(LC_NUMERIC, "C");

    const QString fixtures = QStringLiteral(QUORBEL_FIXTURES_DIR);
    g_clip = fixtures + QStringLiteral("/clip.wmv");
    if (!QFile::exists(g_clip))
        QProcess::execute(QStringLiteral("bash"), {QStringLiteral(QUORBEL_MAKE_FIXTURES), fixtures});
    if (!QFile::exists(g_clip)) {
        std::fprintf(stderr, "no clip at %s\n", qPrintable(g_clip));
        return 1;
    }

    MediaControl::Options options;
    options.audioOutput = QStringLiteral("null");
    options.video = MediaControl::Options::Video::Null;
    MediaControl::setDefaultOptions(options);
    Module1::RealTypes = QStringLiteral("*.rm;*.ram");
    Module1::WmpTypes = QStringLiteral("*.wma;*.wmv");
    Module1::QtTypes = QStringLiteral("*.qt;*.qcp");
    Module1::FlashTypes = QStringLiteral("*.swf");
    auto form = std::make_unique<MainForm>();
    g_form = form.get();
    // ListView1_DblClick() takes no row, so the row is selected beforehand.
    form->ListView1->ListItems().Add(g_clip, QStringLiteral("clip.wmv")).setSelected(true);

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto bare = reporter.times.find("bareLibmpv/min_time:2.000/real_time");
    const auto ours = reporter.times.find("doubleClickToPlayback/min_time:2.000/real_time");
    // A benchmark filter can leave either result out. With 40 ms bare and 50 ms for the window the
    // ratio is 1.25, "OK"; 56 ms gives 1.40, "OVER TARGET". The exit code is 0 in both cases.
    if (bare != reporter.times.end() && ours != reporter.times.end() && bare->second > 0) {
        const double ratio = ours->second / bare->second;
        std::printf("double-click to playback start: window / bare libmpv = %.2fx (target <= 1.30x) %s\n", ratio,
                    ratio <= 1.3 ? "OK" : "OVER TARGET");
    } else {
        for (const auto &[name, t] : reporter.times)
            std::printf("measured %s\n", name.c_str());
    }
    // Windows go first, then their deferred deletes, then the form, all while the QApplication
    // still exists.
    form->卸载所有窗口();
    flushDeletes();
    form.reset();
    benchmark::Shutdown();
    return 0;
}
