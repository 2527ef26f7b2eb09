// The search browser over QtWebEngine, built as a module of its own and loaded at first use.
#include "network/search_browser.h"

#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <memory>

namespace {

// Every anchor of the document, in order, as JSON: the page's own objects never leave it.
const QString kAnchorsScript = QStringLiteral(
    "JSON.stringify(Array.prototype.map.call(document.getElementsByTagName('a'), function (a) {"
    "  return {title: a.title || '', text: (a.innerText || '').trim(), href: a.href || ''};"
    "}))");

QString clickScript(const QString &text)
{
    // The text goes in as \uXXXX escapes only, so no page text can end the script's string.
    QString literal = QStringLiteral("'");
    for (QChar c : text)
        literal += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    literal += QLatin1Char('\'');
    return QStringLiteral("(function (t) { var as = document.getElementsByTagName('a');"
                          "  for (var i = 0; i < as.length; ++i)"
                          "    if (as[i].innerText === t) { as[i].click(); return true; }"
                          "  return false; })(") +
           literal + QStringLiteral(")");
}

// No page may open windows or close ours.
class SearchPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    QWebEnginePage *createWindow(WebWindowType) override { return nullptr; }
    void javaScriptAlert(const QUrl &, const QString &) override {}
    bool javaScriptConfirm(const QUrl &, const QString &) override { return false; }
    bool javaScriptPrompt(const QUrl &, const QString &, const QString &, QString *) override { return false; }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &, int, const QString &) override {}
};

class WebSearchBrowser : public SearchBrowser {
public:
    explicit WebSearchBrowser(QWidget *parent)
    {
        m_view = new QWebEngineView(parent);
        // Off the record: a profile without a storage name keeps no cookies, cache or history
        // on disk. It is a child of the view, so it outlives the page it serves.
        auto *profile = new QWebEngineProfile(m_view);
        profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        m_page = new SearchPage(profile, m_view);
        QWebEngineSettings *s = m_page->settings();
        s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        s->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
        m_view->setPage(m_page);
        // windowCloseRequested is left unconnected: a page's window.close() closes nothing.
        QObject::connect(m_page, &QWebEnginePage::loadFinished, m_view, [this](bool) { collect(); });
    }

    ~WebSearchBrowser() override
    {
        m_complete = nullptr;
        m_alive.reset();
        // The page before its profile, or Chromium is left holding a page of a gone profile.
        delete m_page.data();
        delete m_view.data();
    }

    QWidget *widget() override { return m_view; }

    void navigate(const QUrl &url) override { m_page->load(url); }

    void setPageComplete(std::function<void(const QList<PageAnchor> &)> handler) override
    {
        m_complete = std::move(handler);
    }

    void clickAnchorWithText(const QString &text, std::function<void(bool)> found) override
    {
        std::weak_ptr<int> alive = m_alive;
        m_page->runJavaScript(clickScript(text), QWebEngineScript::ApplicationWorld,
                              [alive, found = std::move(found)](const QVariant &r) {
                                  if (found && !alive.expired())
                                      found(r.toBool());
                              });
    }

private:
    void collect()
    {
        // The page's own scripts cannot see or change what runs in the application world.
        std::weak_ptr<int> alive = m_alive;
        m_page->runJavaScript(kAnchorsScript, QWebEngineScript::ApplicationWorld, [this, alive](const QVariant &r) {
            if (!alive.expired() && m_complete)
                m_complete(pageAnchorsFromJson(r.toString().toUtf8()));
        });
    }

    QPointer<QWebEngineView> m_view;
    QPointer<SearchPage> m_page;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    std::function<void(const QList<PageAnchor> &)> m_complete;
};

} // namespace

extern "C" Q_DECL_EXPORT SearchBrowser *quorbel_create_search_browser(QWidget *parent)
{
    return new WebSearchBrowser(parent);
}
