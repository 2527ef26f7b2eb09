// The size probe control over real sockets: the scripted HTTP and FTP servers, a real FTP
// server (pyftpdlib), time-outs, refused and closed connections, and the test panel.
#include "network/probe/web_file_size_test.h"
#include "platform/settings/settings.h"
#include "tests/support/ftp_script_server.h"
#include "tests/support/http_fixture_server.h"
#include "tests/support/test_env.h"
#include "tests/support/test_tls.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSslConfiguration>
#include <QSslServer>
#include <QTcpServer>
#include <QTimer>

#include <memory>

namespace {

QString s(const char *utf8) { return QString::fromUtf8(utf8); }

class ProbeControlTest : public ::testing::Test {
public:
    void SetUp() override
    {
        // Time-outs count in units of 40 ms here: a silent server costs a second.
        WebFileSizeTest::setTimeUnitMs(40);
        probe = std::make_unique<WebFileSizeTest>();
        QObject::connect(probe.get(), &WebFileSizeTest::TestCompelete, [this] { ++completions; });
        probe->TestSetAsyn(true);
        probe->TestSetTimeOut(25);
    }
    void TearDown() override
    {
        probe.reset();
        WebFileSizeTest::setTimeUnitMs(1000);
    }

    // Probes url asynchronously; true when the completion came.
    bool run(const QString &url)
    {
        completions = 0;
        probe->TestSetURL(url);
        probe->测试();
        return TestEnv::waitFor([this] { return completions > 0; }, 10000);
    }

    std::unique_ptr<WebFileSizeTest> probe;
    int completions = 0;
};

HttpScript status(int code, const QByteArray &reason, const QByteArray &version = "HTTP/1.1")
{
    HttpScript sc;
    sc.status = code;
    sc.reason = reason;
    sc.version = version;
    sc.body = "x";
    return sc;
}

} // namespace

TEST_F(ProbeControlTest, HttpRepliesFromAServer)
{
    HttpFixtureServer server;
    HttpScript ok;
    ok.body = QByteArray(512, 'b');
    server.route(s("/ok.mp3"), ok);
    HttpScript split = ok;
    split.splitHeaders = true;
    server.route(s("/split.mp3"), split);
    server.route(s("/old.mp3"), [] {
        HttpScript sc = status(200, "OK", "HTTP/1.0");
        sc.body = QByteArray(1000, 'c');
        return sc;
    }());
    server.route(s("/401"), status(401, "Unauthorized"));
    server.route(s("/403"), status(403, "Forbidden"));
    HttpScript silent;
    silent.neverAnswer = true;
    server.route(s("/silent"), silent);
    HttpScript hangUp;
    hangUp.closeUnanswered = true;
    server.route(s("/close"), hangUp);
    server.redirect(s("/moved301"), s("/ok.mp3"), 301);
    server.redirect(s("/moved302"), server.url(s("/ok.mp3")).toString(), 302);
    server.redirect(s("/moved307"), s("ok.mp3"), 307);

    struct Row {
        const char *path;
        const char *size;
        const char *redirect;
    };
    const QString okUrl = server.url(s("/ok.mp3")).toString();
    const Row rows[] = {
        {"/ok.mp3", "512", ""},
        {"/split.mp3", "512", ""},
        {"/old.mp3", "1000", ""},
        {"/moved301", "512", "/ok.mp3"},
        {"/moved302", "512", nullptr},
        {"/moved307", "512", "ok.mp3"},
        {"/401", "访问被拒绝", ""},
        {"/403", "文件禁止访问", ""},
        {"/404", "文件不存在", ""},
        {"/silent", "未知", ""},
        {"/close", "未知", ""},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.path);
        ASSERT_TRUE(run(server.url(s(r.path)).toString()));
        EXPECT_EQ(probe->TestGetFileSize(), s(r.size));
        EXPECT_EQ(probe->TestGetRedirUrl(), r.redirect ? s(r.redirect) : okUrl);
        EXPECT_TRUE(probe->finished());
        EXPECT_EQ(probe->Text3->text(), s(r.size));
        // One completion per probe, also after a redirect was followed.
        QCoreApplication::processEvents();
        EXPECT_EQ(completions, 1);
    }
    EXPECT_TRUE(probe->Text_UP->toPlainText().contains(s("出错信息：")));
}

