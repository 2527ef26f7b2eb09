#pragma once

#include <QString>

// The per-user settings store: texts found by application, section and key.
// Kept as an INI file in the user's config folder; nothing is ever deleted from it.
namespace Settings {

QString GetAppSetting(const QString &appName, const QString &section, const QString &key,
                      const QString &defaultValue = QString());
void SaveAppSetting(const QString &appName, const QString &section, const QString &key, const QString &value);

// The same for the application "Orvenda".
QString GetSetting(const QString &section, const QString &key, const QString &defaultValue = QString());
void SaveSetting(const QString &section, const QString &key, const QString &value);

// The file that holds an application's settings.
QString storeFile(const QString &appName);

} // namespace Settings
