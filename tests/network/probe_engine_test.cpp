// The size probe's address parser and its protocol engine, as bytes in and bytes out.
#include "network/probe/probe_engine.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

QString s(const char *utf8) { return QString::fromUtf8(utf8); }

} // namespace

TEST(ProbeAddress, PartsOfAddresses)
{
    struct Row {
        const char *url;
        bool ftp;
        const char *host;
        int port;
        const char *folder, *file, *path;
        const char *hostHeader;
    };
    const Row rows[] = {
        {"http://host/file.mp3", false, "host", 80, "", "file.mp3", "/file.mp3", "host"},
        {"http://host/a/b/c.mp3", false, "host", 80, "a/b", "c.mp3", "/a/b/c.mp3", "host"},
        {"http://host", false, "host", 80, "", "", "/", "host"},
        {"http://host/", false, "host", 80, "", "", "/", "host"},
        {"FTP://HOST/F", true, "host", 21, "", "F", "/F", "host"},
        {"ftp://host:2121/pub/x.mp3", true, "host", 2121, "pub", "x.mp3", "/pub/x.mp3", "host:2121"},
        {"http://host:8080/x.mp3", false, "host", 8080, "", "x.mp3", "/x.mp3", "host:8080"},
        {"http://host:21/x.mp3", false, "host", 21, "", "x.mp3", "/x.mp3", "host:21"},
        {"host/x.mp3", false, "host", 80, "", "x.mp3", "/x.mp3", "host"},
        {"host:21/x.mp3", true, "host", 21, "", "x.mp3", "/x.mp3", "host:21"},
        {"https://host/x.mp3", false, "host", 443, "", "x.mp3", "/x.mp3", "host"},
        {"http://[::1]:8080/x", false, "::1", 8080, "", "x", "/x", "[::1]:8080"},
        {"  http://host/x.mp3  ", false, "host", 80, "", "x.mp3", "/x.mp3", "host"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.url);
        const ProbeAddress a = ParseProbeUrl(s(r.url));
        ASSERT_TRUE(a.valid) << a.error.toStdString();
        EXPECT_EQ(a.ftp, r.ftp);
        EXPECT_EQ(a.host.toLower(), s(r.host));
        EXPECT_EQ(a.port, r.port);
        EXPECT_EQ(a.folder, s(r.folder));
        EXPECT_EQ(a.file, s(r.file));
        EXPECT_EQ(a.requestPath, s(r.path));
        EXPECT_EQ(a.hostHeader.toLower(), s(r.hostHeader).toLower());
    }
}

TEST(ProbeAddress, CredentialsAndEncodedPaths)
{
    ProbeAddress a = ParseProbeUrl(s("ftp://joe:p%40ss@10.0.0.5:2121/pub/a%20b.mp3"));
    ASSERT_TRUE(a.valid);
    EXPECT_TRUE(a.hasCredentials);
    EXPECT_EQ(a.user, s("joe"));
    EXPECT_EQ(a.password, s("p@ss"));
    EXPECT_EQ(a.host, s("10.0.0.5"));
    EXPECT_EQ(a.port, 2121);
    EXPECT_EQ(a.ftpPath, QByteArray("/pub/a b.mp3"));

    // Text before "@" without ":" is dropped.
    a = ParseProbeUrl(s("ftp://anon@host/f"));
    ASSERT_TRUE(a.valid);
    EXPECT_FALSE(a.hasCredentials);
    EXPECT_EQ(a.host, s("host"));

    a = ParseProbeUrl(s("http://host/歌/a%20b.mp3#part"));
    ASSERT_TRUE(a.valid);
    EXPECT_EQ(a.httpTarget, QByteArray("/%E6%AD%8C/a%20b.mp3"));
    a = ParseProbeUrl(s("http://host/a%zz\"<>.mp3?x=1&y=2"));
    ASSERT_TRUE(a.valid);
    EXPECT_EQ(a.httpTarget, QByteArray("/a%25zz%22%3C%3E.mp3?x=1&y=2"));
}

