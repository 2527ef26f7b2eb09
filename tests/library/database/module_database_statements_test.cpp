// The statement vocabulary on albums and entries.
#include "database_fixture.h"

#include "platform/database/sql_connection.h"
#include "platform/database/sql_statement.h"
#include "platform/database/sql_transaction.h"

using namespace ModuleDataBase;

namespace {

// Keeps row order and duplicates, so a comparison checks both.
QStringList pathsOf(const std::vector<MediaRecord> &records)
{
    QStringList out;
    for (const MediaRecord &r : records)
        out.append(r.文件路径网址);
    return out;
}

} // namespace

// The order given to a rewrite must come back as it was, neither sorted nor merged with the former
// list. The third list is shorter and shares no name with the second, so leftovers would show.
TEST_F(DatabaseTest, AlbumOrderIsKeptAcrossRewritesAndCompaction)
{
    DbConnection conn;
    ASSERT_TRUE(OpenDatabase(conn));
    const QStringList orders[] = {
        {QStringLiteral("默认专辑"), QStringLiteral("Zulu"), QStringLiteral("alpha"), QStringLiteral("Mike")},
        {QStringLiteral("Mike"), QStringLiteral("alpha"), QStringLiteral("Zulu"), QStringLiteral("默认专辑")},
        {QStringLiteral("b"), QStringLiteral("a")},
    };
    for (const QStringList &order : orders) {
        ASSERT_TRUE(RewriteAlbumTable(conn, order));
        EXPECT_EQ(SelectAlbumNames(conn), order) << order.join(QLatin1Char(',')).toStdString();
    }
    // Names are stored trimmed of spaces; blank nodes are not stored.
    ASSERT_TRUE(RewriteAlbumTable(conn, {QStringLiteral("  x "), QStringLiteral("   "), QString(), QStringLiteral("\ty")}));
    // Only spaces are trimmed: the name that starts with a tab keeps it.
    EXPECT_EQ(SelectAlbumNames(conn), (QStringList{QStringLiteral("x"), QStringLiteral("\ty")}));

    // The raw steps append after the last position.
    ASSERT_TRUE(DeleteAllAlbums(conn));
    {
        auto cursor = OpenAlbumTableCursor(conn);
        for (const QString &name : orders[0])
            ASSERT_TRUE(cursor.AddNew(name));
    }
    // Reading through a reopened connection after the compaction shows that the order is stored in
    // the file.
    CloseDatabase(conn);
    ASSERT_TRUE(CompactDatabase(m_path, false, QString()));
    ASSERT_TRUE(OpenDatabase(conn));
    EXPECT_EQ(SelectAlbumNames(conn), orders[0]);
}

