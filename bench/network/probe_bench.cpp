// Six size probes at once against one, from a local server that answers each request after
// 200 ms: the probes finished per second, six at once against one (target: at least 5x).
#include "bench/support/ratio_reporter.h"
#include "network/probe/web_file_size_test.h"
#include "tests/support/http_fixture_server.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDeadlineTimer>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kAnswerDelayMs = 200;
HttpFixtureServer *g_server = nullptr;

// Runs n probes at once to their end; gives how many found the size.
int probeAtOnce(int n)
{
    std::vector<std::unique_ptr<WebFileSizeTest>> probes;
    int done = 0;
    for (int i = 0; i < n; ++i) {
        auto p = std::make_unique<WebFileSizeTest>();
        QObject::connect(p.get(), &WebFileSizeTest::TestCompelete, [&done] { ++done; });
        p->TestSetAsyn(true);
        p->TestSetTimeOut(30);
        p->TestSetURL(g_server->url(QStringLiteral("/file%1.mp3").arg(i)).toString());
        p->测试();
        probes.push_back(std::move(p));
    }
    QDeadlineTimer deadline(30000);
    while (done < n && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    int sized = 0;
    for (const auto &p : probes)
        sized += p->TestGetFileSize() == QLatin1String("4096");
    return sized;
}

void run(benchmark::State &state, int n)
{
    int sized = 0;
    for (auto _ : state)
        sized += probeAtOnce(n);
    if (sized != int(state.iterations()) * n)
        state.SkipWithError("a probe did not find the size");
    state.SetItemsProcessed(sized);
}

void BM_OneProbe(benchmark::State &state) { run(state, 1); }
void BM_SixProbes(benchmark::State &state) { run(state, 6); }
BENCHMARK(BM_OneProbe)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_SixProbes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    HttpFixtureServer server;
    g_server = &server;
    HttpScript s;
    s.body = QByteArray(4096, 'p');
    s.answerDelayMs = kAnswerDelayMs;
    for (int i = 0; i < 6; ++i)
        server.route(QStringLiteral("/file%1.mp3").arg(i), s);

    BenchSupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double one = reporter.timeOf("BM_OneProbe"), six = reporter.timeOf("BM_SixProbes");
    if (one > 0 && six > 0) {
        // Six times the probes in the time measured: the throughput ratio. The server's fixed
        // wait is nearly all of each probe's time, so the figure tells whether the probes
        // overlap, not how much work a probe costs.
        std::printf("probe throughput six at once / one = %.2fx (target >= 5x): the server waits a fixed %d ms "
                    "before each answer, so this shows only that six probes overlap (6x: fully)\n",
                    6.0 * one / six, kAnswerDelayMs);
    } else {
        std::printf("probe throughput six at once / one: not measured\n");
    }
    benchmark::Shutdown();
    return 0;
}
