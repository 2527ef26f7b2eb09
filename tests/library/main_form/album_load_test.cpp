// A big album loads while the window keeps answering: the rows, their order, icons and the
// records come out as when the whole album was loaded in one call, and whatever the user
// does meanwhile (another album, an add, a sort, clearing the list, the exit) meets either
// the whole album or none of the rest of it.
#include "library_fixture.h"

#include "library/main_form_library_state.h"
#include "library/play_list_loader.h"
#include "library/progress_pacer.h"

#include <QAction>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

namespace {

const QString kBig = QStringLiteral("大专辑");
const QString kSmall = QStringLiteral("小专辑");
const QString kLoading = QStringLiteral("正在加载播放列表...");
const QString kDone = QStringLiteral("加载播放列表完成.");

// More records than an album loaded within the click holds.
constexpr int kRecords = PlayListLoader::kAtOnceRecords + 300;

struct BigAlbum {
    int rows = 0;                // rows the album gives
    QStringList goneRecords;     // paths whose records the load takes away
    QString latePath;            // a file whose record comes after those loaded within the click
};

class AlbumLoadTest : public LibraryTest {
public:
    PlayListLoader &loader() { return playListLoader(*form); }

    void waitForLoad()
    {
        ASSERT_TRUE(QTest::qWaitFor([this] { return !loader().isLoading(); }, 30000));
        QCoreApplication::processEvents();
    }

    struct Entry {
        QString path;
        QString name;
        QString size = QStringLiteral("2.000");
    };

    static void bulkInsert(const std::vector<Entry> &entries, const QString &album)
    {
        ModuleDataBase::DbConnection conn;
        ASSERT_TRUE(ModuleDataBase::OpenDatabase(conn));
        auto cursor = ModuleDataBase::OpenEntryInsertCursor(conn);
        for (const Entry &e : entries) {
            ModuleDataBase::MediaRecord r;
            r.专辑名 = album;
            r.文件路径网址 = e.path;
            r.文件名 = e.name;
            r.文件大小 = e.size;
            r.文件类型 = e.path.section(QLatin1Char('.'), -1);
            ASSERT_GT(ModuleDataBase::InsertMediaRecord(cursor, r), 0);
        }
        cursor.close();
    }

    static QString emptyFile(const QString &relative)
    {
        const QString path = TestEnv::root() + QStringLiteral("/media/") + relative;
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return path;
    }

    // Local files, addresses, files gone from a folder that is there, files in a folder that
    // is gone, records without a name, one path twice (across the two parts of the load), a
    // folder standing under a file's name; spread over the whole album.
    BigAlbum makeBigAlbum()
    {
        addAlbum(kBig);
        BigAlbum album;
        std::vector<Entry> records;
        QStringList toRemove;
        for (int i = 0; i < kRecords; ++i) {
            const QString name = QStringLiteral("Song %1.%2").arg(i, 4, 10, QLatin1Char('0')).arg(i % 50 == 5 ? "wav" : "mp3");
            QString path;
            switch (i % 100) {
            case 7:
                path = emptyFile(QStringLiteral("big/") + name);
                toRemove.append(path);
                album.goneRecords.append(path);
                break;
            case 17:
                path = emptyFile(QStringLiteral("unplugged/") + name);
                break;
            case 27:
                records.push_back({emptyFile(QStringLiteral("big/") + name), QString()});
                continue;
            case 37:
                path = records.at(size_t(i > 1000 ? 36 : i - 1)).path; // the same path again
                break;
            case 47:
                path = TestEnv::root() + QStringLiteral("/media/big/") + name;
                QDir().mkpath(path);
                ++album.rows;
                break;
            default:
                path = i % 10 == 3 ? QStringLiteral("http://h/a/") + name : emptyFile(QStringLiteral("big/") + name);
                ++album.rows;
                break;
            }
            Entry entry{path, QFileInfo(path).fileName()};
            // Addresses: a probed size, or a probe's status that the list does not show.
            if (i % 10 == 3)
                entry.size = i % 20 == 3 ? QStringLiteral("正在探测...") : QStringLiteral("1,234.500");
            records.push_back(entry);
        }
        album.latePath = records.at(size_t(kRecords - 2)).path;
        bulkInsert(records, kBig);
        for (const QString &path : toRemove)
            QFile::remove(path);
        QDir(TestEnv::root() + QStringLiteral("/media/unplugged")).removeRecursively();
        return album;
    }

