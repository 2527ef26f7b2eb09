#pragma once

// A browser page that shows only what the program gives it: an off-the-record profile (no
// cookies, cache or storage on disk), no new windows, no navigation away from the page it was
// given, and no request outside the folders it was allowed (no network, no other files).
//
//   auto *profile = LockedPage::newProfile(owner);
//   auto *page = new LockedPage(profile, {pageDir, libraryDir}, owner);
//   page->setUrl(QUrl::fromLocalFile(pageDir + "/page.html"));
//
// Links QtWebEngine: only run-time loaded modules use it.

#include <QStringList>
#include <QUrl>
#include <QWebEnginePage>

class QWebEngineProfile;

class LockedPage : public QWebEnginePage {
    Q_OBJECT
public:
    // Files under allowedFolders (and data: and blob: URLs) are the only requests let through.
    LockedPage(QWebEngineProfile *profile, const QStringList &allowedFolders, QObject *parent = nullptr);

    static QWebEngineProfile *newProfile(QObject *parent);

signals:
    void consoleMessage(int level, const QString &message);

protected:
    QWebEnginePage *createWindow(WebWindowType type) override;
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int lineNumber,
                                  const QString &sourceID) override;

private:
    QStringList m_allowed;
    QUrl m_first;
};
