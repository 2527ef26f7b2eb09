// The MP3 search window with the real main window: result links, the page walk, the analysis
// of intermediate pages from the scripted server, clearing under running fetches, and the
// export into the play list and the database. The browser is a stand-in here (the real one
// runs under Xvfb in search_browser_xvfb_test.cpp).
#include "network/lyric_window.h"
#include "network/mp3_search.h"
#include "network/web_search_settings.h"
#include "platform/runtime/forms.h"
#include "tests/library/main_form/library_fixture.h"
#include "tests/support/http_fixture_server.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

// CollectResultLinks takes only links whose title carries this text; anchors with another title or
// none are passed over.
const QString kTitle = QStringLiteral("请点击左键！来源网址");

// One scripted page: the links it reports when loaded and the address its next-page link opens. An
// empty next marks the last page of a walk.
struct FakePage {
    QList<PageAnchor> anchors;
    QString next; // the page its "下一页" leads to
};
// Keyed by the full address string that navigate() receives. It lives outside the fixture because
// the browser factory is a plain function that can carry no state; SetUp() empties it for each
// test.
QHash<QString, FakePage> g_pages;
int g_browsers = 0;

// Serves the pages of g_pages as a browser would: completion from the event loop.
class FakeBrowser : public SearchBrowser {
public:
    // The widget is a child of parent, so Qt may destroy it before this object. The QPointer then
    // turns null and the delete in the destructor does nothing.
    explicit FakeBrowser(QWidget *parent) : m_widget(new QWidget(parent)) { ++g_browsers; }
    ~FakeBrowser() override { delete m_widget.data(); }
    QWidget *widget() override { return m_widget; }
    void navigate(const QUrl &url) override
    {
        // The links are copied now, so a later navigate() can't change what this load reports. An
        // address missing from g_pages still completes, with an empty list.
        m_current = url.toString();
        const QList<PageAnchor> anchors = g_pages.value(m_current).anchors;
        // The zero timer delays completion until control is back in the event loop, so the handler
        // never runs inside navigate(). With m_widget as context, a pending call is dropped once
        // the widget is gone.
        QTimer::singleShot(0, m_widget, [this, anchors] {
            if (m_complete)
                m_complete(anchors);
        });
    }
    void setPageComplete(std::function<void(const QList<PageAnchor> &)> handler) override { m_complete = handler; }
    void clickAnchorWithText(const QString &text, std::function<void(bool)> found) override
    {
        // Other link texts count as not found, as does a page without a next address.
        const QString next = text == u"下一页" ? g_pages.value(m_current).next : QString();
        QTimer::singleShot(0, m_widget, [this, next, found] {
            // The answer comes before the navigation starts, so the caller knows whether the click
            // hit before the next page can complete.
            found(!next.isEmpty());
            if (!next.isEmpty())
                navigate(QUrl(next));
        });
    }

private:
    QPointer<QWidget> m_widget;
    QString m_current;
    std::function<void(const QList<PageAnchor> &)> m_complete;
};

SearchBrowser *makeFake(QWidget *parent)
{
    return new FakeBrowser(parent);
}

// Builds a link that passes the title filter. The added " x" makes the title longer than the
// marker, so a comparison for equality would reject it.
PageAnchor result(const QString &text, const QString &href)
{
    return {kTitle + QStringLiteral(" x"), text, href};
}

