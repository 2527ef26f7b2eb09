/*
 * Checks the Sql classes on real database files: opening with a key, bound parameters, nested
 * transactions, encrypted copies, functions written in C++ and a change of key. Except where the
 * file is meant to be missing, a test starts with makeStore, which creates and closes a store that
 * the test then opens again. Failures are told by return values, with the reason kept in lastError
 * or lastFailure, so the tests look at both.
 */
#include "platform/database/file_sync.h"
#include "platform/database/sql_connection.h"
#include "platform/database/sql_statement.h"
#include "platform/database/sql_transaction.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <limits>

namespace {

// The key holds a letter outside ASCII, a quote and the LIKE wildcards, so a slip in encoding or
// escaping it would show when a store is opened.
const QString kKey = QStringLiteral("Höhle'key%_");

QString dbFile(const QString &name = QStringLiteral("t.db"))
{
    return TestEnv::root() + QLatin1Char('/') + name;
}

// A keyed store with one table, closed again.
void makeStore(const QString &path, const QString &key = kKey)
{
    // No close() is needed: the connection ends with this scope, before the test opens the file
    // anew.
    Sql::Connection c;
    ASSERT_TRUE(c.open(path, key, Sql::OpenMode::Create)) << c.lastError().toStdString();
    ASSERT_TRUE(c.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, a TEXT, b INTEGER, c REAL)"));
}

// Gives -1 when the query brings no row, so a failed query cannot pass for an empty table, which
// gives 0.
qint64 countRows(Sql::Connection &c)
{
    Sql::Statement s(c, "SELECT count(*) FROM t");
    return s.next() ? s.int64(0) : -1;
}

// Reads 16 bytes, the length of the header text of a plain SQLite file with its closing zero byte.
// A file that cannot be opened gives an empty array, which would also lack that header, so the
// first test checks the size before it.
QByteArray headOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.read(16) : QByteArray();
}

} // namespace

TEST(SqlConnection, FileIsEncryptedAndOpensOnlyWithItsKey)
{
    const QString path = dbFile();
    makeStore(path);
    EXPECT_EQ(headOf(path).size(), 16);
    EXPECT_FALSE(headOf(path).startsWith("SQLite format 3"));

    Sql::Connection good;
    ASSERT_TRUE(good.open(path, kKey));
    EXPECT_EQ(countRows(good), 0);
    good.close();

    // One key is another text, one is empty and one differs from the right key by the case of its
    // first letter alone.
    for (const QString &wrong : {QStringLiteral("KestrelBanjo"), QString(), QStringLiteral("höhle'key%_")}) {
        Sql::Connection bad;
        EXPECT_FALSE(bad.open(path, wrong)) << wrong.toStdString();
        EXPECT_FALSE(bad.isOpen());
        // An empty key is refused before the file is read; the others fail at the first read.
        const QString expected = wrong.isEmpty() ? QStringLiteral("key was refused") : QStringLiteral("not a database");
        EXPECT_TRUE(bad.lastError().contains(expected)) << wrong.toStdString() << ": " << bad.lastError().toStdString();
        // Statements on a failed connection fail without touching anything.
        Sql::Statement s(bad, "SELECT 1");
        EXPECT_EQ(s.step(), Sql::Statement::Result::Error);
    }
}

TEST(SqlConnection, ExistingModeNeverCreatesTheFile)
{
    const QString path = dbFile(QStringLiteral("missing.db"));
    Sql::Connection c;
    // No mode is passed, and the default opens existing files only. Creating one takes
    // OpenMode::Create, as in makeStore.
    EXPECT_FALSE(c.open(path, kKey));
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_FALSE(c.lastError().isEmpty());
}

