/*
 * Exercises the link between a first running instance and later starts: frame format, private
 * folder, queueing server, listener thread and the lock that decides who is first. Many server
 * tests host the first instance in this process and run a helper program as the sender, while
 * TestEnv::waitFor keeps this event loop turning so the server's signals arrive. Tests about
 * several whole instances run the helper for each one and read the text files it writes. The
 * listener tests replace poll or accept with failing versions steered by global atomics, which
 * makes rare kernel errors repeatable.
 */
#include "platform/dde/command_line.h"
#include "platform/dde/dde_client.h"
#include "platform/dde/dde_link.h"
#include "platform/dde/dde_listener.h"
#include "platform/dde/dde_server.h"
#include "platform/dde/dde_wire.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtEndian>

#include <atomic>
#include <chrono>
#include <csignal>
#include <mutex>
#include <thread>
#include <cstring>
#include <memory>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// QStringLiteral builds its data at compile time, so the macro has to expand to a string literal
// and the helper's path is fixed when the tests are built.
const QString kHelper = QStringLiteral(DDE_TEST_HELPER);

// Gives an empty list while the file can't be opened, so callers can poll it before the helper has
// created it. Skipping empty parts drops the piece after the final newline.
QStringList readLines(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Returns without waiting for the process to come up. The caller owns it, and destroying a
// QProcess kills a program that is still running, so a test that leaves early takes its helpers
// along. The helper's stderr goes straight to the test's own.
std::unique_ptr<QProcess> startHelper(const QStringList &args)
{
    auto p = std::make_unique<QProcess>();
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(kHelper, args);
    return p;
}

// Runs the helper's "send" and lets this process's event loop serve meanwhile.
int sendFromOtherProcess(const QString &socketPath, const QString &text, int timeoutMs = 3000)
{
    // The helper keeps to timeoutMs itself; 5 seconds more leave room for starting the process.
    // With the default that is 8000 ms, after which -1 means the helper hung, not that it was
    // turned away.
    auto p = startHelper({QStringLiteral("send"), socketPath, text, QString::number(timeoutMs)});
    if (!TestEnv::waitFor([&] { return p->state() == QProcess::NotRunning; }, timeoutMs + 5000))
        return -1;
    // An exit code means something only after a normal exit, so a crash gets -2 and can't pass for
    // one of the helper's own answers.
    return p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -2;
}

// Writes raw bytes as a peer and gives the byte answered (-1: closed without answer).
int rawExchange(const QString &socketPath, const QByteArray &bytes)
{
    QLocalSocket s;
    s.connectToServer(socketPath);
    if (!TestEnv::waitFor([&] { return s.state() == QLocalSocket::ConnectedState; }, 30000))
        return -2;
    s.write(bytes);
    s.flush();
    // Also stops when the peer closes, so a silent close needn't use up the 5 seconds. Running out
    // of time without a byte ends in -1 as well.
    TestEnv::waitFor([&] { return s.bytesAvailable() > 0 || s.state() != QLocalSocket::ConnectedState; }, 5000);
    char c = 0;
    // The cast keeps a byte such as 0xFF at 255; as a signed char it would be -1 and look like no
    // answer.
    return s.getChar(&c) ? static_cast<unsigned char>(c) : -1;
}

// Builds only the eight header bytes, the magic and a big-endian length, so a test can claim any
// length with any body or none. header(2) ends in 00 00 00 02. It bypasses encodeFrame, which
// gives nothing for text over the bound.
QByteArray header(quint32 length)
{
    QByteArray h("ODDE");
    char len[4];
    qToBigEndian<quint32>(length, len);
    h.append(len, 4);
    return h;
}

// A first instance whose receiver is in place, recording what it gets and what it drops.
struct ReadyServer {
    // Declared before the spy that watches it, so it is destroyed after the spy.
    DdeServer server;
    QStringList got;
    std::unique_ptr<QSignalSpy> rejected;

    bool start()
    {
        if (server.start() != DdeServer::Start::First)
            return false;
        server.setReady();
        // Connecting after setReady() loses nothing because callers send only once start() has
        // returned. The lambda has no context object, so it runs in whichever thread emits; got
        // has no lock and relies on that being the test's thread. It also holds this, so the
        // object must stay in place.
        QObject::connect(&server, &DdeServer::executeReceived, [this](const QString &s) { got << s; });
        rejected = std::make_unique<QSignalSpy>(&server, &DdeServer::connectionRejected);
        return true;
    }
};

} // namespace

