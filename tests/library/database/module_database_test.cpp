// Opening, the password, seeding, compaction and recovery of music.dat.
#include "database_fixture.h"

#include "platform/database/sql_connection.h"
#include "library/module_database_schema.h"
#include "platform/database/sql_statement.h"
#include "tests/support/test_env.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <sys/stat.h>

using namespace ModuleDataBase;

namespace {

const QString kCritical = QStringLiteral("找不到数据库文件!");

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

ino_t inodeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

QStringList albumsAt(const QString &path)
{
    DbConnection conn;
    if (!OpenDatabase(conn, path))
        return {QStringLiteral("<not opened>")};
    return SelectAlbumNames(conn);
}

} // namespace

TEST_F(DatabaseTest, SeededFileIsEncryptedAndHoldsBothEmptyTables)
{
    EXPECT_EQ(DbPath(), m_path);
    EXPECT_EQ(head(m_path).size(), 16);
    EXPECT_FALSE(head(m_path).startsWith("SQLite format 3"));
    EXPECT_EQ(QFileInfo(m_path).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);

    DbConnection conn;
    ASSERT_TRUE(OpenDatabase(conn));
    EXPECT_TRUE(SelectAlbumNames(conn).isEmpty());
    EXPECT_TRUE(SelectAlbumEntries(conn, QStringLiteral("默认专辑")).empty());
    EXPECT_TRUE(prompts().isEmpty());
    // Only the key made from the default password opens it.
    Sql::Connection raw;
    EXPECT_TRUE(raw.open(m_path, FileKey(QString::fromLatin1(kDefaultPassword))));
    EXPECT_FALSE(raw.open(m_path, FileKey(QStringLiteral("another"))));
}

TEST_F(DatabaseTest, MissingFileShowsItsMessageAndIsNeverCreated)
{
    const QString missing = TestEnv::root() + QStringLiteral("/elsewhere/music.dat");
    SetDbPath(missing);
    DbConnection conn;
    EXPECT_FALSE(OpenDatabase(conn));
    EXPECT_FALSE(conn.isOpen());
    // Statements on the unopened connection do nothing and report nothing.
    EXPECT_FALSE(RewriteAlbumTable(conn, {QStringLiteral("a")}));
    EXPECT_TRUE(SelectAlbumNames(conn).isEmpty());
    auto cursor = OpenEntryInsertCursor(conn);
    auto r = record(QStringLiteral("a"), QStringLiteral("/x.mp3"));
    EXPECT_EQ(InsertMediaRecord(cursor, r), 0);
    EXPECT_FALSE(CompactDatabase(missing, false, QString()));
    EXPECT_EQ(prompts(), QStringList{kCritical});
    EXPECT_EQ(MsgBoxTestHook::Records().first().buttons, Vb::vbCritical);
    EXPECT_FALSE(QFileInfo::exists(missing));
    EXPECT_FALSE(QFileInfo::exists(missing + QStringLiteral("DDD")));

    // A database removed while the shared connection is still open is missed as well.
    SetDbPath(m_path);
    ASSERT_TRUE(OpenDatabase(conn));
    CloseDatabase(conn);
    // (Another file keeps the folder from counting as new, which would seed it again.)
    writeBytes(App::Path() + QStringLiteral("/other"), "x");
    ASSERT_TRUE(QFile::remove(m_path));
    MsgBoxTestHook::Clear();
    EXPECT_FALSE(OpenDatabase(conn));
    EXPECT_EQ(prompts(), QStringList{kCritical});
}

TEST_F(DatabaseTest, WrongKeyGivesTheOpenMessageAndNoCrash)
{
    qputenv("QUORBEL_DB_PASSWORD", "NotTheKey-Secret");
    DbConnection conn;
    EXPECT_FALSE(OpenDatabase(conn));
    EXPECT_FALSE(conn.isOpen());
    EXPECT_TRUE(SelectAlbumEntries(conn, QStringLiteral("x")).empty());
    EXPECT_FALSE(DeleteEntry(conn, 1));
    ASSERT_EQ(MsgBoxTestHook::Records().size(), 1);
    const MsgBoxRecord box = MsgBoxTestHook::Records().first();
    EXPECT_EQ(box.prompt, QStringLiteral("连接数据库出错：file is encrypted or is not a database"));
    EXPECT_EQ(box.buttons, Vb::vbCritical);
    EXPECT_FALSE(box.prompt.contains(QStringLiteral("Secret")));

    // Compaction with the wrong key fails and leaves the file as it was.
    const QByteArray before = head(m_path);
    MsgBoxTestHook::Clear();
    EXPECT_FALSE(CompactDatabase(m_path, true, QString()));
    ASSERT_EQ(prompts().size(), 1);
    EXPECT_TRUE(prompts().first().startsWith(QStringLiteral("压缩数据库出错：")));
    EXPECT_FALSE(prompts().first().contains(QStringLiteral("Secret")));
    EXPECT_EQ(head(m_path), before);
    EXPECT_FALSE(QFileInfo::exists(m_path + QStringLiteral("DDD")));

    qunsetenv("QUORBEL_DB_PASSWORD");
    EXPECT_TRUE(OpenDatabase(conn));
}

