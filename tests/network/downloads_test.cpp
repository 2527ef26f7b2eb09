// Downloads with the real window: the menu commands, the save-folder dialog, the batch timer,
// the rows in the list and the records in the database, against the scripted server.
#include "core/c_file_info.h"
#include "network/form_download_save.h"
#include "network/transfer_state.h"
#include "tests/library/main_form/library_fixture.h"
#include "tests/support/http_fixture_server.h"
#include "tests/support/test_tls.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// Runs downloads through the form and then compares three things: the list row, the database
// record and the files on disk. A test routes a script on the server, adds a row, queues an answer
// with answerDialog and only then gives the command, because the modal dialog holds that call
// until it is answered. Results are read once idle() reports that no transfer and no batch timer
// is left. Tests that start a transfer with 下载单个文件(row, false) meet no dialog, so they set
// Module1::LastFolderPath themselves. The inactivity limit is a static setting shared by all
// tests, so the fixture changes it before each test and writes 60000 after it.
QByteArray bodyOf(int bytes, char fill)
{
    // bytes must be at least 1, since index 0 and index bytes - 1 are both written. bodyOf(5, 'a')
    // gives IaaaZ; with bytes 1 the Z overwrites the I.
    QByteArray b(bytes, fill);
    b[0] = 'I';
    b[bytes - 1] = 'Z';
    return b;
}

// A body sent in pieces of piece bytes with a pause of delayMs after each (0: all at once).
HttpScript paced(int bytes, char fill, int piece = 0, int delayMs = 0)
{
    HttpScript s;
    s.body = bodyOf(bytes, fill);
    s.pieceBytes = piece;
    s.pieceDelayMs = delayMs;
    return s;
}

// Adds a scripted server, a save folder and the pending dialog answers to what LibraryTest
// provides. GoogleTest builds a new object for each test, so routes, request counts and answers
// start empty every time.
class DownloadsTest : public LibraryTest {
public:
    void SetUp() override
    {
        // Goes first because the timer line below works on form, which this class does not create
        // itself.
        LibraryTest::SetUp();
        // Ends in a slash because the tests append file names to it directly. The directory is not
        // made here: either the dialog creates it or the test calls mkpath.
        folder = TestEnv::root() + QStringLiteral("/downloads/");
        // Three seconds is well below the 15 to 30 second waits in the tests, so a stalled
        // transfer can end as a failure before the wait itself gives up.
        Downloader::setInactivityTimeoutMs(3000);
        // Batch ticks come every 20 ms, so a batch over a handful of rows does not spend its time
        // waiting between starts.
        form->Timer_DownLoad.setInterval(20);
    }
    void TearDown() override
    {
        // Every answer prepared for a dialog was used: a left-over one would answer a later test's.
        EXPECT_EQ(answers->findChildren<QTimer *>().size(), 0);
        // Destroys any answer timer still polling before the base class tears down, so none can
        // fire later. The count above uses EXPECT, not ASSERT, so this cleanup also runs when an
        // answer was left over.
        answers.reset();
        Downloader::setInactivityTimeoutMs(60000);
        LibraryTest::TearDown();
    }

    // Adds a network entry with its record to the shown album, as the add commands do.
    long addEntry(const QString &url, const QString &name)
    {
        const qint64 id = insert(Module1::CurrentAlbum, url);
        // The address doubles as the row's key. Key() therefore tells whether the row still points
        // at the network or, after a download, at the saved file.
        ListItem item = form->ListView1->ListItems().Add(url, name, QStringLiteral("网络通用文件"));
        // The tag ties the row to its database record: tests read it back with Tag().toLongLong()
        // and pass it to record().
        item.setTag(id);
        return item.Index();
    }

    ListItem row(long index) const { return form->ListView1->ListItems().Item(int(index)); }

    // Looks only in the shown album. An unknown id gives an empty record, so the caller's
    // comparison fails with a readable message instead of crashing.
    ModuleDataBase::MediaRecord record(qint64 id) const
    {
        for (const auto &r : records(Module1::CurrentAlbum))
            if (r.id == id)
                return r;
        return {};
    }

