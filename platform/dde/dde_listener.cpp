#include "platform/dde/dde_listener.h"

#include "platform/dde/dde_link.h"

#include <QByteArray>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// No more connections than this are served at once: a local flood must not pile up buffers.
// Those beyond wait, unread, in the kernel's queue until a served one closes; their senders
// keep waiting for the answer within their own time.
constexpr int kMaxOpenConnections = 16;
// Out of descriptors or memory, accepting waits this long rather than spin on the ready socket;
// those waiting stay queued in the kernel meanwhile.
constexpr int kAcceptPauseMs = 100;
// A failing poll is retried after a pause; this many failures in a row end serving.
constexpr int kPollPauseMs = 100;
constexpr int kMaxPollFailures = 30;

using Clock = std::chrono::steady_clock;

bool peerIsSameUser(int fd)
{
    struct ucred cred {};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred)
        return false;
    return cred.uid == ::geteuid();
}

struct Connection {
    enum class Phase { Reading, Confirming };
    int fd = -1;
    Phase phase = Phase::Reading;
    QByteArray buffer;
    QString text;
    Clock::time_point deadline;
};

enum class Step { Open, Taken, Dropped };

// One byte to the peer without blocking; false when it is gone (it gave up and closed).
bool answer(int fd, char byte)
{
    for (;;) {
        const ssize_t n = ::send(fd, &byte, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n == 1)
            return true;
        if (n < 0 && errno == EINTR)
            continue;
        return false;
    }
}

} // namespace

DdeListener::DdeListener(Handlers handlers) : m_handlers(std::move(handlers)) {}

DdeListener::~DdeListener()
{
    stop();
}

bool DdeListener::listen(const std::string &path)
{
    if (m_listenFd >= 0 || m_thread.joinable())
        return false;
    sockaddr_un addr {};
    if (path.empty() || path.size() >= sizeof addr.sun_path)
        return false;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.data(), path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    // A socket file left by a crashed first instance is ours to replace: we hold the lock.
    ::unlink(path.c_str());
    // The folder is the user's own (0700); the socket is narrowed as well, before anyone is
    // served, and every peer is checked besides.
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0 || ::chmod(path.c_str(), 0600) != 0
        || ::listen(fd, kMaxOpenConnections) != 0) {
        ::close(fd);
        ::unlink(path.c_str());
        return false;
    }
    const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0) {
        ::close(fd);
        ::unlink(path.c_str());
        return false;
    }
    m_path = path;
    m_listenFd = fd;
    m_wakeFd = wake;
    m_stopping = false;
    m_refusing = false;
    {
        const std::lock_guard<std::mutex> lock(m_settleMutex);
        m_refusalSettled = false;
    }
    m_serving = true;
    m_thread = std::thread([this] { run(); });
    return true;
}

void DdeListener::stop()
{
    if (m_thread.joinable()) {
        m_stopping = true;
        const std::uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(m_wakeFd, &one, sizeof one);
        m_thread.join();
    }
    if (m_listenFd >= 0) {
        ::close(m_listenFd);
        m_listenFd = -1;
        // Removed while the caller still holds the lock: it is never another instance's.
        ::unlink(m_path.c_str());
    }
    if (m_wakeFd >= 0) {
        ::close(m_wakeFd);
        m_wakeFd = -1;
    }
}

void DdeListener::refuseFromNow()
{
    if (m_refusing.exchange(true) || !m_thread.joinable())
        return;
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(m_wakeFd, &one, sizeof one);
    std::unique_lock<std::mutex> lock(m_settleMutex);
    m_settled.wait(lock, [this] { return m_refusalSettled || !m_serving; });
}