TEST_F(DatabaseTest, PasswordIsAConfigurationValueOfTheProgramFolder)
{
    EXPECT_EQ(DbPassword(), QStringLiteral("KestrelBanjo"));
    const QString folder = TestEnv::root() + QStringLiteral("/configured");
    ASSERT_TRUE(QDir().mkpath(folder));
    {
        QSettings config(folder + QStringLiteral("/database.ini"), QSettings::IniFormat);
        config.setValue(QStringLiteral("Database/DbPassword"), QStringLiteral("Zebra Crossing"));
    }
    EXPECT_EQ(DbPasswordFor(folder), QStringLiteral("Zebra Crossing"));
    qputenv("QUORBEL_DB_PASSWORD", "FromEnvironment");
    EXPECT_EQ(DbPasswordFor(folder), QStringLiteral("FromEnvironment"));
    qunsetenv("QUORBEL_DB_PASSWORD");

    // A folder seeded under a configured password gets a file keyed with it.
    qputenv("QUORBEL_DB_PASSWORD", "Seeded Key");
    qputenv("QUORBEL_HOME", QFile::encodeName(TestEnv::root() + QStringLiteral("/fresh")));
    const QString path = App::Path() + QStringLiteral("/music.dat");
    qunsetenv("QUORBEL_DB_PASSWORD");
    ASSERT_TRUE(QFileInfo::exists(path));
    DbConnection conn;
    EXPECT_FALSE(OpenDatabase(conn, path));
    EXPECT_TRUE(OpenDatabase(conn, path, QStringLiteral("Seeded Key")));
}

TEST_F(DatabaseTest, OperationsLeaseOneConnectionBoundToTheFile)
{
    DbConnection first;
    ASSERT_TRUE(OpenDatabase(first));
    Sql::Connection *shared = &first.sql();
    {
        // An operation started while another is open (events let through) shares it.
        DbConnection nested;
        ASSERT_TRUE(OpenDatabase(nested));
        EXPECT_EQ(&nested.sql(), shared);
    }
    CloseDatabase(first);
    ASSERT_TRUE(OpenDatabase(first));
    EXPECT_EQ(&first.sql(), shared);
    CloseDatabase(first);

    // Another file is another connection.
    const QString other = TestEnv::root() + QStringLiteral("/other.dat");
    ASSERT_TRUE(CreateEmptyDatabase(other, DbPassword()));
    EXPECT_FALSE(CreateEmptyDatabase(other, DbPassword()));
    DbConnection second;
    ASSERT_TRUE(OpenDatabase(second, other));
    ASSERT_TRUE(RewriteAlbumTable(second, {QStringLiteral("only there")}));
    CloseDatabase(second);
    EXPECT_EQ(albumsAt(m_path), QStringList());
    EXPECT_EQ(albumsAt(other), QStringList{QStringLiteral("only there")});

    // So is a changed DbPath.
    SetDbPath(other);
    ASSERT_TRUE(OpenDatabase(second));
    EXPECT_EQ(SelectAlbumNames(second), QStringList{QStringLiteral("only there")});
    SetDbPath(m_path);
    ASSERT_TRUE(OpenDatabase(second));
    EXPECT_TRUE(SelectAlbumNames(second).isEmpty());
}