// The names are chosen in pairs that a careless comparison would mix up: 100% and 1000, a_c and
// abc, Rock and rock. Others carry quotes or a whole SQL statement, which must stay plain data.
TEST_F(DatabaseTest, QuotesPercentAndUnderscoreAreOrdinaryText)
{
    DbConnection conn;
    ASSERT_TRUE(OpenDatabase(conn));
    // Each album holds one record; no name may reach another's record.
    const QStringList albums = {
        QStringLiteral("It's"),  QStringLiteral("100%"),   QStringLiteral("1000"),  QStringLiteral("a_c"),
        QStringLiteral("abc"),   QStringLiteral("say \"hi\""), QStringLiteral("x'; DROP TABLE 多媒体表; --"),
        QStringLiteral("Rock"),  QStringLiteral("rock"),
    };
    ASSERT_TRUE(RewriteAlbumTable(conn, albums));
    std::vector<MediaRecord> records;
    for (const QString &album : albums)
        records.push_back(record(album, QStringLiteral("/Music/") + album + QStringLiteral("/O'Neil 50%_Mix.MP3")));
    add(conn, records);
    EXPECT_EQ(SelectAlbumNames(conn), albums);
    for (const QString &album : albums) {
        const auto found = SelectAlbumEntries(conn, album);
        ASSERT_EQ(found.size(), 1u) << album.toStdString();
        EXPECT_EQ(found[0].专辑名, album);
        // Paths keep their letter case.
        EXPECT_EQ(found[0].文件路径网址, QStringLiteral("/Music/") + album + QStringLiteral("/O'Neil 50%_Mix.MP3"));
        EXPECT_EQ(found[0].文件类型, QStringLiteral("MP3"));
    }

    // Rename and delete touch exactly the named album.
    QStringList renamed = albums;
    // The rename takes the old name, the new name and the full list as it should stand afterwards,
    // so the list is changed first.
    renamed[0] = QStringLiteral("It's 100%_new");
    ASSERT_TRUE(RenameAlbum(conn, albums[0], renamed[0], renamed));
    EXPECT_TRUE(SelectAlbumEntries(conn, albums[0]).empty());
    EXPECT_EQ(SelectAlbumEntries(conn, renamed[0]).size(), 1u);
    EXPECT_EQ(SelectAlbumNames(conn), renamed);

    QStringList remaining = renamed;
    // Index 3 is a_c, the album deleted on the next line; the list passed along must already be
    // without it.
    remaining.removeAt(3);
    ASSERT_TRUE(DeleteAlbum(conn, QStringLiteral("a_c"), remaining));
    EXPECT_TRUE(SelectAlbumEntries(conn, QStringLiteral("a_c")).empty());
    // As a LIKE pattern a_c would also match abc, so the record in abc shows that the name was
    // compared literally. The checks on 1000 and Rock do the same for the percent sign and for
    // letter case.
    EXPECT_EQ(SelectAlbumEntries(conn, QStringLiteral("abc")).size(), 1u);
    ASSERT_TRUE(DeleteAlbumEntries(conn, QStringLiteral("100%")));
    EXPECT_EQ(SelectAlbumEntries(conn, QStringLiteral("1000")).size(), 1u);
    ASSERT_TRUE(DeleteAlbumEntries(conn, QStringLiteral("rock")));
    EXPECT_EQ(SelectAlbumEntries(conn, QStringLiteral("Rock")).size(), 1u);
    // Removing an album's entries leaves its name in the list, so 100% and rock are still expected
    // here.
    EXPECT_EQ(SelectAlbumNames(conn), remaining);
}

// An id must be usable as soon as the insert returns, while the insert cursor is still open and
// even from a second connection.
TEST_F(DatabaseTest, RecordsByIdFromTheMomentTheyAreAdded)
{
    DbConnection conn;
    ASSERT_TRUE(OpenDatabase(conn));
    auto cursor = OpenEntryInsertCursor(conn);
    auto first = record(QStringLiteral("A"), QStringLiteral("/a/First.ogg"));
    auto second = record(QStringLiteral("A"), QStringLiteral("/a/Second.ogg"));
    auto third = record(QStringLiteral("A"), QStringLiteral("http://Host/Third.mp3"), QString());
    // Goes through pointers because the insert writes the new id into the record; looping over
    // copies would leave the ids of first, second and third unset.
    for (auto *r : {&first, &second, &third})
        ASSERT_GT(InsertMediaRecord(cursor, *r), 0);
    EXPECT_LT(first.id, second.id);
    // Another operation while the adding command is still running acts on the new ids.
    {
        // A second connection can change these rows only if the open cursor neither hides them nor
        // holds a write lock on the file.
        DbConnection other;
        ASSERT_TRUE(OpenDatabase(other));
        ASSERT_TRUE(DeleteEntry(other, second.id));
        ASSERT_TRUE(MoveEntryToAlbum(other, third.id, QStringLiteral("B")));
    }
    ASSERT_TRUE(SetEntryNameAndPath(conn, first.id, QStringLiteral("Renamed.ogg"), QStringLiteral("/a/Renamed.ogg")));
    ASSERT_TRUE(SetEntryPathAndSize(conn, third.id, QStringLiteral("/dl/Third.mp3"), QStringLiteral("4,194,304.000")));
    cursor.close();
    // An id that no record has changes nothing.
    EXPECT_TRUE(DeleteEntry(conn, 0));

    const auto a = SelectAlbumEntries(conn, QStringLiteral("A"));
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].id, first.id);
    EXPECT_EQ(a[0].文件名, QStringLiteral("Renamed.ogg"));
    EXPECT_EQ(a[0].文件路径网址, QStringLiteral("/a/Renamed.ogg"));
    const auto b = SelectAlbumEntries(conn, QStringLiteral("B"));
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].id, third.id);
    EXPECT_EQ(b[0].文件路径网址, QStringLiteral("/dl/Third.mp3"));
    EXPECT_EQ(b[0].文件大小, QStringLiteral("4,194,304.000"));
    // Only path and size were replaced; the name still comes from the original address.
    EXPECT_EQ(b[0].文件名, QStringLiteral("Third.mp3"));
}

