#include "platform/dde/dde_client.h"

#include "platform/dde/dde_link.h"

#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QThread>

namespace {

constexpr int kRetryPauseMs = 100;

enum class Attempt { Accepted, Refused, NotConnected, NoAnswer };

Attempt tryOnce(const QString &socketPath, const QByteArray &frame, QDeadlineTimer deadline)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(std::max<qint64>(1, deadline.remainingTime())))
        return Attempt::NotConnected;
    socket.write(frame);
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(std::max<qint64>(1, deadline.remainingTime())))
            return Attempt::NoAnswer;
    }
    while (socket.bytesAvailable() < 1) {
        if (deadline.hasExpired() || socket.state() != QLocalSocket::ConnectedState)
            break;
        socket.waitForReadyRead(std::max<qint64>(1, deadline.remainingTime()));
    }
    if (socket.bytesAvailable() < 1)
        return Attempt::NoAnswer;
    char answer = 0;
    socket.getChar(&answer);
    return answer == Dde::kAck ? Attempt::Accepted : Attempt::Refused;
}

} // namespace

bool DdeClient::sendExecute(const QString &text, int timeoutMs)
{
    const QString path = Dde::socketPath();
    if (path.isEmpty())
        return false;
    return sendExecuteTo(path, text, timeoutMs);
}

bool DdeClient::sendExecuteTo(const QString &socketPath, const QString &text, int timeoutMs)
{
    const QByteArray frame = Dde::encodeFrame(text);
    if (frame.isEmpty())
        return false;
    const QDeadlineTimer deadline(std::max(1, timeoutMs));
    for (;;) {
        switch (tryOnce(socketPath, frame, deadline)) {
        case Attempt::Accepted:
            return true;
        case Attempt::Refused:
        case Attempt::NoAnswer:
            // Once the string went out it is never sent again: a slow first instance may
            // still take it, and a second copy would play twice.
            return false;
        case Attempt::NotConnected:
            break;
        }
        if (deadline.remainingTime() <= kRetryPauseMs)
            return false;
        QThread::msleep(kRetryPauseMs);
    }
}
