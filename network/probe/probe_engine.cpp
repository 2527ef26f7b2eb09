/*
 * Runs the dialogue of one size probe without touching a socket: the caller reports connected(),
 * received() and closed(), and writes out whatever bytes the first two return. HTTP sends one HEAD
 * request and reads reply heads; FTP steps from greeting to SIZE, one command per reply. Both
 * collect input in m_buffer, so a reply may arrive in any number of chunks. start() must come
 * first, and m_finished closes the dialogue: after it, further input is ignored. The outcome is a
 * text in m_size, unknown unless a reply settles it.
 */
#include "network/probe/probe_engine.h"

#include <QList>
#include <QUrl>

namespace {

// A reply head or an FTP dialogue larger than this is not a server we understand.
constexpr qsizetype kMaxReplyBytes = 64 * 1024;

// False for an empty text, so a missing Content-Length does not pass as a number.
bool allDigits(const QByteArray &s)
{
    if (s.isEmpty())
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// The reply code of an FTP line ("213 12" or "220-hello"), 0 when the line starts with none.
int ftpCode(const QByteArray &line)
{
    if (line.size() < 3 || !allDigits(line.left(3)))
        return 0;
    return line.left(3).toInt();
}

// A user name or password set from outside may carry a line break: it would end the command.
bool hasControl(const QString &s)
{
    for (QChar c : s)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    return false;
}

} // namespace

// The state is reset before the checks because abandon() does nothing while m_finished is still
// set from an earlier run. The credentials used are these arguments, not the ones inside the
// address, and they matter to FTP only.
void ProbeEngine::start(const ProbeAddress &address, const QString &referer, const QString &user,
                        const QString &password)
{
    m_address = address;
    m_referer = referer;
    m_user = user;
    m_password = password;
    m_finished = false;
    m_size = ProbeText::unknown();
    m_redirect.clear();
    m_follow.clear();
    m_buffer.clear();
    m_receivedBytes = 0;
    m_ftpStep = FtpStep::Greeting;
    m_multiLineCode = 0;
    if (!address.valid)
        abandon(address.error);
    else if (address.ftp && (hasControl(user) || hasControl(password)))
        abandon(QStringLiteral("用户名或密码含有控制字符"));
}

// Swaps the text out, so each part of the transcript is handed over once and the next call starts
// empty.
QString ProbeEngine::takeTranscript()
{
    QString t;
    t.swap(m_transcript);
    return t;
}

// Writes nothing itself: it records shown and returns the line with its CR LF. The two texts are
// separate so that a password can go out without appearing in the transcript.
QByteArray ProbeEngine::send(const QByteArray &line, const QString &shown)
{
    m_transcript += QStringLiteral("▲") + shown + QLatin1Char('\n');
    return line + "\r\n";
}

QByteArray ProbeEngine::connected()
{
    if (m_finished)
        return {};
    m_transcript += QStringLiteral("Socket已连接 ,等待欢迎信息\n");
    // An HTTP client speaks first; an FTP client waits for the server's greeting, so nothing is
    // sent yet.
    return m_address.ftp ? QByteArray() : httpRequest();
}

QByteArray ProbeEngine::httpRequest()
{
    // The referer comes from the caller; a line break in it would start a header of its own.
    QByteArray referer = m_referer.toUtf8();
    for (char c : referer)
        if (uchar(c) < 0x20 || uchar(c) == 0x7f) {
            // The whole value is dropped, not just the bad byte; the Referer line still goes out,
            // but empty.
            referer.clear();
            break;
        }
    // The empty last entry becomes the bare CR LF that ends the request head; without it the
    // server would go on waiting for headers.
    const QList<QByteArray> lines = {
        "HEAD " + m_address.httpTarget + " HTTP/1.1",
        "Host:" + m_address.hostHeader.toLatin1(),
        "Accept: */*",
        "Referer:" + referer,
        "User-Agent: Mozilla/4.0 (compatible; MSIE 5.00; Windows 98)",
        "Pragma: no-cache",
        "Cache-Control: no-cache",
        "Connection: close",
        QByteArray(),
    };
    QByteArray out;
    for (const QByteArray &l : lines)
        out += send(l, QString::fromUtf8(l));
    return out;
}

QByteArray ProbeEngine::received(const QByteArray &chunk)
{
    if (m_finished || chunk.isEmpty())
        return {};
    m_transcript += QString::fromUtf8(chunk) + QLatin1Char('\n');
    m_buffer += chunk;
    m_receivedBytes += chunk.size();
    // Parsed before the size check, so a chunk that completes the answer still counts. If the
    // limit is then hit without a result, the commands just built are dropped.
    const QByteArray out = m_address.ftp ? ftpLines() : httpHeads();
    // Everything a probe reads counts, lines already consumed included: endless continuation
    // lines or interim replies would otherwise keep it reading until its time-out.
    if (!m_finished && m_receivedBytes > kMaxReplyBytes) {
        abandon(QStringLiteral("应答过长"));
        return {};
    }
    return out;
}

QByteArray ProbeEngine::httpHeads()
{
    // Loops because an interim head and the real one may arrive in the same chunk; stopping after
    // one would leave the second lying in the buffer.
    while (!m_finished) {
        qsizetype end = m_buffer.indexOf("\r\n\r\n");
        qsizetype endLength = 4;
        const qsizetype bare = m_buffer.indexOf("\n\n");
        // Servers that end lines with a bare LF are accepted. The earlier of the two marks wins,
        // so a later blank line cannot stretch the head.
        if (bare >= 0 && (end < 0 || bare < end)) {
            end = bare;
            endLength = 2;
        }
        if (end < 0) {
            if (m_buffer.size() > kMaxReplyBytes)
                abandon(QStringLiteral("应答头过长"));
            break;
        }
        const QByteArray head = m_buffer.left(end + endLength);
        // Taken off before it is interpreted, so that after an interim reply the next round starts
        // at the following head.
        m_buffer.remove(0, end + endLength);
        httpHead(head);
    }
    return {};
}

void ProbeEngine::httpHead(const QByteArray &head)
{
    // Splitting at LF and dropping a trailing CR handles both line endings.
    QList<QByteArray> lines = head.split('\n');
    for (QByteArray &l : lines)
        if (l.endsWith('\r'))
            l.chop(1);
    const QList<QByteArray> status = lines.value(0).simplified().split(' ');
    const bool http1 = status.value(0).startsWith("HTTP/1.");
    // Exactly three digits are required: "HTTP/1.1 200 OK" gives 200, "HTTP/1.1 20" gives 0 and
    // ends as unknown. value() yields an empty entry when the status line is missing.
    const int code = status.size() >= 2 && status.at(1).size() == 3 && allDigits(status.at(1)) ? status.at(1).toInt() : 0;
    auto header = [&lines](const QByteArray &name) {
        QString value;
        bool found = false;
        // Starts at 1 to pass over the status line. A line with no name before its colon is
        // ignored.
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines.at(i).indexOf(':');
            if (colon > 0 && lines.at(i).left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0) {
                value = QString::fromUtf8(lines.at(i).mid(colon + 1).trimmed());
                found = true; // later lines win
            }
        }
        return found ? value : QString();
    };
    // An interim reply (100 Continue) comes before the real one.
    if (http1 && code >= 100 && code < 200)
        return;
    if (!http1 || code == 0) {
        finish(ProbeText::unknown());
        return;
    }
    switch (code) {
    case 200: {
        // Only noted in m_redirect; m_follow stays empty, since the size is already in this reply.
        const QString location = header("Content-Location");
        if (!location.isEmpty())
            m_redirect = location;
        const QString length = header("Content-Length");
        // The length stays text, so a huge number cannot overflow. A reply without one, as with
        // chunked transfer, ends as unknown.
        finish(allDigits(length.toLatin1()) ? length : ProbeText::unknown());
        return;
    }
    case 301: case 302: case 303: case 307: case 308: {
        const QString location = header("Location");
        if (!location.isEmpty()) {
            m_redirect = location;
            const QString scheme = m_address.tls ? QStringLiteral("https") : QStringLiteral("http");
            const QUrl base(scheme + QStringLiteral("://") + m_address.hostHeader + m_address.requestPath);
            const QUrl next = base.resolved(QUrl(location));
            if (next.isValid() && (next.scheme() == QLatin1String("http") || next.scheme() == QLatin1String("https")))
                m_follow = next.toString(QUrl::FullyEncoded);
        }
        // The length in a redirect would describe the redirect's own body, so it is not used.
        finish(ProbeText::unknown());
        return;
    }
    case 401: finish(ProbeText::denied()); return;
    case 403: finish(ProbeText::forbidden()); return;
    case 404: finish(ProbeText::notFound()); return;
    default: finish(ProbeText::unknown()); return;
    }
}

