/*
 * Confines a browser page at two points: an interceptor judges the requests it makes, and
 * acceptNavigationRequest judges where its frames may go. Both ask AllowedRequests about the same
 * folder list, handed over in the constructor. Settings, permission answers and createWindow close
 * the ways out that are not plain requests.
 */
#include "platform/web/locked_page.h"

#include "platform/web/allowed_requests.h"

#include <QDir>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>

namespace {

class FolderInterceptor : public QWebEngineUrlRequestInterceptor {
public:
    FolderInterceptor(QStringList folders, QObject *parent)
        : QWebEngineUrlRequestInterceptor(parent), m_folders(std::move(folders))
    {
    }
    // Only blocks: a request that passes is left untouched.
    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        if (!AllowedRequests::allowed(info.requestUrl(), m_folders))
            info.block(true);
    }

private:
    QStringList m_folders;
};

} // namespace

LockedPage::LockedPage(QWebEngineProfile *profile, const QStringList &allowedFolders, QObject *parent)
    : QWebEnginePage(profile, parent), m_allowed(allowedFolders)
{
    // Setting an interceptor does not hand over ownership, so the page is made its parent and
    // deletes it.
    setUrlRequestInterceptor(new FolderInterceptor(allowedFolders, this));
    QWebEngineSettings *s = settings();
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    // A page loaded from a file needs this to read other files; the interceptor still decides
    // which ones.
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    s->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, false);
    s->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    s->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
    s->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
    // Anything that would ask the user (camera, location...) is refused.
    connect(this, &QWebEnginePage::featurePermissionRequested, this,
            [this](const QUrl &origin, Feature feature) {
                setFeaturePermission(origin, feature, PermissionDeniedByUser);
            });
}

QWebEngineProfile *LockedPage::newProfile(QObject *parent)
{
    // A profile without a storage name is off the record: nothing is written to disk.
    auto *profile = new QWebEngineProfile(parent);
    profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    profile->setSpellCheckEnabled(false);
    return profile;
}

QWebEnginePage *LockedPage::createWindow(WebWindowType)
{
    // Null tells Qt that no window was made, so the page's request for one fails.
    return nullptr;
}

bool LockedPage::acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame)
{
    // The first page the program gives is the only one the main frame ever shows.
    if (isMainFrame && m_first.isEmpty() && AllowedRequests::allowed(url, m_allowed)) {
        // Recorded only once allowed, so a refused address does not use up the single first page.
        m_first = url;
        return true;
    }
    // The whole URL is compared: loading the first page again passes, but page.html?x=1 after
    // page.html is refused in the main frame.
    return url == m_first || (!isMainFrame && AllowedRequests::allowed(url, m_allowed));
}

void LockedPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int,
                                          const QString &)
{
    // The level goes out as the enum's number; line and source are dropped.
    emit consoleMessage(int(level), message);
}