class Mp3Search : public LibraryTest {
public:
    void SetUp() override
    {
        // The base fixture comes first; the factory and the service base must be in place before a
        // test opens a search window, which loads its start page by itself.
        LibraryTest::SetUp();
        g_pages.clear();
        g_browsers = 0;
        SearchBrowserModule::setFactoryForTests(&makeFake);
        WebSearchSettings::SetServiceBase(server.url(QStringLiteral("/")).toString());
    }
    void TearDown() override
    {
        // Windows opened through the main window's menus are owned by no test variable, so they
        // are found by object name and deleted here, before the factory is reset and the base
        // fixture ends.
        for (QWidget *w : Forms::All())
            if (w->objectName() == u"TopMP3" || w->objectName() == u"Song")
                delete w;
        SearchBrowserModule::setFactoryForTests(nullptr);
        LibraryTest::TearDown();
    }
    // A result link to the intermediate page /rN.htm, which links to /Music/SongN.MP3.
    QString resultLink(int n)
    {
        // The route is registered without the query, while the link carries one ending in
        // "tn=sousg,1", the marker CollectResultLinks looks for. For n = 2 the link ends in
        // /r2.htm?id=2&tn=sousg,1. Calling it twice with the same n gives the same link, which the
        // walk test uses as a duplicate.
        const QString path = QStringLiteral("/r%1.htm").arg(n);
        server.route(path, HttpScript::typed(QStringLiteral("<a href=\"/Music/Song%1.MP3\">下载</a>").arg(n).toUtf8()));
        return server.url(path).toString() + QStringLiteral("?id=%1&tn=sousg,1").arg(n);
    }
    QString songUrl(int n) const { return server.url(QStringLiteral("/Music/Song%1.MP3").arg(n)).toString(); }
    // Rows count from 1. Column 0 is the row's text, 1 its address and 2 the state of its
    // analysis.
    static QStringList column(const TopMP3 *w, int sub)
    {
        QStringList out;
        for (int i = 1; i <= w->ListView1->ListItems().Count(); ++i) {
            const ListItem item = w->ListView1->ListItems().Item(i);
            out << (sub == 0 ? item.Text() : item.SubItems(sub));
        }
        return out;
    }
    // Opens the window the way a user does, through the menu. The check here doesn't end the test,
    // so callers must still assert that the result isn't null.
    TopMP3 *open()
    {
        form->menu搜索TopMp3->trigger();
        auto *w = Forms::Find<TopMP3>(QStringLiteral("TopMP3"));
        EXPECT_NE(w, nullptr);
        return w;
    }
    HttpFixtureServer server;
};

TEST_F(Mp3Search, ResultLinksAreFilteredAndListedOnce)
{
    // With an empty service base no page is loaded, so the rows come only from the links handed to
    // CollectResultLinks below.
    WebSearchSettings::SetServiceBase(QString());
    TopMP3 w;
    QAbstractItemModelTester tester(w.ListView1->listModel(), QAbstractItemModelTester::FailureReportingMode::Warning);
    const QString a = QStringLiteral("http://h/p?x=1&tn=sousg,1");
    // Seven links go in and two rows come out. The second link differs from the first only in
    // letter case and counts as the same, so the first one's text and address stay.
    w.CollectResultLinks({
        result(QStringLiteral(" Song A "), a),
        result(QStringLiteral("Song A again"), QStringLiteral("HTTP://H/P?X=1&TN=SOUSG,1")), // same key
        result(QStringLiteral("No marker"), QStringLiteral("http://h/q?x=2")),
        result(QString(), QStringLiteral("http://h/r?&tn=sousg,3")),                        // no text
        {QStringLiteral("other title"), QStringLiteral("T"), QStringLiteral("http://h/s?&tn=sousg,4")},
        {QString(), QStringLiteral("T"), QStringLiteral("http://h/t?&tn=sousg,5")},         // no title
        result(QStringLiteral("Song B"), QStringLiteral("http://h/b?&tn=sousg,6")),
    });
    EXPECT_EQ(column(&w, 0), (QStringList{QStringLiteral("Song A"), QStringLiteral("Song B")}));
    EXPECT_EQ(column(&w, 1), (QStringList{a, QStringLiteral("http://h/b?&tn=sousg,6")}));
    EXPECT_EQ(w.Label1->text(), QStringLiteral("2"));
    // Without a service the window says so and loads no browser.
    EXPECT_EQ(w.WebBrowser1, nullptr);
    EXPECT_EQ(w.LabelNoBrowser->text(), WebSearchSettings::noServiceText());
    EXPECT_EQ(g_browsers, 0);

    // The search also claims the row it returns by setting its state, which is why the same call
    // moves on to row 2 and then gives 0 when no unclaimed row is left.
    EXPECT_EQ(w.查找没有下载网址的INDEX(), 1);
    EXPECT_EQ(w.ListView1->ListItems().Item(1).SubItems(2), QStringLiteral("正在分析..."));
    EXPECT_EQ(w.查找没有下载网址的INDEX(), 2);
    EXPECT_EQ(w.查找没有下载网址的INDEX(), 0);
}