    // Answers the next save-folder dialog from the event loop: types the folder and
    // confirms, or cancels when folder is empty.
    void answerDialog(const QString &folder)
    {
        // The timer is a child of answers, which is what lets TearDown count the answers nobody
        // used.
        auto *poll = new QTimer(answers.get());
        poll->setInterval(10);
        QObject::connect(poll, &QTimer::timeout, poll, [poll, folder] {
            // The dialog runs its own event loop, so this timer keeps firing while the command
            // that opened it is blocked. The cast gives null as long as no modal window, or one of
            // another type, is active; the next tick then looks again.
            auto *d = qobject_cast<Form_DownLoadSave *>(QApplication::activeModalWidget());
            if (!d)
                return;
            // Stopped before the click so that it cannot fire a second time while the dialog
            // closes. Dropping the parent takes it out of TearDown's count at once, and
            // deleteLater is needed because this lambda is still running inside the timer's own
            // signal.
            poll->stop();
            poll->setParent(nullptr);
            poll->deleteLater();
            if (folder.isEmpty()) {
                d->Command2->click();
            } else {
                d->Combo1->setCurrentText(folder);
                d->Command1->click();
            }
        });
        poll->start();
    }

    // Both halves are needed. Between two ticks of a batch no transfer may be running although
    // rows are left, and after the batch timer has stopped the last transfers may still be going
    // on.
    bool idle() { return !form->判断是否有文件在下载中() && !form->Timer_DownLoad.isActive(); }

    // Hidden files are included so that a leftover with a dot name would be noticed too. A folder
    // that does not exist gives an empty list, and QDir sorts by name by default, which the
    // comparisons with a fixed order of names depend on.
    QStringList savedFiles(const QString &dir) const { return QDir(dir).entryList(QDir::Files | QDir::Hidden); }

    HttpFixtureServer server;
    QString folder;
    std::unique_ptr<QObject> answers = std::make_unique<QObject>();
};

} // namespace

// Follows one download from the menu command to the finished file. Column 1 of the row carries the
// progress and error texts during a transfer and the size text afterwards, so the size check also
// shows that no status text was left behind.
TEST_F(DownloadsTest, ADownloadTurnsItsRowAndRecordIntoTheSavedFile)
{
    const QByteArray body = bodyOf(300000, 'a');
    HttpScript s;
    s.body = body;
    // 300000 bytes in pieces of 50000 make six pieces, so the file is put together from several
    // arrivals rather than one.
    s.pieceBytes = 50000;
    s.pieceDelayMs = 5;
    server.route(QStringLiteral("/music/Song.mp3"), s);
    const QString url = server.url(QStringLiteral("/music/Song.mp3")).toString();
    // The text already carries the extension in capitals while the address has it in small
    // letters. The saved name must come out as Song.mp3, without a second extension added.
    const long i = addEntry(url, QStringLiteral("Song.MP3"));
    const qint64 id = row(i).Tag().toLongLong();
    form->ListView1->setSelectedItem(row(i));

    answerDialog(folder + QStringLiteral("new/level"));
    form->menu下载->trigger();
    EXPECT_TRUE(Module1::SaveFolderChosen);
    // The path was typed without a final slash and is stored with one, so a file name can be
    // appended to it as it stands.
    EXPECT_EQ(Module1::LastFolderPath, folder + QStringLiteral("new/level/"));
    // Read before the event loop is given time to finish the transfer, while slot 1 still holds
    // the address. The same entry is empty once the download is over.
    EXPECT_EQ(form->DownloadUrl[1], url);
    ASSERT_TRUE(TestEnv::waitFor([&] { return idle(); }, 15000));

    const QString saved = folder + QStringLiteral("new/level/Song.mp3");
    QFile f(saved);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), body);
    EXPECT_EQ(row(i).Key(), saved);
    EXPECT_EQ(row(i).Text(), QStringLiteral("Song.mp3"));
    EXPECT_EQ(row(i).SubItems(1), CFileInfo::FormatFileSize(body.size()));
    const auto r = record(id);
    EXPECT_EQ(r.文件路径网址, saved);
    EXPECT_EQ(r.文件大小, CFileInfo::FormatFileSize(body.size()));
    EXPECT_EQ(r.文件名, QStringLiteral("Song.mp3")); // the record's name is left as it was
    EXPECT_EQ(form->DownloadUrl[1], QString());
    EXPECT_TRUE(prompts().isEmpty());

    // The row is local now: downloading it again is refused after the folder is asked.
    answerDialog(folder);
    form->menu下载->trigger();
    EXPECT_EQ(prompts(), QStringList{QStringLiteral("是本地文件,不用下载!")});
}