// Nothing makes a path unique, so equal rows must both survive a compaction under different ids,
// and columns left NULL must read as empty text.
TEST_F(DatabaseTest, TwoRecordsWithOnePathBothStayAndNullsReadEmpty)
{
    DbConnection conn;
    ASSERT_TRUE(OpenDatabase(conn));
    add(conn, {record(QStringLiteral("A"), QStringLiteral("/a/Same.mp3")), record(QStringLiteral("A"), QStringLiteral("/a/Same.mp3"))});
    {
        // Goes past the record helper to leave columns out: this row has no size or type, and the
        // next has nothing but its album.
        Sql::Statement raw(conn.sql(), "INSERT INTO 多媒体表 (专辑名, 文件名, 文件路径网址) VALUES (?1, ?2, ?3)");
        raw.bind(1, QStringLiteral("A")).bind(2, QStringLiteral("Bare.wav")).bind(3, QStringLiteral("/a/Bare.wav"));
        ASSERT_TRUE(raw.exec());
        Sql::Statement nulls(conn.sql(), "INSERT INTO 多媒体表 (专辑名) VALUES (?1)");
        nulls.bind(1, QStringLiteral("A"));
        ASSERT_TRUE(nulls.exec());
    }
    ASSERT_TRUE(RewriteAlbumTable(conn, {QStringLiteral("A")}));
    CloseDatabase(conn);
    ASSERT_TRUE(CompactDatabase(m_path, false, QString()));
    ASSERT_TRUE(OpenDatabase(conn));

    const auto rows = SelectAlbumEntries(conn, QStringLiteral("A"));
    ASSERT_EQ(rows.size(), 4u);
    // Rows come back in the order they were added, with the bare album row last and its path
    // empty.
    EXPECT_EQ(pathsOf(rows), (QStringList{QStringLiteral("/a/Same.mp3"), QStringLiteral("/a/Same.mp3"),
                                          QStringLiteral("/a/Bare.wav"), QString()}));
    EXPECT_NE(rows[0].id, rows[1].id);
    EXPECT_EQ(rows[2].文件大小, QStringLiteral(""));
    EXPECT_EQ(rows[2].文件类型, QStringLiteral(""));
    EXPECT_TRUE(rows[3].文件名.isEmpty());
    EXPECT_TRUE(rows[3].文件路径网址.isEmpty());
}

// The text is looked for anywhere in the name, and letter case is ignored beyond ASCII too, as
// über finding Über shows. Here % and _ do act as wildcards, unlike in album names: p_ain finds
// plain.ogg. An empty text finds every record, and a quote in the text is ordinary data.
TEST_F(DatabaseTest, SearchIgnoresLetterCaseAndKeepsWildcards)
{
    DbConnection conn;
    ASSERT_TRUE(OpenDatabase(conn));
    add(conn, {record(QStringLiteral("A"), QStringLiteral("/a/Über Alles.mp3")),
               record(QStringLiteral("B"), QStringLiteral("/b/it's 50% off.mp3")),
               record(QStringLiteral("B"), QStringLiteral("/b/月亮代表我的心.wma")),
               record(QStringLiteral("C"), QStringLiteral("/c/plain.ogg"))});
    struct Case {
        QString text;
        QStringList names;
    };
    const Case cases[] = {
        {QStringLiteral("über"), {QStringLiteral("Über Alles.mp3")}},
        {QStringLiteral("ALLES"), {QStringLiteral("Über Alles.mp3")}},
        {QStringLiteral("it's"), {QStringLiteral("it's 50% off.mp3")}},
        {QStringLiteral("月亮"), {QStringLiteral("月亮代表我的心.wma")}},
        {QStringLiteral("p_ain"), {QStringLiteral("plain.ogg")}},
        {QStringLiteral("%.MP3"), {QStringLiteral("Über Alles.mp3"), QStringLiteral("it's 50% off.mp3")}},
        {QStringLiteral("'; --"), {}},
        {QString(), {QStringLiteral("Über Alles.mp3"), QStringLiteral("it's 50% off.mp3"), QStringLiteral("月亮代表我的心.wma"), QStringLiteral("plain.ogg")}},
    };
    for (const Case &c : cases) {
        QStringList names;
        for (const MediaRecord &r : SearchEntriesByFileName(conn, c.text))
            names.append(r.文件名);
        EXPECT_EQ(names, c.names) << c.text.toStdString();
    }
}

