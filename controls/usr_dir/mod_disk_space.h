#pragma once

// modDiskSpace: the volumes the folder tree shows under 我的电脑, and three drive functions.
//   Volumes()                 mounted volumes for people (no /proc, /sys, /dev, /run...),
//                             "/" first, then by mount point
//   setVolumeSource(fn)       puts another volume list in place (tests); {} restores the system's
//   VolumeOf(path)            the volume whose mount point holds path most closely
//   GetDiskFreeBytes(path)    free bytes of the volume holding path, -1 on failure
//   GetVolumeLabel(drive)     the label of the volume mounted at drive, "" when not ready
//   IsCdRomReady(drive)       the volume at drive is an optical disc and ready
//   driveTypeOf(...)          a volume's kind from its file system, mount point and device
//   parseCdromDrives(text)    the drive names of /proc/sys/dev/cdrom/info ("sr0", ...)
//   systemMountPoints()       where the kernel's and the runtime's file systems are mounted

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace modDiskSpace {

// The system's drive types, by their numbers.
enum class DriveType { Unknown = 0, NoRootDir = 1, Removable = 2, Fixed = 3, Remote = 4, CdRom = 5, RamDisk = 6 };

struct Volume {
    QString mountPoint;   // absolute, no trailing "/" (except "/")
    QString device;       // e.g. /dev/sda1
    QString fileSystem;   // e.g. ext4, iso9660, nfs4
    QString label;        // "" when the volume has none
    DriveType type = DriveType::Fixed;
    bool ready = true;
};

QList<Volume> Volumes();
void setVolumeSource(std::function<QList<Volume>()> source);
std::optional<Volume> VolumeOf(const QString &path);

double GetDiskFreeBytes(const QString &path);
QString GetVolumeLabel(const QString &drive);
bool IsCdRomReady(const QString &drive);

DriveType driveTypeOf(const QString &fileSystem, const QString &mountPoint, const QString &device,
                      const QStringList &cdromDrives, bool removableDevice);
QStringList parseCdromDrives(const QByteArray &cdromInfo);
// Whether a mount is one people keep files on (not a kernel or runtime file system).
bool isUserVolume(const QString &mountPoint, const QString &fileSystem);
// Mount points of the system's own file systems (/proc, /sys, /dev, /run...): folders
// that a listing passes over, as it passes over system folders.
QStringList systemMountPoints();
// (mount point, file system type) of each line of /proc/self/mounts.
QList<QPair<QString, QString>> parseMounts(const QByteArray &mounts);

} // namespace modDiskSpace