TEST(ProbeAddress, RefusesWhatCouldInjectOrCannotBeReached)
{
    const char *refused[] = {
        "http://host/a.mp3\r\nX-Evil: 1",
        "http://host/a b.mp3",
        "http://host/a\tb.mp3",
        "http://ho\nst/a.mp3",
        "ftp://u:p%0D%0ADELE%20x@host/f",
        "ftp://u%0A:p@host/f",
        "ftp://host/a%0D%0ADELE%20b",
        "http://host:99999/x",
        "http://host:0/x",
        "http:///x",
        "http://ho$t/x",
        "rtsp://host/x",
        "",
    };
    for (const char *url : refused) {
        SCOPED_TRACE(url);
        EXPECT_FALSE(ParseProbeUrl(s(url)).valid);
    }
}

TEST(ProbeAddress, UserInfoStrippedOrMasked)
{
    EXPECT_EQ(WithoutUserInfo(s("ftp://u:p@h/a@b")), s("ftp://h/a@b"));
    EXPECT_EQ(WithoutUserInfo(s("http://h/x")), s("http://h/x"));
    EXPECT_EQ(WithMaskedPassword(s("ftp://u:secret@1.2.3.4/")), s("ftp://u:******@1.2.3.4/"));
    EXPECT_EQ(WithMaskedPassword(s("ftp://u@1.2.3.4/")), s("ftp://u@1.2.3.4/"));
}

TEST(ProbeEngine, HeadRequestBytes)
{
    ProbeEngine e;
    e.start(ParseProbeUrl(s("http://127.0.0.1:8080/a/b%20c.mp3")), s("http://127.0.0.1:8080/"), {}, {});
    EXPECT_EQ(e.connected(), QByteArray("HEAD /a/b%20c.mp3 HTTP/1.1\r\n"
                                        "Host:127.0.0.1:8080\r\n"
                                        "Accept: */*\r\n"
                                        "Referer:http://127.0.0.1:8080/\r\n"
                                        "User-Agent: Mozilla/4.0 (compatible; MSIE 5.00; Windows 98)\r\n"
                                        "Pragma: no-cache\r\n"
                                        "Cache-Control: no-cache\r\n"
                                        "Connection: close\r\n"
                                        "\r\n"));
    // A referer with a line break is left out rather than sent.
    e.start(ParseProbeUrl(s("http://h/x")), s("http://h/\r\nX: y"), {}, {});
    EXPECT_FALSE(e.connected().contains("X: y"));
}

