/*
 * Cuts an address string into the fields a probe puts on the wire. ParseProbeUrl takes the scheme,
 * splits the rest at the first slash, then strips port and user info from the host part before
 * checking the host, and last builds the two path forms. Text is checked twice, raw and again
 * after percent-decoding, since an escape can hide a control byte. A refusal leaves through
 * refuse(), and only the final step sets valid. The two display functions at the end validate
 * nothing and work on the text as given.
 */
#include "network/probe/probe_address.h"

#include <QUrl>

#include <utility>

namespace {

const QString kSchemeMark = QStringLiteral("://");

// Sees the raw text only: %0D is three harmless-looking characters here and is caught after
// decoding. The categories add the controls above 0x7f and the Unicode line and paragraph
// separators.
bool hasControlOrBlank(const QString &s)
{
    for (QChar c : s)
        if (c.unicode() <= 0x20 || c.unicode() == 0x7f || c.category() == QChar::Other_Control
            || c.category() == QChar::Separator_Line || c.category() == QChar::Separator_Paragraph)
            return true;
    return false;
}

bool hasControl(const QByteArray &bytes)
{
    for (char c : bytes)
        if (uchar(c) < 0x20 || uchar(c) == 0x7f)
            return true;
    return false;
}

// False for an empty text, so in "h:/a" the colon is not taken as a port mark, stays in the host
// and gets the address refused.
bool isDigits(const QString &s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

bool isHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Path and query bytes as a request line may carry them; everything else is escaped, and a
// "%" that starts no escape is escaped itself.
QByteArray percentEncodePath(const QByteArray &raw)
{
    static const QByteArray keep = "-._~!$&'()*+,;=:@/?";
    QByteArray out;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const char c = raw.at(i);
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || keep.contains(c);
        // A valid escape is kept so that it is not encoded twice. "/100%/é" becomes
        // "/100%25/%C3%A9", because "%/" starts no escape.
        const bool escape = c == '%' && i + 2 < raw.size() && isHex(raw.at(i + 1)) && isHex(raw.at(i + 2));
        if (plain || escape)
            out += c;
        else
            out += '%' + QByteArray::number(uchar(c), 16).rightJustified(2, '0').toUpper();
    }
    return out;
}

// Works on a copy that keeps the fields filled so far, so callers must look at valid before using
// any of them.
ProbeAddress refuse(ProbeAddress a, const QString &why)
{
    a.valid = false;
    a.error = why;
    return a;
}

// Host names as they may be looked up: letters, digits, "-", "_", "."; others through IDNA.
bool plainHost(const QString &host)
{
    for (QChar c : host)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_') || c == QLatin1Char('.')))
            return false;
    return true;
}

} // namespace