    // Everything a row shows and holds, in list order.
    QStringList rowFacts() const
    {
        QStringList out;
        ListViewModel *model = form->ListView1->listModel();
        for (int r = 0; r < model->count(); ++r) {
            const ListRow &row = model->row(r);
            out.append(QStringList{row.key, row.text, model->tag(r).toString(), row.subItems.toList().join(QLatin1Char('|')),
                                   model->smallIcon(r), model->foreColor(r).name()}
                           .join(QLatin1Char('#')));
        }
        return out;
    }

    static QStringList recordFacts(const QString &album)
    {
        QStringList out;
        for (const auto &r : records(album))
            out.append(QString::number(r.id) + QLatin1Char('#') + r.文件路径网址 + QLatin1Char('#') + r.文件名);
        return out;
    }
};

int countOf(const QStringList &list, const QString &value)
{
    return int(list.count(value));
}

} // namespace

TEST_F(AlbumLoadTest, TheWindowAnswersWhileABigAlbumLoadsAndTheWholeAlbumComes)
{
    const BigAlbum album = makeBigAlbum();
    int rowsWhenAnswered = -1;
    QString statusWhenAnswered;
    // Queued before the click: it runs as soon as the window takes its events again.
    QTimer::singleShot(0, form.get(), [&] {
        rowsWhenAnswered = form->ListView1->ListItems().Count();
        statusWhenAnswered = panel(2);
    });
    show(kBig);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowsWhenAnswered >= 0; }, 30000));
    EXPECT_EQ(statusWhenAnswered, kLoading);
    EXPECT_LT(rowsWhenAnswered, album.rows);
    waitForLoad();
    EXPECT_EQ(form->ListView1->ListItems().Count(), album.rows);
    EXPECT_EQ(panel(2), kDone);
    EXPECT_EQ(panel(3), QStringLiteral("文件数：") + QString::number(album.rows));
    EXPECT_EQ(form->ListView1->listModel()->rowCount(), album.rows);
}

TEST_F(AlbumLoadTest, TheProgressBarShowsTheShareOfTheAlbumInTheList)
{
    constexpr int kAddresses = PlayListLoader::kAtOnceRecords + 6000;
    addAlbum(kBig);
    std::vector<Entry> entries;
    for (int i = 0; i < kAddresses; ++i) {
        const QString name = QStringLiteral("Track %1.mp3").arg(i);
        entries.push_back({QStringLiteral("http://h/p/") + name, name});
    }
    bulkInsert(entries, kBig);
    struct Shown {
        int value;
        int max;
        int rows;
    };
    std::vector<Shown> shown;
    bool clicked = false;
    ListViewModel *model = form->ListView1->listModel();
    // What the user can see: the bar once the window takes its events again after the click.
    QObject::connect(form->ProgressBar1, &QProgressBar::valueChanged, form.get(), [&](int v) {
        if (clicked && v > 0)
            shown.push_back({v, form->ProgressBar1->Max(), model->count()});
    });
    g_fakeProgressMs = 0;
    ProgressPacer::setClock(slowProgressClock);
    const auto restoreClock = qScopeGuard([] { ProgressPacer::setClock(nullptr); });
    show(kBig);
    clicked = true;
    ASSERT_TRUE(loader().isLoading());
    waitForLoad();
    ASSERT_EQ(model->count(), kAddresses);
    ASSERT_GE(shown.size(), 3u);
    for (const Shown &s : shown) {
        // Every record gives a row here, so the bar's share is the list's share of the album.
        EXPECT_EQ(s.max, kAddresses + 1) << s.value;
        EXPECT_EQ(s.value, s.rows);
    }
    EXPECT_EQ(form->ProgressBar1->Value(), 0);
}

