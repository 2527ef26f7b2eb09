/*
 * Builds the path a download is saved under from a folder, a display text and the URL. The
 * extension comes from the URL alone, while the base name comes from the display text, then the
 * URL's last path segment, then a fallback name, whichever is first not blank.
 */
#include "network/download_save_path.h"

#include "core/module1_files.h"
#include "core/module1_paths.h"
#include "network/downloader.h"
#include "platform/runtime/text.h"

#include <QUrl>

namespace {

QString lastNameOfUrlPath(const QString &url)
{
    // Taking only the path leaves out the query and fragment, so "/a/song.mp3?id=1.2" yields
    // "song.mp3".
    const QString path = QUrl(url).path(QUrl::FullyDecoded);
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

bool isShortAlphanumeric(const QString &s)
{
    if (s.isEmpty() || s.size() > 6)
        return false;
    for (QChar c : s)
        if (c.unicode() > 0x7f || !c.isLetterOrNumber())
            return false;
    return true;
}

} // namespace

QString downloadExtension(const QString &url)
{
    const QString name = lastNameOfUrlPath(url);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return QString();
    const QString ext = name.mid(dot + 1);
    // A tail that is too long or holds other characters counts as part of the name, not as an
    // extension.
    return isShortAlphanumeric(ext) ? QLatin1Char('.') + ext : QString();
}

QString downloadSavePath(const QString &folder, const QString &displayText, const QString &url)
{
    if (folder.isEmpty())
        return QString();
    const QString ext = downloadExtension(url);
    QString base = Module1::SanitizeFileName(Text::Trim(displayText));
    // Avoids a doubled extension: "Song.MP3" with ".mp3" from the URL becomes "Song", then
    // "Song.mp3".
    if (!ext.isEmpty() && base.endsWith(ext, Qt::CaseInsensitive))
        base.chop(ext.size());
    if (Text::Trim(base).isEmpty()) {
        QString fromUrl = lastNameOfUrlPath(url);
        if (!ext.isEmpty())
            fromUrl.chop(ext.size());
        base = Module1::SanitizeFileName(Text::Trim(fromUrl));
    }
    if (Text::Trim(base).isEmpty())
        base = Module1::fallbackFileName();
    const QString dir = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    // The body arrives in "<name>.part": a name whose .part is taken would fail the download.
    return Module1::GetUniqueFileName(dir + base + ext, Downloader::partSuffix());
}
