#pragma once

// Disk functions of Module1: the three existence tests, folder creation, free-name
// numbering, the optical-drive list and the loaded test for control-array elements.
//
//   Module1::PathExists("/music/*.mp3")        visible files and folders, wildcards * and ?
//   Module1::LocalFileExists("file:///a%23b")  any file, hidden ones included, URL decoded
//   Module1::MakeFolderPath("/down/New:Dir/")  -> "/down/NewDir/" once it exists, else ""
//   Module1::GetUniqueFileName("/d/a.mp3")     -> "/d/a[0001].mp3" when a.mp3 is taken
//   Module1::ListCdRomDrives();                fills Module1::CdRomDrives, last element ""
//   Module1::ControlExists(array, 3)           element 3 of a control array is loaded
//
// Local paths are POSIX: "/" separates. A name beginning with "." is hidden; Linux has no
// system entries. None of these functions shows a message or throws.

#include "platform/runtime/control_array.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

namespace Module1 {

// Visible-entry test: the last part may hold * and ?; hidden entries do not count. A path
// ending in "/" names a folder's content: true for an existing folder, and for the root of a
// mounted volume only when it holds a visible entry (an empty disc).
bool PathExists(const QString &path);

// File test of a "file:///" URL (any letter case, wholly decoded) or a path: true when a file,
// hidden or not, exists there and the trimmed text is not empty. Folders give false.
bool LocalFileExists(const QString &path);

// The text trimmed of blanks at both ends, unless the text as given names something on the
// disk (a relative one in the working folder): Linux names may end in a blank ("tb.wav ").
QString trimUnlessNamed(const QString &path);

// Creates the folder path level by level. The first part is kept as it is; a further part
// that names an existing folder is kept, any other is cleaned with SanitizeFileName before it
// is created. Gives the rebuilt path (a trailing "/" kept) when it exists afterwards, else "".
QString MakeFolderPath(const QString &path);

// A path under which no file exists yet (a folder of that name does not count; hidden,
// read-only and dangling-link entries do). A trailing "[number]" of the name is dropped
// before numbering: name[0001].ext, name[0002].ext, ... Gives "" if no free name is found.
QString GetUniqueFileName(const QString &path);
// The same, where a name counts as taken also when name + companionSuffix is: a download
// keeps its body in "<name>.part" beside the name it reserves.
QString GetUniqueFileName(const QString &path, const QString &companionSuffix);

// Refills CdRomDrives with one root per optical drive, then one empty element: the mount
// point ("/media/u/DISC/") of a drive with a mounted disc, else its device node ("/dev/sr0"),
// which lists no files (readers test each root for a disc) but which a disc player can open.
void ListCdRomDrives();

// The folder the drives are read from ("/sys"; tests point it elsewhere).
void setSysfsRoot(const QString &root);

// The roots ListCdRomDrives would list, from the text of /proc/sys/dev/cdrom/info, the sr*
// entries of <sysfsRoot>/block and the mounted volumes as (device, mount point) pairs. No cap
// on the number of drives.
QStringList cdRomRoots(const QString &cdromInfo, const QList<QPair<QString, QString>> &mounts,
                       const QString &sysfsRoot = QString());

// True when the element exists: not null (QPointer-held elements become null when deleted).
inline bool ControlExists(const QObject *control)
{
    return control != nullptr;
}

// True when element index of the array is loaded (element 0 is the design-time template).
template <class T>
bool ControlExists(const ControlArray<T> &array, int index)
{
    return index == 0 ? array.Template() != nullptr : array.IsLoaded(index);
}

} // namespace Module1