// Each change touches several rows, so a refusal part way must restore the album list and the
// entries together.
TEST_F(DatabaseTest, AlbumChangesAreAllOrNothing)
{
    DbConnection conn;
    ASSERT_TRUE(OpenDatabase(conn));
    const QStringList albums = {QStringLiteral("one"), QStringLiteral("two")};
    ASSERT_TRUE(RewriteAlbumTable(conn, albums));
    add(conn, {record(QStringLiteral("two"), QStringLiteral("/t/a.mp3"))});
    // A store that refuses one of the names half-way through.
    ASSERT_TRUE(conn.sql().exec("CREATE TEMP TRIGGER refuse BEFORE INSERT ON 专辑表 WHEN NEW.专辑名 = 'boom' "
                                "BEGIN SELECT RAISE(ABORT, 'refused'); END"));

    // The name new is accepted before boom is refused, so the old list returns only if the whole
    // rewrite is rolled back.
    EXPECT_FALSE(RewriteAlbumTable(conn, {QStringLiteral("new"), QStringLiteral("boom"), QStringLiteral("later")}));
    EXPECT_EQ(SelectAlbumNames(conn), albums);

    // Besides the list, the record must still be under two, with nothing moved to boom.
    EXPECT_FALSE(RenameAlbum(conn, QStringLiteral("two"), QStringLiteral("boom"), {QStringLiteral("one"), QStringLiteral("boom")}));
    EXPECT_EQ(SelectAlbumNames(conn), albums);
    EXPECT_EQ(SelectAlbumEntries(conn, QStringLiteral("two")).size(), 1u);
    EXPECT_TRUE(SelectAlbumEntries(conn, QStringLiteral("boom")).empty());

    EXPECT_FALSE(DeleteAlbum(conn, QStringLiteral("two"), {QStringLiteral("boom")}));
    EXPECT_EQ(SelectAlbumEntries(conn, QStringLiteral("two")).size(), 1u);
    EXPECT_EQ(SelectAlbumNames(conn), albums);
    // A transaction left open by one of the failures would show up here.
    EXPECT_FALSE(conn.sql().inTransaction());

    // The same rename goes through once the store accepts it.
    ASSERT_TRUE(RenameAlbum(conn, QStringLiteral("two"), QStringLiteral("Two's"), {QStringLiteral("one"), QStringLiteral("Two's")}));
    EXPECT_EQ(SelectAlbumEntries(conn, QStringLiteral("Two's")).size(), 1u);
    EXPECT_EQ(SelectAlbumNames(conn), (QStringList{QStringLiteral("one"), QStringLiteral("Two's")}));
}

// Inserts are committed in groups while the cursor is open, and the remainder when it goes out of
// scope.
TEST_F(DatabaseTest, InsertCursorCommitsInBatchesAndAtClose)
{
    DbConnection conn;
    ASSERT_TRUE(OpenDatabase(conn));
    constexpr int kCount = 4500;
    {
        auto cursor = OpenEntryInsertCursor(conn);
        for (int i = 0; i < kCount; ++i) {
            auto r = record(QStringLiteral("bulk"), QStringLiteral("/bulk/%1.mp3").arg(i));
            ASSERT_GT(InsertMediaRecord(cursor, r), 0);
        }
        // Earlier batches are already on disk for any other reader.
        Sql::Connection reader;
        // A separate connection sees only committed rows, so its count tells how much has reached
        // the file while the cursor is still open.
        ASSERT_TRUE(reader.open(m_path, FileKey(DbPassword())));
        Sql::Statement count(reader, "SELECT count(*) FROM 多媒体表");
        ASSERT_TRUE(count.next());
        // At most 2000 rows may still be uncommitted, so of 4500 the reader must see at least
        // 2500. The upper bound allows all 4500 but no more.
        EXPECT_GE(count.int64(0), kCount - 2000);
        EXPECT_LT(count.int64(0), kCount + 1);
    }
    // The cursor was destroyed at the end of the block above, which must have committed the last
    // partial batch and ended its transaction.
    EXPECT_FALSE(conn.sql().inTransaction());
    EXPECT_EQ(SelectAlbumEntries(conn, QStringLiteral("bulk")).size(), size_t(kCount));
}
