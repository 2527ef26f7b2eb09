// The download control against the scripted server: what completes, what fails, and that a
// failure leaves no file behind.
#include "network/downloader.h"
#include "tests/support/http_fixture_server.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <functional>

namespace {

// Test data in which lost, repeated or shifted pieces show. 7 * i alone would repeat every 256
// bytes; the term i / 251 breaks that, so byte 0 is 0 but byte 256 is 1.
QByteArray pattern(int bytes)
{
    QByteArray out(bytes, Qt::Uninitialized);
    for (int i = 0; i < bytes; ++i)
        out[i] = char((i * 7 + i / 251) & 0xff);
    return out;
}

// How one download ended. With both flags still false neither signal came within the time limit,
// which the tests tell apart from a failure by checking both.
struct Outcome {
    bool completed = false;
    bool failed = false;
    qint64 bytes = -1;
    QString file;
    int progressEvents = 0;
    qint64 lastMax = 0;
};

class DownloaderTest : public ::testing::Test {
public:
    void SetUp() override
    {
        folder = TestEnv::root() + QStringLiteral("/down");
        QDir().mkpath(folder);
        // Two seconds instead of a minute, so that a silent server leads to an error well inside
        // the 15 seconds that run waits. The setting is static and applies to all downloaders,
        // which is why TearDown puts 60000 back.
        Downloader::setInactivityTimeoutMs(2000);
    }
    void TearDown() override { Downloader::setInactivityTimeoutMs(60000); }

    // Runs one download to its end (or to the time limit) and says how it ended.
    Outcome run(Downloader &d, const QString &url, const QString &saveFile)
    {
        Outcome o;
        // The signals are connected before the start, so even an early one is recorded.
        QObject::connect(&d, &Downloader::downloadComplete, [&o](qint64 bytes, const QString &f) {
            o.completed = true;
            o.bytes = bytes;
            o.file = f;
        });
        QObject::connect(&d, &Downloader::downloadError, [&o](const QString &f) {
            o.failed = true;
            o.file = f;
        });
        QObject::connect(&d, &Downloader::downloadProgress, [&o](qint64, qint64 max, const QString &) {
            ++o.progressEvents;
            o.lastMax = max;
        });
        d.BeginDownload(url, saveFile);
        TestEnv::waitFor([&] { return o.completed || o.failed; }, 15000);
        return o;
    }

    // Hidden files are included, so leftovers whose names begin with a dot would be noticed as
    // well.
    QStringList filesInFolder() const { return QDir(folder).entryList(QDir::Files | QDir::Hidden); }

    HttpFixtureServer server;
    QString folder;
};

} // namespace

TEST_F(DownloaderTest, ServerBehavioursEndInCompleteWithExactBytesOrInErrorWithoutFiles)
{
    const QByteArray body = pattern(200000);
    struct Case {
        const char *name;
        std::function<void(HttpScript &)> script;
        bool completes;
    };
    // Each script changes one aspect of an answer that otherwise carries 200000 bytes. The 500
    // case sends that whole body and still has to fail, because the status decides. An announced
    // length of 300000 leaves 100000 bytes outstanding, which must not pass as complete.
    const Case cases[] = {
        {"length announced", [](HttpScript &) {}, true},
        {"no length", [](HttpScript &s) { s.noLength = true; }, true},
        {"chunked", [](HttpScript &s) { s.chunked = true; s.pieceBytes = 30000; }, true},
        {"headers in pieces", [](HttpScript &s) { s.splitHeaders = true; }, true},
        {"slow but steady", [](HttpScript &s) { s.pieceBytes = 20000; s.pieceDelayMs = 40; }, true},
        {"404 error page", [](HttpScript &s) { s.status = 404; s.reason = "Not Found"; s.body = "<html>missing</html>"; }, false},
        {"403 error page", [](HttpScript &s) { s.status = 403; s.reason = "Forbidden"; s.body = "<html>no</html>"; }, false},
        {"500 with a body", [](HttpScript &s) { s.status = 500; s.reason = "Oops"; }, false},
        {"dropped mid-body", [](HttpScript &s) { s.dropAfter = 70000; s.pieceBytes = 10000; }, false},
        {"dropped mid-chunk", [](HttpScript &s) { s.chunked = true; s.dropAfter = 70000; s.pieceBytes = 10000; }, false},
        {"length announced beyond the body", [](HttpScript &s) { s.announcedLength = 300000; }, false},
        {"never answers", [](HttpScript &s) { s.neverAnswer = true; }, false},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HttpScript s;
        s.body = body;
        // Applied after the default body is set, so that a script can replace it with an error
        // page.
        c.script(s);
        // A new address and file for each case keep the request counts and leftovers of one case
        // out of the next.
        const QString path = QStringLiteral("/f%1.bin").arg(++n);
        server.route(path, s);
        const QString saveFile = folder + QStringLiteral("/f%1.bin").arg(n);
        Downloader d;
        const Outcome o = run(d, server.url(path).toString(), saveFile);
        EXPECT_EQ(o.completed, c.completes);
        // Together with the line before, this demands exactly one of the two endings; running into
        // the time limit fails both kinds of case.
        EXPECT_EQ(o.failed, !c.completes);
        EXPECT_EQ(o.file, saveFile);
        // A failed transfer is not tried again on its own.
        EXPECT_EQ(server.requestCount(path), 1);
        // The partial file must be gone after success as well as after failure.
        EXPECT_FALSE(QFile::exists(saveFile + Downloader::partSuffix()));
        if (c.completes) {
            QFile f(saveFile);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), body);
            EXPECT_EQ(o.bytes, body.size());
            EXPECT_TRUE(d.errorString().isEmpty());
        } else {
            // The final name exists during the transfer to reserve it, so a failure has to remove
            // that file too.
            EXPECT_FALSE(QFile::exists(saveFile));
            EXPECT_FALSE(d.errorString().isEmpty());
        }
    }
}

