/*
 * Defines the shared variables once, so that their users link to one copy.
 */
#include "core/module1_globals.h"

namespace Module1 {

QString CurrentAlbum;
QString LastFolderPath;
bool SaveFolderChosen = false;
QStringList CdRomDrives;
bool MainLoaded = false;
bool FullScreenWanted = false;
ShellFileInfoRecord ShellFileInfo;

} // namespace Module1
