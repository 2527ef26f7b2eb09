#include "platform/database/sql_transaction.h"

#include "platform/database/sql_connection.h"

#include <QByteArray>

namespace Sql {

namespace {

QByteArray savepointStatement(const char *verb, int depth)
{
    return QByteArray(verb) + " quorbel_sp" + QByteArray::number(depth);
}

} // namespace

Transaction::Transaction(Connection &connection)
    : m_connection(connection)
{
    if (!connection.isOpen())
        return;
    const int depth = connection.enterSavepoint();
    if (connection.exec(savepointStatement("SAVEPOINT", depth).constData()))
        m_depth = depth;
    else
        connection.leaveSavepoint();
}

Transaction::~Transaction()
{
    rollback();
}

bool Transaction::commit()
{
    if (!isActive())
        return false;
    const QString pendingError = m_connection.lastError();
    if (!m_connection.exec(savepointStatement("RELEASE", m_depth).constData())) {
        rollback();
        return false;
    }
    m_connection.setLastError(pendingError);
    m_depth = 0;
    m_connection.leaveSavepoint();
    return true;
}

void Transaction::rollback()
{
    if (!isActive())
        return;
    // After an I/O error the engine may already have rolled everything back; then the
    // savepoint is gone and these fail harmlessly.
    // What made the work fail is what callers ask about, not how the undoing went.
    const QString error = m_connection.lastError();
    const Failure failure = m_connection.lastFailure();
    m_connection.exec(savepointStatement("ROLLBACK TO", m_depth).constData());
    m_connection.exec(savepointStatement("RELEASE", m_depth).constData());
    // The outermost one must leave no transaction open: a release that failed again (the
    // disk still full) would keep every later change of this connection uncommitted.
    if (m_depth == 1 && m_connection.inTransaction())
        m_connection.exec("ROLLBACK");
    m_connection.setLastError(error, failure);
    m_depth = 0;
    m_connection.leaveSavepoint();
}

} // namespace Sql
