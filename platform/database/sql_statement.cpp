/*
 * Carries one statement from preparing to finalizing: values are bound, step() moves from row to
 * row, and the column readers look at the row it stopped on. The first failure sets m_failed, and
 * step() then refuses to run until reset() clears it, so a chain of binds needs one check at the
 * end. Failures also go to the connection, held by reference, which must outlive the statement.
 */
#include "platform/database/sql_statement.h"

#include "platform/database/sql_connection.h"

#include <sqlite3.h>

namespace Sql {

Statement::Statement(Connection &connection, const char *sql)
    : m_connection(connection)
{
    if (!connection.isOpen()) {
        fail(QStringLiteral("database not open"));
        return;
    }
    // With no tail pointer passed, text after the first statement is neither compiled nor
    // reported.
    if (const int rc = sqlite3_prepare_v2(connection.handle(), sql, -1, &m_stmt, nullptr); rc != SQLITE_OK) {
        m_stmt = nullptr;
        fail(connection.engineError(), rc);
    }
}

Statement::~Statement()
{
    finalize();
}

void Statement::finalize()
{
    if (m_stmt) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }
}

void Statement::fail(const QString &error, int engineCode)
{
    m_failed = true;
    m_lastError = error;
    m_connection.setLastError(error, engineCode);
}

bool Statement::checkBind(int rc)
{
    // The first failure wins. An unknown name makes indexOf() record it and return 0; binding at 0
    // then fails with a range error, which must not replace the more useful message.
    if (rc != SQLITE_OK && !m_failed)
        fail(QString::fromUtf8(sqlite3_errstr(rc)), rc);
    return rc == SQLITE_OK;
}

int Statement::indexOf(const char *name)
{
    const int index = m_stmt ? sqlite3_bind_parameter_index(m_stmt, name) : 0;
    if (index == 0 && !m_failed)
        fail(QStringLiteral("no parameter named %1").arg(QString::fromUtf8(name)));
    return index;
}

Statement &Statement::bind(int index, const QString &value)
{
    if (m_stmt) {
        const QByteArray bytes = value.toUtf8();
        // SQLITE_TRANSIENT makes the engine copy the text, since bytes is gone when this block
        // ends.
        checkBind(sqlite3_bind_text64(m_stmt, index, bytes.constData(), sqlite3_uint64(bytes.size()),
                                      SQLITE_TRANSIENT, SQLITE_UTF8));
    }
    return *this;
}

Statement &Statement::bind(int index, qint64 value)
{
    if (m_stmt)
        checkBind(sqlite3_bind_int64(m_stmt, index, sqlite3_int64(value)));
    return *this;
}

Statement &Statement::bind(int index, double value)
{
    if (m_stmt)
        checkBind(sqlite3_bind_double(m_stmt, index, value));
    return *this;
}

Statement &Statement::bindNull(int index)
{
    if (m_stmt)
        checkBind(sqlite3_bind_null(m_stmt, index));
    return *this;
}

Statement::Result Statement::step()
{
    if (!m_stmt || m_failed)
        return Result::Error;
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return Result::Row;
    if (rc == SQLITE_DONE)
        return Result::Done;
    fail(m_connection.engineError(), rc);
    // Leaves the statement reusable and releases its locks.
    sqlite3_reset(m_stmt);
    return Result::Error;
}

bool Statement::exec()
{
    Result r;
    while ((r = step()) == Result::Row) {
    }
    return r == Result::Done;
}

void Statement::reset()
{
    if (!m_stmt)
        return;
    sqlite3_reset(m_stmt);
    // Resetting alone keeps the old bindings. Once they are cleared, a parameter that is not bound
    // again reads as NULL.
    sqlite3_clear_bindings(m_stmt);
    m_failed = false;
    m_lastError.clear();
}

int Statement::columnCount() const
{
    return m_stmt ? sqlite3_column_count(m_stmt) : 0;
}

QString Statement::columnName(int column) const
{
    return m_stmt ? QString::fromUtf8(sqlite3_column_name(m_stmt, column)) : QString();
}

QString Statement::text(int column) const
{
    if (!m_stmt)
        return QString();
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    if (!bytes)
        return QString();
    // The length is asked for after the text, because fetching the text may convert the value and
    // change its size.
    return QString::fromUtf8(bytes, sqlite3_column_bytes(m_stmt, column));
}

qint64 Statement::int64(int column) const
{
    return m_stmt ? qint64(sqlite3_column_int64(m_stmt, column)) : 0;
}

double Statement::real(int column) const
{
    return m_stmt ? sqlite3_column_double(m_stmt, column) : 0.0;
}

bool Statement::isNull(int column) const
{
    return !m_stmt || sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

} // namespace Sql