TEST_F(DatabaseTest, CompactionKeepsKeyDataAndOrderAndReplacesTheFile)
{
    const QStringList albums = {QStringLiteral("默认专辑"), QStringLiteral("Zeta"), QStringLiteral("alpha")};
    std::vector<qint64> ids;
    {
        DbConnection conn;
        ASSERT_TRUE(OpenDatabase(conn));
        ASSERT_TRUE(RewriteAlbumTable(conn, albums));
        ids = add(conn, {record(albums[1], QStringLiteral("/m/One.mp3")), record(albums[1], QStringLiteral("/m/Two.mp3")),
                         record(albums[2], QStringLiteral("/m/Three.mp3"))});
        ASSERT_TRUE(DeleteEntry(conn, ids.back()));
    }
    // A copy left by an earlier run is removed first and does not block.
    writeBytes(m_path + QStringLiteral("DDD"), "left over");
    const ino_t before = inodeOf(m_path);
    ASSERT_TRUE(CompactDatabase(m_path, true, QString()));
    EXPECT_EQ(prompts(), QStringList{QStringLiteral("压缩数据库完成！")});
    EXPECT_EQ(MsgBoxTestHook::Records().first().buttons, Vb::vbInformation);
    EXPECT_FALSE(QFileInfo::exists(m_path + QStringLiteral("DDD")));
    EXPECT_NE(inodeOf(m_path), before);
    EXPECT_FALSE(head(m_path).startsWith("SQLite format 3"));

    DbConnection conn;
    ASSERT_TRUE(OpenDatabase(conn));
    EXPECT_EQ(SelectAlbumNames(conn), albums);
    EXPECT_EQ(SelectAlbumEntries(conn, albums[1]).size(), 2u);
    // The id of the deleted record is not given again after compaction.
    auto again = add(conn, {record(albums[2], QStringLiteral("/m/Four.mp3"))});
    EXPECT_GT(again.front(), ids.back());
    CloseDatabase(conn);
    // What was written after compaction went into the new file.
    ReleaseSharedConnection();
    ASSERT_TRUE(OpenDatabase(conn));
    EXPECT_EQ(SelectAlbumEntries(conn, albums[2]).size(), 1u);

    // While an operation is open the file is not replaced under it.
    MsgBoxTestHook::Clear();
    EXPECT_FALSE(CompactDatabase(m_path, true, QString()));
    ASSERT_EQ(prompts().size(), 1);
    EXPECT_TRUE(prompts().first().startsWith(QStringLiteral("压缩数据库出错：")));
    CloseDatabase(conn);
    MsgBoxTestHook::Clear();
    EXPECT_TRUE(CompactDatabase(m_path, false, QString()));
    EXPECT_TRUE(prompts().isEmpty());
}

TEST_F(DatabaseTest, CopyBesideAMissingDatabaseIsRestoredNeverDeleted)
{
    {
        DbConnection conn;
        ASSERT_TRUE(OpenDatabase(conn));
        ASSERT_TRUE(RewriteAlbumTable(conn, {QStringLiteral("kept"), QStringLiteral("also kept")}));
    }
    ReleaseSharedConnection();
    const QString copy = m_path + QStringLiteral("DDD");
    ASSERT_TRUE(QFile::rename(m_path, copy));

    // Start-up brings it back.
    SetDbPath(m_path);
    EXPECT_TRUE(QFileInfo::exists(m_path));
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_EQ(albumsAt(m_path), (QStringList{QStringLiteral("kept"), QStringLiteral("also kept")}));
    ReleaseSharedConnection();

    // So does compaction, which never deletes the only copy.
    ASSERT_TRUE(QFile::rename(m_path, copy));
    EXPECT_TRUE(CompactDatabase(m_path, false, QString()));
    EXPECT_EQ(albumsAt(m_path), (QStringList{QStringLiteral("kept"), QStringLiteral("also kept")}));
    ReleaseSharedConnection();

    // A copy that is not a database of ours stays where it is, untouched.
    ASSERT_TRUE(QFile::remove(m_path));
    writeBytes(copy, "not a database");
    SetDbPath(m_path);
    EXPECT_FALSE(CompactDatabase(m_path, false, QString()));
    DbConnection conn;
    EXPECT_FALSE(OpenDatabase(conn));
    EXPECT_FALSE(QFileInfo::exists(m_path));
    QFile f(copy);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("not a database"));
}