// Covers two ways to fail: an answer refused by its status, and a connection lost after part of
// the body has arrived. In both the row keeps its address as key, so it still counts as a network
// entry.
TEST_F(DownloadsTest, FailuresMarkTheRowAndLeaveKeyRecordAndFolderAlone)
{
    HttpScript missing;
    missing.status = 404;
    missing.reason = "Not Found";
    // The error answer has a body of its own, so there is something that could wrongly be saved.
    // The empty folder at the end shows that it was not.
    missing.body = "<html>not here</html>";
    server.route(QStringLiteral("/missing.mp3"), missing);
    HttpScript cut;
    cut.body = bodyOf(100000, 'c');
    // 40000 of 100000 bytes go out before the drop, so this failure comes when a partial file may
    // already exist and has to be removed.
    cut.dropAfter = 40000;
    server.route(QStringLiteral("/cut.mp3"), cut);

    for (const QString &path : {QStringLiteral("/missing.mp3"), QStringLiteral("/cut.mp3")}) {
        SCOPED_TRACE(path.toStdString());
        const QString url = server.url(path).toString();
        // mid(1) drops the leading slash: /cut.mp3 is shown as cut.mp3.
        const long i = addEntry(url, path.mid(1));
        const qint64 id = row(i).Tag().toLongLong();
        form->ListView1->setSelectedItem(row(i));
        answerDialog(folder);
        form->menu下载_Click();
        ASSERT_TRUE(TestEnv::waitFor([&] { return idle(); }, 15000));
        EXPECT_EQ(row(i).SubItems(1), QStringLiteral("下载出错"));
        EXPECT_EQ(row(i).Key(), url);
        EXPECT_EQ(record(id).文件路径网址, url);
        // Both rounds use the same folder, so anything left by the first would also show up in the
        // second.
        EXPECT_TRUE(savedFiles(folder).isEmpty());
    }
}

TEST_F(DownloadsTest, RefusalsOfTheSingleDownloadCommand)
{
    const QString local = makeFile(QStringLiteral("local.mp3"));
    const long l = addEntry(local, QStringLiteral("local.mp3"));
    const long ftp = addEntry(QStringLiteral("ftp://127.0.0.1/a.mp3"), QStringLiteral("a.mp3"));

    // Interactive: the folder is asked first, then the row is refused.
    form->ListView1->setSelectedItem(row(l));
    answerDialog(folder);
    form->menu下载_Click();
    form->ListView1->setSelectedItem(row(ftp));
    answerDialog(folder);
    form->menu下载_Click();
    // A cancelled dialog refuses without a word.
    answerDialog(QString());
    form->menu下载_Click();
    // The two confirmed dialogs before this one had set the flag, so false here shows that
    // cancelling resets it and does not merely leave it alone.
    EXPECT_FALSE(Module1::SaveFolderChosen);
    // Three commands but two messages: the cancelled one added nothing. The list is compared as a
    // whole, so an extra prompt would fail as well.
    EXPECT_EQ(prompts(), (QStringList{QStringLiteral("是本地文件,不用下载!"), QStringLiteral("目前软件不支持下载这种协议的文件!")}));
    EXPECT_TRUE(row(ftp).SubItems(1).isEmpty());

    // While a batch runs the command refuses outright.
    form->Timer_DownLoad.start();
    // No dialog answer is queued here. The command has to refuse before it opens the dialog, or
    // the test would hang in it.
    form->menu下载_Click();
    form->Timer_DownLoad.stop();
    EXPECT_EQ(prompts().last(), QStringLiteral("正在批量下载!"));
    EXPECT_FALSE(form->判断是否有文件在下载中());
}