TEST_F(Mp3Search, WalkAnalyseAndExportThroughTheMainWindow)
{
    const QString start = WebSearchSettings::StartPage();
    const QString page2 = server.url(QStringLiteral("/page2")).toString();
    // The next-page anchor has an empty title, so it drives the walk without becoming a row. Page
    // 2 repeats one song of page 1, so 2 + 2 links make 3 rows.
    g_pages[start] = {{result(QStringLiteral("歌1"), resultLink(1)), result(QStringLiteral("歌2"), resultLink(2)),
                       {QStringLiteral(""), QStringLiteral("下一页"), page2}},
                      page2};
    g_pages[page2] = {{result(QStringLiteral("歌2"), resultLink(2)), result(QStringLiteral("歌3"), resultLink(3))}, QString()};

    TopMP3 *w = open();
    ASSERT_NE(w, nullptr);
    QAbstractItemModelTester tester(w->ListView1->listModel(), QAbstractItemModelTester::FailureReportingMode::Warning);
    // The first page arrives without a click; Command1 is needed only for the pages after it.
    ASSERT_TRUE(TestEnv::waitFor([&] { return w->ListView1->ListItems().Count() == 2; }));

    bool walked = false;
    // Connected before the click so that the end of the walk can't be missed.
    QObject::connect(w, &TopMP3::walkEnded, [&] { walked = true; });
    w->Command1->click();
    EXPECT_FALSE(w->Command1->isEnabled());
    ASSERT_TRUE(TestEnv::waitFor([&] { return walked; }));
    EXPECT_TRUE(w->AllPagesDone);
    EXPECT_TRUE(w->Command1->isEnabled());
    EXPECT_EQ(column(w, 0), (QStringList{QStringLiteral("歌1"), QStringLiteral("歌2"), QStringLiteral("歌3")}));

    w->fetchTimeoutMs = 5000;
    w->Command2->click();
    int mostRunning = 0;
    // The running count is sampled at each poll, so a short peak may go unseen; that is why it is
    // only held against the upper limit.
    ASSERT_TRUE(TestEnv::waitFor([&] {
        mostRunning = std::max(mostRunning, w->fetches().running());
        return column(w, 2) == QStringList(3, QStringLiteral("已分析"));
    }));
    EXPECT_LE(mostRunning, PageFetchQueue::kMaxRunning);
    EXPECT_FALSE(w->Timer1.isActive());
    // The analysis has replaced each intermediate address with the song address found on that
    // page, made absolute against the server.
    EXPECT_EQ(column(w, 1), (QStringList{songUrl(1), songUrl(2), songUrl(3)}));
    // Each fetch sent the site root as Referer, without its last "/".
    EXPECT_EQ(server.lastHeader(QStringLiteral("/r1.htm"), "Referer"),
              server.url(QStringLiteral("/")).toString().chopped(1).toUtf8());

    // A row of the play list already holds the first song: it is skipped.
    form->addPathsToPlayList({songUrl(1)});
    // Counted after the first song was put into the play list, so exporting three rows may add
    // only two.
    const int before = form->ListView1->ListItems().Count();
    MsgBoxTestHook::Clear();
    w->Command3->click();
    EXPECT_EQ(prompts(), QStringList{QStringLiteral("OK!")});
    EXPECT_EQ(MsgBoxTestHook::Records().at(0).buttons, Vb::vbInformation);
    EXPECT_EQ(form->ListView1->ListItems().Count(), before + 2);
    // Keys keep the address's letter case; names are the songs'; every row has its record.
    const ListItem second = form->ListView1->ListItems().Item(songUrl(2));
    ASSERT_FALSE(second.isNull());
    EXPECT_EQ(second.Text(), QStringLiteral("歌2"));
    EXPECT_EQ(second.SubItems(2), QStringLiteral("MP3"));
    EXPECT_GT(second.Tag().toLongLong(), 0);
    QStringList stored;
    // Address and name are joined so that both must match in the same record.
    for (const auto &r : records(Module1::CurrentAlbum))
        stored << r.文件路径网址 + QLatin1Char('|') + r.文件名;
    EXPECT_TRUE(stored.contains(songUrl(2) + QStringLiteral("|歌2"))) << stored.join(u',').toStdString();
    EXPECT_TRUE(stored.contains(songUrl(3) + QStringLiteral("|歌3"))) << stored.join(u',').toStdString();

    // Exporting again adds nothing and still reports.
    MsgBoxTestHook::Clear();
    w->Command3->click();
    EXPECT_EQ(prompts(), QStringList{QStringLiteral("OK!")});
    EXPECT_EQ(form->ListView1->ListItems().Count(), before + 2);
}