TEST_F(ProbeControlTest, RequestNamesThePortAndNoCredentials)
{
    HttpFixtureServer server;
    HttpScript ok;
    ok.body = "abc";
    server.route(s("/a.mp3"), ok);
    const QString url = s("http://joe:s3cret@127.0.0.1:%1/a.mp3").arg(server.port());
    ASSERT_TRUE(run(url));
    EXPECT_EQ(probe->TestGetFileSize(), s("3"));
    ASSERT_EQ(server.requests().size(), 1);
    const QByteArray head = server.requests().at(0);
    EXPECT_TRUE(head.startsWith("HEAD /a.mp3 HTTP/1.1\r\n"));
    EXPECT_TRUE(head.contains("\r\nHost:127.0.0.1:" + QByteArray::number(server.port()) + "\r\n"));
    EXPECT_TRUE(head.contains("\r\nReferer:http://127.0.0.1:" + QByteArray::number(server.port()) + "/\r\n"));
    EXPECT_FALSE(head.contains("s3cret"));
    EXPECT_FALSE(head.contains("joe"));

    // Nor after a redirect: the next request names the first site, without the login.
    server.redirect(s("/moved"), s("/a.mp3"));
    ASSERT_TRUE(run(s("http://joe:s3cret@127.0.0.1:%1/moved").arg(server.port())));
    EXPECT_EQ(probe->TestGetFileSize(), s("3"));
    ASSERT_EQ(server.requests().size(), 3);
    for (const QByteArray &h : server.requests()) {
        EXPECT_FALSE(h.contains("s3cret"));
        EXPECT_FALSE(h.contains("joe"));
    }
}

TEST_F(ProbeControlTest, RedirectLoopsAndLongChainsEnd)
{
    HttpFixtureServer server;
    server.redirect(s("/a"), s("/b"));
    server.redirect(s("/b"), s("/a"));
    ASSERT_TRUE(run(server.url(s("/a")).toString()));
    EXPECT_EQ(probe->TestGetFileSize(), s("未知"));
    EXPECT_EQ(probe->TestGetRedirUrl(), s("/a"));
    EXPECT_EQ(server.requestCount(s("/a")), 1);
    EXPECT_EQ(server.requestCount(s("/b")), 1);

    // A chain of seven hops: five are followed, then the probe gives up.
    for (int i = 0; i < 7; ++i)
        server.redirect(s("/hop%1").arg(i), s("/hop%1").arg(i + 1), 302);
    ASSERT_TRUE(run(server.url(s("/hop0")).toString()));
    EXPECT_EQ(probe->TestGetFileSize(), s("未知"));
    EXPECT_EQ(server.requestCount(s("/hop5")), 1);
    EXPECT_EQ(server.requestCount(s("/hop6")), 0);
    EXPECT_EQ(probe->TestGetRedirUrl(), s("/hop6"));
}

TEST_F(ProbeControlTest, HttpsRedirectsAreFollowedOnlyToAVerifiedPeer)
{
    const auto identity = TestTls::make(TestEnv::root());
    if (!identity)
        GTEST_SKIP() << "no TLS backend or no openssl to make a certificate";
    const QSslConfiguration serverConf = identity->serverConfiguration();
    QSslServer tls;
    tls.setSslConfiguration(serverConf);
    QObject::connect(&tls, &QSslServer::pendingConnectionAvailable, [&tls] {
        while (QTcpSocket *c = tls.nextPendingConnection()) {
            QObject::connect(c, &QTcpSocket::readyRead, c, [c] {
                if (c->readAll().contains("\r\n\r\n"))
                    c->write("HTTP/1.1 200 OK\r\nContent-Length: 77\r\n\r\n");
            });
        }
    });
    ASSERT_TRUE(tls.listen(QHostAddress::LocalHost, 0));
    HttpFixtureServer server;
    const QString secure = s("https://127.0.0.1:%1/s.mp3").arg(tls.serverPort());
    server.redirect(s("/plain.mp3"), secure);

    // A certificate nobody vouches for ends the probe.
    ASSERT_TRUE(run(server.url(s("/plain.mp3")).toString()));
    EXPECT_EQ(probe->TestGetFileSize(), s("未知"));
    EXPECT_EQ(probe->TestGetRedirUrl(), secure);

    bool done = false;
    {
        const TestTls::TrustScope trust(identity->certificate);
        done = run(server.url(s("/plain.mp3")).toString());
    }
    ASSERT_TRUE(done);
    EXPECT_EQ(probe->TestGetFileSize(), s("77"));
}

