#include "platform/media/media_source.h"

#include "platform/runtime/paths.h"

#include <QDir>
#include <QUrl>

namespace MediaSource {

const QStringList &allowedSchemes()
{
    static const QStringList schemes = {
        QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("ftp"),
        QStringLiteral("rtsp"), QStringLiteral("rtsps"), QStringLiteral("mms"),
        QStringLiteral("mmsh"), QStringLiteral("mmst"), QStringLiteral("dvd")};
    return schemes;
}

namespace {

Check refuse(const QString &why)
{
    Check c;
    c.error = why;
    return c;
}

bool hasControlCharacters(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    }
    return false;
}

} // namespace

Check check(const QString &text)
{
    if (text.isEmpty())
        return refuse(QStringLiteral("没有要播放的文件或网址"));
    // A line break could smuggle a second entry into a play list the engine reads.
    if (hasControlCharacters(text))
        return refuse(QStringLiteral("文件名或网址含有控制字符: ") + text.simplified());

    const ClassifiedPath where = classifyPath(text);
    Check c;
    if (where.kind == PathKind::Disk) {
        if (!QDir::isAbsolutePath(where.path))
            return refuse(QStringLiteral("不是绝对路径: ") + text);
        c.allowed = true;
        c.disk = true;
        // A path whose name holds "://" would be read by the engine as an address of
        // that scheme; as a file URL it stays the file it names.
        c.target = where.path.contains(QStringLiteral("://"))
                       ? QUrl::fromLocalFile(where.path).toString(QUrl::FullyEncoded)
                       : where.path;
        return c;
    }
    if (where.kind == PathKind::Network) {
        if (!allowedSchemes().contains(where.scheme))
            return refuse(QStringLiteral("不支持的网址协议 \"%1\": %2").arg(where.scheme, text));
        c.allowed = true;
        c.scheme = where.scheme;
        // The engine matches schemes exactly; the rest keeps its case.
        const qsizetype sep = text.indexOf(QStringLiteral("://"));
        c.target = where.scheme + text.mid(sep);
        return c;
    }
    return refuse(QStringLiteral("不是绝对路径或支持的网址: ") + text);
}

} // namespace MediaSource
