#include "platform/runtime/app.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QStandardPaths>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace {

struct SeedState {
    QMutex mutex;
    std::vector<App::Seeder> seeders;
    QString seedDir;   // set by setSeedDirectory; else the installed folder or the built-in copy
    bool custom = false;
    QSet<QString> seededThisRun; // folders already given their missing files in this run
};

SeedState &seedState()
{
    static SeedState state;
    return state;
}

QString stripSlash(QString p)
{
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p;
}

// An installed program keeps its seed files in share/quorbel/seed beside bin/; a program run
// from anywhere else has the copy compiled in.
QString effectiveSeedDir(const SeedState &s)
{
    if (s.custom)
        return s.seedDir;
    if (QCoreApplication::instance()) {
        const QString installed = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/quorbel/seed"));
        if (QFileInfo(installed).isDir())
            return installed;
    }
    return QStringLiteral(":/seed");
}

// Puts in the seed files the folder lacks, once a run: a folder moved to another machine or
// one whose type table was deleted is made whole again, and nothing there is replaced.
void seed(const QString &folder)
{
    SeedState &s = seedState();
    QMutexLocker lock(&s.mutex);
    if (s.seededThisRun.contains(folder))
        return;
    s.seededThisRun.insert(folder);
    const QString seedDir = effectiveSeedDir(s);
    if (!seedDir.isEmpty()) {
        QDir src(seedDir);
        const auto files = src.entryList(QDir::Files);
        for (const QString &name : files) {
            const QString target = folder + QLatin1Char('/') + name;
            if (!QFileInfo::exists(target) && QFile::copy(src.filePath(name), target))
                QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
        }
    }
    for (const auto &seeder : s.seeders)
        seeder(folder);
}

// Creates the folder 0700 when missing, and gives it what it lacks.
bool prepare(const QString &folder)
{
    if (!QFileInfo(folder).isDir()) {
        if (!QDir().mkpath(folder))
            return false;
        ::chmod(QFile::encodeName(folder).constData(), 0700);
    }
    seed(folder);
    return true;
}

} // namespace

QString App::Path()
{
    const QString env = qEnvironmentVariable("QUORBEL_HOME");
    if (!env.isEmpty()) {
        const QString folder = stripSlash(QDir::cleanPath(QDir(env).absolutePath()));
        prepare(folder);
        return folder;
    }
    if (QCoreApplication::instance()) {
        const QString exeDir = stripSlash(QCoreApplication::applicationDirPath());
        const QByteArray enc = QFile::encodeName(exeDir);
        if (QFileInfo::exists(exeDir + QStringLiteral("/music.dat")) && ::access(enc.constData(), W_OK) == 0) {
            seed(exeDir);
            return exeDir;
        }
    }
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty() || !QDir::isAbsolutePath(dataHome))
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    const QString folder = stripSlash(QDir::cleanPath(dataHome + QLatin1Char('/') + Title()));
    prepare(folder);
    return folder;
}

void App::addSeeder(Seeder seeder)
{
    SeedState &s = seedState();
    QMutexLocker lock(&s.mutex);
    s.seeders.push_back(std::move(seeder));
}

void App::setSeedDirectory(const QString &dir)
{
    SeedState &s = seedState();
    QMutexLocker lock(&s.mutex);
    s.seedDir = dir;
    s.custom = true;
}

QString App::seedDirectory()
{
    SeedState &s = seedState();
    QMutexLocker lock(&s.mutex);
    return effectiveSeedDir(s);
}
