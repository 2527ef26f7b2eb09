// The media database against the engine used raw, in the same run:
//  - adding 10,000 records to an album of 50,000 through the insert cursor against the same
//    inserts in one raw transaction (target: at most 2x);
//  - loading an album of 100,000 records through SelectAlbumEntries plus one stat per file
//    against one raw SELECT plus one stat per file (target: at most 2x).
#include "library/module_database.h"
#include "platform/runtime/msg_box.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdio>
#include <map>
#include <string>

using namespace ModuleDataBase;

namespace {

constexpr int kBigAlbum = 50000;
constexpr int kAdded = 10000;
constexpr int kLoaded = 100000;
const QString kBig = QStringLiteral("大专辑");
const QString kLoad = QStringLiteral("加载专辑");

struct World {
    QTemporaryDir dir;
    QString db;
    QStringList files; // existing files of the loaded album
    qint64 baselineId = 0;
};

World *world = nullptr;

MediaRecord makeRecord(const QString &album, const QString &path)
{
    MediaRecord r;
    r.专辑名 = album;
    r.文件名 = path.section(QLatin1Char('/'), -1);
    r.文件路径网址 = path;
    r.文件大小 = QStringLiteral("3,456.789");
    r.文件类型 = QStringLiteral("mp3");
    return r;
}

void setUp()
{
    world = new World;
    world->db = world->dir.path() + QStringLiteral("/music.dat");
    SetDbPath(world->db);
    CreateEmptyDatabase(world->db, DbPassword());
    DbConnection conn;
    OpenDatabase(conn);
    auto cursor = OpenEntryInsertCursor(conn);
    for (int i = 0; i < kBigAlbum; ++i) {
        auto r = makeRecord(kBig, QStringLiteral("/music/big/Track %1.mp3").arg(i));
        InsertMediaRecord(cursor, r);
    }
    // The loaded album's files exist, a thousand to a folder.
    for (int i = 0; i < kLoaded; ++i) {
        const QString folder = world->dir.path() + QStringLiteral("/files/%1").arg(i / 1000);
        if (i % 1000 == 0)
            QDir().mkpath(folder);
        const QString path = folder + QStringLiteral("/Song %1.mp3").arg(i);
        QFile(path).open(QIODevice::WriteOnly);
        world->files.append(path);
        auto r = makeRecord(kLoad, path);
        InsertMediaRecord(cursor, r);
    }
    cursor.close();
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(conn.sql().handle(), "SELECT max(id) FROM 多媒体表", -1, &s, nullptr);
    sqlite3_step(s);
    world->baselineId = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
}

void removeAdded(Sql::Connection &c)
{
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(c.handle(), "DELETE FROM 多媒体表 WHERE id > ?1", -1, &s, nullptr);
    sqlite3_bind_int64(s, 1, world->baselineId);
    sqlite3_step(s);
    sqlite3_finalize(s);
}

QString addedPath(int i)
{
    return QStringLiteral("/music/new/Added %1.mp3").arg(i);
}

void BM_AddThroughVocabulary(benchmark::State &state)
{
    for (auto _ : state) {
        DbConnection conn;
        OpenDatabase(conn);
        {
            auto cursor = OpenEntryInsertCursor(conn);
            for (int i = 0; i < kAdded; ++i) {
                auto r = makeRecord(kBig, addedPath(i));
                benchmark::DoNotOptimize(InsertMediaRecord(cursor, r));
            }
        }
        state.PauseTiming();
        removeAdded(conn.sql());
        state.ResumeTiming();
    }
}

void BM_AddRawOneTransaction(benchmark::State &state)
{
    DbConnection conn;
    OpenDatabase(conn);
    sqlite3 *db = conn.sql().handle();
    for (auto _ : state) {
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt *s = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO 多媒体表 (专辑名, 文件名, 文件路径网址, 文件大小, 文件类型) VALUES (?1, ?2, ?3, ?4, ?5)",
                           -1, &s, nullptr);
        for (int i = 0; i < kAdded; ++i) {
            const MediaRecord r = makeRecord(kBig, addedPath(i));
            const QByteArray v[] = {r.专辑名.toUtf8(), r.文件名.toUtf8(), r.文件路径网址.toUtf8(), r.文件大小.toUtf8(),
                                    r.文件类型.toUtf8()};
            for (int k = 0; k < 5; ++k)
                sqlite3_bind_text(s, k + 1, v[k].constData(), int(v[k].size()), SQLITE_TRANSIENT);
            sqlite3_step(s);
            sqlite3_reset(s);
            benchmark::DoNotOptimize(sqlite3_last_insert_rowid(db));
        }
        sqlite3_finalize(s);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        state.PauseTiming();
        removeAdded(conn.sql());
        state.ResumeTiming();
    }
}

void BM_LoadThroughVocabulary(benchmark::State &state)
{
    for (auto _ : state) {
        DbConnection conn;
        OpenDatabase(conn);
        qint64 present = 0;
        SelectAlbumEntries(conn, kLoad, [&present](const MediaRecord &r) {
            struct stat st {};
            if (::stat(QFile::encodeName(r.文件路径网址).constData(), &st) == 0)
                ++present;
            return true;
        });
        if (present != kLoaded)
            state.SkipWithError("files missing");
    }
}

void BM_LoadRawSelect(benchmark::State &state)
{
    DbConnection conn;
    OpenDatabase(conn);
    sqlite3 *db = conn.sql().handle();
    const QByteArray album = kLoad.toUtf8();
    for (auto _ : state) {
        sqlite3_stmt *s = nullptr;
        sqlite3_prepare_v2(db, "SELECT id, 专辑名, 文件名, 文件路径网址, 文件大小, 文件类型 FROM 多媒体表 WHERE 专辑名 = ?1",
                           -1, &s, nullptr);
        sqlite3_bind_text(s, 1, album.constData(), int(album.size()), SQLITE_STATIC);
        qint64 present = 0;
        while (sqlite3_step(s) == SQLITE_ROW) {
            struct stat st {};
            if (::stat(reinterpret_cast<const char *>(sqlite3_column_text(s, 3)), &st) == 0)
                ++present;
        }
        sqlite3_finalize(s);
        if (present != kLoaded)
            state.SkipWithError("files missing");
    }
}

// Keeps each benchmark's mean time per iteration so the ratios can be printed.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.iterations > 0 && !run.error_occurred)
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
    }
    std::map<std::string, double> times;
};

void printRatio(const RatioReporter &r, const char *what, const std::string &ours, const std::string &raw)
{
    const auto a = r.times.find(ours);
    const auto b = r.times.find(raw);
    if (a == r.times.end() || b == r.times.end() || b->second <= 0) {
        std::printf("%s: not measured\n", what);
        return;
    }
    std::printf("%s: %.2fx the raw reference (target <= 2x)\n", what, a->second / b->second);
}

} // namespace

BENCHMARK(BM_AddThroughVocabulary)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_AddRawOneTransaction)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LoadThroughVocabulary)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LoadRawSelect)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    MsgBoxTestHook::Install();
    benchmark::Initialize(&argc, argv);
    setUp();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printRatio(reporter, "adding 10,000 records to an album of 50,000", "BM_AddThroughVocabulary/iterations:5",
               "BM_AddRawOneTransaction/iterations:5");
    printRatio(reporter, "loading an album of 100,000 records with one stat per file",
               "BM_LoadThroughVocabulary/iterations:5", "BM_LoadRawSelect/iterations:5");
    ReleaseSharedConnection();
    delete world;
    return 0;
}
