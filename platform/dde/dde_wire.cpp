#include "platform/dde/dde_wire.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace DdeWire {

namespace {

constexpr std::size_t kMaxSocketPathBytes = 107;
constexpr char kLockFdVariable[] = "QUORBEL_LINK_LOCK_FD";
constexpr int kRetryPauseMs = 25;

using Clock = std::chrono::steady_clock;

std::string baseName()
{
    return std::string(Dde::kApplication) + '.' + Dde::kTopic;
}

// Doubled and trailing slashes go, so that the same folder always gives the same socket.
std::string cleanFolder(std::string_view path)
{
    std::string out;
    for (char c : path)
        if (c != '/' || out.empty() || out.back() != '/')
            out += c;
    while (out.size() > 1 && out.back() == '/')
        out.pop_back();
    return out;
}

bool isFolder(const char *path)
{
    struct stat st {};
    return ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// The folder must be ours and private; a wider mode is narrowed, anything else refused.
bool makePrivateFolder(const std::string &folder)
{
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) {
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (::lstat(folder.c_str(), &st) != 0)
            return false;
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    if ((st.st_mode & 0077) != 0 && ::chmod(folder.c_str(), 0700) != 0)
        return false;
    return true;
}

int remainingMs(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

bool waitFor(int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        pollfd p {fd, events, 0};
        const int rc = ::poll(&p, 1, remainingMs(deadline));
        if (rc > 0)
            return true;
        if (rc == 0 || errno != EINTR)
            return false;
    }
}

// The last word is the sender's: once this byte is out, the first instance takes the
// string; a sender that gives up before closes instead, and the string is dropped there.
// A first instance that gave up waiting has shut its reading side, and the write fails.
bool confirm(int fd)
{
    for (;;) {
        const char byte = Dde::kConfirm;
        const ssize_t n = ::send(fd, &byte, 1, MSG_NOSIGNAL);
        if (n == 1)
            return true;
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd p {fd, POLLOUT, 0};
            if (::poll(&p, 1, 1000) > 0)
                continue;
        }
        return false;
    }
}

// Ending: the player is ending and took nothing. Withdrawn: it answered, but shut its side
// before the confirmation went in, so it took nothing either.
enum class Attempt { Accepted, Refused, Ending, Withdrawn, NotConnected, NoAnswer };

Attempt tryOnce(const std::string &socketPath, const std::string &frame, Clock::time_point deadline)
{
    sockaddr_un addr {};
    if (socketPath.size() >= sizeof addr.sun_path)
        return Attempt::NotConnected;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, socketPath.data(), socketPath.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return Attempt::NotConnected;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    // A full backlog answers EAGAIN at once: that is a retry, like nobody listening.
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0)
        return Attempt::NotConnected;
    std::size_t sent = 0;
    while (sent < frame.size()) {
        const ssize_t n = ::send(fd, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += std::size_t(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            if (!waitFor(fd, POLLOUT, deadline))
                return Attempt::NoAnswer;
        } else {
            return Attempt::NoAnswer;
        }
    }
    for (;;) {
        if (!waitFor(fd, POLLIN, deadline))
            return Attempt::NoAnswer;
        char answer = 0;
        const ssize_t n = ::recv(fd, &answer, 1, 0);
        if (n == 1 && answer == Dde::kEnding)
            return Attempt::Ending;
        if (n == 1 && answer != Dde::kAck)
            return Attempt::Refused;
        if (n == 1)
            return confirm(fd) ? Attempt::Accepted : Attempt::Withdrawn;
        if (n == 0 || (errno != EINTR && errno != EAGAIN))
            return Attempt::NoAnswer;
    }
}

} // namespace

std::string linkFolder()
{
    std::string folder;
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/' && isFolder(runtime))
        folder = cleanFolder(runtime) + '/' + Dde::kApplication;
    // A socket path must fit the kernel's address (108 bytes with its NUL).
    if (folder.empty() || folder.size() + 1 + baseName().size() >= kMaxSocketPathBytes) {
        const char *tmp = std::getenv("TMPDIR");
        const std::string temp = (tmp && tmp[0] == '/') ? cleanFolder(tmp) : std::string("/tmp");
        folder = temp + "/orvenda-runtime-" + std::to_string(::geteuid());
    }
    return makePrivateFolder(folder) ? folder : std::string();
}

std::string socketPath()
{
    const std::string folder = linkFolder();
    return folder.empty() ? folder : folder + '/' + baseName();
}

std::string lockPath()
{
    const std::string folder = linkFolder();
    return folder.empty() ? folder : folder + '/' + baseName() + ".lock";
}

