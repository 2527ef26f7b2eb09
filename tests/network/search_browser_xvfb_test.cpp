// The real search browser (QtWebEngine, loaded from its module) on pages of the scripted
// server: anchors read from the page, each result listed once, the walk along "下一页" ending
// on the last page, and a page that tries to open or close windows. Needs an X display: it
// runs as its own ctest entry under Xvfb and is skipped elsewhere.
#include "network/mp3_search.h"
#include "network/web_search_settings.h"
#include "platform/controls/list_view.h"
#include "tests/support/http_fixture_server.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QApplication>
#include <QFile>
#include <QPushButton>

namespace {

bool webEngineMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngineCore");
}

QByteArray resultAnchor(int n)
{
    return "<a title=\"请点击左键！来源网址 x\" href=\"/r" + QByteArray::number(n) + ".htm?id=" + QByteArray::number(n) +
           "&amp;tn=sousg,1\">歌" + QByteArray::number(n) + "</a>\n";
}

QByteArray page(const QByteArray &body)
{
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>\n" + body + "</body></html>";
}

TEST(SearchBrowser, NotMappedUntilTheSearchWindowNeedsIt)
{
    // The test program, like the player, starts without Chromium.
    EXPECT_FALSE(webEngineMapped());
}

TEST(SearchBrowserUnderXvfb, ResultsOfRealPagesAndTheWalkToTheLastPage)
{
    if (QGuiApplication::platformName() != u"xcb")
        GTEST_SKIP() << "needs an X display";
    HttpFixtureServer server;
    server.route(QStringLiteral("/"),
                 HttpScript::typed(page(resultAnchor(1) + resultAnchor(2) + resultAnchor(1) +
                                        "<a title=\"别的\" href=\"/x?&amp;tn=sousg,\">other</a>\n"
                                        "<a href=\"/page2\">下一页</a>\n"
                                        "<script>window.open('/popup'); window.close();</script>\n")));
    server.route(QStringLiteral("/page2"), HttpScript::typed(page(resultAnchor(2) + resultAnchor(3))));
    WebSearchSettings::SetServiceBase(server.url(QStringLiteral("/")).toString());

    EXPECT_FALSE(webEngineMapped());
    TopMP3 w;
    w.show();
    ASSERT_NE(w.WebBrowser1, nullptr) << w.LabelNoBrowser->text().toStdString();
    EXPECT_TRUE(webEngineMapped());
    ASSERT_TRUE(TestEnv::waitFor([&] { return w.ListView1->ListItems().Count() == 2; }, 60000));
    EXPECT_EQ(w.ListView1->ListItems().Item(1).Text(), QStringLiteral("歌1"));
    EXPECT_EQ(w.ListView1->ListItems().Item(1).SubItems(1),
              server.url(QStringLiteral("/r1.htm")).toString() + QStringLiteral("?id=1&tn=sousg,1"));

    bool walked = false;
    QObject::connect(&w, &TopMP3::walkEnded, [&] { walked = true; });
    w.Command1->click();
    ASSERT_TRUE(TestEnv::waitFor([&] { return walked; }, 60000));
    EXPECT_TRUE(w.AllPagesDone);
    EXPECT_EQ(server.requestCount(QStringLiteral("/page2")), 1);
    ASSERT_EQ(w.ListView1->ListItems().Count(), 3);
    EXPECT_EQ(w.ListView1->ListItems().Item(3).Text(), QStringLiteral("歌3"));
    // The page could neither open a window nor close this one.
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(server.requestCount(QStringLiteral("/popup")), 0);
    const QWidgetList tops = QApplication::topLevelWidgets();
    EXPECT_EQ(std::count_if(tops.begin(), tops.end(), [](QWidget *t) { return t->isVisible(); }), 1);
}

} // namespace
