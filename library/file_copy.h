#pragma once

// Copies and moves media files into a folder without ever replacing what stands there.
//   QString why;
//   if (!FileCopy::copyNoReplace("/m/a.mp3", "/dst/a.mp3", &why)) ... // why: the system's reason
//   FileCopy::moveNoReplace("/m/a.mp3", "/dst/a[001].mp3", &why);     // a rename, else copy + remove
// The copy is written as a file without a name (O_TMPFILE) and linked in under its name once
// complete, so a copy cut short by a crash leaves nothing behind. Where the file system cannot
// make such a file, it is written under a hidden name of this program's (".orvenda-copy-XXXXXX")
// and renamed into place; a copy killed midway leaves it behind, and removeLeftovers() takes
// such files away once their process is gone and no copy holds them.

#include <QString>

namespace FileCopy {

bool copyNoReplace(const QString &from, const QString &to, QString *error = nullptr);
bool moveNoReplace(const QString &from, const QString &to, QString *error = nullptr);

// Removes the hidden files that copies of this program killed midway left in the folder; never
// one a running copy writes, nor any other file. The number removed.
int removeLeftovers(const QString &folder);

// Tests take the hidden-name way on file systems that have the unnamed one.
void setUnnamedFilesAllowed(bool allowed);

} // namespace FileCopy
