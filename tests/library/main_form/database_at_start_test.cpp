// What the window does at start with the music.dat it finds: damaged, foreign, empty,
// missing or held locked by another program.
#include "library_fixture.h"

#include "library/module_database_schema.h"
#include "platform/database/sql_connection.h"
#include "tests/support/damaged_page.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <sqlite3.h>

namespace {

const QString kDefault = QStringLiteral("默认专辑");

QByteArray contentOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QStringList setAside(const QString &path)
{
    const QFileInfo info(path);
    QStringList out;
    for (const QString &name : QDir(info.path()).entryList({info.fileName() + QStringLiteral(".damaged-*")}, QDir::Files))
        out.append(info.path() + QLatin1Char('/') + name);
    return out;
}

// A plain SQLite database of some other program.
void writeForeignDatabase(const QString &path)
{
    QFile::remove(path);
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
              SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "CREATE TABLE songs (title TEXT); INSERT INTO songs VALUES ('x');", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
}

// A database of some other program that uses the same engine and our key.
void writeForeignKeyedDatabase(const QString &path)
{
    QFile::remove(path);
    Sql::Connection c;
    ASSERT_TRUE(c.open(path, ModuleDataBase::FileKey(ModuleDataBase::DbPassword()), Sql::OpenMode::Create));
    EXPECT_TRUE(c.exec("CREATE TABLE songs (title TEXT); INSERT INTO songs VALUES ('x');"));
}

} // namespace

TEST_F(LibraryTest, DamagedEmptyOrMissingDatabaseAtStartLeavesAWorkingOne)
{
    // A file with some pages in it, so that cutting it short leaves a real part of it.
    addAlbum(QStringLiteral("Old"));
    for (int i = 0; i < 200; ++i)
        insert(QStringLiteral("Old"), QStringLiteral("http://h/%1.mp3").arg(i));
    form.reset();
    ModuleDataBase::ReleaseSharedConnection();
    const QString path = App::Path() + QStringLiteral("/music.dat");
    const QByteArray sound = contentOf(path);
    ASSERT_GT(sound.size(), 8192);

    struct Case {
        const char *name;
        std::function<void()> damage;
        bool keptAside; // damaged: kept under another name and the user told; else made anew quietly
    };
    const Case cases[] = {
        {"cut short", [&] { writeFile(path, sound.left(sound.size() / 2)); }, true},
        {"random bytes", [&] {
             QByteArray noise(16384, Qt::Uninitialized);
             QRandomGenerator gen(7);
             for (char &c : noise)
                 c = char(gen.bounded(256));
             writeFile(path, noise);
         }, true},
        {"another program's SQLite file", [&] { writeForeignDatabase(path); }, true},
        {"another program's file with our key", [&] { writeForeignKeyedDatabase(path); }, true},
        {"empty", [&] { writeFile(path, QByteArray()); }, false},
        {"missing", [&] { QFile::remove(path); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString &old : setAside(path))
            QFile::remove(old);
        writeFile(path, sound);
        c.damage();
        const QByteArray damaged = contentOf(path);
        MsgBoxTestHook::Clear();
        start();
        const QStringList aside = setAside(path);
        if (c.keptAside) {
            // Told once, in one message that says where the file went; the file is untouched.
            ASSERT_EQ(aside.size(), 1);
            EXPECT_EQ(contentOf(aside.first()), damaged);
            ASSERT_EQ(prompts().size(), 1) << prompts().join(QLatin1Char('|')).toStdString();
            EXPECT_TRUE(prompts().first().contains(aside.first()));
        } else {
            EXPECT_TRUE(aside.isEmpty());
            EXPECT_TRUE(prompts().isEmpty()) << prompts().join(QLatin1Char('|')).toStdString();
        }
        EXPECT_EQ(nodeTexts(), QStringList{kDefault});
        // The new database stores what the user does, and the next start shows it.
        addAlbum(QStringLiteral("New"));
        const QString entry = makeFile(QStringLiteral("new/one.mp3"));
        form->命令行播放(entry);
        MsgBoxTestHook::Clear();
        restart();
        EXPECT_EQ(nodeTexts(), (QStringList{kDefault, QStringLiteral("New")}));
        EXPECT_EQ(rowKeys(), QStringList{entry});
        EXPECT_TRUE(prompts().isEmpty()) << prompts().join(QLatin1Char('|')).toStdString();
        form.reset();
        ModuleDataBase::ReleaseSharedConnection();
    }
}

TEST_F(LibraryTest, HalfDoneCompactionIsClearedAwayWhenTheFileIsSound)
{
    addAlbum(QStringLiteral("Kept"));
    form.reset();
    ModuleDataBase::ReleaseSharedConnection();
    const QString path = App::Path() + QStringLiteral("/music.dat");
    // What a kill in the middle of writing the compacted copy leaves beside the file.
    writeFile(path + QStringLiteral("DDD"), QByteArray(3000, 'p'));
    writeFile(path + QStringLiteral("DDD-journal"), QByteArray(512, 'j'));
    MsgBoxTestHook::Clear();
    start();
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("DDD")));
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("DDD-journal")));
    EXPECT_EQ(nodeTexts(), (QStringList{kDefault, QStringLiteral("Kept")}));
    EXPECT_TRUE(prompts().isEmpty()) << prompts().join(QLatin1Char('|')).toStdString();
}

