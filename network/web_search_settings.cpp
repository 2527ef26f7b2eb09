/*
 * Builds the search service's addresses and page markers from the user settings, passing a default
 * along for each key. StartPage() and LyricQuery() both start from ServiceBase(), so an unset or
 * rejected base makes both come back empty. Nothing is cached here between calls.
 */
#include "network/web_search_settings.h"

#include "platform/runtime/text.h"
#include "shell/settings_facade.h"

#include <QUrl>

namespace WebSearchSettings {

namespace {

QString value(const QString &key, const QString &defaultValue)
{
    return UserSettings::text(kSection, key, defaultValue);
}

QString joined(const QString &base, const QString &tail)
{
    // Without this check a missing base would yield a bare path such as "/", which a caller could
    // take for an address.
    if (base.isEmpty())
        return QString();
    return tail.startsWith(QLatin1Char('/')) ? base + tail : base + QLatin1Char('/') + tail;
}

} // namespace

QString ServiceBase()
{
    QString base = Text::Trim(value(kBaseKey, QString()));
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    // Only web addresses: anything else (a file, a script scheme) is no service.
    const QUrl url(base, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
        return QString();
    return base;
}

void SetServiceBase(const QString &base)
{
    // Stored as given; trimming and the scheme check happen on reading, in ServiceBase().
    UserSettings::setText(kSection, kBaseKey, base);
}

QString StartPage()
{
    return joined(ServiceBase(), value(kSearchPageKey, QStringLiteral("/")));
}

QString ResultMarker()
{
    return value(kResultMarkerKey, QStringLiteral("&tn=sousg,"));
}

QString ResultTitle()
{
    return value(kResultTitleKey, QStringLiteral("请点击左键！来源网址"));
}

QString LyricQuery()
{
    return joined(ServiceBase(),
                  value(kLyricQueryKey, QStringLiteral("/m?f=ms&tn=soump3lyric&ct=150994944&lf=2&rn=10&lm=-1&word=")));
}

LyricMarkers Markers()
{
    return {value(kLyricStartKey, QStringLiteral("<div class=\"pad10L\">")),
            value(kLyricEndKey, QStringLiteral("<div style=\"padding-left:12px;padding-right:12px;\">")),
            value(kLyricBlockStartKey, QStringLiteral("<div class=\"unnamed3\"")),
            value(kLyricBlockEndKey, QStringLiteral("</div>"))};
}

QString noServiceText()
{
    return QStringLiteral("没有设置搜索服务的网址（设置项 “网络搜索/服务地址”）。");
}

} // namespace WebSearchSettings
