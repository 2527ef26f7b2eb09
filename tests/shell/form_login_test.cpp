/*
 * Tests how a start of the program becomes the first instance or hands its command line to the one
 * already serving. A line is cleaned, queued by the serving window until setReceiver() is called,
 * and from then on passed to the receiver as it arrives. Where both ends run in one process, the
 * sender has a thread of its own while the test thread serves. The last test starts eight helper
 * programs at once, so that the first instance is settled between real processes.
 */
#include "platform/dde/dde_client.h"
#include "platform/dde/dde_server.h"
#include "platform/runtime/forms.h"
#include "shell/form_login.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include <atomic>
#include <future>
#include <memory>
#include <vector>

namespace {

// Sends from another thread while this one serves, as a later start would.
bool sendWhileServing(const std::function<bool()> &send)
{
    // Atomic because the sending thread writes it while this one polls it.
    std::atomic<bool> done{false};
    auto result = std::async(std::launch::async, [&] {
        const bool ok = send();
        done = true;
        return ok;
    });
    // Calling result.get() straight away would block this thread, which has to answer the send. If
    // the wait runs out, get() still lasts until the send returns by its own timeout.
    TestEnv::waitFor([&] { return done.load(); }, 10000);
    return result.get();
}

} // namespace

TEST(FormLogin, CleaningTheCommandLine)
{
    struct Row { const char *name; QStringList args; QString expected; };
    const QString nul(QChar(0));
    // Each row goes from raw arguments to the single string handed on. The quotes are part of the
    // arguments, as no shell has taken them off. Only file URLs are percent-decoded: %20 becomes a
    // blank in the file rows but stays in the http row. Relative names are resolved against this
    // process's current folder, and "./sub/../a b.mp3" loses its dot parts without sub having to
    // exist.
    const Row rows[] = {
        {"no arguments", {}, QString()},
        {"plain path", {QStringLiteral("/music/a b.mp3")}, QStringLiteral("/music/a b.mp3")},
        {"quoted path keeps its spaces", {QStringLiteral("\"/music/a b.mp3\"")}, QStringLiteral("/music/a b.mp3")},
        {"split path joined by one space", {QStringLiteral("/music/a"), QStringLiteral("b.mp3")}, QStringLiteral("/music/a b.mp3")},
        {"several quoted paths stay one string", {QStringLiteral("\"/a.mp3\""), QStringLiteral("\"/b.mp3\"")}, QStringLiteral("/a.mp3 /b.mp3")},
        {"spaces trimmed", {QStringLiteral("  /x.mp3  ")}, QStringLiteral("/x.mp3")},
        {"only quotes", {QStringLiteral("\"\"")}, QString()},
        {"file URL becomes a path", {QStringLiteral("file:///music/%E9%9F%B3%20a.mp3")}, QStringLiteral("/music/音 a.mp3")},
        {"quoted file URL becomes a path", {QStringLiteral("\"file:///music/a.mp3\"")}, QStringLiteral("/music/a.mp3")},
        {"http URL unchanged", {QStringLiteral("http://example.com/a%20b.mp3?x=1")}, QStringLiteral("http://example.com/a%20b.mp3?x=1")},
        {"mms URL unchanged", {QStringLiteral("mms://host/live")}, QStringLiteral("mms://host/live")},
        {"CR and LF removed", {QStringLiteral("/a\r\n.mp3\n")}, QStringLiteral("/a.mp3")},
        {"NUL removed", {QStringLiteral("/a") + nul + QStringLiteral("b.mp3")}, QStringLiteral("/ab.mp3")},
        {"relative path made absolute", {QStringLiteral("song.mp3")}, QDir::currentPath() + QStringLiteral("/song.mp3")},
        {"dot path made absolute", {QStringLiteral("./sub/../a b.mp3")}, QDir::currentPath() + QStringLiteral("/a b.mp3")},
        {"quoted relative path made absolute", {QStringLiteral("\"./x.mp3\"")}, QDir::currentPath() + QStringLiteral("/x.mp3")},
        {"file URL of localhost becomes a path", {QStringLiteral("file://localhost/music/a.mp3")}, QStringLiteral("/music/a.mp3")},
        {"file URL of LOCALHOST becomes a path", {QStringLiteral("file://LocalHost/music/a%20b.mp3")}, QStringLiteral("/music/a b.mp3")},
    };
    for (const Row &r : rows) {
        // Adds the row's name to a failure message, since every row fails on the same line.
        SCOPED_TRACE(r.name);
        EXPECT_EQ(FormLogin::cleanCommandLine(r.args), r.expected);
    }
}

