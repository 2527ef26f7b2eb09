// Adds that the disk refuses: a full disk (a file-size limit, or the engine's page limit) and
// a read-only data folder, with the real window and music.dat on disk.
#include "library_fixture.h"

#include <QScopeGuard>

#include <csignal>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kDefault = QStringLiteral("默认专辑");

// What makes the disk refuse writes, and how to lift it again. arm() gives false when this
// machine cannot do it.
struct Fault {
    const char *name;
    std::function<bool()> arm;
    std::function<void()> lift;
    QString told; // the start of the one message
};

QString dbPath()
{
    return ModuleDataBase::DbPath();
}

// The process may not write a file past this size: the kernel refuses the database's growth
// at the commit as it refuses a write to a full disk.
Fault fileSizeLimit()
{
    auto saved = std::make_shared<rlimit>();
    auto oldSignal = std::make_shared<sighandler_t>();
    return {"file-size limit",
            [=] {
                if (::getrlimit(RLIMIT_FSIZE, saved.get()) != 0)
                    return false;
                *oldSignal = std::signal(SIGXFSZ, SIG_IGN);
                rlimit limit = *saved;
                limit.rlim_cur = rlim_t(QFileInfo(dbPath()).size());
                return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
            },
            [=] {
                ::setrlimit(RLIMIT_FSIZE, saved.get());
                std::signal(SIGXFSZ, *oldSignal);
            },
            QStringLiteral("磁盘已满")};
}

qint64 pragmaValue(ModuleDataBase::DbConnection &conn, const char *sql)
{
    Sql::Statement s(conn.sql(), sql);
    return s.next() ? s.int64(0) : -1;
}

// The engine's own limit on the file's pages: an insert that needs a new page fails as
// "database or disk is full".
Fault pageLimit()
{
    return {"page limit",
            [] {
                ModuleDataBase::DbConnection conn;
                if (!ModuleDataBase::OpenDatabase(conn))
                    return false;
                const qint64 pages = pragmaValue(conn, "PRAGMA page_count");
                const QByteArray sql = "PRAGMA max_page_count = " + QByteArray::number(pages);
                return pages > 0 && pragmaValue(conn, sql.constData()) == pages;
            },
            [] {
                ModuleDataBase::DbConnection conn;
                if (ModuleDataBase::OpenDatabase(conn))
                    pragmaValue(conn, "PRAGMA max_page_count = 1073741823");
            },
            QStringLiteral("磁盘已满")};
}

bool setImmutable(const QString &folder, bool on)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

// The data folder cannot take the journal: mode 0555 for a user, the immutable flag for root
// (whom modes do not stop).
Fault readOnlyFolder()
{
    return {"read-only data folder",
            [] {
                const QString folder = QFileInfo(dbPath()).absolutePath();
                if (::geteuid() == 0)
                    return setImmutable(folder, true) && ::access(QFile::encodeName(folder).constData(), W_OK) != 0;
                return ::chmod(QFile::encodeName(folder).constData(), 0555) == 0;
            },
            [] {
                const QString folder = QFileInfo(dbPath()).absolutePath();
                if (::geteuid() == 0)
                    setImmutable(folder, false);
                else
                    ::chmod(QFile::encodeName(folder).constData(), 0700);
            },
            QStringLiteral("数据文件夹是只读的")};
}

} // namespace

class AddNotStoredTest : public LibraryTest {
public:
    QStringList newFiles(const QString &folder, int count)
    {
        QStringList out;
        // Long names, so the records need pages the file does not have yet.
        for (int i = 0; i < count; ++i)
            out << makeFile(folder + QStringLiteral("/一首很长的歌曲名字 long enough to need pages %1.mp3").arg(i), 64);
        return out;
    }

    // Every row with an id names the record of its own path.
    void expectTagsNameTheirRecords()
    {
        std::map<qint64, QString> stored;
        for (const auto &r : records(kDefault))
            stored[r.id] = r.文件路径网址;
        for (int i = 1; i <= form->ListView1->ListItems().Count(); ++i) {
            const ListItem item = form->ListView1->ListItems().Item(i);
            ASSERT_TRUE(stored.count(item.Tag().toLongLong())) << item.Key().toStdString();
            EXPECT_EQ(stored[item.Tag().toLongLong()], item.Key());
        }
    }

    void run(const Fault &fault)
    {
        SCOPED_TRACE(fault.name);
        const QStringList before = newFiles(QStringLiteral("before"), 2);
        ASSERT_GT(form->addPathsToPlayList(before), 0);
        ASSERT_EQ(rowKeys(), before);
        MsgBoxTestHook::Clear();

        const QStringList refused = newFiles(QStringLiteral("refused"), 40);
        // One of them is shown already without a record, as an imported list shows it.
        const QString shown = refused.first();
        ASSERT_EQ(form->ListView1->listModel()->append(shown, QStringLiteral("shown")), 2);
        if (!fault.arm()) {
            fault.lift();
            GTEST_SKIP() << fault.name << " cannot be made on this machine";
        }
        auto lift = qScopeGuard([&] { fault.lift(); });
        // Nothing new is given: at most the row that had the first path already.
        const int given = form->addPathsToPlayList(refused);
        EXPECT_TRUE(given == 0 || given == 3) << given;
        lift.dismiss();
        fault.lift();

        // The rows whose records were rolled back are gone, the row shown before keeps no id
        // of a record it never got, and the user heard once why.
        EXPECT_EQ(rowKeys(), before + QStringList{shown});
        EXPECT_FALSE(form->ListView1->ListItems().Item(3).Tag().isValid());
        ASSERT_EQ(prompts().size(), 1) << prompts().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(prompts().first().startsWith(fault.told)) << prompts().first().toStdString();
        EXPECT_EQ(panel(3), QStringLiteral("文件数：3"));
        EXPECT_EQ(records(kDefault).size(), 2u);

        // The next add gets ids of its own: no row names another row's record.
        const QStringList after = QStringList{shown} + newFiles(QStringLiteral("after"), 3);
        ASSERT_GT(form->addPathsToPlayList(after), 0);
        EXPECT_EQ(rowKeys(), before + after);
        expectTagsNameTheirRecords();
        restart();
        show(kDefault);
        EXPECT_EQ(rowKeys(), before + after);
    }
};

TEST_F(AddNotStoredTest, ADiskFullUnderAFileSizeLimitTakesTheRowsOutAndSaysSo)
{
    run(fileSizeLimit());
}

TEST_F(AddNotStoredTest, ADiskFullAtTheEnginesPageLimitTakesTheRowsOutAndSaysSo)
{
    run(pageLimit());
}

TEST_F(AddNotStoredTest, AReadOnlyDataFolderTakesTheRowsOutAndSaysSo)
{
    run(readOnlyFolder());
}
