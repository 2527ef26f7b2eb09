#pragma once

#include <QString>

// Durable file steps for replacing a database file in one move.
namespace Sql {

// Flushes the file's data to the disk.
bool syncFile(const QString &path, QString *error = nullptr);
// Renames from over to in one step (rename(2)) and flushes the folder entry.
bool replaceFile(const QString &from, const QString &to, QString *error = nullptr);

} // namespace Sql
