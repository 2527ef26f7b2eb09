// The media database against the engine used raw, in the same run:
//  - adding 10,000 records to an album of 50,000 through the insert cursor against the same
//    inserts in one raw transaction (target: at most 2x);
//  - loading an album of 100,000 records through SelectAlbumEntries plus one stat per file
//    against one raw SELECT plus one stat per file (target: at most 2x);
//  - opening the file with its raw key, as every start does, against opening a file keyed
//    the way earlier versions did (the engine stretching the password at every open).
#include "bench/support/raw_reference.h"
#include "library/module_database.h"
#include "platform/database/sql_connection.h"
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
using namespace BenchSupport;

namespace {

struct World {
    QTemporaryDir dir;
    QString db;
    QStringList files; // existing files of the loaded album
    QString small;     // an empty database with the raw key
    QString oldSmall;  // an empty database keyed with the password itself
    qint64 baselineId = 0;
};

World *world = nullptr;

MediaRecord makeRecord(const QString &album, const QString &path)
{
    return BenchSupport::benchRecord(album, path);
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
    world->baselineId = BenchSupport::maxEntryId(conn.sql().handle());

    world->small = world->dir.path() + QStringLiteral("/small.dat");
    CreateEmptyDatabase(world->small, DbPassword());
    world->oldSmall = world->dir.path() + QStringLiteral("/old-small.dat");
    Sql::Connection old;
    old.open(world->oldSmall, DbPassword(), Sql::OpenMode::Create);
    old.exec("CREATE TABLE 专辑表 (序号 INTEGER NOT NULL, 专辑名 TEXT)");
}

void removeAdded(Sql::Connection &c)
{
    BenchSupport::deleteEntriesAfter(c.handle(), world->baselineId);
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
    for (auto _ : state) {
        BenchSupport::rawInsertOneTransaction(conn.sql().handle(), kAdded,
                                              [](int i) { return makeRecord(kBig, addedPath(i)); });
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
    for (auto _ : state)
        if (BenchSupport::rawSelectAndStat(conn.sql().handle(), kLoad) != kLoaded)
            state.SkipWithError("files missing");
}

void openEach(benchmark::State &state, const QString &path, const QString &key)
{
    for (auto _ : state) {
        Sql::Connection c;
        if (!c.open(path, key))
            state.SkipWithError("the file did not open");
    }
}

void BM_OpenWithFileKey(benchmark::State &state)
{
    openEach(state, world->small, FileKey(DbPassword()));
}

void BM_OpenWithPassphrase(benchmark::State &state)
{
    openEach(state, world->oldSmall, DbPassword());
}

} // namespace

BENCHMARK(BM_AddThroughVocabulary)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_AddRawOneTransaction)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LoadThroughVocabulary)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LoadRawSelect)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OpenWithFileKey)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_OpenWithPassphrase)->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    MsgBoxTestHook::Install();
    benchmark::Initialize(&argc, argv);
    setUp();
    BenchSupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    BenchSupport::printRatio(reporter, "adding 10,000 records to an album of 50,000", "BM_AddThroughVocabulary/iterations:5",
               "BM_AddRawOneTransaction/iterations:5");
    BenchSupport::printRatio(reporter, "loading an album of 100,000 records with one stat per file",
               "BM_LoadThroughVocabulary/iterations:5", "BM_LoadRawSelect/iterations:5");
    // No target: what the old key cost every start, for the record.
    const auto rawKey = reporter.times.find("BM_OpenWithFileKey/iterations:20");
    const auto oldKey = reporter.times.find("BM_OpenWithPassphrase/iterations:20");
    if (rawKey != reporter.times.end() && oldKey != reporter.times.end() && oldKey->second > 0)
        std::printf("opening music.dat with its raw key: %.3fx the time with the old stretched password\n",
                    rawKey->second / oldKey->second);
    ReleaseSharedConnection();
    delete world;
    return 0;
}