TEST_F(Mp3Search, TheFirstResultPageShowsWholeNamesAndAddresses)
{
    const QString start = WebSearchSettings::StartPage();
    // The extra query lengthens the address only; the server still finds the page by its path.
    g_pages[start] = {{result(QStringLiteral("一首名字相当长的歌曲 with a long title"), resultLink(1) + QStringLiteral("&long=query")),
                       result(QStringLiteral("歌2"), resultLink(2))},
                      QString()};
    TopMP3 *w = open();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(TestEnv::waitFor([&] { return w->ListView1->ListItems().Count() == 2; }));
    // Lets pending events run, so that a column resize still queued is done before the widths are
    // measured.
    QApplication::processEvents();
    // Each column is at least as wide as the view itself would make it for its cells.
    QHeaderView *header = w->ListView1->header();
    const QAbstractItemView *view = w->ListView1;
    // Takes the number of leading columns to check: two after loading, and all three once the
    // analysis has filled the state column.
    const auto expectWholeCells = [&](int columns) {
        for (int c = 0; c < columns; ++c)
            EXPECT_GE(header->sectionSize(c), view->sizeHintForColumn(c)) << "column " << c;
    };
    expectWholeCells(2);
    // Makes sure the check above means something: the addresses need more room than the header
    // caption, so a column sized to its caption alone would fail.
    EXPECT_GT(view->sizeHintForColumn(1), header->sectionSizeHint(1));

    // The analysis puts longer addresses into the rows: the columns fit them at its end.
    const QString longSong = QStringLiteral("/Music/%E4%B8%80%E9%A6%96%E5%BE%88%E9%95%BF%E7%9A%84%E6%AD%8C%20with%20a%20"
                                            "very%20long%20name%20indeed%20to%20be%20cut%20short.MP3");
    // Replaces the page that resultLink(2) registered, so it has to come after that call.
    server.route(QStringLiteral("/r2.htm"), HttpScript::typed(QStringLiteral("<a href=\"%1\">下载</a>").arg(longSong).toUtf8()));
    w->fetchTimeoutMs = 5000;
    w->Command2->click();
    ASSERT_TRUE(TestEnv::waitFor([&] { return column(w, 2) == QStringList(2, QStringLiteral("已分析")); }));
    ASSERT_TRUE(column(w, 1).at(1).endsWith(QStringLiteral("short.MP3"))) << column(w, 1).at(1).toStdString();
    // The outcome of the wait is ignored on purpose; if the resize never comes, the check below
    // reports the column.
    TestEnv::waitFor([&] { return header->sectionSize(1) >= view->sizeHintForColumn(1); }, 5000);
    expectWholeCells(3);
}

TEST_F(Mp3Search, ClearingCancelsFetchesSoTheyNeverWriteIntoNewRows)
{
    WebSearchSettings::SetServiceBase(QString());
    TopMP3 w;
    // The 24 bytes of this page go out four at a time, 30 ms apart, which keeps the fetches busy
    // long enough to be cleared midway.
    HttpScript slow = HttpScript::typed("<a href=\"/old.mp3\">x</a>");
    slow.pieceBytes = 4;
    slow.pieceDelayMs = 30;
    QList<PageAnchor> anchors;
    // Twelve rows are twice the number of fetches that may run together, so some have to wait in
    // the queue.
    for (int n = 1; n <= 12; ++n) {
        const QString path = QStringLiteral("/slow%1.htm").arg(n);
        server.route(path, slow);
        anchors << result(QStringLiteral("s%1").arg(n), server.url(path).toString() + QStringLiteral("?&tn=sousg,"));
    }
    w.CollectResultLinks(anchors);
    w.Command2_Click();
    ASSERT_TRUE(TestEnv::waitFor([&] { return w.fetches().running() == PageFetchQueue::kMaxRunning; }));
    EXPECT_GT(w.fetches().waiting(), 0);
    w.Command4_Click();
    // Read straight after the click with no event loop in between: clearing must empty the queue
    // before it returns.
    EXPECT_EQ(w.fetches().running(), 0);
    EXPECT_EQ(w.fetches().waiting(), 0);
    EXPECT_EQ(w.Label1->text(), QStringLiteral("0"));

    // The same results again, waiting for analysis: nothing of the old fetches reaches them.
    w.CollectResultLinks(anchors);
    // Waits until the server sees the old connections closed, then lets events run for another 300
    // ms under a condition that never holds, giving a late result time to show up.
    ASSERT_TRUE(TestEnv::waitFor([&] { return server.openConnections() == 0; }));
    TestEnv::waitFor([] { return false; }, 300);
    // The new rows have the same keys as the old ones, so a stray result could find them; empty
    // states prove that none did.
    EXPECT_EQ(column(&w, 2), QStringList(12, QString()));
    // Rows 1 to 6 took the running places, so row 7 was still queued when the list was cleared and
    // its request must never have been sent.
    EXPECT_EQ(server.requestCount(QStringLiteral("/slow7.htm")), 0);
}

