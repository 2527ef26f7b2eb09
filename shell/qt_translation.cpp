/*
 * Loads Qt's own qtbase translation for Chinese and installs it on the application, remembering
 * only a success, so a call that failed can be repeated.
 */
#include "shell/qt_translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

bool installQtChineseTranslation()
{
    // One translator per application object; a test run builds only one.
    static QPointer<QTranslator> installed;
    if (installed)
        return true;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return false;
    // The application owns the translator; when it is destroyed the QPointer turns null, and a
    // later application object gets its own.
    auto *translator = new QTranslator(app);
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    if (!translator->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    installed = translator;
    return true;
}
