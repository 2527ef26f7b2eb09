#pragma once

#include <QList>
#include <QString>

#include <utility>

// The per-user settings store: texts found by application, section and key.
// Kept as an INI file in the user's config folder; nothing is ever deleted from it.
namespace Settings {

QString GetAppSetting(const QString &appName, const QString &section, const QString &key,
                      const QString &defaultValue = QString());
void SaveAppSetting(const QString &appName, const QString &section, const QString &key, const QString &value);

// Several keys of one section. The store file is rewritten shortly after, off the caller's
// thread (a window's unload does not wait for the disk), once for all of them, and not at all
// when each key holds its value already.
using Values = QList<std::pair<QString, QString>>;
void SaveAppSettings(const QString &appName, const QString &section, const Values &values);

// The same for the application "Orvenda".
QString GetSetting(const QString &section, const QString &key, const QString &defaultValue = QString());
void SaveSetting(const QString &section, const QString &key, const QString &value);
void SaveSettings(const QString &section, const Values &values);

// Waits until every value saved so far is on the disk; the end of the application does it too.
void flush();

// The file that holds an application's settings.
QString storeFile(const QString &appName);

} // namespace Settings