TEST(SqlStatement, ValuesRoundTripThroughBoundParameters)
{
    const QString path = dbFile();
    makeStore(path);
    Sql::Connection c;
    ASSERT_TRUE(c.open(path, kKey));

    struct Row {
        QString text;
        qint64 number;
        double real;
    };
    // The values are ones that suffer when pasted into SQL or narrowed: quotes and a DROP TABLE,
    // both ends of the qint64 range, 5 * 1024^3 = 5368709120, which does not fit 32 bits, text
    // outside ASCII and a null QString.
    const Row rows[] = {
        {QStringLiteral("it's"), 1, 0.5},
        {QStringLiteral("100% _x_ \"q\" ; DROP TABLE t; --"), std::numeric_limits<qint64>::max(), -1e300},
        {QStringLiteral("专辑名/路径 ü"), qint64(5) * 1024 * 1024 * 1024, 3.25},
        {QString(), std::numeric_limits<qint64>::min(), 0.0},
    };
    // The first parameter is bound by name and the others by number. SQLite numbers :a as 1, so it
    // does not clash with ?2 and ?3.
    Sql::Statement insert(c, "INSERT INTO t (a, b, c) VALUES (:a, ?2, ?3)");
    for (const Row &r : rows) {
        insert.bind(":a", r.text).bind(2, r.number).bind(3, r.real);
        ASSERT_TRUE(insert.exec()) << insert.lastError().toStdString();
        // SQLite takes new values only on a statement that has been reset, so this has to come
        // before the next pass binds its row.
        insert.reset();
    }
    EXPECT_EQ(countRows(c), 4);

    // The null QString must be found by this comparison as well. In SQL nothing equals NULL, so
    // the row turns up only because bind stores such a string as empty text.
    Sql::Statement select(c, "SELECT a, b, c FROM t WHERE a = ?1");
    for (const Row &r : rows) {
        select.bind(1, r.text);
        ASSERT_TRUE(select.next()) << r.text.toStdString();
        EXPECT_EQ(select.text(0), r.text);
        EXPECT_EQ(select.int64(1), r.number);
        EXPECT_EQ(select.real(2), r.real);
        // Each text occurs in one row, so a second step has to report the end.
        EXPECT_FALSE(select.next());
        select.reset();
    }
    EXPECT_EQ(select.columnCount(), 3);
    EXPECT_EQ(select.columnName(1), QStringLiteral("b"));
}

TEST(SqlStatement, NullsReadAsEmptyAndFaultsAreReported)
{
    const QString path = dbFile();
    makeStore(path);
    Sql::Connection c;
    ASSERT_TRUE(c.open(path, kKey));
    Sql::Statement insert(c, "INSERT INTO t (a, b, c) VALUES (?1, ?2, ?3)");
    insert.bindNull(1).bindNull(2).bindNull(3);
    ASSERT_TRUE(insert.exec());

    Sql::Statement select(c, "SELECT a, b, c FROM t");
    ASSERT_TRUE(select.next());
    for (int col = 0; col < 3; ++col)
        EXPECT_TRUE(select.isNull(col));
    // A NULL reads as empty text, 0 or 0.0, the same as a stored empty or zero value, so isNull is
    // the way to tell them apart.
    EXPECT_TRUE(select.text(0).isEmpty());
    EXPECT_EQ(select.text(0), QStringLiteral(""));
    EXPECT_EQ(select.int64(1), 0);
    EXPECT_EQ(select.real(2), 0.0);

    Sql::Statement broken(c, "SELEKT nonsense");
    EXPECT_FALSE(broken.isValid());
    EXPECT_EQ(broken.step(), Sql::Statement::Result::Error);
    EXPECT_FALSE(broken.lastError().isEmpty());

    Sql::Statement unknownName(c, "SELECT ?1");
    // bind returns the statement for chaining, so it cannot report the unknown name itself. The
    // error is kept and comes out at the next step, with the name in its message.
    unknownName.bind(":nope", QStringLiteral("x"));
    EXPECT_EQ(unknownName.step(), Sql::Statement::Result::Error);
    EXPECT_TRUE(unknownName.lastError().contains(QStringLiteral(":nope")));
}

