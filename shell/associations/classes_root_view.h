#pragma once

// HKEY_CLASSES_ROOT as a view of the desktop's associations. Keys are kept in the hive's own
// file; what the desktop decides is read from and written to its MIME-apps files:
//   .ext (default value)       the default application of the extension's MIME type: our
//                              ProgID ("Orvenda.ext") when it is the program's desktop entry,
//                              else the desktop's id list ("other.desktop;"), else "".
//                              Writing our ProgID makes the program the default (an unknown
//                              extension first gets a MIME package of ours); writing anything
//                              else takes the program out again and restores a desktop id
//                              written back ("" leaves the desktop's previous choice).
//   scheme\shell\open\command  the program's command when it handles x-scheme-handler/scheme.
//
//   ClassesRootView::ensureInstalled();   // by the windows that read HKEY_CLASSES_ROOT (the
//                                         // association and instructions windows), so a
//                                         // start reads no desktop file it does not need
//
// Extensions are taken only when they look like one (letters, digits, + _ -; 16 at most);
// other keys stay in the file and never reach the desktop.

#include "platform/registry/hive.h"

#include <memory>

class ClassesRootView : public Registry::Storage {
public:
    struct Config {
        QString progIdPrefix;  // "Orvenda"
        QString programPath;   // the executable our commands name
    };
    // backing nullptr: the hive's own file for the root, wherever XDG_CONFIG_HOME is now.
    ClassesRootView(std::shared_ptr<Registry::Storage> backing, Config config);

    bool load(Registry::Key &root) override;
    bool save(const Registry::Key &root) override;
    bool locked(const std::function<bool()> &fn) override;

    // Puts the view in front of HKEY_CLASSES_ROOT's file, configured for this program.
    static void install();
    // install() unless the view is already in front of HKEY_CLASSES_ROOT.
    static void ensureInstalled();
    // The MIME type of an extension (no dot): our package's, else the database's; "" unknown.
    static QString mimeTypeOf(const QString &extension);
    static bool isExtensionName(const QString &extension);

private:
    void present(Registry::Key &root) const;
    bool isOurCommand(const QString &command) const;
    std::shared_ptr<Registry::Storage> backing() const;

    std::shared_ptr<Registry::Storage> m_backing;
    Config m_config;
};
