// The lyric window: cutting the lyric block, reducing it to text, and searches against the
// scripted server (size cap, short and error answers, the encoded name, no service set).
#include "network/lyric_window.h"
#include "network/web_search_settings.h"
#include "platform/runtime/app.h"
#include "platform/runtime/msg_box.h"
#include "platform/runtime/text.h"
#include "tests/support/http_fixture_server.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBrowser>

namespace {

// Checks the lyric code in two layers. The LyricCut tables feed HTML straight to the static
// functions that cut out the block, reduce it to text and build the kept page. The LyricSearch
// tests run a whole search in the window: search() enters a name, starts it and waits for
// searchDone, whose flag tells whether a lyric was shown. The service address and the time-out are
// static settings, so they are set before the window is built.
const QString kStart = QStringLiteral("<div class=\"pad10L\">");
const QString kEnd = QStringLiteral("<div style=\"padding-left:12px;padding-right:12px;\">");

TEST(LyricCut, MarkersAndBlocks)
{
    const WebSearchSettings::LyricMarkers m = WebSearchSettings::Markers();
    // The cut keeps the start marker and ends just before the end marker. Without a start marker
    // it begins at the top of the page, without an end marker it runs to the bottom. Closed
    // unnamed3 blocks go with their content while an unclosed one stays, font tags are removed,
    // and href= is taken out so that a link leads nowhere.
    struct Row {
        QString page, lyric;
    } rows[] = {
        {QStringLiteral("head") + kStart + QStringLiteral("lyric") + kEnd + QStringLiteral("tail"), kStart + QStringLiteral("lyric")},
        // Markers are found in any letter case.
        {QStringLiteral("head<DIV CLASS=\"PAD10L\">lyric"), QStringLiteral("<DIV CLASS=\"PAD10L\">lyric")},
        {QStringLiteral("no start marker") + kEnd + QStringLiteral("tail"), QStringLiteral("no start marker")},
        {kStart + QStringLiteral("no end marker"), kStart + QStringLiteral("no end marker")},
        {QStringLiteral("a<div class=\"unnamed3\" x>ad</div>b<div class=\"unnamed3\">ad2</div>c"), QStringLiteral("abc")},
        {QStringLiteral("a<div class=\"unnamed3\" open block"), QStringLiteral("a<div class=\"unnamed3\" open block")},
        {QStringLiteral("<font style=color:#e10900>red</FONT> <a href=x>"), QStringLiteral("red <a x>")},
        {QString(), QString()},
    };
    for (const Row &r : rows)
        EXPECT_EQ(Song::提取搜索歌词(r.page, m), r.lyric) << r.page.toStdString();
}

TEST(LyricCut, BlockReducedToText)
{
    // Script and style elements vanish with their content, and an unclosed script takes the rest
    // of the text with it. Entities become characters without being read as tags again: &lt;3 ends
    // up as <3, and &#26376; as 月.
    struct Row {
        QString html, text;
    } rows[] = {
        {QStringLiteral("line one<br>line two<BR/>three"), QStringLiteral("line one\nline two\nthree")},
        {QStringLiteral("<script>alert(1)</script>safe<SCRIPT src=x>evil()</SCRIPT>"), QStringLiteral("safe")},
        {QStringLiteral("a<style>p{}</style><b onclick=\"steal()\">b</b>"), QStringLiteral("ab")},
        {QStringLiteral("x<script>never closed"), QStringLiteral("x")},
        {QStringLiteral("Tom &amp; Jerry &lt;3 &#26376;"), QStringLiteral("Tom & Jerry <3 月")},
        {QStringLiteral("<p>verse</p><p>chorus</p>"), QStringLiteral("verse\n\nchorus")},
        {QStringLiteral("<a x>link</a>"), QStringLiteral("link")},
    };
    for (const Row &r : rows)
        EXPECT_EQ(Song::lyricText(r.html), r.text) << r.html.toStdString();
    // The page is built from plain text, so it escapes what looks like a tag and turns each line
    // break into a br element.
    EXPECT_EQ(Song::lyricPage(QStringLiteral("<b>\nx")),
              QStringLiteral("<html><head><meta charset=\"utf-8\"><title>歌词</title></head><body>\n&lt;b&gt;<br>\nx\n</body></html>\n"));
}

class LyricSearch : public ::testing::Test {
public:
    void SetUp() override
    {
        MsgBoxTestHook::Install();
        MsgBoxTestHook::Clear();
        WebSearchSettings::SetServiceBase(server.url(QStringLiteral("/")).toString());
        Song::setTimeoutMs(5000);
        song = std::make_unique<Song>();
    }
    void TearDown() override
    {
        // The window goes first, while the message box hook is still installed and can catch
        // anything it says on the way out.
        song.reset();
        Song::setTimeoutMs(50000);
        MsgBoxTestHook::Uninstall();
    }
    // Searches for name; whether a lyric was shown.
    bool search(const QString &name)
    {
        song->Text1->setText(name);
        bool done = false, shown = false;
        // The lambda writes to two locals of this function, so it has to be disconnected before
        // the function returns.
        auto c = QObject::connect(song.get(), &Song::searchDone, [&](bool s) {
            done = true;
            shown = s;
        });
        song->Command1_Click();
        // EXPECT is used because ASSERT cannot stand in a function that returns a value. Ten
        // seconds is longer than the five-second time-out, so a silent server still ends in
        // searchDone.
        EXPECT_TRUE(TestEnv::waitFor([&] { return done; }, 10000));
        QObject::disconnect(c);
        EXPECT_TRUE(song->Command1->isEnabled());
        return shown;
    }
    QString status() const { return song->Label1->text(); }
    static QString lyricFile() { return QDir(App::Path()).filePath(QStringLiteral("歌词.htm")); }

