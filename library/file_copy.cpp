#include "library/file_copy.h"

#include "platform/desktop/safe_rename.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::atomic<bool> g_unnamedAllowed{true};

QString reason(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }

private:
    int m_fd;
};

// Copies the source from its start into out, gives it the source's permission bits and makes
// it durable before it gets its name. 0, or the errno that stopped it.
int fill(int in, int out, mode_t mode)
{
    if (::lseek(in, 0, SEEK_SET) < 0)
        return errno;
    std::vector<char> buffer(size_t(1) << 20);
    for (;;) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (got == 0)
            break;
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(out, buffer.data() + done, size_t(got - done));
            if (put < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            done += put;
        }
    }
    if (::fchmod(out, mode & 0777) != 0 || ::fsync(out) != 0)
        return errno;
    return 0;
}

enum class Outcome { Done, Failed, NotHere };

// The copy as a file without a name, linked in under its name once complete. NotHere when
// this file system (or this machine) cannot do it; the caller then takes the named way.
Outcome copyUnnamed(int in, mode_t mode, const QByteArray &folder, const QByteArray &to, int &err)
{
    if (!g_unnamedAllowed)
        return Outcome::NotHere;
    Fd out(::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    if (!out.valid()) {
        err = errno;
        return err == EOPNOTSUPP || err == EISDIR || err == EINVAL ? Outcome::NotHere : Outcome::Failed;
    }
    if ((err = fill(in, out.get(), mode)) != 0)
        return Outcome::Failed;
    // linkat refuses a name that is taken, as a rename without replacing does.
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(out.get());
    if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, to.constData(), AT_SYMLINK_FOLLOW) == 0)
        return Outcome::Done;
    err = errno;
    if (err != ENOENT || QFileInfo::exists(QStringLiteral("/proc/self/fd")))
        return Outcome::Failed;
    // No /proc: linking the descriptor itself needs a privilege most users lack.
    if (::linkat(out.get(), "", AT_FDCWD, to.constData(), AT_EMPTY_PATH) == 0)
        return Outcome::Done;
    err = errno;
    return err == EEXIST ? Outcome::Failed : Outcome::NotHere;
}

// The copy under a hidden name of ours beside the target, renamed into place once complete.
bool copyNamed(int in, mode_t mode, const QByteArray &folder, const QString &to, QString &error)
{
    QByteArray pattern = folder + "/.orvenda-copy-XXXXXX";
    Fd out(::mkostemp(pattern.data(), O_CLOEXEC));
    if (!out.valid()) {
        error = reason(errno);
        return false;
    }
    const QString temporary = QFile::decodeName(pattern);
    if (const int err = fill(in, out.get(), mode)) {
        error = reason(err);
        ::unlink(pattern.constData());
        return false;
    }
    if (!SafeRename::renameNoReplace(temporary, to, &error)) {
        ::unlink(pattern.constData());
        return false;
    }
    return true;
}

} // namespace

namespace FileCopy {

void setUnnamedFilesAllowed(bool allowed)
{
    g_unnamedAllowed = allowed;
}

bool copyNoReplace(const QString &from, const QString &to, QString *error)
{
    QString why;
    const auto fail = [&](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    Fd in(::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (!in.valid() || ::fstat(in.get(), &st) != 0)
        return fail(reason(errno));
    if (!S_ISREG(st.st_mode))
        return fail(reason(EINVAL));
    const QByteArray target = QFile::encodeName(to);
    const QByteArray folder = QFile::encodeName(QFileInfo(to).absolutePath());
    int err = 0;
    switch (copyUnnamed(in.get(), st.st_mode, folder, target, err)) {
    case Outcome::Done:
        return true;
    case Outcome::Failed:
        return fail(reason(err));
    case Outcome::NotHere:
        break;
    }
    if (!copyNamed(in.get(), st.st_mode, folder, to, why))
        return fail(why);
    return true;
}

bool moveNoReplace(const QString &from, const QString &to, QString *error)
{
    if (SafeRename::renameNoReplace(from, to, error))
        return true;
    // Another file system: copy, then remove the source only once the copy stands.
    if (!copyNoReplace(from, to, error))
        return false;
    if (::unlink(QFile::encodeName(from).constData()) != 0) {
        if (error)
            *error = reason(errno);
        QFile::remove(to);
        return false;
    }
    return true;
}

} // namespace FileCopy