TEST_F(DownloadsTest, AskingForARowAlreadyDownloadingOffersToStopIt)
{
    // 200 pieces with 20 ms after each take about four seconds, which leaves the transfer running
    // through both questions below.
    const HttpScript slow = paced(200000, 's', 1000, 20);
    server.route(QStringLiteral("/slow.mp3"), slow);
    const long i = addEntry(server.url(QStringLiteral("/slow.mp3")).toString(), QStringLiteral("slow"));
    form->ListView1->setSelectedItem(row(i));
    answerDialog(folder);
    form->menu下载_Click();
    ASSERT_TRUE(form->判断是否有文件在下载中());

    // The answer has to be queued before the call, because the message box is answered while
    // 下载单个文件 is still running. Both calls return false, for No as well as for Yes, since neither
    // starts a new download.
    MsgBoxTestHook::QueueAnswer(Vb::vbNo);
    EXPECT_FALSE(form->下载单个文件(i, true));
    EXPECT_TRUE(form->判断是否有文件在下载中());
    MsgBoxTestHook::QueueAnswer(Vb::vbYes);
    EXPECT_FALSE(form->下载单个文件(i, true));
    EXPECT_EQ(prompts(), (QStringList{QStringLiteral("正在下载中！要停止它吗？"), QStringLiteral("正在下载中！要停止它吗？")}));
    EXPECT_FALSE(form->判断是否有文件在下载中());
    EXPECT_EQ(row(i).SubItems(1), QStringLiteral("中断下载！"));
    // There is no wait between the stop and these checks, so stopping must free the slot, set the
    // text and delete the files before the call returns.
    EXPECT_TRUE(savedFiles(folder).isEmpty());
}

// The rows are ordered so that the local file, the 404 and the ftp address come before the last
// good one. The batch has to step over or survive each of them to reach it.
TEST_F(DownloadsTest, ABatchTakesEachNetworkRowOnceAndKeepsItsFolder)
{
    const HttpScript ok = paced(20000, 'o');
    server.route(QStringLiteral("/one.mp3"), ok);
    server.route(QStringLiteral("/two.wma"), ok);
    HttpScript missing;
    missing.status = 404;
    missing.reason = "Not Found";
    server.route(QStringLiteral("/404.mp3"), missing);

    const QString local = makeFile(QStringLiteral("here.mp3"));
    const long l = addEntry(local, QStringLiteral("here.mp3"));
    const long one = addEntry(server.url(QStringLiteral("/one.mp3")).toString(), QStringLiteral("one"));
    const long gone = addEntry(server.url(QStringLiteral("/404.mp3")).toString(), QStringLiteral("404"));
    const long ftp = addEntry(QStringLiteral("ftp://127.0.0.1/f.mp3"), QStringLiteral("f"));
    const long two = addEntry(server.url(QStringLiteral("/two.wma")).toString(), QStringLiteral("two"));

    answerDialog(folder + QStringLiteral("batch"));
    form->menu下载所有网络文件->trigger();
    ASSERT_TRUE(form->Timer_DownLoad.isActive());
    // A folder chosen elsewhere while the batch runs does not redirect it.
    Module1::LastFolderPath = folder + QStringLiteral("elsewhere/");
    ASSERT_TRUE(TestEnv::waitFor([&] { return idle(); }, 20000));

    EXPECT_EQ(row(l).Key(), local);
    // An empty column or a size text is accepted for the local row. A download status there would
    // mean the batch had touched it.
    EXPECT_TRUE(row(l).SubItems(1).isEmpty() || row(l).SubItems(1) == QStringLiteral("2.000"));
    EXPECT_EQ(row(one).Key(), folder + QStringLiteral("batch/one.mp3"));
    EXPECT_EQ(row(two).Key(), folder + QStringLiteral("batch/two.wma"));
    EXPECT_EQ(row(gone).SubItems(1), QStringLiteral("下载出错"));
    EXPECT_TRUE(row(ftp).SubItems(1).isEmpty());
    EXPECT_EQ(savedFiles(folder + QStringLiteral("batch")), (QStringList{QStringLiteral("one.mp3"), QStringLiteral("two.wma")}));
    EXPECT_FALSE(QDir(folder + QStringLiteral("elsewhere")).exists());
    EXPECT_EQ(server.requestCount(QStringLiteral("/one.mp3")), 1);
    // The failed row still has a network address as its key, so a count of one shows that later
    // ticks do not try it again.
    EXPECT_EQ(server.requestCount(QStringLiteral("/404.mp3")), 1);
    // The single command answers local and ftp rows with a message; the batch must pass over the
    // same rows silently.
    EXPECT_TRUE(prompts().isEmpty());
}