    HttpFixtureServer server;
    std::unique_ptr<Song> song;
};

TEST_F(LyricSearch, ALyricIsShownAsTextAndKeptAsPage)
{
    QByteArray page = "<html><script>x()</script>" + kStart.toUtf8() + "月亮<br>代表<script>evil()</script>我的心" + kEnd.toUtf8() + "</html>";
    // Padded with blanks to 150000 bytes: a large page that is still accepted, while the refusal
    // test uses 200001.
    page += QByteArray(150000 - page.size(), ' ');
    HttpScript s = HttpScript::typed(page);
    s.pieceBytes = 4096;
    server.route("/m", s);
    // The blank and the ampersand matter: sent as they are, the ampersand would end the value and
    // start another query key.
    ASSERT_TRUE(search(QStringLiteral("月亮 & me")));
    EXPECT_EQ(status(), QStringLiteral("下载成功！"));
    EXPECT_EQ(song->WebBrowser1->toPlainText(), QStringLiteral("月亮\n代表我的心"));
    // isVisibleTo asks whether the browser would be visible if the window were shown, so the check
    // works without showing it.
    EXPECT_TRUE(song->WebBrowser1->isVisibleTo(song.get()));
    EXPECT_FALSE(Text::readTextFile(lyricFile()).contains(QStringLiteral("script")));
    EXPECT_TRUE(Text::readTextFile(lyricFile()).contains(QStringLiteral("代表")));
    // The name went out percent-encoded, as the value of the last query key.
    const QByteArray head = server.requests().constLast();
    EXPECT_TRUE(head.contains("&word=%E6%9C%88%E4%BA%AE%20%26%20me HTTP/1.1")) << head.constData();
    EXPECT_TRUE(head.startsWith("GET /m?f=ms&tn=soump3lyric&ct=150994944&lf=2&rn=10&lm=-1&word=")) << head.constData();
    EXPECT_EQ(server.requestCount("/m"), 1);
}

TEST_F(LyricSearch, RefusedAndFailedAnswersShowNoLyric)
{
    struct Row {
        const char *name;
        HttpScript script;
        const char *status;
    };
    HttpScript big = HttpScript::typed("x");
    // Announces 200001 bytes but carries one, so the refusal must come from the announced length.
    // The next script announces nothing and has to be caught by counting what arrives.
    big.announcedLength = 200001;
    HttpScript endless = HttpScript::typed(QByteArray(200001, 'x'));
    endless.noLength = true;
    // The body holds the start marker, so it would pass for a lyric if the status were ignored.
    HttpScript error = HttpScript::typed(kStart.toUtf8() + "Not the lyric");
    error.status = 500;
    error.reason = "Server Error";
    HttpScript shortBody = HttpScript::typed(kStart.toUtf8() + QByteArray(1000, 'x'));
    // Far fewer bytes arrive than the 5000 announced. The part received must not be treated as a
    // complete page.
    shortBody.announcedLength = 5000;
    HttpScript empty = HttpScript::typed("");
    const Row rows[] = {
        {"announced too large", big, "文件太大！"},
        {"too large without length", endless, "文件太大！"},
        {"error status", error, "下载出错！"},
        {"short body", shortBody, "下载出错！"},
        {"empty body", empty, "文件可能不存在！"},
    };
    for (const Row &r : rows) {
        server.route("/m", r.script);
        EXPECT_FALSE(search(QString::fromUtf8(r.name))) << r.name;
        EXPECT_EQ(status(), QString::fromUtf8(r.status)) << r.name;
        EXPECT_FALSE(song->WebBrowser1->isVisibleTo(song.get())) << r.name;
        EXPECT_FALSE(QFile::exists(song->TempFilePath)) << r.name;
    }
    EXPECT_TRUE(MsgBoxTestHook::Records().isEmpty());
    EXPECT_FALSE(QFile::exists(lyricFile()));
}

TEST_F(LyricSearch, NoAnswerEndsAtTheTimeOutWithOneRequest)
{
    HttpScript silent;
    silent.neverAnswer = true;
    server.route("/m", silent);
    // Replaces the five seconds from SetUp before the search begins, and TearDown sets the usual
    // value again.
    Song::setTimeoutMs(200);
    EXPECT_FALSE(search(QStringLiteral("x")));
    EXPECT_EQ(status(), QStringLiteral("下载出错！"));
    // A single request shows that the search does not try again after timing out.
    EXPECT_EQ(server.requestCount("/m"), 1);
}

TEST_F(LyricSearch, APageWithoutLyricSaysSo)
{
    // The answer arrives intact, but nothing is left once the script is removed. This outcome is
    // told in a message box, unlike the failures above, which only change the status label.
    server.route("/m", HttpScript::typed("<script>only()</script>"));
    EXPECT_FALSE(search(QStringLiteral("x")));
    ASSERT_EQ(MsgBoxTestHook::Records().size(), 1);
    EXPECT_EQ(MsgBoxTestHook::Records().at(0).prompt, QStringLiteral("没有这方面歌词！"));
}

TEST_F(LyricSearch, BlankNameOrNoServiceFetchesNothing)
{
    song->Text1->setText(QStringLiteral("   "));
    // Called directly and not through search(), which would wait for a searchDone signal that a
    // blank name need not produce.
    song->Command1_Click();
    EXPECT_TRUE(song->Command1->isEnabled());
    WebSearchSettings::SetServiceBase(QString());
    EXPECT_FALSE(search(QStringLiteral("x")));
    EXPECT_EQ(status(), WebSearchSettings::noServiceText());
    EXPECT_EQ(server.requests().size(), 0);
}

TEST_F(LyricSearch, ClosingEndsTheSearchAndRemovesTheTemporaryFile)
{
    // Eight pieces with 50 ms after each keep the transfer going for about 400 ms, time enough to
    // close the window in the middle of it.
    HttpScript slow = HttpScript::typed(QByteArray(8000, 'x'));
    slow.pieceBytes = 1000;
    slow.pieceDelayMs = 50;
    server.route("/m", slow);
    song->Text1->setText(QStringLiteral("x"));
    song->Command1_Click();
    ASSERT_TRUE(TestEnv::waitFor([&] { return QFile::exists(song->TempFilePath) && status().startsWith(QStringLiteral("正在下载：")); }));
    song->close();
    // Checked right after close() without waiting, so ending the search and deleting the temporary
    // file must both happen within that call.
    EXPECT_FALSE(song->searching());
    EXPECT_FALSE(QFile::exists(song->TempFilePath));
}

} // namespace