TEST(DdeLink, FramesOfEveryShape)
{
    using S = Dde::FrameParse::State;
    const QByteArray good = Dde::encodeFrame(QStringLiteral("/音乐/a b.mp3"));
    struct Row { const char *name; QByteArray bytes; S state; QString text; };
    // Six bytes stop inside the length field, and cutting two bytes off the whole frame stops
    // inside the text: both may still become valid. A length of 0xFFFFFFFF plus the 8 header bytes
    // would wrap to 7 in 32 bits, so the bound has to apply to the length itself. In the UTF-8
    // row, C3 opens a two-byte sequence that 28 can't continue.
    const Row rows[] = {
        {"whole frame", good, S::Complete, QStringLiteral("/音乐/a b.mp3")},
        {"empty text", Dde::encodeFrame(QString()), S::Complete, QString()},
        {"header only so far", good.left(6), S::NeedMore, {}},
        {"half the text", good.left(good.size() - 2), S::NeedMore, {}},
        {"magic only so far", QByteArray("OD"), S::NeedMore, {}},
        {"wrong magic", QByteArray("GET / HTTP/1.0\r\n"), S::Invalid, {}},
        {"length above the bound", header(Dde::kMaxMessageBytes + 1), S::Invalid, {}},
        {"length of 4 GiB", header(0xFFFFFFFFu), S::Invalid, {}},
        {"not UTF-8", header(2) + QByteArray("\xC3\x28", 2), S::Invalid, {}},
        {"bytes after the frame", good + "x", S::Invalid, {}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        const Dde::FrameParse p = Dde::parseFrame(r.bytes);
        EXPECT_EQ(p.state, r.state);
        if (r.state == S::Complete) {
            EXPECT_EQ(p.text, r.text);
        }
    }
    // An 'a' is one byte in UTF-8, so here the number of characters equals the number of bytes:
    // exactly the bound is encoded, one more gives an empty result.
    EXPECT_FALSE(Dde::encodeFrame(QString(Dde::kMaxMessageBytes, QLatin1Char('a'))).isEmpty());
    EXPECT_TRUE(Dde::encodeFrame(QString(Dde::kMaxMessageBytes + 1, QLatin1Char('a'))).isEmpty());
}

TEST(DdeLink, FolderIsPrivateToTheUser)
{
    const QString folder = TestEnv::runtimeDir() + QStringLiteral("/Orvenda");
    // A folder left with a wide mode is narrowed.
    ASSERT_TRUE(QDir().mkpath(folder));
    ::chmod(QFile::encodeName(folder).constData(), 0777);
    // Asking for the paths is what brings the folder from 0777 to 0700, so these calls have to
    // come before the mode is read below.
    EXPECT_EQ(Dde::socketPath(), folder + QStringLiteral("/Orvenda.FormDDE"));
    EXPECT_EQ(Dde::lockPath(), folder + QStringLiteral("/Orvenda.FormDDE.lock"));
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // A symbolic link in its place is refused, and so no socket is made there.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    // The link points to a real folder of the same user, so the refusal can only come from its
    // being a link, not from a missing target.
    const QString elsewhere = TestEnv::root() + QStringLiteral("/elsewhere");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_TRUE(QFile::link(elsewhere, folder));
    EXPECT_EQ(Dde::socketPath(), QString());
    DdeServer server;
    EXPECT_EQ(server.start(), DdeServer::Start::Failed);
}

TEST(DdeServer, SecondServerInOneRunIsLater)
{
    // Both servers live in one process, so the lock must also tell holders within a process apart.
    // A POSIX record lock belongs to the process and would be granted to the second one too.
    DdeServer first, second;
    ASSERT_EQ(first.start(), DdeServer::Start::First);
    EXPECT_TRUE(first.isListening());
    EXPECT_EQ(second.start(), DdeServer::Start::Later);
    EXPECT_FALSE(second.isListening());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(first.socketPath()).constData(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    // Only the bits for group and others are checked; the owner's bits are left open.
    EXPECT_EQ(st.st_mode & 0077, 0u);
}

TEST(DdeServer, QueuesUntilReadyThenDeliversInOrder)
{
    DdeServer server;
    ASSERT_EQ(server.start(), DdeServer::Start::First);
    QStringList got;
    QObject::connect(&server, &DdeServer::executeReceived, [&](const QString &s) { got << s; });
    const QStringList sent = {QStringLiteral("/a/1.mp3"), QStringLiteral("http://example.com/2.wma"), QStringLiteral("/音乐/三.ape")};
    for (const QString &s : sent)
        EXPECT_EQ(sendFromOtherProcess(server.socketPath(), s), 0) << s.toStdString();
    // Taken (the server's thread queues what the sender confirmed), but held back until the
    // receiver is ready.
    EXPECT_TRUE(TestEnv::waitFor([&] { return server.queuedCount() == 3; }));
    EXPECT_TRUE(got.isEmpty());
    // The queue is delivered before setReady() returns: the next line compares without turning the
    // event loop.
    server.setReady();
    EXPECT_EQ(got, sent);
    EXPECT_EQ(sendFromOtherProcess(server.socketPath(), QStringLiteral("/later.mp3")), 0);
    // The sender's exit code 0 says the line was taken, not yet that it was delivered, so delivery
    // is waited for separately.
    EXPECT_TRUE(TestEnv::waitFor([&] { return got.size() == 4; }));
    EXPECT_EQ(got.last(), QStringLiteral("/later.mp3"));
}

TEST(DdeServer, BadMessagesAreDroppedAndServingGoesOn)
{
    ReadyServer ready;
    ASSERT_TRUE(ready.start());
    DdeServer &server = ready.server;
    QStringList &got = ready.got;
    QSignalSpy &rejected = *ready.rejected;

    struct Row { const char *name; QByteArray bytes; int answer; };
    // The oversized row sends 4096 bytes of body too, so the refusal must reach a peer that has
    // already gone on writing. In the last row the explicit size 5 keeps the zero byte, which
    // would otherwise end the string; the header then lacks three bytes and the peer gets no
    // answer byte, yet it still counts as a rejection.
    const Row rows[] = {
        {"garbage", QByteArray("hello, player\n"), Dde::kNak},
        {"oversized", header(Dde::kMaxMessageBytes + 1) + QByteArray(4096, 'a'), Dde::kNak},
        {"huge length", header(0x7FFFFFFFu), Dde::kNak},
        {"not UTF-8", header(3) + QByteArray("\xFF\xFE\xFD", 3), Dde::kNak},
        {"stalls inside the header", QByteArray("ODDE\x00", 5), -1},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        // The spy keeps the rejections of earlier rows, so each row waits for growth past its own
        // starting count.
        const int before = static_cast<int>(rejected.size());
        EXPECT_EQ(rawExchange(server.socketPath(), r.bytes), r.answer);
        EXPECT_TRUE(TestEnv::waitFor([&] { return rejected.size() > before; }, 30000));
    }
    EXPECT_TRUE(got.isEmpty());
    EXPECT_EQ(sendFromOtherProcess(server.socketPath(), QStringLiteral("/still/served.mp3")), 0);
    EXPECT_TRUE(TestEnv::waitFor([&] { return got.size() == 1; }));
    EXPECT_EQ(got.value(0), QStringLiteral("/still/served.mp3"));
    // A client refuses to send what the server would refuse.
    EXPECT_FALSE(DdeClient::sendExecuteTo(server.socketPath(), QString(Dde::kMaxMessageBytes + 1, QLatin1Char('x')), 500));
}

TEST(DdeServer, NoFirstInstanceMeansNoAcknowledgement)
{
    EXPECT_FALSE(DdeClient::sendExecute(QStringLiteral("/a.mp3"), 300));
}

TEST(DdeServer, ConnectionsBeyondTheCapWaitInsteadOfBeingDropped)
{
    ReadyServer ready;
    ASSERT_TRUE(ready.start());
    // Twenty silent peers hold their connections open, more than are served at once.
    std::vector<int> silent;
    // The path must be shorter than sun_path, since the copies below don't check it. They leave
    // out the terminator, which is there because addr starts zeroed.
    const QByteArray path = QFile::encodeName(ready.server.socketPath());
    for (int i = 0; i < 20; ++i) {
        // A blocking socket: if the kernel's queue is full, connect() waits for the listener's
        // thread to accept rather than failing.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr {};
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
        silent.push_back(fd);
    }
    // A condition that is never true makes this a plain 200 ms pause with the event loop still
    // running.
    TestEnv::waitFor([] { return false; }, 200);
    // A later start in the middle of them still gets its line through within its time.
    EXPECT_EQ(sendFromOtherProcess(ready.server.socketPath(), QStringLiteral("/after/the/flood.mp3"), 5000), 0);
    EXPECT_TRUE(TestEnv::waitFor([&] { return ready.got.size() == 1; }));
    EXPECT_EQ(ready.got.value(0), QStringLiteral("/after/the/flood.mp3"));
    for (int fd : silent)
        ::close(fd);
}

TEST(DdeServer, EightStartsAtOnceGiveOneFirstAndEveryLineOnce)
{
    constexpr int kStarts = 8;
    std::vector<std::unique_ptr<QProcess>> procs;
    QStringList outs, texts;
    for (int i = 0; i < kStarts; ++i) {
        outs << TestEnv::root() + QStringLiteral("/out%1.txt").arg(i);
        texts << QStringLiteral("/music/第%1首 song.mp3").arg(i);
    }
    // The names are all prepared beforehand, so the processes start with as little as possible
    // between them and really compete for the lock.
    for (int i = 0; i < kStarts; ++i)
        procs.push_back(startHelper({QStringLiteral("instance"), texts[i], outs[i], QStringLiteral("20000"), QStringLiteral("300")}));

    int first = -1;
    // True only when exactly seven have ended. The first instance stays until it is told to quit,
    // so if all eight ended, nobody was first, the condition stays false and the wait fails.
    auto laterDone = [&] {
        int done = 0;
        for (int i = 0; i < kStarts; ++i)
            if (procs[i]->state() == QProcess::NotRunning)
                ++done;
        return done == kStarts - 1;
    };
    ASSERT_TRUE(TestEnv::waitFor(laterDone, 15000));
    for (int i = 0; i < kStarts; ++i) {
        const QStringList lines = readLines(outs[i]);
        if (procs[i]->state() != QProcess::NotRunning) {
            ASSERT_EQ(first, -1) << "two first instances";
            first = i;
            EXPECT_EQ(lines.value(0), QStringLiteral("FIRST"));
        } else {
            EXPECT_EQ(procs[i]->exitCode(), 0) << i;
            EXPECT_EQ(lines, QStringList{QStringLiteral("LATER ACK")}) << i;
        }
    }
    ASSERT_NE(first, -1);
    QStringList received;
    ASSERT_TRUE(TestEnv::waitFor([&] {
        // The leading FIRST line is cut off. Eight lines are expected, as the first instance's own
        // text is reported like the seven handed to it. Waiting for at least eight lets a surplus
        // line through to fail the comparison below.
        received = readLines(outs[first]).mid(1);
        return received.size() >= kStarts;
    }));
    QStringList expected;
    for (const QString &t : texts)
        expected << QStringLiteral("MSG:") + t;
    // The order in which the starts get through isn't fixed, so both lists are sorted. Comparing
    // them whole catches a lost line as well as a doubled one.
    received.sort();
    expected.sort();
    EXPECT_EQ(received, expected);

    // Opening for writing creates the empty file next to the output, which is the helper's signal
    // to end.
    QFile(outs[first] + QStringLiteral(".quit")).open(QIODevice::WriteOnly);
    EXPECT_TRUE(procs[first]->waitForFinished(5000));
}

TEST(DdeServer, KilledFirstInstanceIsTakenOver)
{
    const QString outA = TestEnv::root() + QStringLiteral("/a.txt");
    const QString outB = TestEnv::root() + QStringLiteral("/b.txt");
    const QString outC = TestEnv::root() + QStringLiteral("/c.txt");
    auto a = startHelper({QStringLiteral("instance"), QStringLiteral("/a.mp3"), outA, QStringLiteral("20000"), QStringLiteral("0")});
    // The kill must wait for this line: before it, the instance may not hold the lock yet and
    // there would be nothing to take over.
    ASSERT_TRUE(TestEnv::waitFor([&] { return readLines(outA).value(0) == QLatin1String("FIRST"); }));
    a->kill(); // SIGKILL: the lock file and the socket stay behind
    ASSERT_TRUE(a->waitForFinished(5000));
    // The file is still there when b starts, so b becoming first shows that a leftover lock file
    // alone doesn't hold the place.
    ASSERT_TRUE(QFileInfo::exists(Dde::lockPath()));

    auto b = startHelper({QStringLiteral("instance"), QStringLiteral("/b.mp3"), outB, QStringLiteral("20000"), QStringLiteral("0")});
    ASSERT_TRUE(TestEnv::waitFor([&] { return readLines(outB).value(0) == QLatin1String("FIRST"); }));
    auto c = startHelper({QStringLiteral("instance"), QStringLiteral("/c.mp3"), outC, QStringLiteral("20000"), QStringLiteral("0")});
    // This blocks the test's event loop, which does no harm here: c is served by b, another
    // process.
    ASSERT_TRUE(c->waitForFinished(10000));
    EXPECT_EQ(c->exitCode(), 0);
    EXPECT_TRUE(TestEnv::waitFor([&] { return readLines(outB).contains(QStringLiteral("MSG:/c.mp3")); }));
    QFile(outB + QStringLiteral(".quit")).open(QIODevice::WriteOnly);
    EXPECT_TRUE(b->waitForFinished(5000));
}

TEST(DdeServer, PeerOfAnotherUserIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run a client as another user";
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty())
        GTEST_SKIP() << "setpriv is not installed";

    ReadyServer ready;
    ASSERT_TRUE(ready.start());
    DdeServer &server = ready.server;
    QStringList &got = ready.got;
    QSignalSpy &rejected = *ready.rejected;

    // Open the way to the socket so that only the peer check stands between them.
    const QString folder = QFileInfo(server.socketPath()).absolutePath();
    // 0711 lets other users pass through the folders by name without listing them. Connecting to a
    // Unix socket on Linux needs write permission on it, hence the wide mode on the socket below.
    for (const QString &dir : {TestEnv::root(), TestEnv::runtimeDir(), folder})
        ::chmod(QFile::encodeName(dir).constData(), 0711);
    ::chmod(QFile::encodeName(server.socketPath()).constData(), 0777);

    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // setpriv replaces itself with the helper, so the exit code read below is the helper's own.
    p.start(setpriv, {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
                      kHelper, QStringLiteral("send"), server.socketPath(), QStringLiteral("/from/another/user.mp3"), QStringLiteral("1500")});
    ASSERT_TRUE(TestEnv::waitFor([&] { return p.state() == QProcess::NotRunning; }, 8000));
    EXPECT_EQ(p.exitCode(), 1);
    // The listener's word comes through the event loop, maybe after the sender has gone.
    ASSERT_TRUE(TestEnv::waitFor([&] { return !rejected.isEmpty(); }, 8000));
    EXPECT_EQ(rejected.size(), 1);
    // The reason is checked too, so a rejection for a malformed message couldn't pass this test.
    EXPECT_EQ(rejected.at(0).at(0).toString(), QStringLiteral("peer of another user"));
    EXPECT_TRUE(got.isEmpty());

    // The same send from this user goes through.
    EXPECT_EQ(sendFromOtherProcess(server.socketPath(), QStringLiteral("/from/me.mp3")), 0);
    EXPECT_TRUE(TestEnv::waitFor([&] { return got.size() == 1; }));
    for (const QString &dir : {TestEnv::root(), TestEnv::runtimeDir(), folder})
        ::chmod(QFile::encodeName(dir).constData(), 0700);
}

TEST(DdeWire, CommandLineJoinedAndMadeAbsolute)
{
    struct Row { const char *name; std::vector<const char *> args; const char *folder; std::string expected; };
    // In "dots", x is cancelled by the .. after it and single dots vanish, leaving /w/y/b c.mp3.
    // In "above the root", the first .. leads from /w to / and the other two stay there. In
    // "quoted split path", the two arguments are joined by one space, giving a quoted "my
    // song.mp3", and the quotes are dropped before the folder is put in front. Text with http:,
    // file: or FILE: in front is left as it is.
    const Row rows[] = {
        {"nothing", {}, "/w", ""},
        {"only spaces and quotes", {" \"\" "}, "/w", ""},
        {"relative", {"a.mp3"}, "/w/d", "/w/d/a.mp3"},
        {"dots", {"./x/../y/./b c.mp3"}, "/w", "/w/y/b c.mp3"},
        {"above the root", {"../../../z.mp3"}, "/w", "/z.mp3"},
        {"quoted split path", {"\"my", "song.mp3\""}, "/w", "/w/my song.mp3"},
        {"absolute kept", {"/m/a.mp3"}, "/w", "/m/a.mp3"},
        {"address kept", {"http://h/x.mp3"}, "/w", "http://h/x.mp3"},
        {"file URL kept for the URL rules", {"file://localhost/a.mp3"}, "/w", "file://localhost/a.mp3"},
        {"bare file: text kept", {"FILE:a.mp3"}, "/w", "FILE:a.mp3"},
        {"doubled slashes of the folder", {"a.mp3"}, "/w//d/", "/w/d/a.mp3"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(CommandLine::absolute(CommandLine::join(int(r.args.size()), r.args.data()), r.folder), r.expected);
    }
}

TEST(DdeWire, LockHandedOnIsAdoptedOnlyWhenItIsTheLinksLock)
{
    int fd = -1;
    ASSERT_EQ(DdeWire::takeFirstLock(&fd), DdeWire::Lock::Taken);
    // Something else under the variable is not taken for the lock.
    const int other = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    // This is a valid open descriptor, so checking only that the number is open wouldn't do;
    // adoptLock() has to see that it isn't the link's lock.
    ASSERT_TRUE(DdeWire::passLockOn(other));
    EXPECT_EQ(DdeWire::adoptLock(), -1);
    // The variable is removed even when adoption fails, so programs started later don't inherit a
    // stale number.
    EXPECT_FALSE(qEnvironmentVariableIsSet("QUORBEL_LINK_LOCK_FD"));
    ::close(other);

    // From here the lock belongs to whoever adopts it. The test doesn't close fd itself, as the
    // server below does so when it ends.
    ASSERT_TRUE(DdeWire::passLockOn(fd));
    {
        DdeServer server;
        // fd already holds the lock, so a start that tried to take a new one would come out as
        // Later. First is possible only by adopting the one handed on.
        EXPECT_EQ(server.start(), DdeServer::Start::First);
        EXPECT_FALSE(qEnvironmentVariableIsSet("QUORBEL_LINK_LOCK_FD"));
        // The adopted lock is not handed to programs the player starts.
        EXPECT_EQ(::fcntl(fd, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
        DdeServer second;
        EXPECT_EQ(second.start(), DdeServer::Start::Later);
    }
    // The server closed it: the next start is first again.
    DdeServer again;
    EXPECT_EQ(again.start(), DdeServer::Start::First);
}

TEST(DdeServer, APausedFirstInstanceTakesExactlyWhatItsSendersWereToldItTook)
{
    const QString out = TestEnv::root() + QStringLiteral("/paused.txt");
    auto first = startHelper({QStringLiteral("instance"), QStringLiteral("/own.mp3"), out, QStringLiteral("120000"), QStringLiteral("0")});
    ASSERT_TRUE(TestEnv::waitFor([&] { return readLines(out).value(0) == QLatin1String("FIRST"); }, 20000));
    const pid_t pid = pid_t(first->processId());
    // Never pid 0: that would stop the whole process group, the test runner included.
    ASSERT_GT(pid, 0);
    // The state is asked first because a process id can be used again once its process has ended,
    // and the signal would then hit a stranger.
    const auto signal = [&](int sig) { return first->state() != QProcess::NotRunning && ::kill(pid, sig) == 0; };
    // A failing ASSERT returns from the middle of the test; the guard still lets the instance run
    // again, and does so before first is destroyed.
    auto resume = qScopeGuard([&] { signal(SIGCONT); });
    // The helper inherits this process's environment, so both work out the same path.
    const QString socket = Dde::socketPath();

    struct Sender {
        QString text;
        std::unique_ptr<QProcess> process;
        bool told = false; // exit 0: the first instance said it took the line
    };
    std::vector<Sender> senders;
    const auto send = [&](const QString &group, int count, int timeoutMs) {
        for (int i = 0; i < count; ++i) {
            const QString text = QStringLiteral("/%1/%2.mp3").arg(group).arg(i);
            senders.push_back({text, startHelper({QStringLiteral("send"), socket, text, QString::number(timeoutMs)})});
        }
    };
    const auto ended = [&] {
        for (const Sender &s : senders)
            if (s.process->state() != QProcess::NotRunning)
                return false;
        return true;
    };

    // Paused for longer than these senders wait: they give up, and must not be played after.
    ASSERT_TRUE(signal(SIGSTOP));
    // A stopped process can't accept, but the kernel still completes connections and keeps the
    // bytes sent. On waking, the listener may thus find four whole lines whose senders left after
    // 1000 ms, and it must not take them.
    send(QStringLiteral("gave-up"), 4, 1000);
    ASSERT_TRUE(TestEnv::waitFor(ended, 30000));
    // These send while it is paused and are still waiting when it goes on.
    send(QStringLiteral("waited"), 4, 15000);
    // Gives the new senders time to start and connect, so that they are already waiting when the
    // instance goes on.
    TestEnv::waitFor([] { return false; }, 300);
    ASSERT_TRUE(signal(SIGCONT));
    send(QStringLiteral("after"), 2, 15000);
    ASSERT_TRUE(TestEnv::waitFor(ended, 30000));

    // Lines are delivered in order: once this one is in, every line taken before it is.
    ASSERT_EQ(sendFromOtherProcess(socket, QStringLiteral("/last.mp3"), 15000), 0);
    QStringList received;
    ASSERT_TRUE(TestEnv::waitFor([&] {
        received = readLines(out);
        return received.contains(QStringLiteral("MSG:/last.mp3"));
    }, 20000));
    // The sender's exit code and the record must agree in both directions: exit 0 with exactly one
    // MSG line, any other code with none. The instance's own /own.mp3 has no sender and isn't
    // looked at.
    for (Sender &s : senders) {
        SCOPED_TRACE(s.text.toStdString());
        ASSERT_EQ(s.process->exitStatus(), QProcess::NormalExit);
        s.told = s.process->exitCode() == 0;
        EXPECT_EQ(received.count(QStringLiteral("MSG:") + s.text), s.told ? 1 : 0) << (s.told ? "told taken" : "told not taken");
        if (s.text.startsWith(QLatin1String("/gave-up/"))) {
            EXPECT_FALSE(s.told);
        } else {
            EXPECT_TRUE(s.told);
        }
    }
    QFile(out + QStringLiteral(".quit")).open(QIODevice::WriteOnly);
    EXPECT_TRUE(first->waitForFinished(10000));
}

TEST(DdeServer, EndingTheServerJoinsItsThreadAndFreesTheLink)
{
    // Anything a round left behind, such as a lock still held, would make the next round's start()
    // come out as something other than First.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        auto server = std::make_unique<DdeServer>();
        ASSERT_EQ(server->start(), DdeServer::Start::First);
        const QString socket = server->socketPath();
        EXPECT_EQ(sendFromOtherProcess(socket, QStringLiteral("/x.mp3")), 0);
        // setReady() is never called here, so the server is ended with a line still in its queue.
        EXPECT_TRUE(TestEnv::waitFor([&] { return server->queuedCount() == 1; }));
        server.reset();
        // The socket is gone with it, and nobody answers there any more.
        EXPECT_FALSE(QFileInfo::exists(socket));
        EXPECT_FALSE(DdeClient::sendExecuteTo(socket, QStringLiteral("/y.mp3"), 300));
    }
}

namespace {

// A listener of its own on a socket in the test's runtime folder, recording on its thread.
struct OwnListener {
    // Guards both lists: the listener's thread appends to them while the test's thread polls them.
    std::mutex mutex;
    QStringList taken;
    QStringList ended;
    QString path = TestEnv::runtimeDir() + QStringLiteral("/own.sock");
    // Declared last and so destroyed first. Its callbacks use the mutex and the lists, which have
    // to outlive its thread.
    DdeListener listener{{
        [this](const QString &text) {
            const std::lock_guard<std::mutex> lock(mutex);
            taken << text;
        },
        nullptr,
        [this](const QString &why) {
            const std::lock_guard<std::mutex> lock(mutex);
            ended << why;
        },
    }};
    std::string socket() const { return QFile::encodeName(path).toStdString(); }
    // The copy is made while the lock is still held. It shares its data with the original until
    // the next append, which detaches, so the caller can read it without the lock.
    QStringList takenNow()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return taken;
    }
    QStringList endedNow()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return ended;
    }
};

// Set by the test and counted down on the listener's thread, hence atomic.
std::atomic<int> g_pollFailures{0}; // -1: for ever
int failingPoll(pollfd *fds, nfds_t n, int timeoutMs)
{
    int left = g_pollFailures.load();
    // Claims one failure per call. From 3, three calls swap in 2, 1 and 0 and fail; the fourth
    // reads 0 and goes on to the real poll. -1 is swapped for itself, so it never runs out. When
    // the exchange loses, left is reloaded and checked again.
    while (left != 0 && !g_pollFailures.compare_exchange_weak(left, left > 0 ? left - 1 : left)) {
    }
    if (left != 0) {
        errno = ENOMEM;
        return -1;
    }
    return ::poll(fds, n, timeoutMs);
}

// A time on the nowMs() clock. The initial 0 lies in the past, so accepting works until a test
// sets a later moment.
std::atomic<long long> g_acceptFailsUntilMs{0};
std::atomic<int> g_failedAccepts{0};
long long nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
// While it fails, the real accept isn't called, so the connection stays in the kernel's queue and
// the listening socket stays readable. A loop that merely polled again would return at once every
// time.
int failingAccept(int fd, sockaddr *addr, socklen_t *len, int flags)
{
    if (nowMs() < g_acceptFailsUntilMs) {
        ++g_failedAccepts;
        errno = EMFILE;
        return -1;
    }
    return ::accept4(fd, addr, len, flags);
}

// Non-blocking, so a full queue makes connect() fail at once instead of holding up the caller;
// that gives -1 and leaves no descriptor open.
int connectIdle(const std::string &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.data(), path.size());
    if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0)
        return fd;
    ::close(fd);
    return -1;
}

} // namespace

