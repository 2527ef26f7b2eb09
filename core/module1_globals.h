#pragma once

// The variables the whole program shares. They live for the whole run, start empty and are
// never saved; every subsystem reads and writes them directly on the UI thread.
//
//   Module1::CurrentAlbum      name of the album the play list shows ("" until the first load)
//   Module1::LastFolderPath    folder last chosen in the save-folder dialog or folder search
//   Module1::SaveFolderChosen  the save-folder dialog was closed with OK
//   Module1::CdRomDrives       optical-drive roots then one "" (ListCdRomDrives fills it)
//   Module1::MainLoaded        the main window has finished loading
//   Module1::FullScreenWanted  the last full-screen choice made in a player window
//   Module1::ShellFileInfo     the last file-icon query of the play list
//
// The playable-type lists (RealTypes, WmpTypes, QtTypes, FlashTypes, AllTypes, SearchPattern
// and AllTypesNoStar) belong to the type table and are declared in shell/type_lists.h.

#include <QIcon>
#include <QString>
#include <QStringList>

namespace Module1 {

// What a shell file-information query gives: the icon, its index in the list's icon set,
// the attributes, the display name and the type name.
struct ShellFileInfoRecord {
    QIcon hIcon;
    int iIcon = 0;
    quint32 dwAttributes = 0;
    QString szDisplayName;
    QString szTypeName;
};

extern QString CurrentAlbum;
extern QString LastFolderPath;
extern bool SaveFolderChosen;
extern QStringList CdRomDrives;
extern bool MainLoaded;
extern bool FullScreenWanted;
extern ShellFileInfoRecord ShellFileInfo;

} // namespace Module1
