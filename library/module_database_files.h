#pragma once

// What the database module's own files share about music.dat on disk: its key, how it is
// opened, and the files that stand beside it. Not for use outside ModuleDataBase.
#include "platform/database/sql_connection.h"

#include <QString>

#include <memory>

namespace ModuleDataBase::Files {

inline const QString kCopySuffix = QStringLiteral("DDD");
inline const QString kJournalSuffix = QStringLiteral("-journal");
inline const QString kNewSuffix = QStringLiteral(".new");

bool exists(const QString &path);
// The file the path names: where music.dat is a link, the link's target, so that files
// made beside it land in the target's folder and a rename replaces the target, not the link.
QString resolved(const QString &path);
// The engine treats a journal as one to roll back when its first byte is not zero.
bool isLiveJournal(const QString &journal);
// How many of the program's two tables the file holds; -1 when that cannot be read.
int programTableCount(Sql::Connection &connection);
// Both tables present: enough to trust a file as the database.
bool holdsBothTables(Sql::Connection &connection);

// Opens the file with its key; a file keyed the old way is opened with the password itself
// and rekeyed in place. The connection has the module's functions registered. On failure
// gives nullptr and says why in *failed (the failure of the current key, the more telling).
struct OpenFailure {
    QString error;
    Sql::Failure kind = Sql::Failure::None;
};
std::shared_ptr<Sql::Connection> openKeyed(const QString &path, const QString &password, OpenFailure *failed,
                                           int busyTimeoutMs = Sql::kDefaultBusyTimeoutMs);

// Writes a new empty database with both tables at temp (replacing what is there).
bool makeEmptyDatabase(const QString &temp, const QString &password);

// Makes the connection the one that operations lease (it was opened on path with password).
void adoptSharedConnection(const QString &path, const QString &password, std::shared_ptr<Sql::Connection> connection);
// Records how the last opening of the database went, for the lock and message rules of
// OpenDatabase: a failure already told to the user is not told again until an open succeeds.
void noteOpenFailure(const QString &message, Sql::Failure kind);
void noteOpenSuccess();
// Damage found during the run: an open that met it remembers it, and every connection opened
// on a damaged file refuses changes; another database path forgets it.
void noteOpenedOrDamaged(Sql::Connection &connection, Sql::Failure failure, const QString &path);
void keepFromWriting(Sql::Connection &connection);
void forgetDamage();
// Damage met on file (DbPath() or the file its link names) counts for the database.
void noteDamageAt(const QString &file);

} // namespace ModuleDataBase::Files
