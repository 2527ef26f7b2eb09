#include "platform/settings/settings.h"

#include "platform/runtime/app.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace Settings {

namespace {

QString configHome()
{
    QString dir = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (dir.isEmpty() || !QDir::isAbsolutePath(dir))
        dir = QDir::homePath() + QStringLiteral("/.config");
    return dir;
}

// Sections and keys are used as given; a "/" would make QSettings nest them.
QString settingPath(const QString &section, const QString &key)
{
    QString s = section, k = key;
    s.replace(QLatin1Char('/'), QLatin1Char('\x1f'));
    k.replace(QLatin1Char('/'), QLatin1Char('\x1f'));
    return s + QLatin1Char('/') + k;
}

} // namespace

QString storeFile(const QString &appName)
{
    return configHome() + QLatin1Char('/') + appName + QLatin1Char('/') + appName + QStringLiteral(".ini");
}

QString GetAppSetting(const QString &appName, const QString &section, const QString &key, const QString &defaultValue)
{
    QSettings store(storeFile(appName), QSettings::IniFormat);
    const QVariant v = store.value(settingPath(section, key));
    return v.isValid() ? v.toString() : defaultValue;
}

void SaveAppSetting(const QString &appName, const QString &section, const QString &key, const QString &value)
{
    SaveAppSettings(appName, section, {{key, value}});
}

void SaveAppSettings(const QString &appName, const QString &section, const Values &values)
{
    const QString file = storeFile(appName);
    QDir().mkpath(QFileInfo(file).absolutePath());
    // Each sync replaces the whole file and waits for the disk: one for all of them, and
    // none when every value is stored already (a window closed where it was opened).
    QSettings store(file, QSettings::IniFormat);
    bool changed = false;
    for (const auto &[key, value] : values) {
        const QString path = settingPath(section, key);
        const QVariant stored = store.value(path);
        if (stored.isValid() && stored.toString() == value)
            continue;
        store.setValue(path, value);
        changed = true;
    }
    if (changed)
        store.sync();
}

QString GetSetting(const QString &section, const QString &key, const QString &defaultValue)
{
    return GetAppSetting(App::Title(), section, key, defaultValue);
}

void SaveSetting(const QString &section, const QString &key, const QString &value)
{
    SaveAppSetting(App::Title(), section, key, value);
}

void SaveSettings(const QString &section, const Values &values)
{
    SaveAppSettings(App::Title(), section, values);
}

} // namespace Settings
