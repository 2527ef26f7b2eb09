#pragma once

// The first instance's end of the single-instance link (see dde_link.h for the protocol).
//
//   DdeServer server;
//   switch (server.start()) {
//   case DdeServer::Start::Later: ...hand the command line over with DdeClient and end...
//   case DdeServer::Start::First: ...show the main window...
//   case DdeServer::Start::Failed: ...run alone: no link could be made...
//   }
//   connect(&server, &DdeServer::executeReceived, receiver, ...);
//   server.setReady();   // queued strings are delivered now, later ones as they arrive
//
// start() takes the lock (a lock left by a crashed instance is taken over) and listens at
// once, before the slow part of the start-up. start() is takeLock() then listen(), for a
// caller that must decide something in between. The socket is served on a thread of the
// server's own: a later start is answered while the user-interface thread is busy, and what
// it confirmed is queued there. Strings are delivered only after setReady(), always from
// the event loop, never from inside another delivery. Each connection must come from a
// process of the same user (checked with SO_PEERCRED) and carry one frame within the read
// time-out; anything else is dropped without disturbing the server. The strings are
// untrusted input. The lock is held, and the thread runs, until the server is destroyed.

#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <mutex>

class DdeListener;

class DdeServer : public QObject {
    Q_OBJECT
public:
    enum class Start { First, Later, Failed };

    explicit DdeServer(QObject *parent = nullptr);
    ~DdeServer() override;

    // Decides whether this process is the first instance; the first one listens.
    // Failed: the link folder, lock or socket could not be made (run as a lone instance).
    Start start();
    // The two halves of start(): the lock alone (First: this process holds it), then the
    // socket and its thread.
    Start takeLock();
    bool listen();
    bool isListening() const;
    QString socketPath() const { return m_socketPath; }

    // The player is ending: from now on senders are told so and nothing more is taken (they
    // start a new player once this one let go). What was taken before is delivered now.
    void refuseFromNow();

    // The receiver is in place: deliver what was queued, in arrival order.
    void setReady();
    bool isReady() const { return m_ready; }
    int queuedCount() const;

signals:
    // One execute string from a later start (after setReady()).
    void executeReceived(const QString &text);
    // A string was taken, whether or not it can be delivered now (a delivery still running
    // holds the rest back).
    void executeArrived();
    // A connection was dropped (other user, bad frame, too long, time-out, the sender gave
    // up); for diagnostics.
    void connectionRejected(const QString &reason);

private:
    void taken(const QString &text);
    void arrived();
    void deliver();

    int m_lockFd = -1;
    std::unique_ptr<DdeListener> m_listener;
    QString m_socketPath;
    mutable std::mutex m_mutex;
    QList<QString> m_queue; // guarded by m_mutex: the listener's thread appends
    bool m_ready = false;
    bool m_delivering = false;
};
