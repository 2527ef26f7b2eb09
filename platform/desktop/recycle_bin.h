#pragma once

// RecycleBin: the desktop trash as file managers keep it (files/ and info/ under a Trash folder).
//
//   QString why;
//   if (!RecycleBin::MoveToTrash("/music/a.mp3", &why)) ... // the file is still where it was
//
// A file on the file system of $XDG_DATA_HOME goes to the home trash ($XDG_DATA_HOME/Trash);
// a file on another volume goes to that volume's trash ($topdir/.Trash/$uid when .Trash is a
// real sticky folder, else $topdir/.Trash-$uid). The info file is written (and flushed) before
// the file moves, and its name is taken with O_EXCL, so two trashings never share a name.
// Nothing is ever deleted: when no trash can take the file, it stays and false comes back
// with the reason. Links are trashed as links; folders are refused (the play list only holds files).

#include <QString>

namespace RecycleBin {

// The home trash folder: $XDG_DATA_HOME/Trash (or ~/.local/share/Trash).
QString HomeTrash();

// The trash a file at path would go to (its "files" and "info" folders live inside), made
// when missing; "" when none can take it. topDirOut gets the folder Path= is relative to
// ("" for the home trash, whose Path= is absolute).
QString TrashFor(const QString &path, QString *topDirOut = nullptr, QString *error = nullptr);

bool MoveToTrash(const QString &path, QString *error = nullptr);

} // namespace RecycleBin