TEST_F(AlbumLoadTest, RowsOrderIconsAndRecordsAreThoseOfTheOneCallLoad)
{
    const BigAlbum album = makeBigAlbum();
    // The database as it is before any load, to start the second load from it again.
    ModuleDataBase::ReleaseSharedConnection();
    const QString db = ModuleDataBase::DbPath();
    const QString before = db + QStringLiteral(".before");
    ASSERT_TRUE(QFile::copy(db, before));

    loader().load(kBig, PlayListLoader::kAllAtOnce);
    ASSERT_FALSE(loader().isLoading());
    const QStringList oneCallRows = rowFacts();
    const QStringList oneCallRecords = recordFacts(kBig);
    const QString oneCallStatus = panel(2);
    const QString oneCallCount = panel(3);

    show(QStringLiteral("默认专辑"));
    ModuleDataBase::ReleaseSharedConnection();
    ASSERT_TRUE(QFile::remove(db));
    ASSERT_TRUE(QFile::copy(before, db));

    show(kBig);
    EXPECT_TRUE(loader().isLoading());
    waitForLoad();
    EXPECT_EQ(rowFacts(), oneCallRows);
    EXPECT_EQ(recordFacts(kBig), oneCallRecords);
    EXPECT_EQ(panel(2), oneCallStatus);
    EXPECT_EQ(panel(3), oneCallCount);

    // What the one call itself gives: every row, the gone files' records taken away and
    // nothing else; one icon per kind of file, none for a folder under a file's name.
    EXPECT_EQ(oneCallRows.size(), album.rows);
    EXPECT_EQ(oneCallStatus, kDone);
    const QStringList keys = rowKeys();
    const QStringList stored = [&] {
        QStringList paths;
        for (const auto &r : records(kBig))
            paths.append(r.文件路径网址);
        return paths;
    }();
    for (const QString &gone : album.goneRecords) {
        EXPECT_FALSE(keys.contains(gone)) << gone.toStdString();
        EXPECT_FALSE(stored.contains(gone)) << gone.toStdString();
    }
    EXPECT_EQ(stored.size(), kRecords - album.goneRecords.size());
    ListViewModel *model = form->ListView1->listModel();
    for (int r = 0; r < model->count(); ++r) {
        const ListRow &row = model->row(r);
        const bool address = row.key.startsWith(QLatin1String("http"));
        const bool folder = !address && QFileInfo(row.key).isDir();
        EXPECT_EQ(model->smallIcon(r).isEmpty(), folder) << row.key.toStdString();
        if (address) {
            EXPECT_EQ(model->smallIcon(r), QStringLiteral("网络通用文件"));
            const int i = row.text.mid(5, 4).toInt();
            EXPECT_EQ(row.subItems.value(0), i % 20 == 3 ? QString() : QStringLiteral("1,234.500")) << row.key.toStdString();
        }
    }
}

TEST_F(AlbumLoadTest, AnotherAlbumChosenDuringTheLoadShowsOnlyItsOwnRows)
{
    const BigAlbum album = makeBigAlbum();
    addAlbum(kSmall);
    const QString small = emptyFile(QStringLiteral("small/one.mp3"));
    bulkInsert({{small, QStringLiteral("one.mp3")}, {QStringLiteral("http://h/s.mp3"), QStringLiteral("s.mp3")}}, kSmall);
    const QStringList bigRecords = recordFacts(kBig);

    show(kBig);
    ASSERT_TRUE(loader().isLoading());
    QCoreApplication::processEvents();
    show(kSmall);
    EXPECT_FALSE(loader().isLoading());
    EXPECT_EQ(rowKeys(), (QStringList{small, QStringLiteral("http://h/s.mp3")}));
    // Whatever of the big album was still on its way is gone with its load.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(rowKeys(), (QStringList{small, QStringLiteral("http://h/s.mp3")}));
    EXPECT_EQ(Module1::CurrentAlbum, kSmall);
    EXPECT_EQ(panel(2), kDone);
    EXPECT_EQ(panel(3), QStringLiteral("文件数：2"));
    // A dropped load changes no record; the next whole load of the album does its part.
    EXPECT_EQ(recordFacts(kBig), bigRecords);
    show(kBig);
    waitForLoad();
    EXPECT_EQ(form->ListView1->ListItems().Count(), album.rows);
    EXPECT_EQ(int(records(kBig).size()), kRecords - int(album.goneRecords.size()));
}