void DdeListener::run()
{
    std::vector<Connection> open;
    const auto reject = [this](const char *why) {
        if (m_handlers.rejected)
            m_handlers.rejected(QString::fromLatin1(why));
    };
    const auto take = [this](const QString &text) {
        if (m_handlers.taken)
            m_handlers.taken(text);
    };

    // Once the confirmation can no longer arrive, decide on what came: reading is shut
    // first, so a sender whose confirmation is not in by now is told the link is gone (its
    // write fails) and counts the string as not taken, as this side does.
    const auto settle = [&](Connection &c, const char *why) {
        ::shutdown(c.fd, SHUT_RD);
        char byte = 0;
        if (::recv(c.fd, &byte, 1, MSG_DONTWAIT) == 1 && byte == Dde::kConfirm)
            take(c.text);
        else
            reject(why);
    };

    // Reads what the peer sent; Taken and Dropped close the connection.
    const auto serve = [&](Connection &c) -> Step {
        if (c.phase == Connection::Phase::Confirming) {
            char byte = 0;
            const ssize_t n = ::recv(c.fd, &byte, 1, MSG_DONTWAIT);
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                return Step::Open;
            if (n == 1 && byte == Dde::kConfirm) {
                take(c.text);
                return Step::Taken;
            }
            // A sender that gave up closes without confirming: its string is not taken.
            reject(n == 0 ? "the sender gave up" : "no confirmation");
            return Step::Dropped;
        }
        // Never read past one frame's worth: an oversized sender is cut off, not buffered.
        const qsizetype room = Dde::kHeaderBytes + Dde::kMaxMessageBytes + 1 - c.buffer.size();
        const qsizetype before = c.buffer.size();
        c.buffer.resize(before + room);
        const ssize_t n = ::recv(c.fd, c.buffer.data() + before, size_t(room), MSG_DONTWAIT);
        c.buffer.resize(before + std::max<qsizetype>(n, 0));
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            return Step::Open;
        if (n <= 0) {
            reject("closed before the whole message");
            return Step::Dropped;
        }
        const Dde::FrameParse parsed = Dde::parseFrame(c.buffer);
        switch (parsed.state) {
        case Dde::FrameParse::State::NeedMore:
            return Step::Open;
        case Dde::FrameParse::State::Invalid:
            answer(c.fd, Dde::kNak);
            reject(parsed.reason.toLatin1().constData());
            return Step::Dropped;
        case Dde::FrameParse::State::Complete:
            break;
        }
        c.buffer.clear();
        c.text = parsed.text;
        if (m_refusing) {
            answer(c.fd, Dde::kEnding);
            reject("the player is ending");
            return Step::Dropped;
        }
        if (!answer(c.fd, Dde::kAck)) {
            reject("the sender gave up");
            return Step::Dropped;
        }
        c.phase = Connection::Phase::Confirming;
        c.deadline = Clock::now() + std::chrono::milliseconds(Dde::kConfirmTimeoutMs);
        return Step::Open;
    };

    // Tells refuseFromNow() that what was confirmed before is taken and the rest refused.
    const auto settled = [this] {
        {
            const std::lock_guard<std::mutex> lock(m_settleMutex);
            m_refusalSettled = true;
        }
        m_settled.notify_all();
    };
    bool refusalApplied = false;
    int pollFailures = 0;
    Clock::time_point acceptPausedUntil {};
    bool acceptPauseTold = false;

    std::vector<pollfd> fds;
    while (!m_stopping) {
        if (m_refusing && !refusalApplied) {
            // Those answered already have their confirmation in, or never will.
            std::vector<Connection> still;
            for (Connection &c : open) {
                if (c.phase == Connection::Phase::Confirming) {
                    settle(c, "the player is ending");
                    ::close(c.fd);
                } else {
                    still.push_back(std::move(c));
                }
            }
            open = std::move(still);
            refusalApplied = true;
            settled();
        }
        fds.clear();
        fds.push_back({m_wakeFd, POLLIN, 0});
        const Clock::time_point before = Clock::now();
        // A full table still makes room for a new sender: the oldest connection that sent
        // nothing whole yet goes (a flood of idle connections must not lock others out).
        const bool roomOrIdle = int(open.size()) < kMaxOpenConnections
                                || std::any_of(open.begin(), open.end(), [](const Connection &c) {
                                       return c.phase == Connection::Phase::Reading;
                                   });
        const bool accepting = roomOrIdle && before >= acceptPausedUntil;
        fds.push_back({accepting ? m_listenFd : -1, POLLIN, 0});
        Clock::time_point next = before + std::chrono::hours(1);
        if (!accepting && before < acceptPausedUntil)
            next = acceptPausedUntil;
        for (const Connection &c : open) {
            fds.push_back({c.fd, POLLIN, 0});
            next = std::min(next, c.deadline);
        }
        const auto waitMs = std::chrono::duration_cast<std::chrono::milliseconds>(next - before).count() + 1;
        const int rc = m_calls.poll(fds.data(), fds.size(), int(std::clamp<long long>(waitMs, 0, 3600 * 1000)));
        if (rc < 0 && errno != EINTR) {
            // Said, and tried again after a pause: a lack of memory passes. Failing on and
            // on, serving ends, and the socket goes at once so that senders do not wait on it.
            const int error = errno;
            reject((std::string("poll failed: ") + std::strerror(error)).c_str());
            if (++pollFailures >= kMaxPollFailures) {
                ::unlink(m_path.c_str());
                if (m_handlers.ended)
                    m_handlers.ended(QStringLiteral("poll failed %1 times in a row: %2")
                                         .arg(pollFailures)
                                         .arg(QString::fromLocal8Bit(std::strerror(error))));
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(kPollPauseMs));
            continue;
        }
        pollFailures = 0;
        if (m_stopping)
            break;
        if (rc > 0 && (fds[0].revents & POLLIN)) {
            // A wake-up for the refusal: taken, so the next poll waits again.
            std::uint64_t count = 0;
            [[maybe_unused]] ssize_t n = ::read(m_wakeFd, &count, sizeof count);
        }

        // Connections first: accepting below changes the list the poll results refer to.
        std::vector<Connection> still;
        const Clock::time_point now = Clock::now();
        for (std::size_t i = 0; i < open.size(); ++i) {
            Connection &c = open[i];
            Step step = Step::Open;
            if (rc > 0 && fds[i + 2].revents != 0)
                step = serve(c);
            if (step == Step::Open && now >= c.deadline) {
                if (c.phase == Connection::Phase::Confirming) {
                    settle(c, "no confirmation in time");
                    step = Step::Dropped;
                } else {
                    // After a busy stretch the time-out may come before bytes that arrived
                    // in time: take those first (a whole frame goes on to its confirmation).
                    step = serve(c);
                    if (step == Step::Open && c.phase == Connection::Phase::Reading) {
                        reject("read time-out");
                        step = Step::Dropped;
                    }
                }
            }
            if (step == Step::Open)
                still.push_back(std::move(c));
            else
                ::close(c.fd);
        }
        open = std::move(still);

        if (rc > 0 && accepting && (fds[1].revents & POLLIN)) {
            for (;;) {
                if (int(open.size()) >= kMaxOpenConnections) {
                    // The table is in accept order: the first idle one is the oldest.
                    const auto idle = std::find_if(open.begin(), open.end(), [](const Connection &c) {
                        return c.phase == Connection::Phase::Reading;
                    });
                    if (idle == open.end())
                        break;
                    reject("room made for a newer sender");
                    ::close(idle->fd);
                    open.erase(idle);
                }
                const int fd = m_calls.accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
                if (fd < 0) {
                    const int error = errno;
                    if (error == EAGAIN || error == EWOULDBLOCK)
                        break;
                    // The peer gave up before it was taken: the next one may be fine.
                    if (error == EINTR || error == ECONNABORTED || error == EPROTO)
                        continue;
                    // Out of descriptors (EMFILE, ENFILE) or memory: the socket stays ready,
                    // and asking again at once would spin. Said once per stretch.
                    if (!acceptPauseTold)
                        reject((std::string("accept failed: ") + std::strerror(error)).c_str());
                    acceptPauseTold = true;
                    acceptPausedUntil = Clock::now() + std::chrono::milliseconds(kAcceptPauseMs);
                    break;
                }
                acceptPauseTold = false;
                if (!peerIsSameUser(fd)) {
                    ::close(fd);
                    reject("peer of another user");
                    continue;
                }
                Connection c;
                c.fd = fd;
                c.deadline = Clock::now() + std::chrono::milliseconds(Dde::kReadTimeoutMs);
                // A sender writes its frame right after it connects: read it now, so that a
                // real sender is answered before any room has to be made again.
                const Step step = serve(c);
                if (step == Step::Open)
                    open.push_back(std::move(c));
                else
                    ::close(c.fd);
            }
        }
    }
    // Strings whose senders already confirmed are taken; everything else is dropped, and
    // those senders see the link close before they confirmed.
    for (Connection &c : open) {
        if (c.phase == Connection::Phase::Confirming)
            settle(c, "the player ended");
        ::close(c.fd);
    }
    m_serving = false;
    settled();
}