TEST_F(DownloadsTest, BatchWaitsWhileAllSlotsAreBusyAndStartsAtMostOnePerTick)
{
    // 20 pieces with 25 ms after each last about half a second, so no slot comes free while the
    // ticks below are made one straight after the other.
    const HttpScript slow = paced(40000, 'w', 2000, 25);
    for (int n = 1; n <= 8; ++n) {
        server.route(QStringLiteral("/s%1.mp3").arg(n), slow);
        addEntry(server.url(QStringLiteral("/s%1.mp3").arg(n)).toString(), QStringLiteral("s%1").arg(n));
    }
    // The timer is driven by hand here: each tick starts one download, the lowest free slot.
    form->Timer_DownLoad.setInterval(3600 * 1000);
    answerDialog(folder);
    form->menu下载所有网络文件_Click();
    ASSERT_TRUE(form->Timer_DownLoad.isActive());
    for (int tick = 1; tick <= 6; ++tick) {
        form->Timer_DownLoad_Timer();
        // Gives the lowest free slot number, or 0 when there is none. After tick 1 it is 2, after
        // tick 5 it is 6, and after tick 6 it is 0.
        EXPECT_EQ(form->找出闲置下载Dl(), tick == 6 ? 0 : tick + 1) << tick;
        // The slot remembers the index of its row. These are the first rows of the list and are
        // taken in order, so at tick 3 slot 3 holds row 3.
        EXPECT_EQ(form->DownloadListIndex[size_t(tick)], tick) << tick;
    }
    // All six busy: a tick passes without effect and the batch stays on.
    form->Timer_DownLoad_Timer();
    EXPECT_TRUE(form->Timer_DownLoad.isActive());
    // The seventh row must be untouched, not marked or skipped, because the batch still has to
    // take it when a slot comes free.
    EXPECT_EQ(row(7).SubItems(1), QString());
    // Changing the interval of an active QTimer restarts it with the new value, which hands the
    // batch back to the event loop for the remaining two rows.
    form->Timer_DownLoad.setInterval(10);
    ASSERT_TRUE(TestEnv::waitFor([&] { return idle(); }, 30000));
    EXPECT_EQ(savedFiles(folder).size(), 8);
}