TEST_F(ProbeControlTest, RefusedConnectionEndsWithUnknown)
{
    quint16 port;
    {
        QTcpServer closed;
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
        port = closed.serverPort();
    }
    ASSERT_TRUE(run(s("http://127.0.0.1:%1/x.mp3").arg(port)));
    EXPECT_EQ(probe->TestGetFileSize(), s("未知"));
    EXPECT_TRUE(probe->Text_UP->toPlainText().contains(s("出错信息：")));
}

TEST_F(ProbeControlTest, InjectedLineBreaksSendNoByte)
{
    HttpFixtureServer server;
    FtpScriptServer ftp;
    const QString urls[] = {
        server.url(s("/a.mp3")).toString() + s("\r\nX-Injected: 1"),
        server.url(s("/a.mp3")).toString() + s("\nX-Injected:1"),
        ftp.url(s("/a.mp3%0D%0ADELE%20b")),
        ftp.url(s("/a.mp3"), s("u%0D%0ADELE%20b:p")),
    };
    for (const QString &url : urls) {
        SCOPED_TRACE(url.toStdString());
        ASSERT_TRUE(run(url));
        EXPECT_EQ(probe->TestGetFileSize(), s("未知"));
    }
    probe->TestSetFTPUser(s("joe\r\nDELE b"));
    ASSERT_TRUE(run(ftp.url(s("/a.mp3"))));
    EXPECT_EQ(probe->TestGetFileSize(), s("未知"));
    QCoreApplication::processEvents();
    EXPECT_EQ(server.acceptedConnections(), 0);
    EXPECT_EQ(ftp.acceptedConnections(), 0);
    EXPECT_TRUE(ftp.commands().isEmpty());
}

TEST_F(ProbeControlTest, FtpDialoguesWithAScriptedServer)
{
    struct Row {
        const char *name;
        QList<QByteArray> greeting;
        QByteArray pass, size;
        const char *result;
        int commands;
    };
    const Row rows[] = {
        {"single-line greeting", {"220 ready\r\n"}, "230 in\r\n", "213 4096\r\n", "4096", 4},
        {"multi-line greeting in pieces", {"220-Welcome\r\n", "220-to the\r\n", "220 server\r\n"}, "230 in\r\n", "213 12\r\n", "12", 4},
        {"missing file", {"220 ready\r\n"}, "230 in\r\n", "550 No such file\r\n", "不存在", 4},
        {"login refused", {"220 ready\r\n"}, "530 Login incorrect\r\n", "213 1\r\n", "访问被拒绝", 2},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        FtpScriptServer ftp;
        ftp.greeting = r.greeting;
        ftp.replies["USER"] = "331 password please\r\n";
        ftp.replies["PASS"] = r.pass;
        ftp.replies["TYPE"] = "200 binary\r\n";
        ftp.replies["SIZE"] = r.size;
        probe->TestSetFTPUser(s("anonymous"));
        probe->TestSetFTPPass(s("guest@example.com"));
        ASSERT_TRUE(run(ftp.url(s("/pub/歌.mp3"))));
        EXPECT_EQ(probe->TestGetFileSize(), s(r.result));
        ASSERT_EQ(ftp.commands().size(), r.commands);
        EXPECT_EQ(ftp.commands().at(0), QByteArray("USER anonymous"));
        if (r.commands == 4) {
            EXPECT_EQ(ftp.commands().at(3), QByteArray("SIZE /pub/歌.mp3"));
        }
        EXPECT_FALSE(probe->Text_UP->toPlainText().contains(s("guest@example.com")));
    }
}

TEST_F(ProbeControlTest, SynchronousWaitReportsProgressAndTimesOutSilently)
{
    HttpFixtureServer server;
    HttpScript silent;
    silent.neverAnswer = true;
    server.route(s("/silent"), silent);
    probe->TestSetAsyn(false);
    probe->TestSetTimeOut(1000);
    int turns = 0;
    // The handler shortens the time-out through MaxTimes: the wait ends long before 1000 units.
    bool shorten = true;
    QObject::connect(probe.get(), &WebFileSizeTest::TestProgress, [&turns, &shorten](int &cur, int &max) {
        ++turns;
        EXPECT_GE(cur, 0);
        if (shorten)
            max = 2;
    });
    completions = 0;
    probe->TestSetURL(server.url(s("/silent")).toString());
    probe->测试();
    EXPECT_TRUE(probe->finished());
    EXPECT_GE(turns, 1);
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(probe->TestGetFileSize(), s("未知"));
    EXPECT_TRUE(probe->Command1->isEnabled());

    // A reply inside the wait ends it with the result and the completion.
    shorten = false;
    HttpScript ok;
    ok.body = "12345";
    server.route(s("/ok"), ok);
    probe->TestSetTimeOut(1000);
    probe->TestSetURL(server.url(s("/ok")).toString());
    probe->测试();
    EXPECT_EQ(probe->TestGetFileSize(), s("5"));
    EXPECT_EQ(completions, 1);
}

