#pragma once

// The embedded browser of the MP3 search window, as the program sees it. The browser itself
// (QtWebEngine) lives in a module loaded at its first use, so a start that never searches
// never maps Chromium; the module exports one factory with C linkage:
//
//   extern "C" SearchBrowser *quorbel_create_search_browser(QWidget *parent);
//
// Every call and callback runs on the UI thread. The interface carries no Qt object of the
// module across, only widgets and plain values, so it needs no moc on either side.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

// One "A" element of a shown page: its title, its text and its resolved address.
struct PageAnchor {
    QString title;
    QString text;
    QString href;
};

class SearchBrowser {
public:
    virtual ~SearchBrowser() = default;
    // The view, to be placed by the window (owned by the parent given to the factory).
    virtual QWidget *widget() = 0;
    virtual void navigate(const QUrl &url) = 0;
    // Called for every finished top-level page with its anchors in document order.
    virtual void setPageComplete(std::function<void(const QList<PageAnchor> &)> handler) = 0;
    // Clicks the first anchor whose text equals text exactly; found(false) when none.
    virtual void clickAnchorWithText(const QString &text, std::function<void(bool found)> found) = 0;
};

using SearchBrowserFactory = SearchBrowser *(*)(QWidget *parent);

// The anchors of a JSON array of {title, text, href} objects (as the module's script gives
// them); anything else in it is passed over.
inline QList<PageAnchor> pageAnchorsFromJson(const QByteArray &json)
{
    QList<PageAnchor> out;
    const QJsonArray array = QJsonDocument::fromJson(json).array();
    for (const QJsonValue &v : array) {
        const QJsonObject o = v.toObject();
        out.append({o.value(QLatin1String("title")).toString(), o.value(QLatin1String("text")).toString(),
                    o.value(QLatin1String("href")).toString()});
    }
    return out;
}

namespace SearchBrowserModule {

// The browser, created through the module (loaded now when needed); nullptr with *error set
// when the module cannot be loaded. Tests install a factory of their own instead.
SearchBrowser *create(QWidget *parent, QString *error = nullptr);
void setFactoryForTests(SearchBrowserFactory factory);
// Where the module is looked for, first match wins.
QStringList candidatePaths();
bool isLoaded();

} // namespace SearchBrowserModule
