#pragma once

namespace Sql {
class Connection;
}

// The shape of music.dat, shared by the seeding and the statements.
namespace ModuleDataBase {

// Creates both tables and the index in one transaction.
bool createSchema(Sql::Connection &connection);
// The SQL functions the statements use (case folding for the file-name search).
bool registerFunctions(Sql::Connection &connection);

} // namespace ModuleDataBase
