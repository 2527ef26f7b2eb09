// The play list's commands on 100,000 rows, in one run:
//  - removing every second row of an album of 100,000 with its records (清除选中项) against
//    the same deletes done raw in one transaction (target: at most 2x);
//  - marking suspected duplicates on 100,000 rows (target: under 1 s on this machine).
#include "bench/support/bench_env.h"
#include "bench/support/raw_reference.h"
#include "library/main_form_library_state.h"
#include "library/module_database.h"
#include "platform/controls/list_view.h"
#include "platform/runtime/msg_box.h"
#include "shell/main_form.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <clocale>
#include <cstdio>

using namespace ModuleDataBase;
using namespace BenchSupport;

namespace {

// Times two play list commands on an album of generated entries and prints the results beside
// their targets. Each iteration first rewrites the album in the table with timing paused; the
// command benchmarks then load it into the form and let the load finish, while the raw one only
// collects ids. Removal is compared with plain SQLite deletes of as many records, whereas
// duplicate marking has just a time limit. The form is global and has to outlive the last
// benchmark.
const QString kAlbum = QStringLiteral("默认专辑");
constexpr int kRows = kLoaded;

MainForm *form = nullptr;

// The album anew: 100,000 network entries, sizes repeating so that some look alike.
void refillAlbum()
{
    DbConnection conn;
    OpenDatabase(conn);
    // Without this delete, each refill would add another kRows entries to what the iteration
    // before left.
    DeleteAlbumEntries(conn, kAlbum);
    auto cursor = OpenEntryInsertCursor(conn);
    for (int i = 0; i < kRows; ++i) {
        MediaRecord r = benchRecord(kAlbum, QStringLiteral("http://h/%1/Track %2.mp3").arg(i % 97).arg(i));
        // Sizes come round every 5,000 entries: entries 3, 5,003 and 10,003 all get "3.000", so
        // among 100,000 each size occurs 20 times.
        r.文件大小 = QStringLiteral("%1.000").arg(i % 5000);
        InsertMediaRecord(cursor, r);
    }
    cursor.close();
}

std::vector<qint64> everySecondId()
{
    DbConnection conn;
    OpenDatabase(conn);
    std::vector<qint64> ids;
    int i = 0;
    // Takes entries 0, 2, 4 and so on in the order SelectAlbumEntries gives them, the same step as
    // the row selection in BM_ClearHalfWithRecords.
    for (const MediaRecord &r : SelectAlbumEntries(conn, kAlbum))
        if (i++ % 2 == 0)
            ids.push_back(r.id);
    return ids;
}

void BM_ClearHalfWithRecords(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        refillAlbum();
        form->加载数据库专辑到LV列表(kAlbum);
        // The rows must all be in before the selection loop reads count(), or fewer than half of
        // kRows would be selected.
        finishAlbumLoad(*form);
        ListViewModel *m = form->ListView1->listModel();
        m->settle();
        for (int r = 0; r < m->count(); r += 2)
            m->setSelected(r, true);
        state.ResumeTiming();
        form->menu清除选中项_Click();
        state.PauseTiming();
        if (form->ListView1->ListItems().Count() != kRows / 2)
            state.SkipWithError("rows left over");
        state.ResumeTiming();
    }
}

void BM_ClearHalfRawOneTransaction(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        refillAlbum();
        const std::vector<qint64> ids = everySecondId();
        DbConnection conn;
        OpenDatabase(conn);
        sqlite3 *db = conn.sql().handle();
        state.ResumeTiming();
        // One explicit transaction; otherwise SQLite would commit after every single DELETE.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt *s = nullptr;
        sqlite3_prepare_v2(db, "DELETE FROM 多媒体表 WHERE id = ?1", -1, &s, nullptr);
        for (qint64 id : ids) {
            sqlite3_bind_int64(s, 1, id);
            sqlite3_step(s);
            // A stepped statement has to be reset before the next id can be bound to it.
            sqlite3_reset(s);
        }
        sqlite3_finalize(s);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
}

void BM_MarkDuplicates(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        refillAlbum();
        form->加载数据库专辑到LV列表(kAlbum);
        finishAlbumLoad(*form);
        form->ListView1->listModel()->settle();
        state.ResumeTiming();
        form->menu标明疑似相同文件_Click();
    }
}

} // namespace

BENCHMARK(BM_ClearHalfWithRecords)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ClearHalfRawOneTransaction)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MarkDuplicates)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    QTemporaryDir dir;
    BenchSupport::useFoldersIn(dir);
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    MsgBoxTestHook::Install();
    benchmark::Initialize(&argc, argv);
    form = new MainForm;
    form->Form_Load();

    BenchSupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    BenchSupport::printRatio(reporter, "removing half of 100,000 rows with their records",
                             "BM_ClearHalfWithRecords/iterations:3", "BM_ClearHalfRawOneTransaction/iterations:3");
    // The name is absent when a benchmark filter left this one out; then no line is printed for
    // it.
    const auto marked = reporter.times.find("BM_MarkDuplicates/iterations:3");
    if (marked != reporter.times.end())
        std::printf("marking duplicates on 100,000 rows: %.0f ms (target < 1000 ms on this machine)\n", marked->second);
    delete form;
    ReleaseSharedConnection();
    return 0;
}