TEST(DdeListener, AFailingPollIsToldAndServingGoesOnOrEndsWithItsSocket)
{
    struct Row {
        const char *name;
        int failures;
        bool serves;
    } rows[] = {{"a passing lack of memory", 3, true}, {"failing on and on", -1, false}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        OwnListener own;
        // Set before listen(), like the replaced calls, so that the listener meets the failures
        // from its first poll.
        g_pollFailures = r.failures;
        own.listener.setCalls({failingPoll, ::accept4});
        ASSERT_TRUE(own.listener.listen(own.socket()));
        if (r.serves) {
            // This blocks the test's thread, which works because the listener answers on a thread
            // of its own and needs no event loop here.
            EXPECT_TRUE(DdeWire::sendExecute(own.socket(), "/after/poll.mp3", 5000));
            EXPECT_TRUE(TestEnv::waitFor([&] { return !own.takenNow().isEmpty(); }, 5000));
    EXPECT_EQ(own.takenNow(), QStringList{QStringLiteral("/after/poll.mp3")});
            EXPECT_TRUE(own.listener.isListening());
        } else {
            // Said, and the socket is gone: a later start learns it at once, not after waiting.
            EXPECT_TRUE(TestEnv::waitFor([&] { return !own.endedNow().isEmpty(); }, 20000));
            EXPECT_FALSE(QFileInfo::exists(own.path));
            EXPECT_FALSE(own.listener.isListening());
        }
        // The global outlives the row; left at -1 it would go on failing for the next user of
        // failingPoll.
        g_pollFailures = 0;
    }
}

