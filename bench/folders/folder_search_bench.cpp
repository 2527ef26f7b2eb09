// The folder search's walk over 50,000 files in 5,000 folders (the walk, then each folder's
// files matching the playable pattern) against find(1) listing the same tree in the same run.
// Target: at most 3x find's time.
#include "library/folder_walk.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

#include "bench/support/ratio_reporter.h"

namespace {

constexpr int kFolders = 5000;
constexpr int kFilesPerFolder = 10;
// Of the ten extensions makeTree writes, txt, jpg and nfo fit no pattern here, while rmvb fits
// through *.r*. The upper-case MP3 counts only if the match ignores case, so a walk finds 7 files
// per folder (35,000) or 6 (30,000).
const char *const kPattern = "*.mp3;*.wma;*.r*;*.m*;*.avi;*.3g*;*.ogg;*.ape";
QString treeRoot;

bool makeTree(const QString &root)
{
    // 50 top folders of 10 subfolders of 10 folders: 5,000 folders with 10 files each.
    const char *const ext[] = {"mp3", "wma", "txt", "jpg", "MP3", "rmvb", "avi", "ogg", "nfo", "ape"};
    // 50 x 10 x 10 already gives 5,000, so this count cuts the loops short only if kFolders is
    // lowered; raising kFolders alone adds no folders.
    int made = 0;
    for (int a = 0; a < 50; ++a)
        for (int b = 0; b < 10 && made < kFolders; ++b)
            for (int c = 0; c < 10 && made < kFolders; ++c) {
                const QString folder = QStringLiteral("%1/歌手%2/专辑%3/碟%4").arg(root).arg(a).arg(b).arg(c);
                if (!QDir().mkpath(folder))
                    return false;
                ++made;
                for (int f = 0; f < kFilesPerFolder; ++f) {
                    // f also indexes ext, so kFilesPerFolder must not exceed its ten entries.
                    QFile file(QStringLiteral("%1/第%2首.%3").arg(folder).arg(f).arg(QLatin1String(ext[f])));
                    if (!file.open(QIODevice::WriteOnly))
                        return false;
                }
            }
    return true;
}

void BM_FolderWalk(benchmark::State &state)
{
    qsizetype files = 0;
    for (auto _ : state) {
        // A new walk for each iteration, so its set-up is timed too and nothing it holds carries
        // over to the next.
        FolderWalk walk;
        walk.setPattern(QString::fromLatin1(kPattern));
        files = walk.collectFiles(walk.walkFolders(treeRoot)).size();
        benchmark::DoNotOptimize(files);
    }
    state.counters["files"] = double(files);
}

void BM_Find(benchmark::State &state)
{
    for (auto _ : state) {
        QProcess find;
        find.start(QStringLiteral("find"), {treeRoot});
        // -1 turns off the default 30-second limit.
        find.waitForFinished(-1);
        benchmark::DoNotOptimize(find.readAllStandardOutput().size());
    }
}

// find works in a child process, whose time this process's CPU clock would miss, so both use wall
// time. That also adds "/real_time" to the names main looks up.
BENCHMARK(BM_FolderWalk)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Find)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    QTemporaryDir dir;
    treeRoot = dir.path() + QStringLiteral("/tree");
    if (!dir.isValid() || !makeTree(treeRoot)) {
        std::fprintf(stderr, "cannot make the tree\n");
        return 1;
    }
    BenchSupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A benchmark left out by a filter has no entry; the lookup then gives 0, which the check
    // below catches before the division.
    const double ours = reporter.times["BM_FolderWalk/real_time"];
    const double find = reporter.times["BM_Find/real_time"];
    if (ours <= 0 || find <= 0) {
        std::printf("folder search of 50,000 files: not measured\n");
        return 0;
    }
    std::printf("folder search of 50,000 files in 5,000 folders: %.2fx find's time (target <= 3x)\n", ours / find);
    return 0;
}
