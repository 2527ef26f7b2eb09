#pragma once

// Renames a file without ever replacing what stands under the new name.
//   QString why;
//   if (!SafeRename::renameNoReplace("/m/a.mp3", "/m/b.mp3", &why)) ... // why: the reason, as SystemErrorText gives it
// On file systems that cannot refuse atomically, a hard link plus unlink does the same.

#include <QString>

namespace SafeRename {

bool renameNoReplace(const QString &from, const QString &to, QString *error = nullptr);

} // namespace SafeRename