std::string encodeFrame(std::string_view utf8)
{
    if (utf8.size() > std::size_t(Dde::kMaxMessageBytes))
        return std::string();
    std::string frame(Dde::kMagic, 4);
    const auto len = std::uint32_t(utf8.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        frame += char((len >> shift) & 0xFF);
    frame.append(utf8);
    return frame;
}

Lock takeFirstLock(int *fd)
{
    const std::string path = lockPath();
    if (path.empty())
        return Lock::Failed;
    // The first instance holds an advisory lock for its whole run. The kernel drops it when
    // the process ends, however it ends, so a crash never leaves a stale lock behind; and,
    // unlike a lock file with content, taking it costs no write to disk at start-up.
    const int f = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (f < 0)
        return Lock::Failed;
    if (::flock(f, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        ::close(f);
        return held ? Lock::Held : Lock::Failed;
    }
    *fd = f;
    return Lock::Taken;
}

bool passLockOn(int fd)
{
    if (fd < 0 || ::fcntl(fd, F_SETFD, 0) != 0)
        return false;
    return ::setenv(kLockFdVariable, std::to_string(fd).c_str(), 1) == 0;
}

int adoptLock()
{
    const char *value = std::getenv(kLockFdVariable);
    if (!value)
        return -1;
    char *end = nullptr;
    const long fd = std::strtol(value, &end, 10);
    const bool number = end && *end == '\0' && end != value && fd >= 0 && fd < 65536;
    // Programs this one starts must not inherit the variable, nor the lock.
    ::unsetenv(kLockFdVariable);
    if (!number)
        return -1;
    // Only the very lock file of this link, and only while the lock is really ours.
    struct stat held {}, file {};
    const std::string path = lockPath();
    if (path.empty() || ::fstat(int(fd), &held) != 0 || ::lstat(path.c_str(), &file) != 0
        || held.st_dev != file.st_dev || held.st_ino != file.st_ino
        || ::flock(int(fd), LOCK_EX | LOCK_NB) != 0)
        return -1;
    ::fcntl(int(fd), F_SETFD, FD_CLOEXEC);
    return int(fd);
}

bool sendExecute(const std::string &socketPath, std::string_view utf8, int timeoutMs)
{
    const std::string frame = encodeFrame(utf8);
    if (frame.empty() || socketPath.empty())
        return false;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 1);
    for (;;) {
        switch (tryOnce(socketPath, frame, deadline)) {
        case Attempt::Accepted:
            return true;
        case Attempt::Refused:
        case Attempt::Ending:
        case Attempt::Withdrawn:
        case Attempt::NoAnswer:
            // Once the string went out it is never sent again: a slow first instance may
            // still take it, and a second copy would play twice.
            return false;
        case Attempt::NotConnected:
            break;
        }
        if (remainingMs(deadline) <= kRetryPauseMs)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(kRetryPauseMs));
    }
}

Outcome handOver(const std::string &socketPath, std::string_view utf8, int timeoutMs, int *lockFd)
{
    const std::string frame = encodeFrame(utf8);
    if (frame.empty() || socketPath.empty())
        return Outcome::Refused;
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 1);
    bool ending = false;
    for (;;) {
        int fd = -1;
        switch (takeFirstLock(&fd)) {
        case Lock::Taken:
            *lockFd = fd;
            return Outcome::First;
        case Lock::Failed:
            return Outcome::Failed;
        case Lock::Held:
            break;
        }
        switch (tryOnce(socketPath, frame, deadline)) {
        case Attempt::Accepted:
            return Outcome::Taken;
        case Attempt::Refused:
            return Outcome::Refused;
        case Attempt::Ending:
            // Its exit saves and compacts first: that may take a while, and it ends surely.
            if (!ending)
                deadline = Clock::now() + std::chrono::milliseconds(Dde::kEndingWaitMs);
            ending = true;
            break;
        case Attempt::Withdrawn:
        case Attempt::NoAnswer:
        case Attempt::NotConnected:
            // Not taken, for sure: a line is taken only on the confirmation, which never went
            // out (the link closed, an ending player let go of it, or time ran out). Asked
            // again while there is time.
            break;
        }
        // An ending player is asked less often: its answer will not change until it is gone.
        const int pause = ending ? 4 * kRetryPauseMs : kRetryPauseMs;
        if (remainingMs(deadline) <= pause)
            return Outcome::Failed;
        std::this_thread::sleep_for(std::chrono::milliseconds(pause));
    }
}

} // namespace DdeWire
