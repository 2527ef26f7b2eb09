#include "library/module_database_schema.h"

#include "platform/database/sql_connection.h"
#include "platform/database/sql_transaction.h"

namespace ModuleDataBase {

namespace {

// 序号 keeps the album order explicit, whatever order the engine returns rows in.
// AUTOINCREMENT: an id once given is never given again, so a play-list row that still
// holds a deleted record's id can never reach another record.
constexpr const char *kSchema[] = {
    "CREATE TABLE 专辑表 (序号 INTEGER NOT NULL, 专辑名 TEXT)",
    "CREATE TABLE 多媒体表 (id INTEGER PRIMARY KEY AUTOINCREMENT, 专辑名 TEXT, 文件名 TEXT, "
    "文件路径网址 TEXT, 文件大小 TEXT, 文件类型 TEXT)",
    "CREATE INDEX 多媒体表_专辑名 ON 多媒体表 (专辑名)",
};

QString foldCase(const QString &text)
{
    return text.toCaseFolded();
}

} // namespace

bool createSchema(Sql::Connection &connection)
{
    Sql::Transaction transaction(connection);
    for (const char *sql : kSchema) {
        if (!connection.exec(sql))
            return false;
    }
    return transaction.commit();
}

bool registerFunctions(Sql::Connection &connection)
{
    return connection.createFunction("quorbel_fold", foldCase);
}

} // namespace ModuleDataBase
