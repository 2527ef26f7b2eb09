/*
 * Answers one request per connection and then closes it, stalls or stays silent. A new socket gets
 * a Connection record; reads gather the request head, answer() picks the script for its path,
 * writeAnswer() builds the header block, and sendNext() pushes the body from a single-shot timer
 * until the script's end. The records stay in m_connections until the server is destroyed, which
 * keeps the pointers held by lambdas valid and makes the list's size the count of accepted
 * connections.
 */
#include "tests/support/http_fixture_server.h"

#include <QHostAddress>
#include <QPointer>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

namespace {
// A client that sends more than this without a blank line is cut off, so the head cannot grow
// without end.
constexpr qsizetype kMaxRequestHead = 64 * 1024;
constexpr int kHeaderPauseMs = 30;
} // namespace

// State of one accepted connection. It may outlive its socket, hence the QPointer and the checks
// before use. The script is a copy, so a later route() for the same path leaves a running answer
// alone.
struct HttpFixtureServer::Connection {
    QPointer<QTcpSocket> socket;
    QByteArray head;
    bool answered = false;
    HttpScript script;
    QList<QByteArray> headerLines; // pending when headers go out in pieces
    qint64 sent = 0;               // body bytes sent
    QTimer *timer = nullptr;
};

HttpFixtureServer::HttpFixtureServer()
{
    listen(new QTcpServer(this));
}

// m_tls is set before listen() runs, because listen() chooses the signal to connect by it.
HttpFixtureServer::HttpFixtureServer(const QSslConfiguration &tls) : m_tls(true)
{
    auto *server = new QSslServer(this);
    server->setSslConfiguration(tls);
    listen(server);
}

void HttpFixtureServer::listen(QTcpServer *server)
{
    m_server = server;
    m_server->listen(QHostAddress::LocalHost, 0);
    // A TLS connection is pending only after its handshake, later than newConnection.
    if (m_tls)
        connect(m_server, &QTcpServer::pendingConnectionAvailable, this, &HttpFixtureServer::onNewConnection);
    else
        connect(m_server, &QTcpServer::newConnection, this, &HttpFixtureServer::onNewConnection);
}

// The sockets are children of the server and would go only after this body, so they are aborted
// here while their records still exist.
HttpFixtureServer::~HttpFixtureServer()
{
    for (Connection *c : std::as_const(m_connections)) {
        if (c->socket)
            c->socket->abort();
        delete c;
    }
}

quint16 HttpFixtureServer::port() const
{
    return m_server->serverPort();
}

QUrl HttpFixtureServer::url(const QString &path) const
{
    const QString scheme = m_tls ? QStringLiteral("https") : QStringLiteral("http");
    return QUrl(QStringLiteral("%1://127.0.0.1:%2%3").arg(scheme, QString::number(port()), path));
}

// A second script for the same path replaces the first from the next request on.
void HttpFixtureServer::route(const QString &path, const HttpScript &script)
{
    m_routes.insert(path, script);
}

void HttpFixtureServer::redirect(const QString &from, const QString &location, int status)
{
    HttpScript s;
    s.status = status;
    s.reason = "Moved";
    s.body = "moved";
    s.headers.append({"Location", location.toUtf8()});
    route(from, s);
}

int HttpFixtureServer::requestCount(const QString &path) const
{
    return m_counts.value(path);
}

// Searches from the newest request back and stops at the first one for this path: if that request
// lacks the header, the result is empty, even when an older request had it. Trimming removes the
// carriage return that splitting at the newline leaves behind.
QByteArray HttpFixtureServer::lastHeader(const QString &path, const QByteArray &name) const
{
    for (qsizetype i = m_requests.size() - 1; i >= 0; --i) {
        const QList<QByteArray> lines = m_requests.at(i).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        if (QString::fromUtf8(requestLine.value(1)).section(QLatin1Char('?'), 0, 0) != path)
            continue;
        for (const QByteArray &line : lines.mid(1)) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
                return line.mid(colon + 1).trimmed();
        }
        return QByteArray();
    }
    return QByteArray();
}

int HttpFixtureServer::openConnections() const
{
    return int(std::count_if(m_connections.begin(), m_connections.end(), [](const Connection *c) {
        return c->socket && c->socket->state() == QAbstractSocket::ConnectedState;
    }));
}

void HttpFixtureServer::onNewConnection()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        auto *c = new Connection;
        c->socket = socket;
        socket->setParent(this);
        m_connections.append(c);
        connect(socket, &QTcpSocket::readyRead, this, [this, c] { onReadyRead(c); });
    }
}

void HttpFixtureServer::onReadyRead(Connection *c)
{
    // Once a head is complete, whatever follows is read and dropped: a request body or a second
    // request on the connection is neither recorded nor counted.
    if (!c->socket || c->answered) {
        if (c->socket)
            c->socket->readAll();
        return;
    }
    c->head += c->socket->readAll();
    const qsizetype end = c->head.indexOf("\r\n\r\n");
    if (end < 0) {
        if (c->head.size() > kMaxRequestHead)
            finish(c, true);
        return;
    }
    c->answered = true;
    m_requests.append(c->head.left(end));
    // "GET /a.mp3?x=1 HTTP/1.1" gives the target "/a.mp3?x=1"; a request line without a target
    // counts as "/".
    const QList<QByteArray> requestLine = c->head.left(c->head.indexOf("\r\n")).split(' ');
    answer(c, requestLine.size() >= 2 ? requestLine.at(1) : QByteArray("/"));
}

