// The main window's play list against the engine and the file system used raw, in one run:
//  - loading an album of 100,000 records whose files exist into ListView1 against one SELECT
//    of the same rows plus one stat per file (target: at most 2x);
//  - adding 10,000 files to a shown album of 50,000 against the same inserts done raw in one
//    transaction plus the one stat per file that adding a file needs (target: at most 2x);
//  - resident memory growth for 100,000 rows (target: at most 150 MB).
#include "bench/support/raw_reference.h"
#include "library/main_form_library_state.h"
#include "library/module_database.h"
#include "platform/controls/list_view.h"
#include "platform/runtime/msg_box.h"
#include "shell/main_form.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>
#include <sys/stat.h>

#include <clocale>
#include <cstdio>
#include <map>
#include <string>

using namespace ModuleDataBase;
using namespace BenchSupport;

namespace {

// Times the form's play list against raw SQLite and stat calls on albums written for the run. main
// points the environment at a temporary folder, starts the form and calls setUp, which writes two
// albums and a set of files that have no records yet; the benchmarks share all this through the
// global world. Those that add records must take them out again before the next iteration. The
// memory figure is read before the benchmarks run, and the reporter's times end up as the printed
// ratios.
struct World {
    QString root;
    MainForm *form = nullptr;
    QStringList addedFiles;
    // Highest entry id once both albums are written; a greater id belongs to a record an adding
    // benchmark made.
    qint64 baselineId = 0;
};

World *world = nullptr;

MediaRecord makeRecord(const QString &album, const QString &path)
{
    return BenchSupport::benchRecord(album, path);
}

void makeFiles(const QString &folderBase, int count, const QString &name, QStringList *paths)
{
    // Spreads the files over subfolders of 1,000: file 2,500 goes to folder 2, which was made when
    // i was 2,000.
    for (int i = 0; i < count; ++i) {
        const QString folder = folderBase + QStringLiteral("/%1").arg(i / 1000);
        if (i % 1000 == 0)
            QDir().mkpath(folder);
        const QString path = folder + name.arg(i);
        QFile(path).open(QIODevice::WriteOnly);
        if (paths)
            paths->append(path);
    }
}

void setUp()
{
    DbConnection conn;
    OpenDatabase(conn);
    auto cursor = OpenEntryInsertCursor(conn);
    // The shown album of the adding test: network entries, so every record is a row.
    for (int i = 0; i < kBigAlbum; ++i) {
        auto r = makeRecord(kBig, QStringLiteral("http://h/big/Track %1.mp3").arg(i));
        InsertMediaRecord(cursor, r);
    }
    QStringList loaded;
    makeFiles(world->root + QStringLiteral("/files"), kLoaded, QStringLiteral("/Song %1.mp3"), &loaded);
    for (const QString &path : loaded) {
        auto r = makeRecord(kLoad, path);
        InsertMediaRecord(cursor, r);
    }
    cursor.close();
    makeFiles(world->root + QStringLiteral("/added"), kAdded, QStringLiteral("/Added %1.mp3"), &world->addedFiles);
    // Read after the last insert; taken earlier, removeAdded would delete part of the albums as
    // well.
    world->baselineId = BenchSupport::maxEntryId(conn.sql().handle());
}

void removeAdded()
{
    DbConnection conn;
    OpenDatabase(conn);
    BenchSupport::deleteEntriesAfter(conn.sql().handle(), world->baselineId);
}

// Loads the album as a click does and waits, letting events through, until every row is in.
void loadWhole(const QString &album)
{
    world->form->加载数据库专辑到LV列表(album);
    PlayListLoader &loader = playListLoader(*world->form);
    while (loader.isLoading())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void BM_LoadIntoListView1(benchmark::State &state)
{
    for (auto _ : state) {
        loadWhole(kLoad);
        // A load has to replace the rows of the one before; if it appended, the second iteration
        // would fail here.
        if (world->form->ListView1->ListItems().Count() != kLoaded)
            state.SkipWithError("rows missing");
    }
}

void BM_LoadRawSelectAndStat(benchmark::State &state)
{
    DbConnection conn;
    OpenDatabase(conn);
    for (auto _ : state)
        if (BenchSupport::rawSelectAndStat(conn.sql().handle(), kLoad) != kLoaded)
            state.SkipWithError("files missing");
}

void BM_AddToShownAlbum(benchmark::State &state)
{
    MainForm *f = world->form;
    loadWhole(kBig);
    for (auto _ : state) {
        f->addPathsToPlayList(world->addedFiles);
        state.PauseTiming();
        // Checked with no events let through first, so the rows have to be in the list when
        // addPathsToPlayList returns.
        if (f->ListView1->ListItems().Count() != kBigAlbum + kAdded)
            state.SkipWithError("rows missing");
        // The new rows sit at the end, counted from 0: with 50,000 shown and 10,000 added they are
        // 50,000 to 59,999. Both the rows and their records must go, or the next iteration would
        // start from a longer album.
        std::vector<int> added;
        for (int r = kBigAlbum; r < kBigAlbum + kAdded; ++r)
            added.push_back(r);
        f->ListView1->listModel()->removeRows(added);
        removeAdded();
        state.ResumeTiming();
    }
}

void BM_AddRawOneTransaction(benchmark::State &state)
{
    DbConnection conn;
    OpenDatabase(conn);
    for (auto _ : state) {
        // The stat and the building of the record happen inside the callback, so their cost counts
        // in the raw time.
        BenchSupport::rawInsertOneTransaction(conn.sql().handle(), kAdded, [&state](int i) {
            const QString &path = world->addedFiles.at(i);
            struct stat st {};
            if (::stat(QFile::encodeName(path).constData(), &st) != 0)
                state.SkipWithError("files missing");
            return makeRecord(kBig, path);
        });
        state.PauseTiming();
        removeAdded();
        state.ResumeTiming();
    }
}

long residentKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // A line such as "VmRSS:  20480 kB" loses its 6-character label and the padding; the text
    // before the next space, 20480, is the result in kB.
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

} // namespace

// Iterations(3) adds "/iterations:3" to the benchmark's name, so the names passed to printRatio in
// main must change along with the count.
BENCHMARK(BM_LoadIntoListView1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadRawSelectAndStat)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AddToShownAlbum)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AddRawOneTransaction)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    // Qt picks its platform plugin while QApplication is built, so this comes first; a value
    // already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dir;
    for (const char *var : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "QUORBEL_HOME"}) {
        const QString path = dir.path() + QLatin1Char('/') + QString::fromLatin1(var);
        QDir().mkpath(path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv(var, QFile::encodeName(path));
    }
    QApplication app(argc, argv);
    // QApplication takes on the environment's locale on Unix, so the plain decimal point is
    // restored after it.
    std::setlocale(LC_NUMERIC, "C");
    MsgBoxTestHook::Install();
    benchmark::Initialize(&argc, argv);
    world = new World;
    world->root = dir.path();
    world->form = new MainForm;
    world->form->Form_Load();
    setUp();

    // Taken once the form and the albums exist but before a benchmark has loaded rows, so the
    // growth is that of a first load; 102,400 kB more prints as 100.0 MB.
    const long before = residentKb();
    loadWhole(kLoad);
    const long after = residentKb();
    std::printf("resident memory growth for %d rows: %.1f MB (target <= 150 MB)\n",
                world->form->ListView1->ListItems().Count(), double(after - before) / 1024.0);

    BenchSupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    BenchSupport::printRatio(reporter, "loading an album of 100,000 records into ListView1", "BM_LoadIntoListView1/iterations:3",
               "BM_LoadRawSelectAndStat/iterations:3");
    BenchSupport::printRatio(reporter, "adding 10,000 files to a shown album of 50,000", "BM_AddToShownAlbum/iterations:3",
               "BM_AddRawOneTransaction/iterations:3");
    // The form goes while the shared connection still exists; dir, declared first in main, removes
    // the folder last.
    delete world->form;
    ReleaseSharedConnection();
    delete world;
    return 0;
}
