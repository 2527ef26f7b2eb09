/*
 * Turns the text of web addresses into other addresses and file names, working on strings alone.
 * The helpers in the unnamed namespace clean a link and tell whether it already names its own
 * scheme. GetUrlBase cuts an address down to its root or folder, and ResolveRelativeUrl builds on
 * it, choosing root, folder or the page itself by the link's first characters. The functions share
 * no changing state, so they may be called in any order.
 */
#include "network/module1_url.h"

#include "platform/runtime/text.h"

namespace Module1 {

namespace {

const QString kSchemeMark = QStringLiteral("://");

bool startsWithNoCase(const QString &s, const QString &prefix)
{
    return s.startsWith(prefix, Qt::CaseInsensitive);
}

QString withSlash(const QString &s)
{
    return s.endsWith(QLatin1Char('/')) ? s : s + QLatin1Char('/');
}

// The link as pages write it inside attributes: quotes and the tag's end are noise, and the
// address ends at the first space.
QString cleanLink(const QString &link)
{
    // For "'b.htm');" the quotes become spaces, then ");" does, and LTrim takes the leading space
    // away; without it the cut at the first space would leave nothing. The result is "b.htm".
    QString s = Text::Trim(link);
    s.replace(QLatin1Char('\''), QLatin1Char(' '));
    s.replace(QLatin1Char('"'), QLatin1Char(' '));
    s.remove(QLatin1Char('>'));
    s.replace(QStringLiteral(");"), QStringLiteral(" "));
    s = Text::LTrim(s);
    const qsizetype space = s.indexOf(QLatin1Char(' '));
    return space >= 0 ? s.left(space) : s;
}

bool isAbsoluteLink(const QString &link)
{
    const qsizetype mark = link.indexOf(kSchemeMark);
    const QString scheme = Text::Trim(mark >= 0 ? link.left(mark) : link);
    // The commas around each name make the test match whole schemes only: ",http," is found,
    // ",tp," is not.
    static const QString schemes = QStringLiteral(",http,https,mmst,rtsp,ftp,mms,pnm,");
    return (!scheme.isEmpty() && schemes.contains(QLatin1Char(',') + scheme + QLatin1Char(','), Qt::CaseInsensitive))
        || startsWithNoCase(link, QStringLiteral("javascript:")) || startsWithNoCase(link, QStringLiteral("mailto:"));
}

} // namespace

QString GetUrlBase(const QString &url, bool folder)
{
    QString s = url;
    if (!s.contains(kSchemeMark, Qt::CaseInsensitive))
        s = QStringLiteral("http://") + s;
    const qsizetype restStart = s.indexOf(kSchemeMark) + kSchemeMark.size();
    if (folder) {
        const qsizetype query = s.indexOf(QLatin1Char('?'), restStart);
        if (query >= 0)
            s.truncate(query);
    }
    // A bare host has no folder: its root is the host and "/" (also when only a query
    // followed the host, which would otherwise leave nothing but the scheme).
    if (s.indexOf(QLatin1Char('/'), restStart) < 0)
        s += QLatin1Char('/');
    if (folder)
        return s.left(s.lastIndexOf(QLatin1Char('/')) + 1);
    return s.left(s.indexOf(QLatin1Char('/'), restStart) + 1);
}

QString GetUrlFileName(const QString &url, bool removeExtension)
{
    QString s = Text::Trim(url);
    const qsizetype query = s.indexOf(QLatin1Char('?'));
    if (query >= 0)
        s.truncate(query);
    const qsizetype mark = s.indexOf(kSchemeMark);
    if (mark >= 0)
        s = s.mid(mark + kSchemeMark.size());
    QString name;
    const qsizetype slash = s.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        name = QStringLiteral("index.htm");
    else
        name = Text::Trim(s.mid(slash + 1));
    if (removeExtension) {
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot >= 0)
            name = Text::Trim(name.left(dot));
    }
    // Cutting from the left keeps the end of a long name, and with it the extension if that was
    // not removed.
    return name.right(200);
}

QString ResolveRelativeUrl(const QString &link, QString &pageUrl)
{
    pageUrl = Text::Trim(pageUrl);
    const QString folder = withSlash(GetUrlBase(pageUrl, true));
    const QString cleaned = cleanLink(link);
    if (cleaned.isEmpty())
        return QString();

    QString result;
    if (isAbsoluteLink(cleaned)) {
        result = cleaned;
    } else if (cleaned.startsWith(QLatin1Char('?'))) {
        const qsizetype q = pageUrl.lastIndexOf(QLatin1Char('?'));
        result = (q >= 0 ? pageUrl.left(q) : pageUrl) + cleaned;
    } else if (cleaned.startsWith(QLatin1Char('/'))) {
        result = withSlash(GetUrlBase(pageUrl, false)) + cleaned.mid(1);
    } else if (cleaned.startsWith(QStringLiteral("../"))) {
        // The site root has no level to go up: a "../" there stays at the root.
        const QString root = withSlash(GetUrlBase(pageUrl, false));
        QString parent = folder;
        if (folder.size() > root.size())
            parent = folder.left(folder.lastIndexOf(QLatin1Char('/'), folder.size() - 2) + 1);
        result = parent + cleaned.mid(3);
    } else if (cleaned.startsWith(QStringLiteral("./"))) {
        result = folder + cleaned.mid(2);
    } else {
        result = folder + cleaned;
    }

    const qsizetype q = result.lastIndexOf(QLatin1Char('?'));
    const qsizetype h = result.lastIndexOf(QLatin1Char('#'));
    // Only a "#" behind the last "?" is cut; "a.htm#top" keeps its fragment.
    if (q >= 0 && h > q)
        result.truncate(h);
    result.replace(QStringLiteral("&amp;"), QStringLiteral("&"), Qt::CaseInsensitive);
    return result;
}

bool GetUrlCacheFile(const QString &url, QString &localFile)
{
    Q_UNUSED(url);
    Q_UNUSED(localFile);
    return false;
}

QString PtrToStr(const char *address)
{
    return address ? QString::fromUtf8(address) : QString();
}

} // namespace Module1
