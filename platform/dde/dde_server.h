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
// start() takes the lock file (a lock left by a crashed instance is taken over) and listens
// at once, before the slow part of the start-up; what arrives is queued and acknowledged,
// and delivered only after setReady(), always from the event loop, never from inside a
// socket's handler. Each connection must come from a process of the
// same user (checked with SO_PEERCRED) and carry one frame within the read time-out;
// anything else is dropped without disturbing the server. The strings are untrusted input.
// The lock is held until the server is destroyed.

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLocalSocket;

class DdeServer : public QObject {
    Q_OBJECT
public:
    enum class Start { First, Later, Failed };

    explicit DdeServer(QObject *parent = nullptr);
    ~DdeServer() override;

    // Decides whether this process is the first instance; the first one listens.
    // Failed: the link folder, lock or socket could not be made (run as a lone instance).
    Start start();
    bool isListening() const;
    QString socketPath() const { return m_socketPath; }

    // The receiver is in place: deliver what was queued, in arrival order.
    void setReady();
    bool isReady() const { return m_ready; }
    int queuedCount() const { return static_cast<int>(m_queue.size()); }

signals:
    // One execute string from a later start (after setReady()).
    void executeReceived(const QString &text);
    // A connection was dropped (other user, bad frame, too long, time-out); for diagnostics.
    void connectionRejected(const QString &reason);

private:
    void onNewConnection();
    void onReadyRead(QLocalSocket *socket);
    void reject(QLocalSocket *socket, const QString &reason, bool answer);
    void deliverLater();
    void deliver();

    int m_lockFd = -1;
    QLocalServer *m_server = nullptr;
    QString m_socketPath;
    QList<QString> m_queue;
    bool m_ready = false;
    bool m_delivering = false;
    bool m_deliveryQueued = false;
    bool m_closing = false;
    int m_open = 0;
};
