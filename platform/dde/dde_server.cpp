#include "platform/dde/dde_server.h"

#include "platform/dde/dde_link.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>
#include <QVariant>

#include <sys/socket.h>
#include <unistd.h>

namespace {

// No more connections than this are served at once: a local flood must not pile up buffers.
// Those beyond wait, unread, until a served one closes; their senders keep waiting for the
// answer within their own time.
constexpr int kMaxOpenConnections = 16;
constexpr char kBufferProperty[] = "ddeBuffer";
constexpr char kDoneProperty[] = "ddeDone";

bool peerIsSameUser(const QLocalSocket *socket)
{
    struct ucred cred {};
    socklen_t len = sizeof cred;
    const int fd = static_cast<int>(socket->socketDescriptor());
    if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred)
        return false;
    return cred.uid == ::geteuid();
}

} // namespace

DdeServer::DdeServer(QObject *parent) : QObject(parent) {}

DdeServer::~DdeServer()
{
    m_closing = true;
    // Open connections go first, while the counters they touch still exist.
    delete m_server;
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

DdeServer::Start DdeServer::start()
{
    if (m_server && m_server->isListening())
        return Start::First;
    const QString lockFile = Dde::lockPath();
    m_socketPath = Dde::socketPath();
    if (lockFile.isEmpty() || m_socketPath.isEmpty())
        return Start::Failed;

    // A lock the `quorbel` command took for this process is ours already.
    int fd = DdeWire::adoptLock();
    if (fd < 0) {
        switch (DdeWire::takeFirstLock(&fd)) {
        case DdeWire::Lock::Taken:
            break;
        case DdeWire::Lock::Held:
            return Start::Later;
        case DdeWire::Lock::Failed:
            return Start::Failed;
        }
    }
    m_lockFd = fd;

    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // Past this many waiting connections the kernel holds the rest until we take some.
    m_server->setMaxPendingConnections(kMaxOpenConnections);
    // A socket file left by a crashed first instance is ours to replace: we hold the lock.
    QLocalServer::removeServer(m_socketPath);
    if (!m_server->listen(m_socketPath))
        return Start::Failed;
    connect(m_server, &QLocalServer::newConnection, this, &DdeServer::onNewConnection);
    return Start::First;
}

bool DdeServer::isListening() const
{
    return m_server && m_server->isListening();
}

void DdeServer::setReady()
{
    m_ready = true;
    deliver();
}

void DdeServer::deliverLater()
{
    // Never from inside a socket's handler: the receiver lets events through, and those may
    // delete the very socket whose signal is still being raised.
    if (m_ready && !m_deliveryQueued) {
        m_deliveryQueued = true;
        QMetaObject::invokeMethod(this, &DdeServer::deliver, Qt::QueuedConnection);
    }
}

void DdeServer::deliver()
{
    m_deliveryQueued = false;
    // A receiver that lets events through may see new strings arrive; they join the queue
    // and this loop hands them on in order.
    if (!m_ready || m_delivering)
        return;
    m_delivering = true;
    QPointer<DdeServer> self(this);
    while (!m_queue.isEmpty()) {
        const QString text = m_queue.takeFirst();
        emit executeReceived(text);
        if (!self)
            return;
    }
    m_delivering = false;
}

void DdeServer::onNewConnection()
{
    while (m_open < kMaxOpenConnections) {
        QLocalSocket *socket = m_server->nextPendingConnection();
        if (!socket)
            break;
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsSameUser(socket)) {
            reject(socket, QStringLiteral("peer of another user"), false);
            continue;
        }
        ++m_open;
        connect(socket, &QObject::destroyed, this, [this] {
            --m_open;
            // A freed place serves the next waiting connection.
            if (!m_closing && m_server && m_server->hasPendingConnections())
                QMetaObject::invokeMethod(this, &DdeServer::onNewConnection, Qt::QueuedConnection);
        });
        auto *timer = new QTimer(socket);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, [this, socket] {
            // After a busy stretch the time-out may come before the bytes that arrived in
            // time: take those first (a complete frame is answered and marks the socket done).
            socket->waitForReadyRead(0);
            if (socket->bytesAvailable() > 0)
                onReadyRead(socket);
            reject(socket, QStringLiteral("read time-out"), false);
        });
        timer->start(Dde::kReadTimeoutMs);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        if (socket->bytesAvailable() > 0)
            onReadyRead(socket);
    }
}

void DdeServer::onReadyRead(QLocalSocket *socket)
{
    if (socket->property(kDoneProperty).toBool()) {
        socket->readAll();
        return;
    }
    QByteArray buffer = socket->property(kBufferProperty).toByteArray();
    // Never read past one frame's worth: an oversized sender is cut off, not buffered.
    buffer += socket->read(Dde::kHeaderBytes + Dde::kMaxMessageBytes + 1 - buffer.size());
    const Dde::FrameParse parsed = Dde::parseFrame(buffer);
    switch (parsed.state) {
    case Dde::FrameParse::State::NeedMore:
        socket->setProperty(kBufferProperty, buffer);
        return;
    case Dde::FrameParse::State::Invalid:
        reject(socket, parsed.reason, true);
        return;
    case Dde::FrameParse::State::Complete:
        break;
    }
    socket->setProperty(kDoneProperty, true);
    socket->setProperty(kBufferProperty, QVariant());
    if (auto *timer = socket->findChild<QTimer *>())
        timer->stop();
    m_queue.append(parsed.text);
    socket->write(QByteArray(1, Dde::kAck));
    socket->flush();
    socket->disconnectFromServer();
    deliverLater();
}

void DdeServer::reject(QLocalSocket *socket, const QString &reason, bool answer)
{
    if (socket->property(kDoneProperty).toBool())
        return;
    socket->setProperty(kDoneProperty, true);
    socket->setProperty(kBufferProperty, QVariant());
    if (auto *timer = socket->findChild<QTimer *>())
        timer->stop();
    if (answer && socket->state() == QLocalSocket::ConnectedState) {
        socket->write(QByteArray(1, Dde::kNak));
        socket->flush();
    }
    socket->disconnectFromServer();
    if (socket->state() == QLocalSocket::UnconnectedState)
        socket->deleteLater();
    emit connectionRejected(reason);
}