TEST(SqlTransaction, RollsBackUnlessCommittedAndNests)
{
    const QString path = dbFile();
    makeStore(path);
    Sql::Connection c;
    ASSERT_TRUE(c.open(path, kKey));
    auto insert = [&c] {
        Sql::Statement s(c, "INSERT INTO t (a) VALUES ('x')");
        return s.exec();
    };
    {
        // The scope ends without a commit, so the destructor rolls back and the inserted row is
        // gone.
        Sql::Transaction t(c);
        ASSERT_TRUE(t.isActive());
        ASSERT_TRUE(insert());
        EXPECT_TRUE(c.inTransaction());
    }
    EXPECT_FALSE(c.inTransaction());
    EXPECT_EQ(countRows(c), 0);
    {
        Sql::Transaction outer(c);
        ASSERT_TRUE(insert());
        {
            // Rolling back the inner transaction undoes its own row alone; the outer one stays
            // open and keeps the row inserted before it.
            Sql::Transaction inner(c);
            ASSERT_TRUE(insert());
            inner.rollback();
        }
        {
            Sql::Transaction inner(c);
            ASSERT_TRUE(insert());
            // Committing the inner transaction does not end the outer one: the connection is still
            // in a transaction afterwards.
            EXPECT_TRUE(inner.commit());
        }
        EXPECT_TRUE(c.inTransaction());
        EXPECT_TRUE(outer.commit());
        // The transaction is already finished, so a second commit has nothing to do and returns
        // false.
        EXPECT_FALSE(outer.commit());
    }
    EXPECT_FALSE(c.inTransaction());
    c.close();
    ASSERT_TRUE(c.open(path, kKey));
    // Three rows were inserted and one was rolled back. Closing and opening first makes the count
    // come from the file.
    EXPECT_EQ(countRows(c), 2);
}