TEST_F(Mp3Search, TwentyFiveRowsStartInThreeTicksAndSixRunAtOnce)
{
    WebSearchSettings::SetServiceBase(QString());
    TopMP3 w;
    HttpScript silent;
    // No fetch ever finishes, so no running place becomes free and the counts below stay exact.
    silent.neverAnswer = true;
    server.route(QStringLiteral("/wait.htm"), silent);
    QList<PageAnchor> anchors;
    // All rows share one route; the number in the query keeps their addresses distinct, or they
    // would collapse into one row.
    for (int n = 1; n <= 25; ++n)
        anchors << result(QStringLiteral("s%1").arg(n), server.url(QStringLiteral("/wait.htm")).toString() +
                                                          QStringLiteral("?n=%1&tn=sousg,").arg(n));
    w.CollectResultLinks(anchors);
    w.fetchTimeoutMs = 60000;
    w.Command2_Click();
    // Running totals of claimed rows: each tick takes up to ten, so the third finds only five left
    // and stops the timer.
    const int expected[] = {10, 20, 25};
    for (int tick = 0; tick < 3; ++tick) {
        EXPECT_TRUE(w.Timer1.isActive()) << tick;
        // Called directly instead of waiting for the timer, so exactly one tick happens per round.
        w.Timer1_Timer();
        EXPECT_EQ(column(&w, 2).count(QStringLiteral("正在分析...")), expected[tick]) << tick;
    }
    EXPECT_FALSE(w.Timer1.isActive());
    EXPECT_EQ(w.fetches().running(), PageFetchQueue::kMaxRunning);
    // All 25 rows were handed to the queue: 6 run and 19 wait. The claimed state therefore covers
    // waiting fetches too.
    EXPECT_EQ(w.fetches().waiting(), 19);
}

TEST_F(Mp3Search, ExportKeepsTheAddressCaseAndDropsControlCharacters)
{
    WebSearchSettings::SetServiceBase(QString());
    TopMP3 w;
    // The rows are put straight into the list, since the export reads only text, address and state
    // and needs no earlier search.
    ListItem row = w.ListView1->ListItems().Add(QStringLiteral("k"), QStringLiteral("Song"));
    // Outer spaces and the line break inside must go while the capitals stay: "A\r\nB.MP3" becomes
    // "AB.MP3".
    row.setSubItems(1, QStringLiteral(" http://Host/Dir/A\r\nB.MP3 "));
    row.setSubItems(2, QStringLiteral("已分析"));
    ListItem waiting = w.ListView1->ListItems().Add(QStringLiteral("k2"), QStringLiteral("Other"));
    waiting.setSubItems(1, QStringLiteral("http://host/other.mp3"));
    // Any state other than the analysed one keeps a row out of the export, even if it holds a
    // usable address.
    waiting.setSubItems(2, QStringLiteral("下载失败"));
    const int before = form->ListView1->ListItems().Count();
    w.Command3_Click();
    ASSERT_EQ(form->ListView1->ListItems().Count(), before + 1);
    const ListItem added = form->ListView1->ListItems().Item(before + 1);
    EXPECT_EQ(added.Key(), QStringLiteral("http://Host/Dir/AB.MP3"));
    EXPECT_EQ(added.Text(), QStringLiteral("Song"));
    EXPECT_EQ(prompts(), QStringList{QStringLiteral("OK!")});
    // The button has to be usable again once the export is over.
    EXPECT_TRUE(w.Command3->isEnabled());
}

TEST_F(Mp3Search, TheLyricMenuAsksForTheSelectedEntryWithoutExtension)
{
    struct Row {
        // The second entry shows that only the last extension is cut: "a.b.mp3" asks for "a.b",
        // not "a".
        QString text, name;
    } rows[] = {{QStringLiteral("song.mp3"), QStringLiteral("song")}, {QStringLiteral("a.b.mp3"), QStringLiteral("a.b")}};
    for (const Row &r : rows) {
        // Each round leaves a single row, so the selected entry is the one under test.
        form->ListView1->ListItems().Clear();
        ListItem item = form->ListView1->ListItems().Add(QStringLiteral("/m/") + r.text, r.text);
        form->ListView1->setSelectedItem(item);
        form->menu搜索歌词->trigger();
        auto *song = Forms::Find<Song>(QStringLiteral("Song"));
        ASSERT_NE(song, nullptr);
        EXPECT_TRUE(song->isVisible());
        EXPECT_EQ(song->Text1->text(), r.name);
    }
    EXPECT_TRUE(prompts().isEmpty()) << prompts().join(u',').toStdString();
}

} // namespace