TEST_F(ProbeControlTest, PanelKeepsItsPasswordMaskedAndProbesByHand)
{
    const QString stored = WebFileSizeTest::defaultTestUrl();
    EXPECT_TRUE(stored.startsWith(s("ftp://")));
    EXPECT_TRUE(stored.contains(s(":sable_quiver@")));
    EXPECT_FALSE(probe->Text1->text().contains(s("sable_quiver")));
    EXPECT_EQ(probe->Text5->echoMode(), QLineEdit::Password);
    EXPECT_EQ(probe->Text4->text(), s("anonymous"));
    EXPECT_EQ(probe->Command1->text(), s("测试"));

    // The address is a setting: a site names its own server and login there.
    FtpScriptServer ftp;
    ftp.replies["USER"] = "331 password please\r\n";
    ftp.replies["PASS"] = "230 in\r\n";
    ftp.replies["TYPE"] = "200 binary\r\n";
    ftp.replies["SIZE"] = "213 2048\r\n";
    Settings::SaveSetting(s("WebFileSizeTest"), s("TestUrl"), ftp.url(s("/f.mp3"), s("tester:pa55")));
    // The panel waits up to 20 units: long enough for a loaded machine.
    WebFileSizeTest::setTimeUnitMs(500);
    WebFileSizeTest panel;
    EXPECT_EQ(panel.Text1->text(), ftp.url(s("/f.mp3"), s("tester:******")));
    int turns = 0;
    QObject::connect(&panel, &WebFileSizeTest::TestProgress, [&turns](int &, int &) { ++turns; });
    panel.Command1->click();
    EXPECT_EQ(panel.Text3->text(), s("2048"));
    EXPECT_EQ(panel.Text4->text(), s("tester"));
    EXPECT_EQ(ftp.commands().value(1), QByteArray("PASS pa55"));
    const QString transcript = panel.Text_UP->toPlainText();
    EXPECT_TRUE(transcript.contains(s("▲PASS ******")));
    EXPECT_FALSE(transcript.contains(s("pa55")));
    EXPECT_TRUE(panel.Command1->isEnabled());
}

TEST_F(ProbeControlTest, RealFtpServer)
{
    const QString python = s("/usr/bin/python3");
    if (QProcess::execute(python, {s("-c"), s("import pyftpdlib")}) != 0)
        GTEST_SKIP() << "pyftpdlib is not installed";
    QDir().mkpath(TestEnv::root() + s("/ftp/pub"));
    QFile f(TestEnv::root() + s("/ftp/pub/song.mp3"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(123457, 'm'));
    f.close();
    const QString script = s(R"(
import sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer
a = DummyAuthorizer()
a.add_user("joe", "s3cret", sys.argv[1], perm="elr")
h = FTPHandler
h.authorizer = a
h.auth_failed_timeout = 0.05
server = FTPServer(("127.0.0.1", 0), h)
print(server.address[1], flush=True)
server.serve_forever(timeout=0.2)
)");
    QProcess server;
    server.start(python, {s("-c"), script, TestEnv::root() + s("/ftp")});
    ASSERT_TRUE(server.waitForStarted(5000));
    ASSERT_TRUE(TestEnv::waitFor([&] { return server.canReadLine(); }, 10000));
    const int port = server.readLine().trimmed().toInt();
    ASSERT_GT(port, 0);
    // A real server takes its time over a refused login; the probe gives it a few seconds.
    probe->TestSetTimeOut(250);

    struct Row {
        const char *path;
        const char *login;
        const char *size;
    };
    const Row rows[] = {
        {"/pub/song.mp3", "joe:s3cret", "123457"},
        {"/pub/none.mp3", "joe:s3cret", "不存在"},
        {"/pub/song.mp3", "joe:wrong", "访问被拒绝"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.path);
        ASSERT_TRUE(run(s("ftp://%1@127.0.0.1:%2%3").arg(s(r.login)).arg(port).arg(s(r.path))));
        EXPECT_EQ(probe->TestGetFileSize(), s(r.size));
    }
    server.kill();
    server.waitForFinished(5000);
}