TEST(ProbeEngine, HttpReplies)
{
    struct Row {
        const char *name;
        QList<QByteArray> chunks;
        bool closeAfter;
        const char *size;
        const char *redirect;
        const char *follow;
    };
    const Row rows[] = {
        {"200 with length", {"HTTP/1.1 200 OK\r\nContent-Length: 512\r\nConnection: close\r\n\r\n"}, false, "512", "", ""},
        {"split headers", {"HTTP/1.1 200 OK\r\nCont", "ent-Length: 51", "2\r\n", "\r\n"}, false, "512", "", ""},
        {"bare line feeds", {"HTTP/1.1 200 OK\nContent-Length: 7\n\n"}, false, "7", "", ""},
        {"no reason phrase", {"HTTP/1.1 200\r\nContent-Length: 9\r\n\r\n"}, false, "9", "", ""},
        {"HTTP/1.0 200", {"HTTP/1.0 200 OK\r\nContent-Length: 1000\r\n\r\n"}, false, "1000", "", ""},
        {"HTTP/1.0 404", {"HTTP/1.0 404 Not Found\r\n\r\n"}, false, "文件不存在", "", ""},
        {"no length", {"HTTP/1.1 200 OK\r\n\r\n"}, false, "未知", "", ""},
        {"empty length", {"HTTP/1.1 200 OK\r\nContent-Length: \r\n\r\n"}, false, "未知", "", ""},
        {"odd length", {"HTTP/1.1 200 OK\r\nContent-Length: 12abc\r\n\r\n"}, false, "未知", "", ""},
        {"content location",
         {"HTTP/1.1 200 OK\r\nContent-Location: http://m/x.mp3\r\nContent-Length: 3\r\n\r\n"}, false, "3", "http://m/x.mp3", ""},
        {"301", {"HTTP/1.1 301 Moved\r\nLocation: http://other:81/b.mp3\r\n\r\n"}, false, "未知", "http://other:81/b.mp3", "http://other:81/b.mp3"},
        {"302 relative", {"HTTP/1.1 302 Found\r\nLocation: /b/c.mp3\r\n\r\n"}, false, "未知", "/b/c.mp3", "http://host:8000/b/c.mp3"},
        {"303", {"HTTP/1.1 303 See Other\r\nlocation: d.mp3\r\n\r\n"}, false, "未知", "d.mp3", "http://host:8000/a/d.mp3"},
        {"307", {"HTTP/1.1 307 Temporary\r\nLocation: https://s/x\r\n\r\n"}, false, "未知", "https://s/x", "https://s/x"},
        {"308", {"HTTP/1.1 308 Permanent\r\nLocation: http://p/x\r\n\r\n"}, false, "未知", "http://p/x", "http://p/x"},
        {"redirect to ftp is named, not followed", {"HTTP/1.1 302 Found\r\nLocation: ftp://f/x\r\n\r\n"}, false, "未知", "ftp://f/x", ""},
        {"Content-Location is no Location", {"HTTP/1.1 302 Found\r\nContent-Location: /z\r\n\r\n"}, false, "未知", "", ""},
        {"401", {"HTTP/1.1 401 Unauthorized\r\n\r\n"}, false, "访问被拒绝", "", ""},
        {"403", {"HTTP/1.1 403 Forbidden\r\n\r\n"}, false, "文件禁止访问", "", ""},
        {"404", {"HTTP/1.1 404 Not Found\r\n\r\n"}, false, "文件不存在", "", ""},
        {"500", {"HTTP/1.1 500 Oops\r\n\r\n"}, false, "未知", "", ""},
        {"interim reply first", {"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\n"}, false, "4", "", ""},
        {"not HTTP", {"SSH-2.0-x\r\n\r\n"}, false, "未知", "", ""},
        {"clean close", {}, true, "未知", "", ""},
        {"close in the head", {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n"}, true, "未知", "", ""},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        ProbeEngine e;
        e.start(ParseProbeUrl(s("http://host:8000/a/b.mp3")), s("http://host:8000/"), {}, {});
        e.connected();
        for (const QByteArray &chunk : r.chunks) {
            EXPECT_FALSE(e.finished());
            EXPECT_TRUE(e.received(chunk).isEmpty());
        }
        if (r.closeAfter)
            e.closed();
        ASSERT_TRUE(e.finished());
        EXPECT_EQ(e.sizeResult(), s(r.size));
        EXPECT_EQ(e.redirectResult(), s(r.redirect));
        EXPECT_EQ(e.followUrl(), s(r.follow));
    }
}

TEST(ProbeEngine, FtpDialogues)
{
    // Each step: what arrives, what goes out in answer.
    using Step = std::pair<QByteArray, QByteArray>;
    struct Row {
        const char *name;
        const char *url;
        QList<Step> steps;
        const char *size; // nullptr: still running
    };
    const Row rows[] = {
        {"login and size", "ftp://h/pub/a.mp3",
         {{"220 hello\r\n", "USER anonymous\r\n"}, {"331 password\r\n", "PASS guest\r\n"},
          {"230 in\r\n", "TYPE I\r\n"}, {"200 binary\r\n", "SIZE /pub/a.mp3\r\n"}, {"213 4096\r\n", ""}}, "4096"},
        {"multi-line greeting in pieces sends USER once", "ftp://h/a",
         {{"220-Welcome\r\n", ""}, {"220-rules\r\n  no spaces here\r\n22", ""}, {"0 ready\r\n", "USER anonymous\r\n"},
          {"220 again\r\n", ""}}, nullptr},
        {"reply split mid-line", "ftp://h/a",
         {{"2", ""}, {"20 hi", ""}, {"\r\n", "USER anonymous\r\n"}}, nullptr},
        {"no password needed", "ftp://h/a",
         {{"220 hi\r\n", "USER anonymous\r\n"}, {"230 in\r\n", "TYPE I\r\n"}}, nullptr},
        {"missing file", "ftp://h/a",
         {{"220 hi\r\n", "USER anonymous\r\n"}, {"331 p\r\n", "PASS guest\r\n"}, {"230 in\r\n", "TYPE I\r\n"},
          {"200 ok\r\n", "SIZE /a\r\n"}, {"550 no such file\r\n", ""}}, "不存在"},
        {"login refused", "ftp://h/a",
         {{"220 hi\r\n", "USER anonymous\r\n"}, {"331 p\r\n", "PASS guest\r\n"}, {"530 Login incorrect.\r\n", ""}}, "访问被拒绝"},
        {"busy server", "ftp://h/a", {{"421 too many users\r\n", ""}}, "未知"},
        {"multi-line 213", "ftp://h/a",
         {{"220 hi\r\n", "USER anonymous\r\n"}, {"331 p\r\n", "PASS guest\r\n"}, {"230 in\r\n", "TYPE I\r\n"},
          {"200 ok\r\n", "SIZE /a\r\n"}, {"213-size\r\n213 77 \r\n", ""}}, "77"},
        {"credentials of the address", "ftp://joe:s3cret@h/a",
         {{"220 hi\r\n", "USER joe\r\n"}, {"331 p\r\n", "PASS s3cret\r\n"}}, nullptr},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        const ProbeAddress a = ParseProbeUrl(s(r.url));
        ProbeEngine e;
        e.start(a, {}, a.hasCredentials ? a.user : s("anonymous"), a.hasCredentials ? a.password : s("guest"));
        EXPECT_TRUE(e.connected().isEmpty());
        for (const Step &st : r.steps) {
            SCOPED_TRACE(st.first.toStdString());
            EXPECT_EQ(e.received(st.first), st.second);
        }
        EXPECT_EQ(e.finished(), r.size != nullptr);
        if (r.size) {
            EXPECT_EQ(e.sizeResult(), s(r.size));
        }
    }
}

TEST(ProbeEngine, EndlessRepliesAreCutOff)
{
    // A server that keeps talking without ever giving the reply a step waits for: each line
    // is consumed at once, so only a count of everything read can end the probe.
    struct Row {
        const char *name;
        const char *url;
        QByteArray first;
        QByteArray again;
    };
    const Row rows[] = {
        {"FTP multi-line greeting that never ends", "ftp://h/a", "220-Welcome\r\n", "220-more rules to read\r\n"},
        {"FTP lines without a code", "ftp://h/a", "220 hi\r\n", "just chatting along\r\n"},
        {"HTTP interim replies for ever", "http://h/a", "HTTP/1.1 100 Continue\r\n\r\n", "HTTP/1.1 102 Processing\r\n\r\n"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        ProbeEngine e;
        e.start(ParseProbeUrl(s(r.url)), {}, s("anonymous"), s("guest"));
        e.connected();
        e.received(r.first);
        qsizetype sent = 0;
        while (!e.finished() && sent < 1024 * 1024) {
            e.received(r.again);
            sent += r.again.size();
        }
        EXPECT_TRUE(e.finished());
        EXPECT_LT(sent, 128 * 1024);
        EXPECT_EQ(e.sizeResult(), s("未知"));
        EXPECT_LT(e.takeTranscript().size(), 128 * 1024);
    }
}

TEST(ProbeEngine, TranscriptMasksThePassword)
{
    ProbeEngine e;
    e.start(ParseProbeUrl(s("ftp://h/a")), {}, s("joe"), s("s3cret"));
    e.connected();
    e.received("220 hi\r\n");
    e.received("331 p\r\n");
    const QString t = e.takeTranscript();
    EXPECT_TRUE(t.contains(s("▲USER joe")));
    EXPECT_TRUE(t.contains(s("▲PASS ******")));
    EXPECT_FALSE(t.contains(s("s3cret")));
}

TEST(ProbeEngine, RefusedInputSendsNothing)
{
    const std::pair<const char *, const char *> cases[] = {
        {"http://h/a.mp3\r\nX: 1", "anonymous"},
        {"ftp://h/a%0D%0ADELE%20b", "anonymous"},
        {"ftp://h/a", "joe\r\nDELE b"},
    };
    for (const auto &[url, user] : cases) {
        SCOPED_TRACE(url);
        ProbeEngine e;
        e.start(ParseProbeUrl(s(url)), {}, s(user), {});
        EXPECT_TRUE(e.finished());
        EXPECT_EQ(e.sizeResult(), s("未知"));
        EXPECT_TRUE(e.connected().isEmpty());
        EXPECT_TRUE(e.received("220 hi\r\n").isEmpty());
    }
}
