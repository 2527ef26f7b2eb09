/*
 * Shared ground for the database tests: it points the database module at the music.dat in the
 * program folder and undoes that afterwards. The helpers build records, insert them and read back
 * message box prompts or the start of a file. The seeded file must exist before a test begins, or
 * setup fails.
 */
#pragma once

#include "library/module_database.h"
#include "platform/runtime/app.h"
#include "platform/runtime/msg_box.h"

#include <gtest/gtest.h>

#include <QFile>

// Each test gets the seeded database of its own program folder as DbPath.
class DatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_path = App::Path() + QStringLiteral("/music.dat");
        ModuleDataBase::SetDbPath(m_path);
        ASSERT_TRUE(QFile::exists(m_path));
    }

    void TearDown() override
    {
        // A password set by one test would otherwise stay in the process environment for the next.
        qunsetenv("QUORBEL_DB_PASSWORD");
        ModuleDataBase::ReleaseSharedConnection();
        ModuleDataBase::SetDbPath(QString());
    }

    static QStringList prompts()
    {
        QStringList out;
        for (const MsgBoxRecord &r : MsgBoxTestHook::Records())
            out.append(r.prompt);
        return out;
    }

    static ModuleDataBase::MediaRecord record(const QString &album, const QString &path,
                                              const QString &size = QStringLiteral("1.000"))
    {
        ModuleDataBase::MediaRecord r;
        r.专辑名 = album;
        r.文件路径网址 = path;
        // Name and type are cut from the path: /a/First.ogg gives First.ogg and ogg. Without a
        // dot, the type would be the whole path.
        r.文件名 = path.section(QLatin1Char('/'), -1);
        r.文件大小 = size;
        r.文件类型 = path.section(QLatin1Char('.'), -1);
        return r;
    }

    // Adds records through one insert cursor; gives their ids.
    static std::vector<qint64> add(ModuleDataBase::DbConnection &conn, std::vector<ModuleDataBase::MediaRecord> records)
    {
        std::vector<qint64> ids;
        auto cursor = ModuleDataBase::OpenEntryInsertCursor(conn);
        for (auto &r : records)
            ids.push_back(ModuleDataBase::InsertMediaRecord(cursor, r));
        return ids;
    }

    static QByteArray head(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.read(16) : QByteArray();
    }

    QString m_path;
};
