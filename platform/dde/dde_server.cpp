#include "platform/dde/dde_server.h"

#include "platform/dde/dde_link.h"
#include "platform/dde/dde_listener.h"

#include <QFile>
#include <QPointer>
#include <QtGlobal>

#include <unistd.h>

DdeServer::DdeServer(QObject *parent) : QObject(parent) {}

DdeServer::~DdeServer()
{
    // The thread ends first: nothing is taken after this point, and nothing it posted
    // outlives this object (Qt drops posted calls to a destroyed receiver).
    m_listener.reset();
    // Taken by a later start that was told so, but never delivered: the player is ending.
    // Said where it can be seen rather than dropped without a word.
    for (const QString &text : std::as_const(m_queue))
        qWarning("quorbel: the player ended before it could take: %s", qUtf8Printable(text));
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

DdeServer::Start DdeServer::start()
{
    const Start lock = takeLock();
    if (lock != Start::First)
        return lock;
    return listen() ? Start::First : Start::Failed;
}

DdeServer::Start DdeServer::takeLock()
{
    if (m_lockFd >= 0)
        return Start::First;
    m_socketPath = Dde::socketPath();
    if (Dde::lockPath().isEmpty() || m_socketPath.isEmpty())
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
    return Start::First;
}

bool DdeServer::listen()
{
    if (isListening())
        return true;
    if (m_lockFd < 0)
        return false;
    m_listener = std::make_unique<DdeListener>(DdeListener::Handlers{
        [this](const QString &text) { taken(text); },
        [this](const QString &reason) {
            QMetaObject::invokeMethod(this, [this, reason] { emit connectionRejected(reason); }, Qt::QueuedConnection);
        },
        [](const QString &reason) {
            qWarning("quorbel: later starts can no longer reach this player: %s", qUtf8Printable(reason));
        }});
    if (!m_listener->listen(QFile::encodeName(m_socketPath).toStdString())) {
        m_listener.reset();
        return false;
    }
    return true;
}

bool DdeServer::isListening() const
{
    return m_listener && m_listener->isListening();
}

int DdeServer::queuedCount() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_queue.size());
}

void DdeServer::refuseFromNow()
{
    if (m_listener)
        m_listener->refuseFromNow();
    deliver();
}

void DdeServer::setReady()
{
    m_ready = true;
    deliver();
}

// On the listener's thread: the sender has been told it is taken.
void DdeServer::taken(const QString &text)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.append(text);
    }
    QMetaObject::invokeMethod(this, &DdeServer::arrived, Qt::QueuedConnection);
}

void DdeServer::arrived()
{
    emit executeArrived();
    deliver();
}

void DdeServer::deliver()
{
    // A receiver that lets events through may see new strings arrive; they join the queue
    // and this loop hands them on in order.
    if (!m_ready || m_delivering)
        return;
    m_delivering = true;
    QPointer<DdeServer> self(this);
    for (;;) {
        QString text;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            if (m_queue.isEmpty())
                break;
            text = m_queue.takeFirst();
        }
        emit executeReceived(text);
        if (!self)
            return;
    }
    m_delivering = false;
}