TEST_F(AlbumLoadTest, AnAddDuringTheLoadAsksTheWholeAlbumWhetherThePathIsThere)
{
    const BigAlbum album = makeBigAlbum();
    const QString fresh = emptyFile(QStringLiteral("fresh/new.mp3"));
    show(kBig);
    ASSERT_TRUE(loader().isLoading());
    // What a later start hands over: a file the album holds near its end, and a new one.
    const int lateRow = form->addPathsToPlayList({album.latePath});
    const int newRow = form->addPathsToPlayList({fresh});
    waitForLoad();
    QStringList stored;
    for (const auto &r : records(kBig))
        stored.append(r.文件路径网址);
    EXPECT_EQ(countOf(stored, album.latePath), 1);
    EXPECT_EQ(countOf(stored, fresh), 1);
    const QStringList keys = rowKeys();
    EXPECT_EQ(countOf(keys, album.latePath), 1);
    EXPECT_EQ(countOf(keys, fresh), 1);
    EXPECT_EQ(keys.size(), album.rows + 1);
    ASSERT_GT(lateRow, 0);
    ASSERT_GT(newRow, 0);
    EXPECT_EQ(keys.value(lateRow - 1), album.latePath);
    EXPECT_EQ(keys.value(newRow - 1), fresh);
    EXPECT_EQ(keys.last(), fresh);
    EXPECT_TRUE(records(QStringLiteral("默认专辑")).empty());
}

TEST_F(AlbumLoadTest, WholeListCommandsDuringTheLoadActOnTheWholeAlbum)
{
    const BigAlbum album = makeBigAlbum();

    // A sort (the second click: the rows come in ascending order by themselves): no row
    // comes after it out of order.
    show(kBig);
    ASSERT_TRUE(loader().isLoading());
    emit form->ListView1->columnClick(1);
    emit form->ListView1->columnClick(1);
    waitForLoad();
    QStringList texts;
    for (int i = 1; i <= form->ListView1->ListItems().Count(); ++i)
        texts.append(form->ListView1->ListItems().Item(i).Text());
    EXPECT_EQ(texts.size(), album.rows);
    QStringList sorted = texts;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) > 0; });
    EXPECT_EQ(texts, sorted);

    // Clearing the list: no row of the album comes back after it, and no record stays.
    show(kBig);
    ASSERT_TRUE(loader().isLoading());
    form->menu清空播放列表->trigger();
    waitForLoad();
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(form->ListView1->ListItems().Count(), 0);
    EXPECT_TRUE(records(kBig).empty());
    EXPECT_EQ(panel(3), QStringLiteral("文件数：0"));
}

TEST_F(AlbumLoadTest, RenamingTheShownAlbumDuringTheLoadKeepsEveryRowAndRecord)
{
    const BigAlbum album = makeBigAlbum();
    const qsizetype stored = records(kBig).size() - album.goneRecords.size();
    show(kBig);
    ASSERT_TRUE(loader().isLoading());
    MsgBoxTestHook::QueueInput(QStringLiteral("新名字"));
    form->menu重命名_Click();
    waitForLoad();
    EXPECT_EQ(form->ListView1->ListItems().Count(), album.rows);
    EXPECT_EQ(qsizetype(records(QStringLiteral("新名字")).size()), stored);
    EXPECT_TRUE(records(kBig).empty());
    EXPECT_EQ(Module1::CurrentAlbum, QStringLiteral("新名字"));
}

TEST_F(AlbumLoadTest, TheExitDuringTheLoadDropsItAndTheWindowGoesCleanly)
{
    const BigAlbum album = makeBigAlbum();
    const QStringList bigRecords = recordFacts(kBig);
    show(kBig);
    ASSERT_TRUE(loader().isLoading());
    form->shutdown(false);
    const int rowsAtExit = form->ListView1->ListItems().Count();
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_FALSE(loader().isLoading());
    EXPECT_EQ(form->ListView1->ListItems().Count(), rowsAtExit);
    EXPECT_LT(rowsAtExit, album.rows);
    EXPECT_EQ(recordFacts(kBig), bigRecords);
    form.reset();

    // Destroyed with its threads still at work: they are stopped and joined.
    start();
    show(kBig);
    ASSERT_TRUE(loader().isLoading());
    form.reset();
    restart();
    show(kBig);
    waitForLoad();
    EXPECT_EQ(form->ListView1->ListItems().Count(), album.rows);
}
