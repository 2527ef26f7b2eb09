/*
 * Lists the mounted volumes worth showing to people, gives each a drive type, and answers
 * questions about the volume that holds a path. The label, free-space and disc queries go through
 * VolumeOf, which picks the deepest mount point from Volumes(). That list comes from a replaceable
 * source function or, when none is set, from Qt's mounted volumes filtered by isUserVolume and
 * typed by driveTypeOf. systemMountPoints applies the same filter the other way round to the
 * kernel's mount table. Nothing is cached here, so each query asks for the list again.
 */
#include "controls/usr_dir/mod_disk_space.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>

namespace modDiskSpace {

namespace {

std::function<QList<Volume>()> &volumeSource()
{
    static std::function<QList<Volume>()> source;
    return source;
}

// The slash is added before comparing so that /dev holds /dev/sda but not /devices. With dir "/"
// only "/" itself matches a cleaned path, which is why VolumeOf tests the root separately.
bool underDir(const QString &path, const QString &dir)
{
    return path == dir || path.startsWith(dir + QLatin1Char('/'));
}

QString cleanMount(const QString &path)
{
    QString p = QDir::cleanPath(path);
    return p.isEmpty() ? QStringLiteral("/") : p;
}

// Whether the block device is marked removable by the kernel (its disk for a partition).
bool removableBlockDevice(const QString &device)
{
    if (!device.startsWith(QLatin1String("/dev/")))
        return false;
    const QString name = QFileInfo(device).fileName();
    // Resolving the link leads a partition such as sda1 to a folder inside its disk's own folder.
    // The loop below therefore tries the device first and then its parent, and the first
    // "removable" file that opens decides.
    const QString sysPath = QFileInfo(QStringLiteral("/sys/class/block/") + name).canonicalFilePath();
    if (sysPath.isEmpty())
        return false;
    for (const QString &dir : {sysPath, QFileInfo(sysPath).path()}) {
        QFile f(dir + QStringLiteral("/removable"));
        if (f.open(QIODevice::ReadOnly))
            return f.read(4).trimmed() == "1";
    }
    return false;
}

QStringList systemCdromDrives()
{
    QFile f(QStringLiteral("/proc/sys/dev/cdrom/info"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return parseCdromDrives(f.read(64 * 1024));
}

QList<Volume> systemVolumes()
{
    const QStringList cdroms = systemCdromDrives();
    QList<Volume> list;
    for (const QStorageInfo &info : QStorageInfo::mountedVolumes()) {
        const QString mount = cleanMount(info.rootPath());
        const QString fs = QString::fromLatin1(info.fileSystemType());
        // The name filter runs first, so mounts of system file systems are dropped before the
        // directory test, which then drops mounts laid over a single file.
        if (!isUserVolume(mount, fs) || !QFileInfo(mount).isDir())
            continue;
        if (std::any_of(list.cbegin(), list.cend(), [&](const Volume &v) { return v.mountPoint == mount; }))
            continue;  // mounted over: the one listed first stands for it
        Volume v;
        v.mountPoint = mount;
        v.device = QString::fromLocal8Bit(info.device());
        v.fileSystem = fs;
        v.label = info.name();
        v.ready = info.isValid() && info.isReady();
        v.type = driveTypeOf(fs, mount, v.device, cdroms, removableBlockDevice(v.device));
        list.push_back(v);
    }
    std::sort(list.begin(), list.end(), [](const Volume &a, const Volume &b) {
        if ((a.mountPoint == QLatin1String("/")) != (b.mountPoint == QLatin1String("/")))
            return a.mountPoint == QLatin1String("/");
        return a.mountPoint < b.mountPoint;
    });
    return list;
}

} // namespace

QStringList parseCdromDrives(const QByteArray &cdromInfo)
{
    for (const QByteArray &line : cdromInfo.split('\n')) {
        if (!line.startsWith("drive name:"))
            continue;
        QStringList names;
        // "drive name:" is 11 characters long, so a line naming sr1 and sr0 after tabs is reduced
        // to "sr1 sr0" and gives two names. A line without drives splits into one empty part,
        // which is skipped.
        for (const QByteArray &part : line.mid(11).simplified().split(' '))
            if (!part.isEmpty())
                names << QString::fromLatin1(part);
        return names;
    }
    return {};
}

bool isUserVolume(const QString &mountPoint, const QString &fileSystem)
{
    static const QStringList kPseudo = {
        "proc", "sysfs", "devtmpfs", "devpts", "cgroup", "cgroup2", "securityfs", "pstore", "bpf",
        "debugfs", "tracefs", "mqueue", "hugetlbfs", "configfs", "fusectl", "autofs", "binfmt_misc",
        "nsfs", "efivarfs", "rpc_pipefs", "selinuxfs", "fuse.gvfsd-fuse", "fuse.portal", "squashfs"};
    if (kPseudo.contains(fileSystem))
        return false;
    if (mountPoint == QLatin1String("/"))
        return true;
    for (const char *dir : {"/proc", "/sys", "/dev", "/snap", "/var/snap", "/var/lib", "/boot/efi"})
        if (underDir(mountPoint, QString::fromLatin1(dir)))
            return false;
    // /run/media/user/stick is kept and /run/user/1000 is not, because removable media are
    // commonly mounted under /run/media.
    if (underDir(mountPoint, QStringLiteral("/run")))
        return underDir(mountPoint, QStringLiteral("/run/media"));
    return true;
}

DriveType driveTypeOf(const QString &fileSystem, const QString &mountPoint, const QString &device,
                      const QStringList &cdromDrives, bool removableDevice)
{
    // The order of the tests decides mixed cases: an nfs share under /media is Remote, and an
    // iso9660 disc under /run/media is CdRom, not Removable. A file system that no test recognises
    // ends as Fixed; an empty name that passes the earlier tests ends as Unknown.
    static const QStringList kNetwork = {"nfs", "nfs4", "cifs", "smbfs", "smb3", "fuse.sshfs", "sshfs",
                                         "davfs", "fuse.davfs2", "9p", "afs", "ceph", "glusterfs",
                                         "fuse.glusterfs", "ncpfs", "coda"};
    if (kNetwork.contains(fileSystem))
        return DriveType::Remote;
    if (fileSystem == QLatin1String("tmpfs") || fileSystem == QLatin1String("ramfs"))
        return DriveType::RamDisk;
    const QString devName = QFileInfo(device).fileName();
    if (fileSystem == QLatin1String("iso9660") || fileSystem == QLatin1String("udf")
        || (!devName.isEmpty() && cdromDrives.contains(devName)))
        return DriveType::CdRom;
    if (removableDevice || underDir(mountPoint, QStringLiteral("/media")) || underDir(mountPoint, QStringLiteral("/run/media")))
        return DriveType::Removable;
    if (fileSystem.isEmpty())
        return DriveType::Unknown;
    return DriveType::Fixed;
}

QList<QPair<QString, QString>> parseMounts(const QByteArray &mounts)
{
    // "device mount-point type options dump pass", blanks in names written as \040.
    auto unescape = [](const QByteArray &field) {
        QByteArray out;
        for (qsizetype i = 0; i < field.size(); ++i) {
            if (field[i] == '\\' && i + 3 < field.size()) {
                bool ok = false;
                const int c = field.mid(i + 1, 3).toInt(&ok, 8);
                // Three octal digits make one byte: \040 is 32, a blank, so /mnt/My\040Disk
                // becomes /mnt/My Disk. The index moves 3 here and 1 more in the loop. A backslash
                // without an octal number behind it is copied as it stands.
                if (ok) {
                    out.append(static_cast<char>(c));
                    i += 3;
                    continue;
                }
            }
            out.append(field[i]);
        }
        return QFile::decodeName(out);
    };
    QList<QPair<QString, QString>> list;
    for (const QByteArray &line : mounts.split('\n')) {
        // Fields are split while blanks in names are still escaped; unescaping first would cut
        // such names apart. The empty piece after the last newline has too few fields and is
        // passed over.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 3)
            list.append({unescape(fields[1]), QString::fromLatin1(fields[2])});
    }
    return list;
}

QStringList systemMountPoints()
{
    // Qt's own volume list leaves these out, so the kernel's table is read here.
    QFile f(QStringLiteral("/proc/self/mounts"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList list;
    for (const auto &[mount, type] : parseMounts(f.read(4 * 1024 * 1024))) {
        const QString clean = cleanMount(mount);
        if (!isUserVolume(clean, type))
            list << clean;
    }
    return list;
}

QList<Volume> Volumes()
{
    return volumeSource() ? volumeSource()() : systemVolumes();
}

void setVolumeSource(std::function<QList<Volume>()> source)
{
    volumeSource() = std::move(source);
}

std::optional<Volume> VolumeOf(const QString &path)
{
    // The path need not exist, as only its text is compared. A relative path or a plain word gives
    // no volume.
    if (!path.startsWith(QLatin1Char('/')))
        return std::nullopt;
    const QString clean = cleanMount(path);
    std::optional<Volume> best;
    for (const Volume &v : Volumes()) {
        const bool holds = v.mountPoint == QLatin1String("/") || underDir(clean, v.mountPoint);
        // The longest mount point wins: for /mnt/data/x, /mnt/data (9 characters) beats / (1). On
        // equal length the first stays.
        if (holds && (!best || v.mountPoint.size() > best->mountPoint.size()))
            best = v;
    }
    return best;
}

double GetDiskFreeBytes(const QString &path)
{
    const std::optional<Volume> v = VolumeOf(path);
    if (!v)
        return -1;
    QStorageInfo info(v->mountPoint);
    if (!info.isValid() || !info.isReady())
        return -1;
    return static_cast<double>(info.bytesAvailable());
}

QString GetVolumeLabel(const QString &drive)
{
    const std::optional<Volume> v = VolumeOf(drive);
    return v && v->ready ? v->label : QString();
}

bool IsCdRomReady(const QString &drive)
{
    const std::optional<Volume> v = VolumeOf(drive);
    return v && v->ready && v->type == DriveType::CdRom;
}

} // namespace modDiskSpace
