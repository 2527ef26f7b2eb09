#pragma once

#include <QString>
#include <functional>

// The application object: where the program keeps its data, its title and version.
class App {
public:
    // The program data folder, without a trailing slash:
    // $QUORBEL_HOME; else the executable's folder when it holds music.dat and is writable;
    // else ~/.local/share/Orvenda (created 0700). The first call of a run for a folder seeds it
    // with whatever of the seed files it lacks; nothing there is replaced.
    static QString Path();
    static QString Title() { return QStringLiteral("Orvenda"); }
    static int Major() { return QUORBEL_VERSION_MAJOR; }
    static int Minor() { return QUORBEL_VERSION_MINOR; }
    static int Revision() { return QUORBEL_VERSION_PATCH; }

    // Seeders fill in what a data folder lacks (the default tables, an empty database); they
    // must leave what is there alone.
    using Seeder = std::function<void(const QString &folder)>;
    static void addSeeder(Seeder seeder);
    // The folder whose files are copied into a data folder that lacks them: share/quorbel/seed of an
    // installed program, else the copy compiled in (":/seed"), unless set here.
    static void setSeedDirectory(const QString &dir);
    static QString seedDirectory();
};
