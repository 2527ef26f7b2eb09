/*
 * Turns one path into two entries of the same name in a trash folder: a text record under info/
 * and the file itself under files/. MoveToTrash makes the path absolute, asks TrashFor for a
 * folder on the file's own device, claims a free name by creating the record, and then renames the
 * file in. If that rename fails, the record is removed again. System calls are used directly
 * because device numbers, link checks and exclusive creation decide where the file goes and under
 * which name.
 */
#include "platform/desktop/recycle_bin.h"

#include "platform/desktop/safe_rename.h"
#include "platform/desktop/system_error_text.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray enc(const QString &path)
{
    return QFile::encodeName(path);
}

QString errnoText(int err)
{
    return SystemErrorText::describe(err);
}

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// A folder we own with mode 0700, made when missing; a link or someone else's folder is refused.
bool ownPrivateFolder(const QString &path)
{
    const QByteArray p = enc(path);
    // EEXIST passes because the lstat below judges what already stands there. lstat does not
    // follow links, so a link to a folder fails S_ISDIR.
    if (::mkdir(p.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    return ::lstat(p.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}

bool makeTrashFolders(const QString &trash)
{
    // The order matters: mkdir makes one level only, so the trash folder must exist before its two
    // subfolders.
    return ownPrivateFolder(trash) && ownPrivateFolder(trash + QStringLiteral("/files")) &&
           ownPrivateFolder(trash + QStringLiteral("/info"));
}

// The top folder of the volume that holds path: the highest folder on the same device.
QString topDirOf(const QString &path, dev_t dev)
{
    // Climbs while the parent has the same device number. With a volume mounted at /mnt/usb,
    // /mnt/usb/music/a.mp3 starts at /mnt/usb/music, moves up to /mnt/usb, finds another device at
    // /mnt and returns /mnt/usb. At "/" the parent equals the folder, which ends the loop.
    QString dir = QFileInfo(path).absolutePath();
    for (;;) {
        const QString parent = QFileInfo(dir).absolutePath();
        if (parent == dir)
            return dir;
        struct stat st {};
        if (::stat(enc(parent).constData(), &st) != 0 || st.st_dev != dev)
            return dir;
        dir = parent;
    }
}

QString joined(const QString &dir, const QString &name)
{
    // A top folder of "/" already ends in a slash, so ".Trash" gives "/.Trash" and not "//.Trash".
    return dir.endsWith(QLatin1Char('/')) ? dir + name : dir + QLatin1Char('/') + name;
}

// "name.ext", "name.2.ext", "name.3.ext" ...
QString candidateName(const QString &name, int n)
{
    if (n <= 1)
        return name;
    // Only the last dot counts: "a.tar.gz" with 2 becomes "a.tar.2.gz". Without a dot, or with
    // just a leading one, the number goes to the end: ".cfg" becomes ".cfg.2".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return name + QLatin1Char('.') + QString::number(n);
    return name.left(dot) + QLatin1Char('.') + QString::number(n) + name.mid(dot);
}

bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        // Zero bytes written counts as failure too, since done would not grow and the loop could
        // go on forever.
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

namespace RecycleBin {

QString HomeTrash()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash");
}

QString TrashFor(const QString &path, QString *topDirOut, QString *error)
{
    if (topDirOut)
        topDirOut->clear();
    struct stat src {};
    if (::lstat(enc(path).constData(), &src) != 0) {
        setError(error, errnoText(errno));
        return QString();
    }
    const QString home = HomeTrash();
    const QString dataHome = QFileInfo(home).absolutePath();
    QDir().mkpath(dataHome);
    struct stat hs {};
    // The data folder is compared, not Trash itself, which may not exist yet. On the same device
    // an unusable home trash ends in an error; the volume folders below are not tried.
    if (::stat(enc(dataHome).constData(), &hs) == 0 && hs.st_dev == src.st_dev) {
        if (makeTrashFolders(home))
            return home;
        setError(error, QStringLiteral("无法使用回收站：") + home);
        return QString();
    }
    // Another volume: its own trash, so the file is renamed and never copied across.
    const QString top = topDirOf(path, src.st_dev);
    const QString uid = QString::number(::getuid());
    const QString shared = joined(top, QStringLiteral(".Trash"));
    struct stat ss {};
    if (::lstat(enc(shared).constData(), &ss) == 0 && S_ISDIR(ss.st_mode) && (ss.st_mode & S_ISVTX)) {
        const QString mine = shared + QLatin1Char('/') + uid;
        if (makeTrashFolders(mine)) {
            if (topDirOut)
                *topDirOut = top;
            return mine;
        }
    }
    const QString own = joined(top, QStringLiteral(".Trash-") + uid);
    if (makeTrashFolders(own)) {
        if (topDirOut)
            *topDirOut = top;
        return own;
    }
    setError(error, QStringLiteral("该磁盘没有可用的回收站：") + top);
    return QString();
}

bool MoveToTrash(const QString &given, QString *error)
{
    const QString path = QFileInfo(given).absoluteFilePath();
    struct stat src {};
    if (path.isEmpty() || ::lstat(enc(path).constData(), &src) != 0) {
        setError(error, errnoText(ENOENT));
        return false;
    }
    if (S_ISDIR(src.st_mode)) {
        setError(error, errnoText(EISDIR));
        return false;
    }
    QString top;
    const QString trash = TrashFor(path, &top, error);
    if (trash.isEmpty())
        return false;
    // For /mnt/usb/music/a b.mp3 with top /mnt/usb the record says Path=music/a%20b.mp3; slashes
    // stay unescaped.
    const QString shownPath = top.isEmpty() ? path : QDir(top).relativeFilePath(path);
    const QByteArray info = "[Trash Info]\nPath=" + QUrl::toPercentEncoding(shownPath, "/") + "\nDeletionDate=" +
                            QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1() +
                            "\n";
    const QString name = QFileInfo(path).fileName();
    for (int n = 1; n < 10000; ++n) {
        const QString candidate = candidateName(name, n);
        const QString infoPath = trash + QStringLiteral("/info/") + candidate + QStringLiteral(".trashinfo");
        const QString target = trash + QStringLiteral("/files/") + candidate;
        // The info file reserves the name; one left behind by another program also counts.
        const int fd = ::open(enc(infoPath).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            // A taken name moves on to the next number; other errors, such as a full disk, would
            // hit each candidate alike, so they end the attempt.
            if (errno == EEXIST)
                continue;
            setError(error, errnoText(errno));
            return false;
        }
        const bool written = writeAll(fd, info) && ::fsync(fd) == 0;
        ::close(fd);
        struct stat taken {};
        // The record's name can be free while files/ still holds an entry of that name. The new
        // record is then withdrawn, so it does not describe the wrong file, and the next number is
        // tried.
        if (!written || ::lstat(enc(target).constData(), &taken) == 0) {
            ::unlink(enc(infoPath).constData());
            if (!written) {
                setError(error, errnoText(errno ? errno : EIO));
                return false;
            }
            continue;
        }
        QString why;
        // The name may be taken after the check above, so the rename itself must also refuse to
        // replace.
        if (!SafeRename::renameNoReplace(path, target, &why)) {
            ::unlink(enc(infoPath).constData());
            setError(error, why);
            return false;
        }
        return true;
    }
    setError(error, errnoText(EEXIST));
    return false;
}

} // namespace RecycleBin