TEST_F(DownloaderTest, ProgressComesOnlyWithAKnownLength)
{
    HttpScript s;
    s.body = pattern(100000);
    s.pieceBytes = 10000;
    s.pieceDelayMs = 5;
    server.route(QStringLiteral("/known.bin"), s);
    // The same body and pacing, now without a length, so the length is the one thing that differs
    // between the two downloads.
    s.noLength = true;
    server.route(QStringLiteral("/unknown.bin"), s);

    Downloader a;
    const Outcome known = run(a, server.url(QStringLiteral("/known.bin")).toString(), folder + QStringLiteral("/k.bin"));
    EXPECT_TRUE(known.completed);
    // The number of events depends on how the data arrives, so only a minimum is asked for; the
    // maximum they report is exact.
    EXPECT_GE(known.progressEvents, 1);
    EXPECT_EQ(known.lastMax, 100000);

    Downloader b;
    const Outcome unknown = run(b, server.url(QStringLiteral("/unknown.bin")).toString(), folder + QStringLiteral("/u.bin"));
    EXPECT_TRUE(unknown.completed);
    EXPECT_EQ(unknown.progressEvents, 0);
    EXPECT_EQ(server.requestCount(QStringLiteral("/unknown.bin")), 1);
}

TEST_F(DownloaderTest, RedirectsAreFollowedToTheFinalStatus)
{
    HttpScript s;
    s.body = pattern(5000);
    server.route(QStringLiteral("/real.mp3"), s);
    // One redirect gives a complete address, the other just a path that must be resolved against
    // the server.
    server.redirect(QStringLiteral("/moved.mp3"), server.url(QStringLiteral("/real.mp3")).toString());
    server.redirect(QStringLiteral("/gone.mp3"), QStringLiteral("/nowhere.mp3"));

    Downloader a;
    const Outcome moved = run(a, server.url(QStringLiteral("/moved.mp3")).toString(), folder + QStringLiteral("/m.mp3"));
    EXPECT_TRUE(moved.completed);
    EXPECT_EQ(QFileInfo(folder + QStringLiteral("/m.mp3")).size(), 5000);

    // A redirect to a missing file ends in 404: the redirect's own 302 page is no download.
    Downloader b;
    const Outcome gone = run(b, server.url(QStringLiteral("/gone.mp3")).toString(), folder + QStringLiteral("/g.mp3"));
    EXPECT_TRUE(gone.failed);
    EXPECT_EQ(server.requestCount(QStringLiteral("/nowhere.mp3")), 1);
    // Nothing but the successful download remains, neither g.mp3 nor its partial file.
    EXPECT_TRUE(filesInFolder() == QStringList{QStringLiteral("m.mp3")});
}

