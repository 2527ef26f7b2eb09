/*
 * Turns application, section and key into a file name and a path inside that file, and leaves
 * reading and writing to SettingsStore. The functions without an application name pass
 * App::Title(), and single saves go through the list form, so every save ends in SaveAppSettings.
 * A saved value can be read back at once, because the store holds it in memory before it reaches
 * the disk.
 */
#include "platform/settings/settings.h"

#include "platform/runtime/app.h"
#include "platform/settings/settings_store.h"

#include <QDir>
#include <QVariant>

namespace Settings {

namespace {

QString configHome()
{
    QString dir = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME counts as unset; otherwise the store would move with the working
    // directory.
    if (dir.isEmpty() || !QDir::isAbsolutePath(dir))
        dir = QDir::homePath() + QStringLiteral("/.config");
    return dir;
}

// Sections and keys are used as given; a "/" would make QSettings nest them.
QString settingPath(const QString &section, const QString &key)
{
    QString s = section, k = key;
    // Reads and saves both build their path here, so the replaced names match: section "A/B" with
    // key "C" gives "A\x1fB/C".
    s.replace(QLatin1Char('/'), QLatin1Char('\x1f'));
    k.replace(QLatin1Char('/'), QLatin1Char('\x1f'));
    // As the store names them: an empty part leaves no slash behind.
    if (s.isEmpty() || k.isEmpty())
        return s + k;
    return s + QLatin1Char('/') + k;
}

} // namespace

QString storeFile(const QString &appName)
{
    // Application "Demo" gets Demo/Demo.ini below the config folder.
    return configHome() + QLatin1Char('/') + appName + QLatin1Char('/') + appName + QStringLiteral(".ini");
}

QString GetAppSetting(const QString &appName, const QString &section, const QString &key, const QString &defaultValue)
{
    const QVariant v = SettingsStore::value(storeFile(appName), settingPath(section, key));
    // Only an absent key gives the default; a value saved as empty text comes back empty.
    return v.isValid() ? v.toString() : defaultValue;
}

void SaveAppSetting(const QString &appName, const QString &section, const QString &key, const QString &value)
{
    SaveAppSettings(appName, section, {{key, value}});
}

void SaveAppSettings(const QString &appName, const QString &section, const Values &values)
{
    SettingsStore::PathValues paths;
    paths.reserve(values.size());
    for (const auto &[key, value] : values)
        paths.append({settingPath(section, key), value});
    // One call for the whole list lets the store queue the values together under one lock.
    SettingsStore::write(storeFile(appName), paths);
}

void flush()
{
    SettingsStore::flush();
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
