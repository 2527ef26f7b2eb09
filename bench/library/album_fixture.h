#pragma once

// The albums the album-loading benches choose: 100,000 local files that are there, 100,000
// network addresses, and a small album to start from; written once into music.dat.
#include "bench/support/raw_reference.h"
#include "library/module_database.h"

#include <QDir>
#include <QFile>
#include <QString>

namespace BenchSupport {

inline const QString kLocalAlbum = QStringLiteral("本地文件专辑");
inline const QString kAddressAlbum = QStringLiteral("网址专辑");
inline const QString kSmallAlbum = QStringLiteral("小专辑");

inline void fillLoadAlbums(const QString &root)
{
    using namespace ModuleDataBase;
    DbConnection conn;
    OpenDatabase(conn);
    auto cursor = OpenEntryInsertCursor(conn);
    for (int i = 0; i < kLoaded; ++i) {
        const QString folder = root + QStringLiteral("/files/%1").arg(i / 1000);
        if (i % 1000 == 0)
            QDir().mkpath(folder);
        const QString path = folder + QStringLiteral("/Song %1.mp3").arg(i);
        QFile(path).open(QIODevice::WriteOnly);
        // Sizes differ from file to file, as in a user's album.
        const QString size = QStringLiteral("%1,%2.%3").arg(1 + i % 9).arg(i % 1000, 3, 10, QLatin1Char('0')).arg(i % 997, 3, 10, QLatin1Char('0'));
        auto local = benchRecord(kLocalAlbum, path);
        local.文件大小 = size;
        InsertMediaRecord(cursor, local);
        auto address = benchRecord(kAddressAlbum, QStringLiteral("http://h/big/Track %1.mp3").arg(i));
        address.文件大小 = size;
        InsertMediaRecord(cursor, address);
    }
    for (int i = 0; i < 10; ++i) {
        auto r = benchRecord(kSmallAlbum, QStringLiteral("http://h/small/%1.mp3").arg(i));
        InsertMediaRecord(cursor, r);
    }
    cursor.close();
}

} // namespace BenchSupport
