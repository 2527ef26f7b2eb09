/*
 * Flushes files and swaps one over another by rename; replaceFile does not flush the contents of
 * the file it moves, so syncFile has to run on that file first if its data must be on disk before
 * the name changes.
 */
#include "platform/database/file_sync.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace Sql {

namespace {

bool syncPath(const QString &path, int flags, QString *error)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    const bool ok = ::fsync(fd) == 0;
    // errno is read before close(), which may overwrite it.
    if (!ok && error)
        *error = QString::fromLocal8Bit(std::strerror(errno));
    ::close(fd);
    return ok;
}

} // namespace

bool syncFile(const QString &path, QString *error)
{
    return syncPath(path, O_RDONLY, error);
}

bool replaceFile(const QString &from, const QString &to, QString *error)
{
    // Both paths must lie on one filesystem, otherwise rename fails and the target stays as it
    // was.
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // The new name must survive a power cut too; a failed folder flush does not undo it.
    syncPath(QFileInfo(to).absolutePath(), O_RDONLY | O_DIRECTORY, nullptr);
    return true;
}

} // namespace Sql