TEST_F(DownloaderTest, StartsThatCannotRunReportAnErrorAndTouchNoExistingFile)
{
    HttpScript s;
    s.body = pattern(1000);
    server.route(QStringLiteral("/a.mp3"), s);
    const QString url = server.url(QStringLiteral("/a.mp3")).toString();

    // An existing file is neither opened nor overwritten nor deleted.
    const QString existing = folder + QStringLiteral("/mine.mp3");
    {
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("precious");
    }
    const QString readOnlyFolder = TestEnv::root() + QStringLiteral("/ro");
    QDir().mkpath(readOnlyFolder);
    // Without the write right no file can be created in the folder, though it can still be listed
    // and entered.
    QFile::setPermissions(readOnlyFolder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // For a user who can write regardless, the start would succeed, so that case is added to the
    // table only where the mode has an effect.
    const bool canWriteAnyway = QFileInfo(readOnlyFolder).isWritable(); // root ignores modes

    struct Case {
        const char *name;
        QString url;
        QString saveFile;
    };
    std::vector<Case> cases = {
        {"existing file", url, existing},
        {"missing folder", url, folder + QStringLiteral("/no/such/dir/a.mp3")},
        {"empty name", url, QString()},
        {"ftp address", QStringLiteral("ftp://127.0.0.1/a.mp3"), folder + QStringLiteral("/ftp.mp3")},
        {"no address", QString(), folder + QStringLiteral("/none.mp3")},
    };
    if (!canWriteAnyway)
        cases.push_back({"unwritable folder", url, readOnlyFolder + QStringLiteral("/a.mp3")});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Downloader d;
        // The spy is attached before the start, so an error emitted during the call would be
        // counted and caught by the check for 0.
        QSignalSpy errors(&d, &Downloader::downloadError);
        EXPECT_FALSE(d.BeginDownload(c.url, c.saveFile));
        // The error comes from the event loop, never from inside the call.
        EXPECT_EQ(errors.count(), 0);
        EXPECT_TRUE(TestEnv::waitFor([&] { return errors.count() == 1; }));
        // When the error arrives the object is idle again.
        EXPECT_FALSE(d.isRunning());
    }
    QFile f(existing);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("precious"));
    // Four of the starts may use this address, yet the server saw no request: the target file is
    // settled before anything goes out.
    EXPECT_EQ(server.requestCount(QStringLiteral("/a.mp3")), 0);
    // Gives the owner the write right back, so that entries can again be created or deleted there.
    QFile::setPermissions(readOnlyFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST_F(DownloaderTest, CancelAndDestructionEndSilentlyAndRemoveTheirFiles)
{
    HttpScript s;
    s.body = pattern(400000);
    // Forty pieces at 20 ms each make the transfer last about 800 ms, time enough to cancel it or
    // destroy its object midway.
    s.pieceBytes = 10000;
    s.pieceDelayMs = 20;
    server.route(QStringLiteral("/long.bin"), s);
    const QString url = server.url(QStringLiteral("/long.bin")).toString();

    const QString first = folder + QStringLiteral("/one.bin");
    Downloader d;
    QSignalSpy progress(&d, &Downloader::downloadProgress);
    QSignalSpy errors(&d, &Downloader::downloadError);
    QSignalSpy completes(&d, &Downloader::downloadComplete);
    ASSERT_TRUE(d.BeginDownload(url, first));
    // The name is reserved from the first moment.
    EXPECT_TRUE(QFile::exists(first));
    // Two progress events show that data is flowing, so the cancel below hits a running transfer
    // with a partial file on disk.
    ASSERT_TRUE(TestEnv::waitFor([&] { return progress.count() >= 2; }));
    EXPECT_TRUE(QFile::exists(first + Downloader::partSuffix()));
    d.CancelAsyncRead();
    // Checked without returning to the event loop: the files have to be gone by the time
    // CancelAsyncRead returns.
    EXPECT_FALSE(QFile::exists(first));
    EXPECT_FALSE(QFile::exists(first + Downloader::partSuffix()));
    // Lets the event loop run, so that a signal still queued after the cancel would be counted.
    QTest::qWait(200);
    EXPECT_EQ(errors.count(), 0);
    EXPECT_EQ(completes.count(), 0);

    const QString second = folder + QStringLiteral("/two.bin");
    {
        Downloader e;
        ASSERT_TRUE(e.BeginDownload(url, second));
        // Waits until the partial file has some bytes, then the end of the block destroys the
        // running downloader. A new QFileInfo per check avoids a remembered size, and a file that
        // does not exist yet counts as 0.
        TestEnv::waitFor([&] { return QFileInfo(second + Downloader::partSuffix()).size() > 0; });
    }
    EXPECT_FALSE(QFile::exists(second));
    EXPECT_FALSE(QFile::exists(second + Downloader::partSuffix()));
    // Gives late events a chance to write a file again before the folder is checked for leftovers.
    QTest::qWait(100);
    EXPECT_TRUE(filesInFolder().isEmpty());
}