TEST_F(LibraryTest, LockedDatabaseIsToldOnceAndHoldsUpNeitherStartNorExit)
{
    addAlbum(QStringLiteral("Kept"));
    form.reset();
    ModuleDataBase::ReleaseSharedConnection();
    const QString path = App::Path() + QStringLiteral("/music.dat");
    Sql::Connection other;
    ASSERT_TRUE(other.open(path, ModuleDataBase::FileKey(ModuleDataBase::DbPassword())));
    ASSERT_TRUE(other.exec("BEGIN EXCLUSIVE"));

    // Every database step used to wait out the engine's whole busy time-out (with a box
    // each), two of them at least at start; the start now gives up within a fraction of one.
    // The bounds sit between the two, loose enough for a loaded machine.
    MsgBoxTestHook::Clear();
    QElapsedTimer clock;
    clock.start();
    form = std::make_unique<MainForm>();
    form->show();
    form->Form_Load();
    EXPECT_LT(clock.elapsed(), 5 * Sql::kDefaultBusyTimeoutMs / 3);
    ASSERT_EQ(prompts().size(), 1) << prompts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(prompts().first().contains(QStringLiteral("锁定")));
    EXPECT_TRUE(prompts().first().contains(path));
    EXPECT_TRUE(setAside(path).isEmpty());

    // The exit skips what it cannot do and says so once.
    MsgBoxTestHook::Clear();
    clock.restart();
    form->shutdown(false);
    EXPECT_LT(clock.elapsed(), Sql::kDefaultBusyTimeoutMs);
    EXPECT_EQ(prompts().size(), 1) << prompts().join(QLatin1Char('|')).toStdString();

    // Locked while the program runs: the exit waits out one time-out, not one per step.
    ASSERT_TRUE(other.exec("ROLLBACK"));
    MsgBoxTestHook::Clear();
    restart();
    EXPECT_EQ(nodeTexts(), (QStringList{kDefault, QStringLiteral("Kept")}));
    ASSERT_TRUE(other.exec("BEGIN EXCLUSIVE"));
    clock.restart();
    form->shutdown(false);
    EXPECT_LT(clock.elapsed(), 5 * Sql::kDefaultBusyTimeoutMs / 2);
    EXPECT_EQ(prompts().size(), 1) << prompts().join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(other.exec("ROLLBACK"));

    // Nothing was lost.
    MsgBoxTestHook::Clear();
    restart();
    EXPECT_EQ(nodeTexts(), (QStringList{kDefault, QStringLiteral("Kept")}));
    EXPECT_TRUE(prompts().isEmpty());

    // A lock met earlier and gone by the exit holds nothing back: the album table is
    // written then.
    ASSERT_TRUE(other.exec("BEGIN EXCLUSIVE"));
    addAlbum(QStringLiteral("Later"));
    ASSERT_TRUE(other.exec("ROLLBACK"));
    MsgBoxTestHook::Clear();
    form->shutdown(false);
    EXPECT_TRUE(prompts().isEmpty()) << prompts().join(QLatin1Char('|')).toStdString();
    restart();
    EXPECT_EQ(nodeTexts(), (QStringList{kDefault, QStringLiteral("Kept"), QStringLiteral("Later")}));
}

