#pragma once

// The folders a benchmark program runs in: HOME, the XDG folders and QUORBEL_HOME inside one
// temporary folder, made before the QApplication so nothing of the user's is touched.
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace BenchSupport {

inline void useFoldersIn(const QTemporaryDir &dir)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    for (const char *var : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "QUORBEL_HOME"}) {
        const QString path = dir.path() + QLatin1Char('/') + QString::fromLatin1(var);
        QDir().mkpath(path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv(var, QFile::encodeName(path));
    }
}

} // namespace BenchSupport
