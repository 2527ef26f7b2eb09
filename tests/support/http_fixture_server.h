#pragma once

// An HTTP server on 127.0.0.1 for tests, answering each path by a script: exact bodies, no
// length, chunked bodies, headers in pieces, slow or throttled bodies, a drop or a stall in
// mid-body, no answer at all, redirects and error statuses. It runs on the test's own event
// loop.
//
//   HttpFixtureServer server;
//   HttpScript s; s.body = QByteArray(4096, 'x'); s.noLength = true;
//   server.route("/a.mp3", s);
//   QUrl url = server.url("/a.mp3");          // http://127.0.0.1:<port>/a.mp3
//   ... TestEnv::waitFor(...) ...
//   server.requestCount("/a.mp3");            // how many requests reached that path
//
// Given a server TLS configuration (tests/support/test_tls.h) it speaks https instead.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

class QTcpServer;
class QTcpSocket;

struct HttpScript {
    int status = 200;
    QByteArray reason = "OK";
    QByteArray body;
    // Extra header lines (name, value); a redirect puts its Location here.
    QList<QPair<QByteArray, QByteArray>> headers;
    // Content-Length: the body's size unless set (a larger one announces bytes never sent).
    qint64 announcedLength = -1;
    bool noLength = false;       // no Content-Length: the body ends when the connection closes
    bool chunked = false;        // Transfer-Encoding: chunked, one chunk per piece
    bool splitHeaders = false;   // the header block goes out a line at a time, paused between
    bool neverAnswer = false;    // the request is read and nothing ever comes back
    qint64 dropAfter = -1;       // the connection is cut after this many body bytes
    qint64 stallAfter = -1;      // after this many body bytes nothing more comes; the
                                 // connection stays open (a server that stopped sending)
    int pieceBytes = 0;          // >0: the body goes out in pieces of this size...
    int pieceDelayMs = 0;        // ...with this pause between them (a slow or throttled server)
    QByteArray version = "HTTP/1.1"; // the status line's protocol
    int answerDelayMs = 0;       // the answer starts this long after the request was read
    bool closeUnanswered = false; // the request is read and the connection closed at once

    // A body of the given content type ("" sends no Content-Type).
    static HttpScript typed(const QByteArray &body, const QByteArray &contentType = "text/html; charset=utf-8")
    {
        HttpScript s;
        s.body = body;
        if (!contentType.isEmpty())
            s.headers.append({"Content-Type", contentType});
        return s;
    }
};

class HttpFixtureServer : public QObject {
    Q_OBJECT
public:
    HttpFixtureServer();
    explicit HttpFixtureServer(const QSslConfiguration &tls);
    ~HttpFixtureServer() override;

    quint16 port() const;
    QUrl url(const QString &path) const;
    // The script of a path (the part of the request target before any "?"); an unknown path
    // answers 404 with a small error page.
    void route(const QString &path, const HttpScript &script);
    // A redirect from one path to a location (absolute URL or path).
    void redirect(const QString &from, const QString &location, int status = 302);

    int requestCount(const QString &path) const;
    // Every request head received, in order.
    QList<QByteArray> requests() const { return m_requests; }
    // The value of a header in the last request head for path ("" when absent or no request).
    QByteArray lastHeader(const QString &path, const QByteArray &name) const;
    // Connections that are still open, and all that were ever accepted.
    int openConnections() const;
    int acceptedConnections() const { return int(m_connections.size()); }

private:
    struct Connection;
    void onNewConnection();
    void onReadyRead(Connection *c);
    void answer(Connection *c, const QByteArray &target);
    void writeAnswer(Connection *c);
    void sendNext(Connection *c);
    void finish(Connection *c, bool abort);

    void listen(QTcpServer *server);

    QTcpServer *m_server = nullptr;
    bool m_tls = false;
    QHash<QString, HttpScript> m_routes;
    QHash<QString, int> m_counts;
    QList<QByteArray> m_requests;
    QList<Connection *> m_connections;
};
