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
    const QString error = m_connection.lastError();
    m_connection.exec(savepointStatement("ROLLBACK TO", m_depth).constData());
    m_connection.exec(savepointStatement("RELEASE", m_depth).constData());
    m_connection.setLastError(error);
    m_depth = 0;
    m_connection.leaveSavepoint();
}

} // namespace Sql
