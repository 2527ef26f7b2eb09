#pragma once

// The size probe's protocol without a socket: bytes in, bytes out. The socket glue feeds it
// what arrives and writes what it answers, so every reply can be tried in a test as bytes.
//
//   ProbeEngine e;
//   e.start(ParseProbeUrl(url), referer, user, password);
//   socket.write(e.connected());          // the HEAD request; nothing for FTP
//   socket.write(e.received(chunk));      // the next FTP command, or nothing
//   e.closed();                           // the peer hung up
//   if (e.finished()) { e.sizeResult(); e.redirectResult(); e.followUrl(); }
//
// HTTP: the reply head is collected up to its blank line, however it is split. FTP: replies
// are read a line at a time, continuation lines included; a 4xx or 5xx reply ends the dialogue.

#include "network/probe/probe_address.h"

#include <QByteArray>
#include <QString>

namespace ProbeText {
inline QString unknown() { return QStringLiteral("未知"); }
inline QString ftpMissing() { return QStringLiteral("不存在"); }
inline QString denied() { return QStringLiteral("访问被拒绝"); }
inline QString notFound() { return QStringLiteral("文件不存在"); }
inline QString forbidden() { return QStringLiteral("文件禁止访问"); }
} // namespace ProbeText

class ProbeEngine {
public:
    // Prepares a probe of address; referer goes into the HEAD request, user and password into
    // the FTP login. Nothing is sent for an address that is not valid: it ends at once.
    void start(const ProbeAddress &address, const QString &referer, const QString &user, const QString &password);

    QByteArray connected();
    QByteArray received(const QByteArray &chunk);
    // The peer closed the connection: a probe still waiting ends without a result.
    void closed();
    // Ends a probe still running with "未知" (a time-out, a socket error).
    void abandon(const QString &why);

    bool finished() const { return m_finished; }
    QString sizeResult() const { return m_size; }
    // Location of a redirect or Content-Location of a 200 reply, as the server wrote it.
    QString redirectResult() const { return m_redirect; }
    // The absolute http or https address a redirect asks to follow ("" when none).
    QString followUrl() const { return m_follow; }
    // What happened since the last call, for the transcript (commands behind "▲", the
    // password masked, each received chunk and a line break).
    QString takeTranscript();

private:
    enum class FtpStep { Greeting, User, Pass, Type, Size };

    QByteArray send(const QByteArray &line, const QString &shown);
    QByteArray httpRequest();
    QByteArray httpHeads();
    void httpHead(const QByteArray &head);
    QByteArray ftpLines();
    QByteArray ftpReply(int code, const QByteArray &text);
    void finish(const QString &size);

    ProbeAddress m_address;
    QString m_referer, m_user, m_password;
    bool m_finished = false;
    QString m_size;
    QString m_redirect;
    QString m_follow;
    QString m_transcript;
    QByteArray m_buffer;
    qsizetype m_receivedBytes = 0;
    FtpStep m_ftpStep = FtpStep::Greeting;
    int m_multiLineCode = 0; // the code of a multi-line FTP reply being read
};
