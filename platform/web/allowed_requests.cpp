/*
 * Decides from the URL's text alone, without looking at the disk: the scheme is judged first, then
 * the cleaned path.
 */
#include "platform/web/allowed_requests.h"

#include <QDir>

namespace AllowedRequests {

bool allowed(const QUrl &url, const QStringList &allowedFolders)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("data") || scheme == QLatin1String("blob"))
        return true;
    if (scheme != QLatin1String("file") || !url.host().isEmpty())
        return false;
    const QString path = QDir::cleanPath(url.toLocalFile());
    for (const QString &folder : allowedFolders) {
        const QString base = QDir::cleanPath(folder);
        // The added slash stops /a/lib from admitting /a/library/x; the folder itself does not
        // match.
        if (!base.isEmpty() && path.startsWith(base + QLatin1Char('/')))
            return true;
    }
    return false;
}

} // namespace AllowedRequests
