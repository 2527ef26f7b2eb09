// The page fetch of a search result: header kinds, link collection, and real fetches from the
// scripted server (status texts, Referer, time-out, six at once, cancelling).
#include "network/page_fetch.h"
#include "platform/runtime/app.h"
#include "tests/support/http_fixture_server.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>

namespace {

TEST(PageFetch, KindFromHeaders)
{
    struct Row {
        const char *headers;
        const char *kind;
        double length;
    } rows[] = {
        {"Content-Type: text/html; charset=gb2312\r\n", "网页", -1},
        {"Content-Type: text/plain\r\n", "图片", -1},
        {"content-type: application/octet-stream\r\n", "图片", -1},
        {"Content-Type: audio/mpeg\r\n", "audio/mpeg", -1},
        {"Content-Type: text/htm\r\n", "网页", -1}, // part of a list entry counts as found
        {"Content-Type: IMAGE/GIF\r\n", "图片", -1},
        {"Content-Length: 12345\r\n", "", 12345},
        {"Content-Length: many\r\nContent-Type: text/xml\r\n", "网页", -1},
        {"Content-Type: audio/mpeg\r\nContent-Type: text/html\r\n", "网页", -1}, // the later line wins
        {"Date: Mon, 01 Jan 2024 10:00:00 GMT\r\n", "", -1}, // more than one ":" is skipped
    };
    for (const Row &r : rows) {
        double length = -1;
        EXPECT_EQ(FormXMLDownPIC::ParseResponseHeaders(QString::fromUtf8(r.headers), &length), QString::fromUtf8(r.kind))
            << r.headers;
        EXPECT_EQ(length, r.length) << r.headers;
    }
    EXPECT_EQ(FormXMLDownPIC::sizeText(12345), QStringLiteral("12.056KB"));
}

TEST(PageFetch, FirstHttpLinkOfAPage)
{
    const QString page = QStringLiteral("http://host/a/b/c.htm");
    struct Row {
        const char *html;
        const char *filter;
        const char *link;
    } rows[] = {
        {"<a href='a.htm'>x</a> <img src=\"http://cdn/p.gif\">", "", "http://host/a/b/a.htm"},
        {"<A HREF = \"/s/song.mp3\" >go</A>", "", "http://host/s/song.mp3"},
        {"<a href=\"../up.mp3\">x</a>", "", "http://host/a/up.mp3"},
        {"<a href=\"HTTP://other/x.mp3\">x</a>", "", "HTTP://other/x.mp3"},
        {"<a href=\"javascript:go()\">x</a><a href=\"mailto:a@b\">y</a>", "", ""},
        {"<a href=\"a.htm\">x</a><a href=\"b.mp3\">y</a>", ".mp3", "http://host/a/b/b.mp3"},
        {"<script src=\"http://cdn/x.js\"></script>", "", "http://cdn/x.js"},
        {"<p>no links</p>", "", ""},
        // A line break inside a quoted address rejects it; the next link is taken.
        {"<a href=\"http://evil/a\r\nSet-Cookie: x.mp3\">x</a> <a href=\"ok.mp3\">y</a>", "", "http://host/a/b/ok.mp3"},
        {"<a href=\"x.mp3", "", ""}, // the page ends inside the value
    };
    for (const Row &r : rows)
        EXPECT_EQ(FormXMLDownPIC::ExtractPageLinks(QString::fromUtf8(r.html), page, QString::fromUtf8(r.filter)),
                  QString::fromUtf8(r.link))
            << r.html;
}

struct Outcome {
    QString size, link, status;
    bool linkSeen = false, finished = false;
};

class PageFetchServer : public ::testing::Test {
public:
    FormXMLDownPIC *fetch(Outcome &o)
    {
        auto *f = new FormXMLDownPIC;
        f->保存路径 = tmp() + QStringLiteral("/page.htm");
        f->文件自动重命名 = true;
        f->timeoutMs = 3000;
        QObject::connect(f, &FormXMLDownPIC::sizeKnown, [&o](const QString &t) { o.size = t; });
        QObject::connect(f, &FormXMLDownPIC::linkFound, [&o](const QString &u) {
            o.link = u;
            o.linkSeen = true;
        });
        QObject::connect(f, &FormXMLDownPIC::statusText, [&o](const QString &t) { o.status = t; });
        QObject::connect(f, &FormXMLDownPIC::finished, [&o] { o.finished = true; });
        return f;
    }
    Outcome run(const QString &path, const QString &referer = QString())
    {
        Outcome o;
        FormXMLDownPIC *f = fetch(o);
        f->启用反防盗链 = !referer.isEmpty();
        f->RefererUrl = referer;
        f->XML下载图片文件(server.url(path).toString());
        EXPECT_TRUE(TestEnv::waitFor([&] { return o.finished; }, 10000)) << path.toStdString();
        return o;
    }
    static QString tmp()
    {
        const QString t = QDir(App::Path()).filePath(QStringLiteral("tmp"));
        QDir().mkpath(t);
        return t;
    }
    HttpFixtureServer server;
};

TEST_F(PageFetchServer, StatusTextsOfTheResponses)
{
    server.route("/page.htm", HttpScript::typed("<a href=\"/real/song.mp3\">get</a>", "text/html; charset=gb2312"));
    server.route("/song.mp3", HttpScript::typed(QByteArray(12345, 'x'), "audio/mpeg"));
    server.route("/pic.gif", HttpScript::typed("GIF89a", "image/gif"));
    server.route("/plain", HttpScript::typed("text", ""));
    server.route("/empty", HttpScript::typed("", "text/html"));
    server.route("/none.htm", HttpScript::typed("<p>no link here</p>"));

    Outcome page = run("/page.htm");
    EXPECT_EQ(page.status, QStringLiteral("已分析"));
    EXPECT_EQ(page.link, server.url("/real/song.mp3").toString());

    Outcome song = run("/song.mp3");
    EXPECT_EQ(song.status, QStringLiteral("下载成功"));
    EXPECT_EQ(song.size, QStringLiteral("12.056KB"));
    EXPECT_FALSE(song.linkSeen); // the 网址 cell stays

    EXPECT_EQ(run("/pic.gif").status, QStringLiteral("下载成功"));
    EXPECT_EQ(run("/plain").status, QStringLiteral("不是网页"));
    EXPECT_EQ(run("/empty").status, QStringLiteral("下载出错"));
    EXPECT_EQ(run("/missing").status, QStringLiteral("下载失败"));

    Outcome none = run("/none.htm");
    EXPECT_EQ(none.status, QStringLiteral("已分析"));
    EXPECT_TRUE(none.linkSeen);
    EXPECT_EQ(none.link, QString());

    // The temporary files are gone again.
    EXPECT_TRUE(QDir(tmp()).isEmpty(QDir::Files));
}

TEST_F(PageFetchServer, RefererWithoutItsTrailingSlash)
{
    server.route("/page.htm", HttpScript::typed("<p></p>"));
    run("/page.htm", QStringLiteral("http://site.example/"));
    EXPECT_EQ(server.lastHeader("/page.htm", "Referer"), QByteArray("http://site.example"));
    run("/page.htm");
    EXPECT_EQ(server.lastHeader("/page.htm", "Referer"), QByteArray());
}

TEST_F(PageFetchServer, NoAnswerTimesOutAndNoServerFailsWithZero)
{
    HttpScript silent;
    silent.neverAnswer = true;
    server.route("/silent", silent);
    Outcome o;
    FormXMLDownPIC *f = fetch(o);
    f->timeoutMs = 200;
    f->XML下载图片文件(server.url("/silent").toString());
    ASSERT_TRUE(TestEnv::waitFor([&] { return o.finished; }, 10000));
    EXPECT_EQ(o.status, QStringLiteral("超时放弃"));

    // Nothing listens on port 1: no HTTP status at all.
    Outcome refused;
    FormXMLDownPIC *g = fetch(refused);
    g->XML下载图片文件(QStringLiteral("http://127.0.0.1:1/x"));
    ASSERT_TRUE(TestEnv::waitFor([&] { return refused.finished; }, 10000));
    EXPECT_EQ(refused.status, QStringLiteral("下载失败0"));

    // A page link to a local file is never read.
    Outcome local;
    FormXMLDownPIC *h = fetch(local);
    h->XML下载图片文件(QStringLiteral("file:///etc/passwd"));
    ASSERT_TRUE(TestEnv::waitFor([&] { return local.finished; }, 10000));
    EXPECT_EQ(local.status, QStringLiteral("下载失败0"));
}

TEST_F(PageFetchServer, SixRunAtOnceAndCancellingEndsAllSilently)
{
    HttpScript silent;
    silent.neverAnswer = true;
    server.route("/silent", silent);
    // The outcomes outlive the queue: its destructor cancels what still runs, which reports.
    std::vector<Outcome> outcomes(10);
    PageFetchQueue queue;
    for (Outcome &o : outcomes) {
        FormXMLDownPIC *f = fetch(o);
        f->timeoutMs = 60000;
        queue.enqueue(f, server.url("/silent").toString());
    }
    EXPECT_EQ(queue.running(), PageFetchQueue::kMaxRunning);
    EXPECT_EQ(queue.waiting(), 4);
    ASSERT_TRUE(TestEnv::waitFor([&] { return server.requestCount("/silent") == 6; }));
    queue.cancelAll();
    EXPECT_EQ(queue.running(), 0);
    EXPECT_EQ(queue.waiting(), 0);
    for (const Outcome &o : outcomes) {
        EXPECT_TRUE(o.finished);
        EXPECT_EQ(o.status, QString());
    }
    // None of the waiting ones started after the cancel.
    TestEnv::waitFor([] { return false; }, 100);
    EXPECT_EQ(server.requestCount("/silent"), 6);
}

TEST_F(PageFetchServer, AWaitingFetchStartsWhenOneEnds)
{
    HttpScript silent;
    silent.neverAnswer = true;
    server.route("/silent", silent);
    server.route("/page.htm", HttpScript::typed("<a href=\"x.mp3\">x</a>"));
    std::vector<Outcome> outcomes(7);
    PageFetchQueue queue;
    for (int i = 0; i < 7; ++i) {
        FormXMLDownPIC *f = fetch(outcomes[size_t(i)]);
        // The first six time out quickly; the seventh starts its own clock only when it starts.
        f->timeoutMs = i < 6 ? 150 : 5000;
        queue.enqueue(f, server.url(i < 6 ? "/silent" : "/page.htm").toString());
    }
    ASSERT_TRUE(TestEnv::waitFor([&] { return outcomes[6].finished; }, 10000));
    EXPECT_EQ(outcomes[6].status, QStringLiteral("已分析"));
    EXPECT_EQ(outcomes[0].status, QStringLiteral("超时放弃"));
}

} // namespace