// Cleaning looks at the disk, so its result depends on which files exist. That is why the file is
// created first: the same kind of name without a file loses its blank.
TEST(FormLogin, AFirstStartsNameEndingInABlankIsTakenAsGiven)
{
    const QString blank = TestEnv::root() + QStringLiteral("/tb.wav ");
    QFile f(blank);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // The blank goes only where the name as given names nothing.
    EXPECT_EQ(FormLogin::cleanCommandLine({blank}), blank);
    EXPECT_EQ(FormLogin::cleanCommandLine({TestEnv::root() + QStringLiteral("/nothing.wav ")}),
              TestEnv::root() + QStringLiteral("/nothing.wav"));
}

TEST(FormLogin, FirstInstanceQueuesUntilTheReceiverIsSet)
{
    FormLogin login;
    ASSERT_EQ(login.Form_Load({QStringLiteral("\"/own/line.mp3\"")}), FormLogin::Role::First);
    EXPECT_TRUE(login.isServing());
    EXPECT_TRUE(login.isHidden());
    EXPECT_EQ(login.windowTitle(), QStringLiteral("Orvenda"));
    EXPECT_TRUE(Forms::IsLoaded(QStringLiteral("FormLogin")));
    EXPECT_EQ(login.CommandLine(), QStringLiteral("/own/line.mp3"));

    // A later start during the slow load is acknowledged and kept.
    EXPECT_TRUE(sendWhileServing([] { return DdeClient::sendExecute(QStringLiteral("/from/later.mp3"), 3000); }));
    // Outside text is cleaned again; one that cleans to nothing is dropped.
    EXPECT_TRUE(sendWhileServing([] { return DdeClient::sendExecute(QStringLiteral(" \"/x y.mp3\"\r\n"), 3000); }));
    // The send is still acknowledged: true means that the string arrived, not that it was queued.
    // This differs from a truly empty string, which is a request for the window and does reach the
    // receiver.
    EXPECT_TRUE(sendWhileServing([] { return DdeClient::sendExecute(QStringLiteral("\"\"\r\n"), 3000); }));

    QStringList got;
    login.setReceiver([&](const QString &line) { got << line; });
    // setReceiver() empties the queue before it returns, so no wait is needed. The instance's own
    // line comes first, then the others in order of arrival.
    EXPECT_EQ(got, (QStringList{QStringLiteral("/own/line.mp3"), QStringLiteral("/from/later.mp3"), QStringLiteral("/x y.mp3")}));

    EXPECT_TRUE(sendWhileServing([] { return DdeClient::sendExecute(QStringLiteral("/after/ready.mp3"), 3000); }));
    EXPECT_TRUE(TestEnv::waitFor([&] { return got.size() == 4; }));
    EXPECT_EQ(got.value(3), QStringLiteral("/after/ready.mp3"));
}

TEST(FormLogin, FirstInstanceWithoutCommandLineCallsNothing)
{
    FormLogin login;
    ASSERT_EQ(login.Form_Load({}), FormLogin::Role::First);
    int calls = 0;
    login.setReceiver([&](const QString &) { ++calls; });
    // The first instance's own empty line is not queued, unlike an empty string from a later
    // start. As queued lines are delivered inside setReceiver(), the count can be checked at once.
    EXPECT_EQ(calls, 0);
}

TEST(FormLogin, LaterInstanceHandsItsLineToTheFirst)
{
    // A bare server stands in for the first instance, so the test sees the string as it was sent,
    // before a receiving FormLogin would clean it again.
    DdeServer first;
    ASSERT_EQ(first.start(), DdeServer::Start::First);
    QStringList got;
    QObject::connect(&first, &DdeServer::executeReceived, [&](const QString &s) { got << s; });
    // Called after the connection is made, so that no string is announced before the lambda
    // listens.
    first.setReady();

    FormLogin later;
    ASSERT_EQ(later.Form_Load({QStringLiteral("file:///music/b.mp3")}), FormLogin::Role::Later);
    EXPECT_FALSE(later.isServing());
    EXPECT_TRUE(sendWhileServing([&] { return later.SendToFirstInstance(3000); }));
    EXPECT_TRUE(TestEnv::waitFor([&] { return got.size() == 1; }));
    // The file URL was cleaned before sending, so what travels is already a path.
    EXPECT_EQ(got.value(0), QStringLiteral("/music/b.mp3"));

    // Without a command line an empty string goes: it asks for the window.
    FormLogin empty;
    ASSERT_EQ(empty.Form_Load({}), FormLogin::Role::Later);
    EXPECT_TRUE(sendWhileServing([&] { return empty.SendToFirstInstance(3000); }));
    EXPECT_TRUE(TestEnv::waitFor([&] { return got.size() == 2; }));
    // value(1) also gives an empty string when the entry is missing, so it is the wait for two
    // entries that proves the arrival.
    EXPECT_EQ(got.value(1), QString());
}