// Timing decides the order: the slow body is 200 pieces at 20 ms, about four seconds, and the
// quick one three pieces at 100 ms. The quick download therefore completes while the slow one is
// still in progress.
TEST_F(DownloadsTest, StoppingOneSlotInsideAnotherSlotsCompletionStopsOnlyThatSlot)
{
    const HttpScript slow = paced(400000, 'l', 2000, 20);
    server.route(QStringLiteral("/slow.mp3"), slow);
    const HttpScript quick = paced(30000, 'q', 10000, 100);
    server.route(QStringLiteral("/quick.mp3"), quick);
    const long a = addEntry(server.url(QStringLiteral("/slow.mp3")).toString(), QStringLiteral("slow"));
    const long b = addEntry(server.url(QStringLiteral("/quick.mp3")).toString(), QStringLiteral("quick"));
    Module1::LastFolderPath = folder;
    QDir().mkpath(folder);
    ASSERT_TRUE(form->下载单个文件(a, false));
    ASSERT_TRUE(form->下载单个文件(b, false));
    // The two calls fill slots 1 and 2 in that order, so index 2 is the control of the quick
    // download.
    Downloader *quickControl = form->transfers().Downloader_song[2];
    ASSERT_NE(quickControl, nullptr);
    // Runs after the window's own completion handler, as another event of the same moment.
    bool stopped = false;
    // Qt calls the slots of a signal in the order they were connected. The window connected its
    // own when the download started, so the stop below happens while that completion is still
    // being delivered.
    QObject::connect(quickControl, &Downloader::downloadComplete, form.get(), [&] {
        form->停止下载(a);
        stopped = true;
    });
    ASSERT_TRUE(TestEnv::waitFor([&] { return stopped; }, 15000));
    EXPECT_EQ(row(a).SubItems(1), QStringLiteral("中断下载！"));
    EXPECT_EQ(row(b).Key(), folder + QStringLiteral("quick.mp3"));
    // One name in the folder proves two things: the partial files of the stopped download are
    // gone, and the finished file was not removed along with them.
    EXPECT_EQ(savedFiles(folder), QStringList{QStringLiteral("quick.mp3")});
    EXPECT_FALSE(form->判断是否有文件在下载中());
    EXPECT_TRUE(prompts().isEmpty());
}

TEST_F(DownloadsTest, ExitStopsEveryDownloadAndRemovesItsPartialFiles)
{
    // 400 pieces at 20 ms run for about eight seconds, so both downloads are certainly unfinished
    // when the window shuts down.
    const HttpScript slow = paced(400000, 'x', 1000, 20);
    server.route(QStringLiteral("/a.mp3"), slow);
    server.route(QStringLiteral("/b.mp3"), slow);
    const long a = addEntry(server.url(QStringLiteral("/a.mp3")).toString(), QStringLiteral("a"));
    const long b = addEntry(server.url(QStringLiteral("/b.mp3")).toString(), QStringLiteral("b"));
    Module1::LastFolderPath = folder;
    QDir().mkpath(folder);
    ASSERT_TRUE(form->下载单个文件(a, false));
    ASSERT_TRUE(form->下载单个文件(b, false));
    // Progress text appears once data has arrived, so the shutdown meets transfers that have
    // really begun and not just requests.
    ASSERT_TRUE(TestEnv::waitFor([&] { return row(a).SubItems(1).startsWith(QStringLiteral("正在下载:")); }));
    EXPECT_EQ(savedFiles(folder).size(), 4); // two reserved names, two partial bodies

    form->shutdown(false);
    EXPECT_TRUE(form->exitSteps.contains(QStringLiteral("downloads")));
    EXPECT_TRUE(savedFiles(folder).isEmpty());
    EXPECT_FALSE(form->判断是否有文件在下载中());
    // Lets the event loop run for a moment. A transfer that was still alive would receive more
    // data now and could bring a file back, which is why the folder is checked a second time.
    QTest::qWait(100);
    EXPECT_TRUE(savedFiles(folder).isEmpty());
}