void HttpFixtureServer::answer(Connection *c, const QByteArray &target)
{
    QString path = QString::fromUtf8(target);
    const qsizetype query = path.indexOf(QLatin1Char('?'));
    if (query >= 0)
        path.truncate(query);
    // Counted before the lookup, so requests for unknown paths and those left unanswered count
    // too.
    m_counts[path] += 1;
    if (m_routes.contains(path)) {
        c->script = m_routes.value(path);
    } else {
        c->script.status = 404;
        c->script.reason = "Not Found";
        c->script.body = "<html><body>404 Not Found</body></html>";
    }
    const HttpScript &s = c->script;
    if (s.neverAnswer)
        return;
    if (s.closeUnanswered) {
        finish(c, false);
        return;
    }
    if (s.answerDelayMs > 0) {
        // The client may leave during the delay. The record c stays valid, but the socket may be
        // gone, so it is checked before writing.
        QPointer<QTcpSocket> socket = c->socket;
        QTimer::singleShot(s.answerDelayMs, this, [this, c, socket] {
            if (socket)
                writeAnswer(c);
        });
        return;
    }
    writeAnswer(c);
}

// Sends the status line and headers, then starts the body. Chunked wins over both length settings,
// and noLength over announcedLength. An announced 5000 for a body of 4096 bytes leaves the client
// 904 short when the connection closes.
void HttpFixtureServer::writeAnswer(Connection *c)
{
    const HttpScript &s = c->script;

    QList<QByteArray> lines;
    lines << s.version + " " + QByteArray::number(s.status) + " " + s.reason;
    if (s.chunked)
        lines << "Transfer-Encoding: chunked";
    else if (!s.noLength)
        lines << "Content-Length: " + QByteArray::number(s.announcedLength >= 0 ? s.announcedLength : s.body.size());
    lines << "Connection: close";
    for (const auto &[name, value] : s.headers)
        lines << name + ": " + value;
    // The empty entry becomes a bare CRLF, which ends the header block.
    lines << QByteArray();
    for (QByteArray &l : lines)
        l += "\r\n";

    // Owned by the socket, so no timeout fires for a connection whose socket was deleted.
    c->timer = new QTimer(c->socket);
    c->timer->setSingleShot(true);
    connect(c->timer, &QTimer::timeout, this, [this, c] { sendNext(c); });
    if (s.splitHeaders) {
        // Each line in two halves, a pause after each, so a line also breaks mid-way.
        for (const QByteArray &l : lines)
            c->headerLines << l.left(l.size() / 2) << l.mid(l.size() / 2);
    } else {
        c->socket->write(lines.join());
    }
    sendNext(c);
}

// One step of the answer: a header half or a body piece, then the timer calls again. With a body
// of 10 bytes, pieceBytes 4 and dropAfter 6, the steps send 4 and 2 bytes and then close.
void HttpFixtureServer::sendNext(Connection *c)
{
    if (!c->socket)
        return;
    const HttpScript &s = c->script;
    if (!c->headerLines.isEmpty()) {
        c->socket->write(c->headerLines.takeFirst());
        c->socket->flush();
        c->timer->start(kHeaderPauseMs);
        return;
    }
    const qint64 total = s.body.size();
    qint64 piece = s.pieceBytes > 0 ? s.pieceBytes : total - c->sent;
    if (s.dropAfter >= 0)
        piece = std::min(piece, s.dropAfter - c->sent);
    if (s.stallAfter >= 0)
        piece = std::min(piece, s.stallAfter - c->sent);
    // Keeps the piece inside the body. A drop or stall point beyond the body's end is therefore
    // not reached, and the answer ends normally.
    piece = std::min(piece, total - c->sent);
    if (piece > 0) {
        const QByteArray data = s.body.mid(c->sent, piece);
        // A chunk's size is written in hexadecimal: 4096 bytes go out under "1000".
        if (s.chunked)
            c->socket->write(QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n");
        else
            c->socket->write(data);
        c->sent += piece;
    }
    // Tested before completion, so a stall point equal to the body's size sends the whole body but
    // neither closes nor writes the last chunk.
    if (s.stallAfter >= 0 && c->sent >= s.stallAfter)
        return;   // the connection stays open, and nothing more comes
    if (s.dropAfter >= 0 && c->sent >= s.dropAfter) {
        // A clean close: only the missing bytes tell the client that the body is cut.
        finish(c, false);
        return;
    }
    // An empty body arrives here on the first call. The zero chunk marks a complete body, so a
    // dropped one goes without it.
    if (c->sent >= total) {
        if (s.chunked)
            c->socket->write("0\r\n\r\n");
        finish(c, false);
        return;
    }
    c->timer->start(s.pieceDelayMs);
}

void HttpFixtureServer::finish(Connection *c, bool abort)
{
    if (!c->socket)
        return;
    // disconnectFromHost() lets queued bytes go out before closing; abort() closes at once and
    // discards what flush() could not hand over.
    if (abort) {
        c->socket->flush();
        c->socket->abort();
    } else {
        c->socket->disconnectFromHost();
    }
}