TEST(SqlConnection, ExportWritesAnEncryptedCopyWithTheSameKey)
{
    const QString path = dbFile();
    const QString copy = dbFile(QStringLiteral("copy.db"));
    makeStore(path);
    Sql::Connection c;
    ASSERT_TRUE(c.open(path, kKey));
    ASSERT_TRUE(c.exec("INSERT INTO t (a, b) VALUES ('one', 1), ('two', 2)"));
    ASSERT_TRUE(c.exportTo(copy, kKey)) << c.lastError().toStdString();
    // An existing copy is never written over.
    EXPECT_FALSE(c.exportTo(copy, kKey));
    c.close();

    EXPECT_FALSE(headOf(copy).startsWith("SQLite format 3"));
    EXPECT_TRUE(Sql::syncFile(copy));
    Sql::Connection other;
    EXPECT_FALSE(other.open(copy, QStringLiteral("other")));
    ASSERT_TRUE(other.open(copy, kKey));
    EXPECT_EQ(countRows(other), 2);
    other.close();

    // Both connections are closed by now. The copy takes the place of the store, so its old path
    // is gone, and a second call fails for want of a source and fills in the error.
    ASSERT_TRUE(Sql::replaceFile(copy, path));
    EXPECT_FALSE(QFileInfo::exists(copy));
    ASSERT_TRUE(other.open(path, kKey));
    EXPECT_EQ(countRows(other), 2);
    QString error;
    EXPECT_FALSE(Sql::replaceFile(copy, path, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(SqlConnection, TextFunctionsCanBeRegistered)
{
    const QString path = dbFile();
    makeStore(path);
    Sql::Connection c;
    ASSERT_TRUE(c.open(path, kKey));
    ASSERT_TRUE(c.createFunction("fold", [](const QString &s) { return s.toCaseFolded(); }));
    Sql::Statement s(c, "SELECT fold(?1), fold(NULL)");
    // toCaseFolded also folds letters outside ASCII, so the capital umlaut comes back small.
    s.bind(1, QStringLiteral("ÄbC"));
    ASSERT_TRUE(s.next());
    EXPECT_EQ(s.text(0), QStringLiteral("äbc"));
    // A NULL argument gives NULL back, not an empty text, although the function works on QString.
    EXPECT_TRUE(s.isNull(1));
}

TEST(SqlConnection, FailuresOfOpeningAreToldApart)
{
    const QString path = dbFile(QStringLiteral("kinds.db"));
    makeStore(path);
    Sql::Connection filler;
    ASSERT_TRUE(filler.open(path, kKey));
    ASSERT_TRUE(filler.exec("BEGIN"));
    // Enough rows for several pages, so that the file cut in half still has its beginning and is
    // reported as Corrupt, not as NotADb. One transaction around the loop spares a commit for each
    // row.
    for (int i = 0; i < 300; ++i)
        ASSERT_TRUE(filler.exec("INSERT INTO t (a) VALUES ('some text to fill a few pages of the file')"));
    ASSERT_TRUE(filler.exec("COMMIT"));
    filler.close();
    QFile original(path);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray bytes = original.readAll();
    original.close();

    struct Case {
        const char *name;
        QByteArray content;
        QString key;
        Sql::Failure expected;
    };
    // Another key and plain noise give the same NotADb, while the shortened file, opened with its
    // own key, is told apart as Corrupt.
    const Case cases[] = {
        {"sound", bytes, kKey, Sql::Failure::None},
        {"another key", bytes, QStringLiteral("other"), Sql::Failure::NotADb},
        {"cut short", bytes.left(bytes.size() / 2), kKey, Sql::Failure::Corrupt},
        {"noise", QByteArray(8192, '\x5a'), kKey, Sql::Failure::NotADb},
    };
    for (const Case &c : cases) {
        const QString file = dbFile(QStringLiteral("case.db"));
        QFile f(file);
        // The cases share one file name, so Truncate drops what the last case wrote, and closing
        // before the open below makes sure the bytes are in the file.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.content);
        f.close();
        Sql::Connection conn;
        EXPECT_EQ(conn.open(file, c.key), c.expected == Sql::Failure::None) << c.name;
        EXPECT_EQ(conn.lastFailure(), c.expected) << c.name << ": " << conn.lastError().toStdString();
    }

    // Held by another connection: busy, after no more than the time-out asked for.
    Sql::Connection holder;
    ASSERT_TRUE(holder.open(path, kKey));
    // An exclusive transaction keeps other connections from reading too, and opening already reads
    // the file, so the second connection waits until its time-out of 50 runs out.
    ASSERT_TRUE(holder.exec("BEGIN EXCLUSIVE"));
    Sql::Connection waiting;
    EXPECT_FALSE(waiting.open(path, kKey, Sql::OpenMode::Existing, 50));
    EXPECT_EQ(waiting.lastFailure(), Sql::Failure::Busy);
    ASSERT_TRUE(holder.exec("ROLLBACK"));
}

TEST(SqlConnection, RekeyToARawKeyKeepsTheData)
{
    const QString path = dbFile(QStringLiteral("rekey.db"));
    makeStore(path);
    // The key text is x'...' with two hex digits for each of the 32 bytes. The expected text is
    // built from 64 zeros, whose 32 pairs are each replaced by 07.
    const QString raw = Sql::rawKeyText(QByteArray(32, '\x07'));
    EXPECT_EQ(raw, QStringLiteral("x'") + QString(64, QLatin1Char('0')).replace(QStringLiteral("00"), QStringLiteral("07")) +
                       QLatin1Char('\''));
    {
        Sql::Connection c;
        ASSERT_TRUE(c.open(path, kKey));
        ASSERT_TRUE(c.exec("INSERT INTO t (a) VALUES ('kept')"));
        ASSERT_TRUE(c.rekey(raw));
        // The connection goes on under the new key.
        ASSERT_TRUE(c.exec("INSERT INTO t (a) VALUES ('after')"));
    }
    Sql::Connection old;
    EXPECT_FALSE(old.open(path, kKey));
    Sql::Connection now;
    ASSERT_TRUE(now.open(path, raw));
    // One row is from before the change of key and one from after it, and both are readable with
    // the new key.
    EXPECT_EQ(countRows(now), 2);
}
