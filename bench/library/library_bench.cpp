// The main window's play list against the engine and the file system used raw, in one run:
//  - loading an album of 100,000 records whose files exist into ListView1 against one SELECT
//    of the same rows plus one stat per file (target: at most 2x);
//  - adding 10,000 files to a shown album of 50,000 against the same inserts done raw in one
//    transaction (target: at most 2x);
//  - resident memory growth for 100,000 rows (target: at most 150 MB).
#include "library/module_database.h"
#include "platform/controls/list_view.h"
#include "platform/runtime/msg_box.h"
#include "shell/main_form.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>
#include <sys/stat.h>

#include <clocale>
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
    QString root;
    MainForm *form = nullptr;
    QStringList addedFiles;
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

void makeFiles(const QString &folderBase, int count, const QString &name, QStringList *paths)
{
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
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(conn.sql().handle(), "SELECT max(id) FROM 多媒体表", -1, &s, nullptr);
    sqlite3_step(s);
    world->baselineId = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
}

void removeAdded()
{
    DbConnection conn;
    OpenDatabase(conn);
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(conn.sql().handle(), "DELETE FROM 多媒体表 WHERE id > ?1", -1, &s, nullptr);
    sqlite3_bind_int64(s, 1, world->baselineId);
    sqlite3_step(s);
    sqlite3_finalize(s);
}

void BM_LoadIntoListView1(benchmark::State &state)
{
    for (auto _ : state) {
        world->form->加载数据库专辑到LV列表(kLoad);
        if (world->form->ListView1->ListItems().Count() != kLoaded)
            state.SkipWithError("rows missing");
    }
}

void BM_LoadRawSelectAndStat(benchmark::State &state)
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

void BM_AddToShownAlbum(benchmark::State &state)
{
    MainForm *f = world->form;
    f->加载数据库专辑到LV列表(kBig);
    for (auto _ : state) {
        f->addPathsToPlayList(world->addedFiles);
        state.PauseTiming();
        if (f->ListView1->ListItems().Count() != kBigAlbum + kAdded)
            state.SkipWithError("rows missing");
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
    sqlite3 *db = conn.sql().handle();
    for (auto _ : state) {
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt *s = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO 多媒体表 (专辑名, 文件名, 文件路径网址, 文件大小, 文件类型) VALUES (?1, ?2, ?3, ?4, ?5)",
                           -1, &s, nullptr);
        for (const QString &path : world->addedFiles) {
            const MediaRecord r = makeRecord(kBig, path);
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
        removeAdded();
        state.ResumeTiming();
    }
}

long residentKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs)
            if (run.iterations > 0 && !run.error_occurred)
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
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

BENCHMARK(BM_LoadIntoListView1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadRawSelectAndStat)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AddToShownAlbum)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AddRawOneTransaction)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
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
    std::setlocale(LC_NUMERIC, "C");
    MsgBoxTestHook::Install();
    benchmark::Initialize(&argc, argv);
    world = new World;
    world->root = dir.path();
    world->form = new MainForm;
    world->form->Form_Load();
    setUp();

    const long before = residentKb();
    world->form->加载数据库专辑到LV列表(kLoad);
    const long after = residentKb();
    std::printf("resident memory growth for %d rows: %.1f MB (target <= 150 MB)\n",
                world->form->ListView1->ListItems().Count(), double(after - before) / 1024.0);

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printRatio(reporter, "loading an album of 100,000 records into ListView1", "BM_LoadIntoListView1/iterations:3",
               "BM_LoadRawSelectAndStat/iterations:3");
    printRatio(reporter, "adding 10,000 files to a shown album of 50,000", "BM_AddToShownAlbum/iterations:3",
               "BM_AddRawOneTransaction/iterations:3");
    delete world->form;
    ReleaseSharedConnection();
    delete world;
    return 0;
}