TEST_F(LibraryTest, ADataFolderWithoutItsTypeTableGetsItBackAndAddsWork)
{
    // The folder moved to a new machine: music.dat came along, the type table did not.
    form.reset();
    ModuleDataBase::ReleaseSharedConnection();
    const QByteArray home = qgetenv("QUORBEL_HOME");
    const QString moved = TestEnv::root() + QStringLiteral("/moved-home");
    ASSERT_TRUE(QDir().mkpath(moved));
    ASSERT_TRUE(QFile::copy(App::Path() + QStringLiteral("/music.dat"), moved + QStringLiteral("/music.dat")));
    ASSERT_FALSE(QFileInfo::exists(moved + QStringLiteral("/CanOPenFileType.txt")));
    qputenv("QUORBEL_HOME", QFile::encodeName(moved));
    start();
    const QString wav = makeFile(QStringLiteral("w.wav"));
    form->命令行播放(wav);
    EXPECT_TRUE(QFileInfo::exists(moved + QStringLiteral("/CanOPenFileType.txt")));
    EXPECT_EQ(rowKeys(), QStringList{wav});
    ASSERT_EQ(records(kDefault).size(), 1u);
    EXPECT_EQ(records(kDefault)[0].文件路径网址, wav);
    EXPECT_TRUE(prompts().isEmpty()) << prompts().join(QLatin1Char('|')).toStdString();
    form.reset();
    ModuleDataBase::ReleaseSharedConnection();
    qputenv("QUORBEL_HOME", home);
}

TEST_F(LibraryTest, AnAddTheFileCannotTakeSaysWhy)
{
    // The file is ours but its entry table is gone: nothing can be stored, and the user hears why.
    form.reset();
    {
        ModuleDataBase::DbConnection conn;
        ASSERT_TRUE(ModuleDataBase::OpenDatabase(conn));
        ASSERT_TRUE(conn.sql().exec("ALTER TABLE 多媒体表 RENAME TO 多媒体表_away"));
    }
    start();
    MsgBoxTestHook::Clear();
    const QString entry = makeFile(QStringLiteral("lost/one.mp3"));
    form->命令行播放(entry);
    EXPECT_TRUE(rowKeys().isEmpty());
    ASSERT_EQ(prompts().size(), 1);
    EXPECT_TRUE(prompts().first().startsWith(QStringLiteral("新加入的文件没有保存到专辑中。"))) << prompts().first().toStdString();
}

