/*
 * Moves a file to a new name in one kernel call that refuses an existing target, with a hard link
 * as second way.
 */
#include "platform/desktop/safe_rename.h"

#include "platform/desktop/system_error_text.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace SafeRename {

bool renameNoReplace(const QString &from, const QString &to, QString *error)
{
    const QByteArray src = QFile::encodeName(from);
    const QByteArray dst = QFile::encodeName(to);
    int err = 0;
    if (::renameat2(AT_FDCWD, src.constData(), AT_FDCWD, dst.constData(), RENAME_NOREPLACE) == 0)
        return true;
    err = errno;
    // These two codes mean the flag or the call is not supported. Others, such as EEXIST or EXDEV,
    // are final answers and are reported.
    if (err == EINVAL || err == ENOSYS) {
        // link() refuses an existing target just as well.
        if (::link(src.constData(), dst.constData()) == 0) {
            ::unlink(src.constData());
            return true;
        }
        err = errno;
    }
    if (error)
        *error = SystemErrorText::describe(err);
    return false;
}

} // namespace SafeRename
