/*
 * Checks the URL helpers of Module1 without a network: resolving a link against its page, cutting
 * an address down to its base or file name, the cache lookup and a C string conversion. Most cases
 * sit in tables that a loop feeds through one function, with the input streamed into the failure
 * message so the failing row can be told apart. ResolveRelativeUrl takes the page address by
 * reference and may change it, so the loops build a new page string for each row.
 */
#include "network/module1_url.h"

#include <gtest/gtest.h>

using namespace Module1;

namespace {
struct Row {
    const char *input;
    const char *expected;
};
} // namespace

TEST(Module1Url, ResolveRelativeUrlAgainstAPageInAFolder)
{
    // With the page in /a/b/, "../d.htm" removes "b/" and gives /a/d.htm. Only the first "../" is
    // worked off, so "../../d.htm" keeps one in its result. A "#" part is dropped when the link
    // also has a query and kept when it has none.
    const Row rows[] = {
        {"HTTP://other/x.mp3", "HTTP://other/x.mp3"},
        {"javascript:go()", "javascript:go()"},
        {"MAILTO:x", "MAILTO:x"},
        {"mms://m/x.wma", "mms://m/x.wma"},
        {"/img/p.gif", "http://host/img/p.gif"},
        {"../d.htm", "http://host/a/d.htm"},
        {"../../d.htm", "http://host/a/../d.htm"},
        {"./d.htm", "http://host/a/b/d.htm"},
        {"d.htm", "http://host/a/b/d.htm"},
        {"d.htm?x=1#top", "http://host/a/b/d.htm?x=1"},
        {"d.htm#top", "http://host/a/b/d.htm#top"},
        {"d.asp?x=1&amp;y=2", "http://host/a/b/d.asp?x=1&y=2"},
        {"d.asp?x=1&AMP;y=2", "http://host/a/b/d.asp?x=1&y=2"},
        {"'d.htm' target=_blank", "http://host/a/b/d.htm"},
        {"\"d.htm\">", "http://host/a/b/d.htm"},
        {"go(d.htm);", "http://host/a/b/go(d.htm"},
        {"?id=2", "http://host/a/b/c.htm?id=2"},
        {"http://x/y.asp?a=1#f", "http://x/y.asp?a=1"},
        {"", ""},
        {"' \" >", ""},
        {");", ""},
    };
    for (const Row &r : rows) {
        QString page = QStringLiteral("http://host/a/b/c.htm");
        EXPECT_EQ(ResolveRelativeUrl(QString::fromUtf8(r.input), page), QString::fromUtf8(r.expected)) << r.input;
    }
}

TEST(Module1Url, ResolveRelativeUrlAgainstAPageWithAQuery)
{
    // A link that is only a query replaces the page's own "?id=1" instead of being appended to it.
    const Row rows[] = {
        {"?id=2", "http://host/a/b/c.asp?id=2"},
        {"?id=2#p", "http://host/a/b/c.asp?id=2"},
        {"d.htm", "http://host/a/b/d.htm"},
        {"/r.htm", "http://host/r.htm"},
    };
    for (const Row &r : rows) {
        QString page = QStringLiteral("http://host/a/b/c.asp?id=1");
        EXPECT_EQ(ResolveRelativeUrl(QString::fromUtf8(r.input), page), QString::fromUtf8(r.expected)) << r.input;
    }
}

TEST(Module1Url, ResolveRelativeUrlTrimsThePageUrlInPlaceAndStaysAtTheSiteRoot)
{
    QString page = QStringLiteral("  http://host/a/b/c.htm  ");
    EXPECT_EQ(ResolveRelativeUrl(QStringLiteral("d.htm"), page), QStringLiteral("http://host/a/b/d.htm"));
    // The caller's own string has lost its outer spaces, not just the returned address.
    EXPECT_EQ(page, QStringLiteral("http://host/a/b/c.htm"));

    // A "../" from a page at the site root has no level to remove.
    QString rootPage = QStringLiteral("http://host/index.htm");
    EXPECT_EQ(ResolveRelativeUrl(QStringLiteral("../d.htm"), rootPage), QStringLiteral("http://host/d.htm"));
    QString bareHost = QStringLiteral("http://host");
    EXPECT_EQ(ResolveRelativeUrl(QStringLiteral("../d.htm"), bareHost), QStringLiteral("http://host/d.htm"));
    EXPECT_EQ(ResolveRelativeUrl(QStringLiteral("d.htm"), bareHost), QStringLiteral("http://host/d.htm"));
}

TEST(Module1Url, UrlBaseAndFileName)
{
    // Serves both tables: base holds the expected result, which is a file name in the second one.
    // The flag differs too: true keeps the folder in GetUrlBase but drops the extension in
    // GetUrlFileName.
    struct Case {
        const char *url;
        bool flag;
        const char *base;
    };
    // Slashes inside a query don't count as folders: "?u=/x/y" still gives /a/.
    const Case bases[] = {
        {"host/a/b.htm", true, "http://host/a/"},
        {"http://host", false, "http://host/"},
        {"http://host", true, "http://host/"},
        {"http://host/a/b.htm?u=/x/y", true, "http://host/a/"},
        {"http://host/a/b.htm?u=/x/y", false, "http://host/"},
        {"ftp://Host/A/b.mp3", true, "ftp://Host/A/"},
        {"http://host?q=1", true, "http://host/"},
    };
    for (const Case &c : bases)
        EXPECT_EQ(GetUrlBase(QString::fromUtf8(c.url), c.flag), QString::fromUtf8(c.base)) << c.url << " " << c.flag;

    // Only the last extension goes, so "b.c.d" becomes "b.c". A bare host yields index.htm, but a
    // closing slash yields an empty name.
    const Case names[] = {
        {"http://host/dir/song.mp3?x=1", false, "song.mp3"},
        {"http://host/dir/song.mp3?x=1", true, "song"},
        {"http://host", false, "index.htm"},
        {"http://host", true, "index"},
        {"http://host/", false, ""},
        {"  http://host/a/ b.c.d  ", true, "b.c"},
        {"http://host/a/noext", true, "noext"},
    };
    for (const Case &c : names)
        EXPECT_EQ(GetUrlFileName(QString::fromUtf8(c.url), c.flag), QString::fromUtf8(c.base)) << c.url << " " << c.flag;

    // 254 characters go in and the last 200 come back, that is 196 times "n" plus ".mp3", so the
    // extension survives the cut.
    const QString longName(250, QLatin1Char('n'));
    EXPECT_EQ(GetUrlFileName(QStringLiteral("http://h/") + longName + QStringLiteral(".mp3"), false),
              (longName + QStringLiteral(".mp3")).right(200));
}

TEST(Module1Url, NoUrlHasACachedCopy)
{
    // Preset so that a write to the output argument on a miss would show.
    QString local = QStringLiteral("unchanged");
    EXPECT_FALSE(GetUrlCacheFile(QStringLiteral("http://host/never/fetched.htm"), local));
    EXPECT_EQ(local, QStringLiteral("unchanged"));
    EXPECT_EQ(PtrToStr("月亮"), QStringLiteral("月亮"));
    EXPECT_EQ(PtrToStr(nullptr), QString());
}
