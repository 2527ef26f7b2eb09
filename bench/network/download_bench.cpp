// Six downloads at once against one, from a local server that throttles each connection to
// the same rate: the time per byte saved, six at once against one (target: at least 5x the
// throughput of one).
#include "bench/support/ratio_reporter.h"
#include "network/downloader.h"
#include "tests/support/http_fixture_server.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// 512 KiB per download at 32 KiB every 10 ms per connection: about half a second each.
constexpr int kBody = 512 * 1024;
constexpr int kPiece = 32 * 1024;
constexpr int kPieceDelayMs = 10;

HttpFixtureServer *g_server = nullptr;
QTemporaryDir *g_dir = nullptr;
int g_run = 0;

// Runs n downloads at once to their end; gives the bytes saved.
qint64 downloadAtOnce(int n)
{
    std::vector<std::unique_ptr<Downloader>> controls;
    int done = 0;
    qint64 bytes = 0;
    for (int i = 0; i < n; ++i) {
        auto d = std::make_unique<Downloader>();
        QObject::connect(d.get(), &Downloader::downloadComplete, [&](qint64 b, const QString &) {
            bytes += b;
            ++done;
        });
        QObject::connect(d.get(), &Downloader::downloadError, [&](const QString &) { ++done; });
        const QString file = g_dir->filePath(QStringLiteral("f%1_%2.bin").arg(++g_run).arg(i));
        d->BeginDownload(g_server->url(QStringLiteral("/file%1.bin").arg(i)).toString(), file);
        controls.push_back(std::move(d));
    }
    QDeadlineTimer deadline(60000);
    while (done < n && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    for (const QString &f : QDir(g_dir->path()).entryList(QDir::Files))
        QFile::remove(g_dir->filePath(f));
    return bytes;
}

void run(benchmark::State &state, int n)
{
    qint64 bytes = 0;
    for (auto _ : state)
        bytes += downloadAtOnce(n);
    if (bytes != qint64(state.iterations()) * n * kBody)
        state.SkipWithError("a download did not complete");
    state.SetBytesProcessed(bytes);
}

void BM_OneDownload(benchmark::State &state) { run(state, 1); }
void BM_SixDownloads(benchmark::State &state) { run(state, 6); }
BENCHMARK(BM_OneDownload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SixDownloads)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    QTemporaryDir dir;
    HttpFixtureServer server;
    g_dir = &dir;
    g_server = &server;
    HttpScript s;
    s.body = QByteArray(kBody, 'b');
    s.pieceBytes = kPiece;
    s.pieceDelayMs = kPieceDelayMs;
    for (int i = 0; i < 6; ++i)
        server.route(QStringLiteral("/file%1.bin").arg(i), s);

    BenchSupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double one = reporter.timeOf("BM_OneDownload"), six = reporter.timeOf("BM_SixDownloads");
    if (one > 0 && six > 0) {
        // Six times the bytes in the time measured: the throughput ratio.
        std::printf("throughput six at once / one = %.2fx (target >= 5x)\n", 6.0 * one / six);
    } else {
        std::printf("throughput six at once / one: not measured\n");
    }
    benchmark::Shutdown();
    return 0;
}
