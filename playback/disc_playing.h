#pragma once

// The menu 播放光盘文件: the files of every optical drive with a disc added to the play list
// and played, or the DVD of the first drive with a disc opened in the DVD window.
//
//   DiscPlaying::connectHandlers(form);   // the four menu items
//   DiscPlaying::AddDiscMediaFiles(form); // a hidden folder search on each disc root
//
// A drive's root is a mounted disc's folder ("/media/u/DISC/"); a drive known only by its
// device node ("/dev/sr0", nothing mounted) has no files to list and counts as empty.
// Tests give their own drive list and DVD opener; nothing here needs a real drive.

#include <QString>
#include <QStringList>

#include <functional>

class MainForm;

namespace DiscPlaying {

// Fills Module1::CdRomDrives (the roots, then one ""); Module1::ListCdRomDrives by default.
void setDriveLister(std::function<void()> lister);
// Opens the DVD window on a VIDEO_TS folder; Form_DVD::播放DVD by default.
void setDvdOpener(std::function<void(const QString &videoTsFolder)> opener);

// A root holds a disc: a mounted folder (closing "/") that lists at least one entry.
bool holdsDisc(const QString &root);
// The child of a disc folder whose name matches without regard to case, with a closing "/";
// "" when there is none (discs show MPEGAV, copies often Mpegav or mpegav).
QString discFolder(const QString &root, const QString &name);

void AddDiscCDTracks(MainForm &form);
void AddDiscMediaFiles(MainForm &form);
void AddDiscVCDFiles(MainForm &form);
void menu播放DVD光盘_Click(MainForm &form);

void connectHandlers(MainForm &form);

} // namespace DiscPlaying
