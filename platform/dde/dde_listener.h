#pragma once

// The first instance's socket, served on a thread of its own (see dde_link.h for the
// protocol), so that a later start is answered while the user-interface thread is busy.
//
//   DdeListener listener({[](const QString &text) { ...queue it... },
//                         [](const QString &why) { ...note it... }});
//   if (!listener.listen(path)) ...no link...
//   ...
//   listener.stop();   // or the destructor: the thread ends and is joined
//
// Both handlers run on the listener's thread. `taken` runs once per string, in the order
// the senders confirmed them, and only after the sender's confirmation arrived: a sender
// that gave up before it confirmed has its string dropped, so "taken" here and "taken"
// in the sender always agree.

#include <QString>

#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class DdeListener {
public:
    struct Handlers {
        std::function<void(const QString &text)> taken;
        std::function<void(const QString &reason)> rejected;
        // Serving ended on its own (the system kept failing): later starts cannot reach us.
        std::function<void(const QString &reason)> ended;
    };

    explicit DdeListener(Handlers handlers);
    ~DdeListener();
    DdeListener(const DdeListener &) = delete;
    DdeListener &operator=(const DdeListener &) = delete;

    // Makes the socket at path (a stale one there is replaced: the caller holds the lock),
    // private to the user, and starts serving it.
    bool listen(const std::string &path);
    bool isListening() const { return m_listenFd >= 0 && m_serving; }
    // Ends serving: strings already confirmed are still handed to `taken`, the others are
    // dropped, and the socket file is removed. Joins the thread.
    void stop();
    // From now on every sender is told the player is ending (Dde::kEnding) and nothing more
    // is taken; the socket stays, so senders learn it at once. Returns once the thread has
    // settled the connections it held: a sender whose confirmation was in is taken (before
    // this returns), the others are refused.
    void refuseFromNow();

    // The system calls the thread makes, replaceable before listen() to inject failures.
    struct Calls {
        int (*poll)(pollfd *fds, nfds_t n, int timeoutMs) = ::poll;
        int (*accept4)(int fd, sockaddr *addr, socklen_t *len, int flags) = ::accept4;
    };
    void setCalls(const Calls &calls) { m_calls = calls; }

private:
    void run();

    Handlers m_handlers;
    Calls m_calls;
    std::string m_path;
    int m_listenFd = -1;
    int m_wakeFd = -1;
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_refusing{false};
    std::atomic<bool> m_serving{false};
    std::mutex m_settleMutex;
    std::condition_variable m_settled;
    bool m_refusalSettled = false; // guarded by m_settleMutex
    std::thread m_thread;
};