ProbeAddress ParseProbeUrl(const QString &address)
{
    ProbeAddress a;
    const QString s = address.trimmed();
    if (s.isEmpty())
        return refuse(a, QStringLiteral("地址为空"));
    if (hasControlOrBlank(s))
        return refuse(a, QStringLiteral("地址含有空格或控制字符"));

    const qsizetype mark = s.indexOf(kSchemeMark);
    const QString scheme = mark >= 0 ? s.left(mark).toLower() : QString();
    int defaultPort = 80;
    if (mark >= 0) {
        if (scheme == QLatin1String("ftp")) {
            a.ftp = true;
            defaultPort = 21;
        } else if (scheme == QLatin1String("https")) {
            a.tls = true;
            defaultPort = 443;
        } else if (scheme != QLatin1String("http")) {
            return refuse(a, QStringLiteral("不支持的协议"));
        }
    }
    // Set before the port is parsed, so an address that names none keeps the scheme's own.
    a.port = defaultPort;

    const QString rest = mark >= 0 ? s.mid(mark + kSchemeMark.size()) : s;
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    QString hostPart = slash >= 0 ? rest.left(slash) : rest;
    QString tail = slash >= 0 ? rest.mid(slash) : QString();

    if (!tail.isEmpty()) {
        tail.remove(0, 1);
        // "/pub/mp3/a.mp3" gives folder "pub/mp3" and file "a.mp3". A slash inside a query splits
        // there too, but joining both halves for requestPath restores the text.
        const qsizetype last = tail.lastIndexOf(QLatin1Char('/'));
        if (last >= 0) {
            a.file = tail.mid(last + 1);
            a.folder = tail.left(last);
        } else {
            a.file = tail;
        }
    }
    a.requestPath = a.folder.isEmpty() ? QLatin1Char('/') + a.file : QLatin1Char('/') + a.folder + QLatin1Char('/') + a.file;

    // Runs before the user info is cut. In "joe:pw@h" the text after the last colon is "pw@h", not
    // a number, so it stays; "[::1]" is spared by its closing bracket.
    const qsizetype colon = hostPart.lastIndexOf(QLatin1Char(':'));
    if (colon >= 0 && isDigits(hostPart.mid(colon + 1))) {
        bool ok = false;
        const int port = hostPart.mid(colon + 1).toInt(&ok);
        // ok is false when the digits overflow an int, so "h:99999999999" is refused just like
        // port 0 or 65536.
        if (!ok || port < 1 || port > 65535)
            return refuse(a, QStringLiteral("端口无效"));
        a.port = port;
        hostPart.truncate(colon);
    }
    // The last "@" and then the first ":" are used, so "joe:p@w:1@h" gives user "joe" and password
    // "p@w:1". A slash in a password must be escaped, since the host part already ended at the
    // first one.
    const qsizetype at = hostPart.lastIndexOf(QLatin1Char('@'));
    if (at >= 0) {
        const QString info = hostPart.left(at);
        hostPart = hostPart.mid(at + 1);
        const qsizetype sep = info.indexOf(QLatin1Char(':'));
        if (sep >= 0) {
            // Decoded only after the split, so an escaped "%3A" in a user name does not act as the
            // separator.
            const QByteArray user = QByteArray::fromPercentEncoding(info.left(sep).toUtf8());
            const QByteArray pass = QByteArray::fromPercentEncoding(info.mid(sep + 1).toUtf8());
            if (hasControl(user) || hasControl(pass))
                return refuse(a, QStringLiteral("用户名或密码含有控制字符"));
            a.hasCredentials = true;
            a.user = QString::fromUtf8(user);
            a.password = QString::fromUtf8(pass);
        }
    }
    // Without a scheme the default was 80, so 21 can only come from a port written in the address,
    // as in "h:21/a".
    if (mark < 0)
        a.ftp = a.port == 21;

    if (hostPart.startsWith(QLatin1Char('[')) && hostPart.endsWith(QLatin1Char(']'))) {
        const QString literal = hostPart.mid(1, hostPart.size() - 2);
        // Checks the characters, not the grammar of the literal. toLatin1() gives 0 for a
        // character outside Latin-1, which is refused as well.
        for (QChar c : literal)
            if (!(isHex(char(c.toLatin1())) || c == QLatin1Char(':') || c == QLatin1Char('.')))
                return refuse(a, QStringLiteral("主机名无效"));
        if (literal.isEmpty())
            return refuse(a, QStringLiteral("主机名无效"));
        a.host = literal;
        a.hostHeader = hostPart;
    } else {
        if (hostPart.isEmpty() || !plainHost(hostPart))
            return refuse(a, QStringLiteral("主机名无效"));
        // "bücher.example" becomes "xn--bcher-kva.example"; an empty result means the name has no
        // valid form. From here on the host is plain ASCII.
        const QByteArray ace = QUrl::toAce(hostPart);
        if (ace.isEmpty())
            return refuse(a, QStringLiteral("主机名无效"));
        a.host = QString::fromLatin1(ace);
        a.hostHeader = a.host;
    }
    if (a.port != defaultPort)
        a.hostHeader += QLatin1Char(':') + QString::number(a.port);

    // "/a%20b#t" gives "/a%20b" for HTTP and "/a b" for FTP, while requestPath keeps the "#t".
    QByteArray path = a.requestPath.toUtf8();
    const qsizetype fragment = path.indexOf('#');
    if (fragment >= 0)
        path.truncate(fragment);
    a.httpTarget = percentEncodePath(path);
    a.ftpPath = QByteArray::fromPercentEncoding(path);
    // Only FTP sends the decoded path, where an escaped line break would end the command; HTTP
    // sends the encoded form.
    if (a.ftp && hasControl(a.ftpPath))
        return refuse(a, QStringLiteral("路径含有控制字符"));
    a.valid = true;
    return a;
}

namespace {

// Where the user info of an address lies: from the host part's start to its last "@", or
// nothing (-1) when it has none.
std::pair<qsizetype, qsizetype> userInfoSpan(const QString &address)
{
    const qsizetype mark = address.indexOf(kSchemeMark);
    const qsizetype start = mark >= 0 ? mark + kSchemeMark.size() : 0;
    qsizetype end = address.indexOf(QLatin1Char('/'), start);
    if (end < 0)
        end = address.size();
    // Also keeps end - 1 from reaching -1 for an empty address, which lastIndexOf() would read as
    // the last character.
    if (end <= start)
        return {-1, -1};
    // The search runs backwards from the end of the host part, so an "@" in the path is not
    // mistaken for user info.
    const qsizetype at = address.lastIndexOf(QLatin1Char('@'), end - 1);
    return at < start ? std::pair<qsizetype, qsizetype>{-1, -1} : std::pair{start, at};
}

} // namespace

QString WithoutUserInfo(const QString &address)
{
    const auto [start, at] = userInfoSpan(address);
    return start < 0 ? address : address.left(start) + address.mid(at + 1);
}

QString WithMaskedPassword(const QString &address)
{
    const auto [start, at] = userInfoSpan(address);
    const qsizetype sep = start < 0 ? -1 : address.indexOf(QLatin1Char(':'), start);
    if (sep < 0 || sep > at)
        return address;
    // The number of stars is fixed, so the length of the password does not show either.
    return address.left(sep + 1) + QStringLiteral("******") + address.mid(at);
}
