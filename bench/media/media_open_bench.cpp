// From open to playback start (mpv's playback-restart) of one file: through MediaControl,
// as a player window opens it, against a bare libmpv loadfile of the same file in the same
// process. Both create their player in the timed part, as a window does on each entry, and
// both run with ao=null vo=null. Prints the ratio MediaControl / bare (bare with the same
// start-up options; mpv's defaults, which load its Lua scripts, are shown beside it).
// The target is 1.3 or less.
#include "bench/support/ratio_reporter.h"
#include "platform/media/media_control.h"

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
#include <string>

namespace {

QString g_clip;

// The reference: mpv with the options MediaControl sets that change how fast it starts
// (no configuration, no scripts), so the ratio shows what our layer costs.
void bareLibmpv(benchmark::State &state, bool sameOptions)
{
    const QByteArray path = g_clip.toUtf8();
    for (auto _ : state) {
        mpv_handle *mpv = mpv_create();
        mpv_set_option_string(mpv, "config", "no");
        mpv_set_option_string(mpv, "ao", "null");
        mpv_set_option_string(mpv, "vo", "null");
        if (sameOptions) {
            for (const char *name : {"load-scripts", "ytdl", "osc", "load-stats-overlay", "load-osd-console",
                                     "load-auto-profiles"})
                mpv_set_option_string(mpv, name, "no");
        }
        mpv_initialize(mpv);
        const char *cmd[] = {"loadfile", path.constData(), nullptr};
        mpv_command(mpv, cmd);
        bool started = false;
        while (!started) {
            mpv_event *event = mpv_wait_event(mpv, 10);
            if (event->event_id == MPV_EVENT_PLAYBACK_RESTART)
                started = true;
            else if (event->event_id == MPV_EVENT_END_FILE) {
                state.SkipWithError("bare libmpv could not play the clip");
                break;
            }
        }
        state.PauseTiming();
        mpv_terminate_destroy(mpv);
        state.ResumeTiming();
    }
}

void throughMediaControl(benchmark::State &state)
{
    MediaControl::Options options;
    options.audioOutput = QStringLiteral("null");
    options.video = MediaControl::Options::Video::Null;
    for (auto _ : state) {
        auto *media = new MediaControl(options);
        QEventLoop loop;
        bool ok = false;
        QObject::connect(media, &MediaControl::playbackStarted, &loop, [&] { ok = true; loop.quit(); });
        QObject::connect(media, &MediaControl::finished, &loop, [&] { loop.quit(); });
        media->open(g_clip);
        loop.exec();
        if (!ok)
            state.SkipWithError("MediaControl could not play the clip");
        state.PauseTiming();
        delete media;
        state.ResumeTiming();
        if (!ok)
            break;
    }
}

BENCHMARK_CAPTURE(bareLibmpv, defaults, false)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK_CAPTURE(bareLibmpv, sameOptions, true)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(throughMediaControl)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

using BenchSupport::RatioReporter;

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");

    const QString fixtures = QStringLiteral(QUORBEL_FIXTURES_DIR);
    g_clip = fixtures + QStringLiteral("/video.mp4");
    if (!QFile::exists(g_clip))
        QProcess::execute(QStringLiteral("bash"), {QStringLiteral(QUORBEL_MAKE_FIXTURES), fixtures});
    if (!QFile::exists(g_clip)) {
        std::fprintf(stderr, "no clip at %s\n", qPrintable(g_clip));
        return 1;
    }

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto bare = reporter.times.find("bareLibmpv/sameOptions/min_time:2.000/real_time");
    const auto ours = reporter.times.find("throughMediaControl/min_time:2.000/real_time");
    if (bare != reporter.times.end() && ours != reporter.times.end() && bare->second > 0) {
        const double ratio = ours->second / bare->second;
        std::printf("open to playback start: MediaControl / bare libmpv = %.2fx (target <= 1.30x) %s\n",
                    ratio, ratio <= 1.3 ? "OK" : "OVER TARGET");
    } else {
        for (const auto &[name, t] : reporter.times)
            std::printf("measured %s\n", name.c_str());
    }
    benchmark::Shutdown();
    return 0;
}
