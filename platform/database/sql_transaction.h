#pragma once

namespace Sql {

class Connection;

// A unit of work on one connection: committed by commit(), rolled back when it goes out
// of scope without one. Transactions nest (savepoints), so an operation started from
// inside another one's event processing can share its connection.
class Transaction {
public:
    explicit Transaction(Connection &connection);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    bool isActive() const { return m_depth > 0; }
    bool commit();
    void rollback();

private:
    Connection &m_connection;
    int m_depth = 0;
};

} // namespace Sql
