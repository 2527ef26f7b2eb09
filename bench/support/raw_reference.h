#pragma once

// What the benchmarks of the media library share: the raw-engine references and the
// reporter that prints each figure as a ratio against its reference of the same run.
#include "bench/support/ratio_reporter.h"
#include "library/module_database.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QString>

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace BenchSupport {

// The sizes the targets name: an album of 50,000 that 10,000 are added to, and one of 100,000.
inline constexpr int kBigAlbum = 50000;
inline constexpr int kAdded = 10000;
inline constexpr int kLoaded = 100000;
inline const QString kBig = QStringLiteral("大专辑");
inline const QString kLoad = QStringLiteral("加载专辑");

// A record of the benchmarks' albums.
inline ModuleDataBase::MediaRecord benchRecord(const QString &album, const QString &path)
{
    ModuleDataBase::MediaRecord r;
    r.专辑名 = album;
    r.文件名 = path.section(QLatin1Char('/'), -1);
    r.文件路径网址 = path;
    r.文件大小 = QStringLiteral("3,456.789");
    r.文件类型 = QStringLiteral("mp3");
    return r;
}

// The largest id so far, and removing what came after it.
inline qint64 maxEntryId(sqlite3 *db)
{
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(db, "SELECT max(id) FROM 多媒体表", -1, &s, nullptr);
    sqlite3_step(s);
    const qint64 id = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    return id;
}

inline void deleteEntriesAfter(sqlite3 *db, qint64 id)
{
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(db, "DELETE FROM 多媒体表 WHERE id > ?1", -1, &s, nullptr);
    sqlite3_bind_int64(s, 1, id);
    sqlite3_step(s);
    sqlite3_finalize(s);
}

// One SELECT of the album's rows plus one stat per file; gives the number of files found.
inline qint64 rawSelectAndStat(sqlite3 *db, const QString &albumName)
{
    const QByteArray album = albumName.toUtf8();
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(db, "SELECT id, 专辑名, 文件名, 文件路径网址, 文件大小, 文件类型 FROM 多媒体表 WHERE 专辑名 = ?1", -1, &s,
                       nullptr);
    sqlite3_bind_text(s, 1, album.constData(), int(album.size()), SQLITE_STATIC);
    qint64 present = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
        struct stat st {};
        if (::stat(reinterpret_cast<const char *>(sqlite3_column_text(s, 3)), &st) == 0)
            ++present;
    }
    sqlite3_finalize(s);
    return present;
}

// The records inserted in one raw transaction.
template <typename MakeRecord>
void rawInsertOneTransaction(sqlite3 *db, int count, MakeRecord makeRecord)
{
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO 多媒体表 (专辑名, 文件名, 文件路径网址, 文件大小, 文件类型) VALUES (?1, ?2, ?3, ?4, ?5)", -1,
                       &s, nullptr);
    for (int i = 0; i < count; ++i) {
        const ModuleDataBase::MediaRecord r = makeRecord(i);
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
}

inline void printRatio(const RatioReporter &r, const char *what, const std::string &ours, const std::string &raw)
{
    const auto a = r.times.find(ours);
    const auto b = r.times.find(raw);
    if (a == r.times.end() || b == r.times.end() || b->second <= 0) {
        std::printf("%s: not measured\n", what);
        return;
    }
    std::printf("%s: %.2fx the raw reference (target <= 2x)\n", what, a->second / b->second);
}

} // namespace BenchSupport
