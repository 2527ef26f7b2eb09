// Finding and loading the search browser's module at its first use.
#include "network/search_browser.h"
#include "platform/web/web_sandbox.h"

#include <QFileInfo>
#include <QLibrary>

namespace {

SearchBrowserFactory g_testFactory = nullptr;
SearchBrowserFactory g_factory = nullptr;

const QString kModuleFile = QStringLiteral("libquorbel_search_browser.so");

} // namespace

namespace SearchBrowserModule {

QStringList candidatePaths()
{
#ifdef QUORBEL_SEARCH_BROWSER_BUILT
    // The build tree's copy, for the program and the tests run where they were built.
    const QString built = QStringLiteral(QUORBEL_SEARCH_BROWSER_BUILT);
#else
    const QString built;
#endif
    return WebSandbox::moduleCandidates("QUORBEL_SEARCH_BROWSER_MODULE", kModuleFile, built);
}

bool isLoaded()
{
    return g_factory != nullptr;
}

void setFactoryForTests(SearchBrowserFactory factory)
{
    g_testFactory = factory;
}

SearchBrowser *create(QWidget *parent, QString *error)
{
    if (g_testFactory)
        return g_testFactory(parent);
    if (!g_factory) {
        QString why;
        for (const QString &path : candidatePaths()) {
            if (!QFileInfo::exists(path))
                continue;
            WebSandbox::prepare();
            // Never unloaded: Chromium's threads outlive any window that used it.
            QLibrary library(path);
            library.setLoadHints(QLibrary::PreventUnloadHint);
            if (!library.load()) {
                why = library.errorString();
                continue;
            }
            g_factory = reinterpret_cast<SearchBrowserFactory>(library.resolve("quorbel_create_search_browser"));
            if (g_factory)
                break;
            why = library.errorString();
        }
        if (!g_factory) {
            if (error)
                *error = QStringLiteral("无法载入浏览器模块 ") + kModuleFile +
                         (why.isEmpty() ? QString() : QStringLiteral("：") + why);
            return nullptr;
        }
    }
    return g_factory(parent);
}

} // namespace SearchBrowserModule
