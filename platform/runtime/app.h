#pragma once

#include <QString>
#include <functional>

// The application object: where the program keeps its data, its title and version.
class App {
public:
    // The program data folder, without a trailing slash:
    // $QUORBEL_HOME; else the executable's folder when it holds music.dat and is writable;
    // else ~/.local/share/Orvenda (created 0700). A new or empty folder is seeded.
    static QString Path();
    static QString Title() { return QStringLiteral("Orvenda"); }
    static int Major() { return QUORBEL_VERSION_MAJOR; }
    static int Minor() { return QUORBEL_VERSION_MINOR; }
    static int Revision() { return QUORBEL_VERSION_PATCH; }

    // Seeders fill a freshly set-up data folder (the default tables, an empty database).
    using Seeder = std::function<void(const QString &folder)>;
    static void addSeeder(Seeder seeder);
    // The folder whose files are copied into a new data folder: share/quorbel/seed of an
    // installed program, else the copy compiled in (":/seed"), unless set here.
    static void setSeedDirectory(const QString &dir);
    static QString seedDirectory();
};
