#pragma once

#include <QString>

struct sqlite3_stmt;

namespace Sql {

class Connection;

// One prepared statement. Every value is bound, by 1-based index or by name (":name").
// A failure (prepare, bind or step) is kept in lastError() and on the connection; the
// statement then steps to Result::Error without touching the data.
class Statement {
public:
    enum class Result { Row, Done, Error };

    Statement(Connection &connection, const char *sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    bool isValid() const { return m_stmt != nullptr; }

    Statement &bind(int index, const QString &value);
    Statement &bind(int index, qint64 value);
    Statement &bind(int index, int value) { return bind(index, qint64(value)); }
    Statement &bind(int index, double value);
    Statement &bindNull(int index);
    Statement &bind(const char *name, const QString &value) { return bind(indexOf(name), value); }
    Statement &bind(const char *name, qint64 value) { return bind(indexOf(name), value); }
    Statement &bind(const char *name, int value) { return bind(indexOf(name), qint64(value)); }
    Statement &bind(const char *name, double value) { return bind(indexOf(name), value); }
    Statement &bindNull(const char *name) { return bindNull(indexOf(name)); }

    Result step();
    // Steps once; true while a row is there.
    bool next() { return step() == Result::Row; }
    // Steps to the end; true when the statement completed.
    bool exec();
    // Makes the statement ready to run again and drops its bound values.
    void reset();
    void finalize();

    int columnCount() const;
    QString columnName(int column) const;
    // A NULL reads as an empty text, 0 or 0.0.
    QString text(int column) const;
    qint64 int64(int column) const;
    double real(int column) const;
    bool isNull(int column) const;

    QString lastError() const { return m_lastError; }

private:
    int indexOf(const char *name);
    bool checkBind(int rc);
    // engineCode: the engine's result code; the default counts as "other".
    void fail(const QString &error, int engineCode = 1);

    Connection &m_connection;
    sqlite3_stmt *m_stmt = nullptr;
    QString m_lastError;
    bool m_failed = false;
};

} // namespace Sql