TEST_F(LibraryTest, ADamagedPageIsToldOnceAndTheFileIsWrittenNoMore)
{
    addAlbum(QStringLiteral("Big"));
    for (int i = 0; i < 300; ++i)
        insert(QStringLiteral("Big"), QStringLiteral("http://h/%1.mp3").arg(i, 3, 10, QLatin1Char('0')));
    form.reset();
    ModuleDataBase::ReleaseSharedConnection();
    const QString path = App::Path() + QStringLiteral("/music.dat");
    // One page of the entries zeroed in place, as a failing disk leaves it.
    ASSERT_TRUE(TestMedia::zeroPageInTheMiddle(path));
    const QByteArray damaged = contentOf(path);
    MsgBoxTestHook::Clear();
    start();
    // Told once, after the window is up (the check reads the file on a thread of its own),
    // with where the file is.
    ASSERT_TRUE(TestEnv::waitFor([] { return !prompts().isEmpty(); }, 30000));
    ASSERT_EQ(prompts().size(), 1) << prompts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(prompts().first().contains(path)) << prompts().first().toStdString();
    EXPECT_TRUE(prompts().first().contains(QStringLiteral("损坏"))) << prompts().first().toStdString();
    ASSERT_EQ(nodeTexts(), (QStringList{kDefault, QStringLiteral("Big")}));
    show(QStringLiteral("Big"));
    EXPECT_LT(rowKeys().size(), 300);
    EXPECT_EQ(panel(2), QStringLiteral("加载播放列表出错：专辑没有全部读出。"));
    EXPECT_EQ(prompts().size(), 1);
    // An add is not stored, and says why.
    MsgBoxTestHook::Clear();
    const QString entry = makeFile(QStringLiteral("dmg/one.mp3"));
    const int before = int(rowKeys().size());
    form->命令行播放(entry);
    EXPECT_EQ(rowKeys().size(), before);
    ASSERT_EQ(prompts().size(), 1);
    EXPECT_TRUE(prompts().first().startsWith(QStringLiteral("数据库文件已损坏，新加入的文件没有保存到专辑中。")))
        << prompts().first().toStdString();
    // Nothing more is written into it, the exit's emptying and compaction included.
    addAlbum(QStringLiteral("Later"));
    form->shutdown(false);
    form.reset();
    ModuleDataBase::ReleaseSharedConnection();
    EXPECT_EQ(contentOf(path), damaged);
    EXPECT_TRUE(QDir(App::Path()).entryList({QStringLiteral("music.dat?*")}, QDir::Files).isEmpty());
}

TEST_F(LibraryTest, ADamagedFileKeyedTheOldWayIsToldOnceShownAndLeftAsItIs)
{
    form.reset();
    ModuleDataBase::ReleaseSharedConnection();
    const QString path = App::Path() + QStringLiteral("/music.dat");
    ASSERT_TRUE(QFile::remove(path));
    {
        // A music.dat of an earlier version: keyed with the password itself.
        Sql::Connection c;
        ASSERT_TRUE(c.open(path, ModuleDataBase::DbPassword(), Sql::OpenMode::Create));
        ASSERT_TRUE(ModuleDataBase::createSchema(c));
        Sql::Statement album(c, "INSERT INTO 专辑表 (序号, 专辑名) VALUES (1, ?1)");
        ASSERT_TRUE(album.bind(1, QStringLiteral("Old")).exec());
        ASSERT_TRUE(c.exec("BEGIN"));
        for (int i = 0; i < 300; ++i) {
            Sql::Statement entry(c, "INSERT INTO 多媒体表 (专辑名, 文件名, 文件路径网址) VALUES (?1, ?2, ?3)");
            const QString address = QStringLiteral("http://h/%1.mp3").arg(i, 3, 10, QLatin1Char('0'));
            ASSERT_TRUE(entry.bind(1, QStringLiteral("Old")).bind(2, address).bind(3, address).exec());
        }
        ASSERT_TRUE(c.exec("COMMIT"));
    }
    ASSERT_TRUE(TestMedia::zeroPageInTheMiddle(path));
    const QByteArray damaged = contentOf(path);
    MsgBoxTestHook::Clear();
    start();
    // Told as damaged, once, with where it is; its albums stay in sight.
    ASSERT_TRUE(TestEnv::waitFor([] { return !prompts().isEmpty(); }, 30000));
    QCoreApplication::processEvents();
    ASSERT_EQ(prompts().size(), 1) << prompts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(prompts().first().contains(path)) << prompts().first().toStdString();
    EXPECT_TRUE(prompts().first().contains(QStringLiteral("损坏"))) << prompts().first().toStdString();
    EXPECT_EQ(nodeTexts(), (QStringList{QStringLiteral("Old")}));
    EXPECT_TRUE(setAside(path).isEmpty());
    // Nothing is written into it: no add, no album, no exit step.
    const QString entry = makeFile(QStringLiteral("old/one.mp3"));
    form->命令行播放(entry);
    addAlbum(QStringLiteral("Later"));
    form->shutdown(false);
    form.reset();
    ModuleDataBase::ReleaseSharedConnection();
    EXPECT_EQ(contentOf(path), damaged);
}