TEST_F(DownloadsTest, ProgressTextShowsPercentAndTotal)
{
    // 204800 bytes are 200 KB, sent as four pieces of 51200 with 150 ms between them. That leaves
    // time to catch the text before the download is complete.
    const HttpScript slow = paced(2048 * 100, 'p', 2048 * 25, 150);
    server.route(QStringLiteral("/p.mp3"), slow);
    const long i = addEntry(server.url(QStringLiteral("/p.mp3")).toString(), QStringLiteral("p"));
    Module1::LastFolderPath = folder;
    QDir().mkpath(folder);
    ASSERT_TRUE(form->下载单个文件(i, false));
    // Read straight after the start, before the event loop has had a chance to deliver any
    // progress.
    EXPECT_EQ(row(i).SubItems(1), QStringLiteral("准备下载..."));
    ASSERT_TRUE(TestEnv::waitFor([&] { return row(i).SubItems(1).startsWith(QStringLiteral("正在下载:")); }));
    const QString text = row(i).SubItems(1);
    // The percentage depends on how many pieces have arrived, so only the fixed end is compared:
    // the total of 204800 / 1024 with three decimals.
    EXPECT_TRUE(text.endsWith(QStringLiteral("%  200.000"))) << text.toStdString();
    ASSERT_TRUE(TestEnv::waitFor([&] { return idle(); }, 15000));
    EXPECT_EQ(row(i).SubItems(1), QStringLiteral("200.000"));
}

TEST_F(DownloadsTest, AStartThatFailsFreesItsSlotAtOnce)
{
    const HttpScript ok = paced(1000, 'k');
    server.route(QStringLiteral("/k.mp3"), ok);
    const long i = addEntry(server.url(QStringLiteral("/k.mp3")).toString(), QStringLiteral("k"));
    // A folder that does not exist: the file cannot be made.
    Module1::LastFolderPath = folder + QStringLiteral("missing/");
    // The call returns true although the download cannot succeed. The failure is reported
    // afterwards through the row's text and the freed slot, which is why a wait follows.
    ASSERT_TRUE(form->下载单个文件(i, false));
    ASSERT_TRUE(TestEnv::waitFor([&] { return !form->判断是否有文件在下载中(); }));
    EXPECT_EQ(row(i).SubItems(1), QStringLiteral("下载出错"));
    // The server would have answered this path. Zero requests shows that the file is opened before
    // anything is asked of the network.
    EXPECT_EQ(server.requestCount(QStringLiteral("/k.mp3")), 0);
    // The list can be changed again at once.
    EXPECT_FALSE(form->TransferBusyGuard());
}

// A name counts as free only if neither it nor the same name with .part exists. With Song.mp3 and
// Song[0001].mp3.part present, the first two candidates are out and Song[0002].mp3 is used. The
// base name comes from the row's text, or from the decoded address when the text is empty, and
// control characters are dropped from either.
TEST_F(DownloadsTest, TheSavedNameLeavesOthersFilesAloneAndHoldsNoControlCharacter)
{
    struct Row {
        const char *name;
        QString path;          // on the server
        QString display;       // the row's text
        QStringList existing;  // files of the user's in the folder beforehand
        QString expected;      // the saved file's name
    } rows[] = {
        {"a user's file with the .part name", QStringLiteral("/Song.mp3"), QStringLiteral("Song"),
         {QStringLiteral("Song.mp3.part")}, QStringLiteral("Song[0001].mp3")},
        {"the next number's .part taken too", QStringLiteral("/Song.mp3"), QStringLiteral("Song"),
         {QStringLiteral("Song.mp3"), QStringLiteral("Song[0001].mp3.part")}, QStringLiteral("Song[0002].mp3")},
        {"a TAB and an escape in the address", QStringLiteral("/tab%09name%1B.mp3"), QString(), {},
         QStringLiteral("tabname.mp3")},
        {"control characters in the row's text", QStringLiteral("/x.mp3"),
         QStringLiteral("tab\there") + QChar(0x1b) + QChar(0x7f) + QChar(0x85), {}, QStringLiteral("tabhere.mp3")},
    };
    int n = 0;
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        // Each case gets a numbered folder of its own, since files saved by one would change which
        // names are free in the next.
        const QString dir = folder + QString::number(++n) + QLatin1Char('/');
        ASSERT_TRUE(QDir().mkpath(dir));
        for (const QString &name : r.existing) {
            QFile f(dir + name);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("the user's own " + name.toUtf8());
        }
        // The fill letter changes with the case, b for the first and c for the second. The first
        // two cases share one server path, so a body from the wrong round would be noticed.
        const QByteArray body = bodyOf(5000, char('a' + n));
        HttpScript s;
        s.body = body;
        server.route(r.path, s);
        const long i = addEntry(server.url(r.path).toString(), r.display);
        form->ListView1->setSelectedItem(row(i));
        answerDialog(dir);
        form->menu下载_Click();
        ASSERT_TRUE(TestEnv::waitFor([&] { return idle(); }, 15000));

        EXPECT_EQ(row(i).Key(), dir + r.expected);
        QFile saved(dir + r.expected);
        EXPECT_TRUE(saved.open(QIODevice::ReadOnly) && saved.readAll() == body);
        QStringList expectedFiles = r.existing;
        expectedFiles << r.expected;
        // The new name was appended at the end, while savedFiles returns names in sorted order.
        expectedFiles.sort();
        EXPECT_EQ(savedFiles(dir), expectedFiles);
        for (const QString &name : r.existing) {
            QFile f(dir + name);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            // Comparing names is not enough: a user's file could have been overwritten and kept
            // its name, so its content is read back too.
            EXPECT_EQ(f.readAll(), "the user's own " + name.toUtf8());
        }
    }
    EXPECT_TRUE(prompts().isEmpty()) << prompts().join(QLatin1Char('|')).toStdString();
}

