#include "library/file_copy.h"

#include "platform/desktop/safe_rename.h"
#include "platform/desktop/system_error_text.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::atomic<bool> g_unnamedAllowed{true};

QString reason(int err)
{
    return SystemErrorText::describe(err);
}

constexpr char kHiddenPrefix[] = ".orvenda-copy-";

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
// The name carries our process id and the file stays locked while it is written, so a later
// copy can tell a leftover of a killed copy from one still running.
bool copyNamed(int in, mode_t mode, const QByteArray &folder, const QString &to, QString &error)
{
    QByteArray pattern = folder + '/' + kHiddenPrefix + QByteArray::number(qint64(::getpid())) + "-XXXXXX";
    Fd out(::mkostemp(pattern.data(), O_CLOEXEC));
    if (!out.valid()) {
        error = reason(errno);
        return false;
    }
    // Where locks are not kept, no later copy can take the lock either, and it leaves the file.
    ::flock(out.get(), LOCK_EX);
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

// The process id in a hidden name of ours (".orvenda-copy-<pid>-XXXXXX"); 0 for any other name.
pid_t ownerOfHiddenName(const char *name)
{
    const std::size_t prefix = std::strlen(kHiddenPrefix);
    if (std::strncmp(name, kHiddenPrefix, prefix) != 0)
        return 0;
    const char *p = name + prefix;
    qint64 pid = 0;
    const char *digits = p;
    while (*p >= '0' && *p <= '9' && p - digits < 10)
        pid = pid * 10 + (*p++ - '0');
    if (p == digits || *p != '-')
        return 0;
    ++p;
    for (int i = 0; i < 6; ++i, ++p)
        if (!((*p >= '0' && *p <= '9') || (*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z')))
            return 0;
    return *p == '\0' && pid > 0 && pid <= INT32_MAX ? pid_t(pid) : 0;
}

bool processIsGone(pid_t pid)
{
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// Removes the name when it is a leftover of ours that nothing writes any more: a regular file
// of this user, its process gone, and no lock held on it.
bool removeIfLeftover(int dir, const char *name)
{
    const pid_t owner = ownerOfHiddenName(name);
    if (owner == 0 || owner == ::getpid() || !processIsGone(owner))
        return false;
    Fd file(::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (!file.valid() || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0)
        return false;
    // Still the file that was checked, not one put under its name meanwhile.
    struct stat now {};
    if (::fstatat(dir, name, &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino)
        return false;
    return ::unlinkat(dir, name, 0) == 0;
}

} // namespace

namespace FileCopy {

int removeLeftovers(const QString &folder)
{
    Fd dir(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid())
        return 0;
    const int listing = ::dup(dir.get());
    DIR *d = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (!d) {
        if (listing >= 0)
            ::close(listing);
        return 0;
    }
    std::vector<std::string> names;
    while (const dirent *e = ::readdir(d))
        if (ownerOfHiddenName(e->d_name) != 0)
            names.emplace_back(e->d_name);
    ::closedir(d);
    int removed = 0;
    for (const std::string &name : names)
        removed += removeIfLeftover(dir.get(), name.c_str()) ? 1 : 0;
    return removed;
}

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
        return fail(QStringLiteral("不是一个普通文件"));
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