TEST(FormLogin, EmptyStringFromALaterStartReachesTheReceiverAsAWindowRequest)
{
    FormLogin login;
    ASSERT_EQ(login.Form_Load({}), FormLogin::Role::First);
    QStringList got;
    login.setReceiver([&](const QString &line) { got << line; });
    EXPECT_TRUE(sendWhileServing([] { return DdeClient::sendExecute(QString(), 3000); }));
    EXPECT_TRUE(TestEnv::waitFor([&] { return got.size() == 1; }));
    EXPECT_EQ(got, QStringList{QString()});
}

TEST(FormLogin, ReceiverThatLetsEventsThroughKeepsTheOrder)
{
    FormLogin login;
    ASSERT_EQ(login.Form_Load({QStringLiteral("/one.mp3")}), FormLogin::Role::First);
    QStringList got;
    login.setReceiver([&](const QString &line) {
        got << line;
        // A line arriving while the receiver runs waits for it to return.
        if (line == QLatin1String("/one.mp3"))
            login.Form_LinkExecute(QStringLiteral("/two.mp3"));
        // The order in the list would look right even if the nested call delivered at once. This
        // check tells them apart: with nested delivery the last entry would be /two.mp3 while line
        // is still /one.mp3.
        EXPECT_EQ(got.last(), line);
    });
    EXPECT_EQ(got, (QStringList{QStringLiteral("/one.mp3"), QStringLiteral("/two.mp3")}));
}

TEST(FormLogin, EightProgramStartsAtOnce)
{
    constexpr int kStarts = 8;
    std::vector<std::unique_ptr<QProcess>> procs;
    QStringList outs, expected;
    for (int i = 0; i < kStarts; ++i) {
        // Each start gets its own output file, because nobody can know beforehand which one will
        // be first.
        outs << TestEnv::root() + QStringLiteral("/start%1.txt").arg(i);
        expected << QStringLiteral("MSG:/music/第%1首 x.mp3").arg(i);
    }
    for (int i = 0; i < kStarts; ++i) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Every start names its file differently: a URL, quoted, or split over two arguments.
        QStringList args{outs[i]};
        // arg() replaces only the lowest numbered marker, so %1 becomes the number while %96 and
        // %20 survive as URL escapes. For i = 3 the URL decodes to /music/第3首 x.mp3, the same text
        // as in expected.
        if (i % 3 == 0)
            args << QStringLiteral("file:///music/%E7%AC%AC%1%E9%A6%96%20x.mp3").arg(i);
        else if (i % 3 == 1)
            args << QStringLiteral("\"/music/第%1首 x.mp3\"").arg(i);
        else
            args << QStringLiteral("/music/第%1首").arg(i) << QStringLiteral("x.mp3");
        p->start(QStringLiteral(FORM_LOGIN_HELPER), args);
        procs.push_back(std::move(p));
    }
    auto finished = [&] {
        int n = 0;
        for (const auto &p : procs)
            n += p->state() == QProcess::NotRunning ? 1 : 0;
        return n;
    };
    // Later starts end once they are answered, so seven stopped out of eight is the settled state.
    // The helper that came first keeps running until its .quit file appears or its 20 seconds are
    // over.
    ASSERT_TRUE(TestEnv::waitFor([&] { return finished() == kStarts - 1; }, 20000));
    int first = -1;
    for (int i = 0; i < kStarts; ++i) {
        if (procs[i]->state() != QProcess::NotRunning) {
            ASSERT_EQ(first, -1) << "two first instances";
            first = i;
        } else {
            // The helper exits with 0 only if its line was acknowledged, and with 3 if the
            // hand-over failed.
            EXPECT_EQ(procs[i]->exitCode(), 0) << i;
        }
    }
    ASSERT_NE(first, -1);
    QStringList lines;
    EXPECT_TRUE(TestEnv::waitFor([&] {
        QFile f(outs[first]);
        // The file is read afresh on each poll, as the helper is still appending. Nine lines are
        // due: FIRST and one MSG line for each of the eight starts.
        lines = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts) : QStringList();
        return lines.size() >= kStarts + 1;
    }));
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.takeFirst(), QStringLiteral("FIRST"));
    // Its own line is handed over first.
    EXPECT_EQ(lines.value(0), expected[first]);
    // The other seven lines come in whatever order the processes got through, so both lists are
    // sorted. The comparison still catches a lost, doubled or altered line. Sorting has to follow
    // the check of expected[first], whose index refers to the order of the starts.
    lines.sort();
    expected.sort();
    EXPECT_EQ(lines, expected);
    // Opening for writing creates the empty file that the helper's timer looks for every 20 ms.
    QFile(outs[first] + QStringLiteral(".quit")).open(QIODevice::WriteOnly);
    EXPECT_TRUE(procs[first]->waitForFinished(5000));
}
