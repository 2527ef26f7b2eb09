#pragma once

// An FTP control server on 127.0.0.1 for tests that answers by a script: a greeting sent in
// pieces, and per command verb the reply bytes. It records every command line it received.
//
//   FtpScriptServer ftp;
//   ftp.greeting = {"220-Welcome\r\n", "220 ready\r\n"};   // two pieces, paused between
//   ftp.replies["USER"] = "331 password please\r\n";
//   ftp.replies["SIZE"] = "213 4096\r\n";
//   QString url = ftp.url("/pub/a.mp3");                    // ftp://127.0.0.1:<port>/pub/a.mp3
//   ftp.commands();                                         // {"USER anonymous", ...}
//
// A verb without a reply gets "502 not scripted". It runs on the test's own event loop.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

class QTcpServer;

class FtpScriptServer : public QObject {
    Q_OBJECT
public:
    FtpScriptServer();
    ~FtpScriptServer() override;

    quint16 port() const;
    QString url(const QString &path, const QString &userInfo = QString()) const;

    QList<QByteArray> greeting = {"220 scripted server\r\n"};
    int greetingPauseMs = 20;
    QHash<QByteArray, QByteArray> replies;

    QList<QByteArray> commands() const { return m_commands; }
    int acceptedConnections() const { return m_accepted; }

private:
    void onNewConnection();

    QTcpServer *m_server = nullptr;
    QList<QByteArray> m_commands;
    int m_accepted = 0;
};
