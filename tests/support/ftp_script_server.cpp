/*
 * Plays one side of an FTP control connection from the public greeting and replies members.
 * Accepting a socket copies the greeting into timers, so it must be set before the client
 * connects; replies are looked up as a command arrives and may change in mid-session.
 */
#include "tests/support/ftp_script_server.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

FtpScriptServer::FtpScriptServer()
{
    m_server = new QTcpServer(this);
    m_server->listen(QHostAddress::LocalHost, 0);
    connect(m_server, &QTcpServer::newConnection, this, &FtpScriptServer::onNewConnection);
}

FtpScriptServer::~FtpScriptServer() = default;

quint16 FtpScriptServer::port() const
{
    return m_server->serverPort();
}

QString FtpScriptServer::url(const QString &path, const QString &userInfo) const
{
    return QStringLiteral("ftp://") + (userInfo.isEmpty() ? QString() : userInfo + QLatin1Char('@'))
           + QStringLiteral("127.0.0.1:") + QString::number(port()) + path;
}

void FtpScriptServer::onNewConnection()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        ++m_accepted;
        socket->setParent(this);
        // The greeting goes out piece by piece, each after a pause, so a reply spans reads.
        for (qsizetype i = 0; i < greeting.size(); ++i) {
            const QByteArray piece = greeting.at(i);
            // Piece i leaves i pauses after the accept: at 0, 20 and 40 ms by default. With the
            // socket as context, its deletion cancels pieces still waiting.
            QTimer::singleShot(int(i) * greetingPauseMs, socket, [socket, piece] {
                socket->write(piece);
                socket->flush();
            });
        }
        // One buffer per connection, kept alive by the lambda, so a command split over two reads
        // waits for its CRLF.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            *buffer += socket->readAll();
            qsizetype eol;
            while ((eol = buffer->indexOf("\r\n")) >= 0) {
                const QByteArray line = buffer->left(eol);
                buffer->remove(0, eol + 2);
                m_commands.append(line);
                // Upper-cased for the lookup, so the keys of replies must be upper case.
                const QByteArray verb = line.left(line.indexOf(' ')).toUpper();
                socket->write(replies.value(verb, "502 not scripted\r\n"));
            }
        });
    }
}
