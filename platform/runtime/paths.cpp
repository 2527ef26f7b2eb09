/*
 * Sorts a text into disk path, network address or neither by its form alone, without looking at
 * the disk. classifyPath asks urlScheme first, so a leading slash decides only for texts without a
 * scheme.
 */
#include "platform/runtime/paths.h"

#include <QDir>
#include <QUrl>

QString urlScheme(const QString &text)
{
    const qsizetype sep = text.indexOf(QStringLiteral("://"));
    // Something must stand before the separator, so "://x" has no scheme.
    if (sep < 1)
        return QString();
    for (qsizetype i = 0; i < sep; ++i) {
        const QChar c = text.at(i);
        const bool ok = (c.unicode() < 128) && (c.isLetter() || (i > 0 && (c.isDigit() || c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('.'))));
        if (!ok)
            return QString();
    }
    return text.left(sep).toLower();
}

ClassifiedPath classifyPath(const QString &text)
{
    ClassifiedPath out;
    out.path = text;
    if (text.isEmpty())
        return out;
    const QString scheme = urlScheme(text);
    if (scheme == QLatin1String("file")) {
        QUrl url(text);
        // file://localhost/x names /x on this machine, not a share called localhost.
        if (url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
            url.setHost(QString());
        const QString local = url.toLocalFile();
        if (!local.isEmpty() && QDir::isAbsolutePath(local)) {
            out.kind = PathKind::Disk;
            out.path = local;
        }
        // A file URL without an absolute local path stays None and keeps its text, instead of
        // falling through to Network with the scheme "file".
        return out;
    }
    if (!scheme.isEmpty()) {
        out.kind = PathKind::Network;
        out.scheme = scheme;
        return out;
    }
    if (text.startsWith(QLatin1Char('/')))
        out.kind = PathKind::Disk;
    return out;
}
