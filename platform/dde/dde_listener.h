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

#include <atomic>
#include <functional>
#include <string>
#include <thread>

class DdeListener {
public:
    struct Handlers {
        std::function<void(const QString &text)> taken;
        std::function<void(const QString &reason)> rejected;
    };

    explicit DdeListener(Handlers handlers);
    ~DdeListener();
    DdeListener(const DdeListener &) = delete;
    DdeListener &operator=(const DdeListener &) = delete;

    // Makes the socket at path (a stale one there is replaced: the caller holds the lock),
    // private to the user, and starts serving it.
    bool listen(const std::string &path);
    bool isListening() const { return m_listenFd >= 0; }
    // Ends serving: strings already confirmed are still handed to `taken`, the others are
    // dropped, and the socket file is removed. Joins the thread.
    void stop();

private:
    void run();

    Handlers m_handlers;
    std::string m_path;
    int m_listenFd = -1;
    int m_wakeFd = -1;
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
};