QByteArray ProbeEngine::ftpLines()
{
    QByteArray out;
    qsizetype eol;
    // Only complete lines are consumed; a half line waits in m_buffer for the next chunk. finish()
    // inside ftpReply() ends the loop through m_finished.
    while (!m_finished && (eol = m_buffer.indexOf('\n')) >= 0) {
        QByteArray line = m_buffer.left(eol);
        m_buffer.remove(0, eol + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        const int code = ftpCode(line);
        if (m_multiLineCode != 0) {
            // Inside a multi-line reply only "code " ends it; other lines are its text.
            if (code == m_multiLineCode && line.size() >= 4 && line.at(3) == ' ') {
                m_multiLineCode = 0;
                out += ftpReply(code, line.mid(4));
            }
            continue;
        }
        if (code == 0)
            continue;
        // The first line of a multi-line reply is not answered yet; a command sent now would run
        // ahead of the server.
        if (line.size() >= 4 && line.at(3) == '-') {
            m_multiLineCode = code;
            continue;
        }
        if (line.size() == 3 || line.at(3) == ' ')
            out += ftpReply(code, line.mid(4));
    }
    // What is left here is a single line without its end.
    if (!m_finished && m_buffer.size() > kMaxReplyBytes)
        abandon(QStringLiteral("应答过长"));
    return out;
}

// m_ftpStep names the reply being waited for, and the expected code moves it on and returns the
// next command. Another code below 400 changes nothing and sends nothing, so the dialogue goes on
// waiting.
QByteArray ProbeEngine::ftpReply(int code, const QByteArray &text)
{
    if (code >= 400) {
        // Applies at every step, so a 530 to USER and one to PASS both mean denied, while codes
        // such as 421 or 502 end as unknown.
        finish(code == 550 ? ProbeText::ftpMissing() : code == 530 ? ProbeText::denied() : ProbeText::unknown());
        return {};
    }
    switch (m_ftpStep) {
    case FtpStep::Greeting:
        if (code == 220) {
            m_ftpStep = FtpStep::User;
            return send("USER " + m_user.toUtf8(), QStringLiteral("USER ") + m_user);
        }
        break;
    case FtpStep::User:
        if (code == 331) {
            m_ftpStep = FtpStep::Pass;
            return send("PASS " + m_password.toUtf8(), QStringLiteral("PASS ******"));
        }
        // A server that needs no password answers USER with 230; falling through sends TYPE
        // straight away and skips PASS.
        [[fallthrough]];
    case FtpStep::Pass:
        if (code == 230 || code == 202) {
            m_ftpStep = FtpStep::Type;
            // Binary mode is set before SIZE because the size a server reports depends on the
            // transfer type, and ASCII mode may count converted line ends.
            return send("TYPE I", QStringLiteral("TYPE I"));
        }
        break;
    case FtpStep::Type:
        if (code == 200) {
            m_ftpStep = FtpStep::Size;
            return send("SIZE " + m_address.ftpPath, QStringLiteral("SIZE ") + QString::fromUtf8(m_address.ftpPath));
        }
        break;
    case FtpStep::Size:
        if (code == 213) {
            // "213 5242880" gives "5242880": the caller already cut the code and the blank after
            // it.
            finish(QString::fromUtf8(text.trimmed()));
            return {};
        }
        break;
    }
    return {};
}

// A close after the result is normal, as the HTTP request asks for it. Before that it is a
// failure, even if part of a head is already buffered.
void ProbeEngine::closed()
{
    if (!m_finished)
        abandon(QStringLiteral("连接已被对方关闭"));
}

// The reason goes only into the transcript; the size itself just reads as unknown.
void ProbeEngine::abandon(const QString &why)
{
    if (m_finished)
        return;
    m_transcript += QStringLiteral("出错信息：") + why + QLatin1Char('\n');
    finish(ProbeText::unknown());
}

// Has no guard of its own and would overwrite an earlier result, so it must be reached only while
// m_finished is false. Clearing the buffer drops anything that followed the deciding reply.
void ProbeEngine::finish(const QString &size)
{
    m_size = size;
    m_finished = true;
    m_buffer.clear();
}
