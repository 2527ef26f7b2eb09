#pragma once
// The settings files as this process sees them: read once into memory, re-read when the file
// changes on the disk behind our back, and written by a thread of their own, so that a caller
// (a window unloading while the user waits for the next entry) never waits for the disk.
//   SettingsStore::value(file, "MainForm/分辨率");        // invalid when absent
//   SettingsStore::write(file, {{"MainForm/上", "600"}});  // true when a value changed
//   SettingsStore::flush();                                // on the disk when it returns
// Writes that come while one is on its way go in one file write. At the end of the
// application every write is flushed.
#include <QList>
#include <QString>
#include <QVariant>

#include <utility>

namespace SettingsStore {

using PathValues = QList<std::pair<QString, QString>>;

QVariant value(const QString &file, const QString &path);
// Replaces values that differ; the file is written shortly after, off the caller's thread.
bool write(const QString &file, const PathValues &values);
// Waits until every write made so far has reached the disk (or failed there).
void flush();

} // namespace SettingsStore