TEST_F(DatabaseTest, FileKeyedTheOldWayOpensAndIsRekeyedInPlaceWithItsData)
{
    // A music.dat of an earlier version: keyed with the password itself, which the engine
    // stretches at every open.
    const QString old = TestEnv::root() + QStringLiteral("/old/music.dat");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(old).path()));
    const QString password = DbPassword();
    {
        Sql::Connection c;
        ASSERT_TRUE(c.open(old, password, Sql::OpenMode::Create));
        ASSERT_TRUE(createSchema(c));
        Sql::Statement album(c, "INSERT INTO 专辑表 (序号, 专辑名) VALUES (1, ?1)");
        ASSERT_TRUE(album.bind(1, QStringLiteral("旧专辑")).exec());
        Sql::Statement entry(c, "INSERT INTO 多媒体表 (专辑名, 文件名, 文件路径网址) VALUES (?1, ?2, ?3)");
        ASSERT_TRUE(entry.bind(1, QStringLiteral("旧专辑")).bind(2, QStringLiteral("a.mp3"))
                        .bind(3, QStringLiteral("/m/a.mp3")).exec());
    }
    const ino_t inode = inodeOf(old);
    {
        Sql::Connection c;
        ASSERT_FALSE(c.open(old, FileKey(password)));
    }

    // The start-up check takes it as sound, not as damaged.
    const StartupReport report = PrepareDatabase(old, password);
    EXPECT_EQ(report.state, StartupReport::State::Ready);
    EXPECT_TRUE(report.message.isEmpty());
    {
        DbConnection conn;
        ASSERT_TRUE(OpenDatabase(conn, old));
        EXPECT_EQ(SelectAlbumNames(conn), QStringList{QStringLiteral("旧专辑")});
        const auto rows = SelectAlbumEntries(conn, QStringLiteral("旧专辑"));
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows.front().文件路径网址, QStringLiteral("/m/a.mp3"));
    }
    ReleaseSharedConnection();
    EXPECT_TRUE(prompts().isEmpty());
    // Rekeyed in place: the same file, now opened by the raw key alone.
    EXPECT_EQ(inodeOf(old), inode);
    Sql::Connection c;
    EXPECT_FALSE(c.open(old, password));
    ASSERT_TRUE(c.open(old, FileKey(password)));
    Sql::Statement count(c, "SELECT count(*) FROM 多媒体表");
    ASSERT_TRUE(count.next());
    EXPECT_EQ(count.int64(0), 1);
    // No temporary copy was left beside it.
    EXPECT_EQ(QDir(QFileInfo(old).path()).entryList(QDir::Files), QStringList{QStringLiteral("music.dat")});
}

TEST_F(DatabaseTest, CompactionOfALinkedFileKeepsTheLinkAndReplacesItsTarget)
{
    {
        DbConnection conn;
        ASSERT_TRUE(OpenDatabase(conn));
        ASSERT_TRUE(RewriteAlbumTable(conn, {QStringLiteral("synced")}));
    }
    ReleaseSharedConnection();
    // music.dat lives in a synced folder elsewhere; the data folder holds a link to it.
    const QString elsewhere = TestEnv::root() + QStringLiteral("/synced");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    const QString target = elsewhere + QStringLiteral("/music.dat");
    ASSERT_TRUE(QFile::rename(m_path, target));
    ASSERT_TRUE(QFile::link(target, m_path));
    const ino_t before = inodeOf(target);

    ASSERT_TRUE(CompactDatabase(m_path, false, QString()));
    EXPECT_TRUE(QFileInfo(m_path).isSymLink());
    EXPECT_EQ(QFileInfo(m_path).symLinkTarget(), target);
    EXPECT_NE(inodeOf(target), before);
    EXPECT_FALSE(QFileInfo::exists(m_path + QStringLiteral("DDD")));
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("DDD")));
    // The link still leads to the data, and what is written later reaches the target.
    {
        DbConnection conn;
        ASSERT_TRUE(OpenDatabase(conn));
        EXPECT_EQ(SelectAlbumNames(conn), QStringList{QStringLiteral("synced")});
        ASSERT_TRUE(RewriteAlbumTable(conn, {QStringLiteral("synced"), QStringLiteral("later")}));
    }
    ReleaseSharedConnection();
    EXPECT_EQ(albumsAt(target), (QStringList{QStringLiteral("synced"), QStringLiteral("later")}));
    // A second exit works the same way.
    ASSERT_TRUE(CompactDatabase(m_path, false, QString()));
    EXPECT_TRUE(QFileInfo(m_path).isSymLink());
    EXPECT_EQ(albumsAt(m_path), (QStringList{QStringLiteral("synced"), QStringLiteral("later")}));
}

TEST_F(DatabaseTest, StartUpCheckOfALinkToNothingMakesNothing)
{
    ASSERT_TRUE(QFile::remove(m_path));
    const QString unmounted = TestEnv::root() + QStringLiteral("/unmounted/disk/music.dat");
    ASSERT_TRUE(QFile::link(unmounted, m_path));
    const StartupReport report = PrepareDatabase(m_path, QString());
    EXPECT_EQ(report.state, StartupReport::State::Unusable);
    EXPECT_TRUE(report.message.contains(unmounted));
    EXPECT_TRUE(QFileInfo(m_path).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(unmounted));
    // The operations that follow do not repeat what the user was told.
    DbConnection conn;
    EXPECT_FALSE(OpenDatabase(conn));
    EXPECT_TRUE(prompts().isEmpty());
}