TEST(DdeListener, OutOfDescriptorsAcceptingPausesInsteadOfSpinning)
{
    OwnListener own;
    own.listener.setCalls({::poll, failingAccept});
    ASSERT_TRUE(own.listener.listen(own.socket()));
    g_failedAccepts = 0;
    // For 600 ms every accept fails. The sender's limit of 5000 ms leaves ample time to be served
    // afterwards.
    g_acceptFailsUntilMs = nowMs() + 600;
    // The sender waits in the kernel's queue meanwhile and is served once descriptors are back.
    EXPECT_TRUE(DdeWire::sendExecute(own.socket(), "/out/of/descriptors.mp3", 5000));
    EXPECT_TRUE(TestEnv::waitFor([&] { return !own.takenNow().isEmpty(); }, 5000));
    EXPECT_EQ(own.takenNow(), QStringList{QStringLiteral("/out/of/descriptors.mp3")});
    // Above 0 shows that the failing path was really taken. Below 30 within 600 ms means at least
    // about 20 ms between tries on average, where a spinning loop would make far more.
    EXPECT_GT(g_failedAccepts.load(), 0);
    EXPECT_LT(g_failedAccepts.load(), 30) << "accept was asked again and again";
}

TEST(DdeListener, AFullTableOfIdleConnectionsMakesRoomForANewSender)
{
    OwnListener own;
    ASSERT_TRUE(own.listener.listen(own.socket()));
    // The same user holds up to 500 connections open without a word, and keeps trying.
    std::atomic<bool> stop{false};
    // Mirrors the size of idle for the test's thread, which must not touch the vector while the
    // flood thread is filling it.
    std::atomic<int> held{0};
    std::vector<int> idle;
    std::thread flood([&] {
        while (!stop && idle.size() < 500) {
            const int fd = connectIdle(own.socket());
            if (fd >= 0) {
                idle.push_back(fd);
                ++held;
            } else {
                // A refused try is repeated after 1 ms, so the flood competes with the real sender
                // for each place that comes free.
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
    });
    // The order matters: stop, join, and only then walk the vector, which no other thread uses by
    // that time. The join also has to happen before flood is destroyed, since destroying a
    // joinable std::thread ends the program.
    auto closeAll = qScopeGuard([&] {
        stop = true;
        flood.join();
        for (int fd : idle)
            ::close(fd);
    });
    // Twenty open connections are already more than are served at once, so with 30 made the new
    // sender has to get past a full table.
    ASSERT_TRUE(TestEnv::waitFor([&] { return held >= 30; }, 10000));
    EXPECT_TRUE(DdeWire::sendExecute(own.socket(), "/through/the/crowd.mp3", 5000));
    EXPECT_TRUE(TestEnv::waitFor([&] { return !own.takenNow().isEmpty(); }, 5000));
    EXPECT_EQ(own.takenNow(), QStringList{QStringLiteral("/through/the/crowd.mp3")});
}

TEST(DdeServer, AnEndingPlayerRefusesAndALaterStartBecomesTheNextOne)
{
    auto server = std::make_unique<DdeServer>();
    ASSERT_EQ(server->start(), DdeServer::Start::First);
    server->setReady();
    QStringList got;
    QObject::connect(server.get(), &DdeServer::executeReceived, [&](const QString &s) { got << s; });
    const std::string socket = QFile::encodeName(server->socketPath()).toStdString();
    // Taken before the exit began: still delivered.
    ASSERT_TRUE(DdeWire::sendExecute(socket, "/before.mp3", 3000));
    // Lines already taken are delivered before this returns: nothing has turned the event loop
    // since the send, and got is checked directly afterwards.
    server->refuseFromNow();
    EXPECT_EQ(got, QStringList{QStringLiteral("/before.mp3")});
    // From now on: told it is ending, never that it was taken.
    EXPECT_EQ(rawExchange(server->socketPath(), header(4) + "/a.b"), int(Dde::kEnding));
    EXPECT_FALSE(DdeWire::sendExecute(socket, "/refused.mp3", 1000));

    // A later start waits for it to let go, then holds the lock itself.
    std::atomic<int> outcome{-1};
    // Written by the other thread, and read only after the join.
    int lock = -1;
    std::thread later([&] { outcome = int(DdeWire::handOver(socket, "/next.mp3", 2000, &lock)); });
    // 2500 ms is longer than the 2000 ms limit given to handOver(), so time spent waiting for an
    // ending player must not count as a failure to reach it.
    TestEnv::waitFor([] { return false; }, 2500);
    EXPECT_EQ(outcome.load(), -1) << "it gave up while the player was still ending";
    server.reset();
    ASSERT_TRUE(TestEnv::waitFor([&] { return outcome.load() != -1; }, 10000));
    later.join();
    EXPECT_EQ(outcome.load(), int(DdeWire::Outcome::First));
    // handOver() leaves the lock's descriptor to its caller, which closes it at the end of the
    // test.
    EXPECT_GE(lock, 0);
    // /next.mp3 never reaches the old player: the process that sent it is now first itself.
    EXPECT_EQ(got, QStringList{QStringLiteral("/before.mp3")});
    ::close(lock);
}
