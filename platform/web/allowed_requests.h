#pragma once

// Which requests a locked browser page may make: files under its allowed folders, and data: and
// blob: URLs it made itself; nothing from the network and no other file. Free of QtWebEngine.
#include <QStringList>
#include <QUrl>

namespace AllowedRequests {

bool allowed(const QUrl &url, const QStringList &allowedFolders);

} // namespace AllowedRequests