TEST_F(DownloadsTest, AnHttpsRowDownloadsLikeAnHttpRow)
{
    // Gives nothing when no certificate can be made here; the test is then skipped rather than
    // failed.
    const auto identity = TestTls::make(TestEnv::root());
    if (!identity)
        GTEST_SKIP() << "no TLS backend or no openssl to make a certificate";
    // Trust in the certificate lasts as long as this object, so it has to stay in scope through
    // the single download and the batch.
    const TestTls::TrustScope trust(identity->certificate);
    HttpFixtureServer secure(identity->serverConfiguration());
    const QByteArray body = bodyOf(40000, 's');
    HttpScript s;
    s.body = body;
    secure.route(QStringLiteral("/safe.mp3"), s);
    const QString url = secure.url(QStringLiteral("/safe.mp3")).toString();
    // Makes sure the rest of the test really runs over TLS and does not pass on a plain address.
    ASSERT_TRUE(url.startsWith(QStringLiteral("https://")));
    const long i = addEntry(url, QStringLiteral("safe"));
    const qint64 id = row(i).Tag().toLongLong();
    const long plain = addEntry(server.url(QStringLiteral("/plain.mp3")).toString(), QStringLiteral("plain"));
    server.route(QStringLiteral("/plain.mp3"), s);

    // The command on the row, then the batch over both.
    form->ListView1->setSelectedItem(row(i));
    answerDialog(folder);
    form->menu下载_Click();
    ASSERT_TRUE(TestEnv::waitFor([&] { return idle(); }, 15000));
    EXPECT_TRUE(prompts().isEmpty()) << prompts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(row(i).Key(), folder + QStringLiteral("safe.mp3"));
    EXPECT_EQ(record(id).文件路径网址, folder + QStringLiteral("safe.mp3"));
    QFile saved(folder + QStringLiteral("safe.mp3"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), body);
    EXPECT_EQ(secure.requestCount(QStringLiteral("/safe.mp3")), 1);

    // The first row now has a local key, so the batch leaves it alone. It takes the plain row and
    // this new one, which uses the https address again.
    const long again = addEntry(url, QStringLiteral("again"));
    answerDialog(folder + QStringLiteral("batch"));
    form->menu下载所有网络文件->trigger();
    ASSERT_TRUE(TestEnv::waitFor([&] { return idle(); }, 20000));
    EXPECT_EQ(row(again).Key(), folder + QStringLiteral("batch/again.mp3"));
    EXPECT_EQ(row(plain).Key(), folder + QStringLiteral("batch/plain.mp3"));
    // One request from the single command and one from the batch.
    EXPECT_EQ(secure.requestCount(QStringLiteral("/safe.mp3")), 2);
}
