/*
 * Takes names apart and cleans them, working on text alone. The title and name functions cut at
 * lastSeparator, while GetFileExtension turns "\" into "/" first. SanitizeFileName filters
 * characters, strips leading dots and only then measures the length, using GetFileExtension and
 * cutToUtf8Bytes to shorten the stem and keep the extension.
 */
#include "core/module1_paths.h"

#include "platform/runtime/text.h"

namespace Module1 {

namespace {

// Gives -1 when neither separator occurs; in a mixed path such as "C:\a/b" the later one, at index
// 4, wins.
qsizetype lastSeparator(const QString &s)
{
    return std::max(s.lastIndexOf(QLatin1Char('/')), s.lastIndexOf(QLatin1Char('\\')));
}

bool isRemovedFromNames(QChar c)
{
    static const QString removed = QStringLiteral("\\/:*?\"<>|");
    // Control characters (TAB, ESC, DEL, ...) have no place in a name a user must type or see.
    return c.category() == QChar::Other_Control || removed.contains(c);
}

} // namespace

QString fallbackFileName()
{
    return QStringLiteral("未命名");
}

QString GetFileExtension(const QString &path)
{
    QString s = path;
    s.replace(QLatin1Char('\\'), QLatin1Char('/'));
    qsizetype i = s.lastIndexOf(QLatin1Char('/'));
    if (i >= 0)
        s = s.mid(i + 1);
    // Only an address has a fragment; "#" is an ordinary character of a local file's name.
    if (path.contains(QLatin1String("://"))) {
        i = s.lastIndexOf(QLatin1Char('#'));
        if (i >= 0)
            s = s.left(i);
    }
    i = s.lastIndexOf(QLatin1Char('.'));
    if (i < 0)
        return QString();
    s = Text::Trim(s.mid(i + 1));
    // The limit applies after trimming: "a.torrent" has seven characters after the dot and gives
    // "".
    return s.size() > 6 ? QString() : s;
}

QString GetFileTitle(const QString &path)
{
    QString s = path;
    const qsizetype sep = lastSeparator(s);
    if (sep >= 0)
        s = Text::Trim(s.mid(sep + 1));
    // No length limit here: "a.torrent" gives "a", although GetFileExtension finds no extension in
    // it.
    const qsizetype dot = s.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 ? Text::Trim(s.left(dot)) : s;
}

QString GetFileNameFromPath(const QString &path)
{
    const qsizetype sep = lastSeparator(path);
    return sep >= 0 ? Text::Trim(path.mid(sep + 1)) : path;
}

QString ExtractFileName(const QString &path)
{
    // Only the ends of the whole path are trimmed, so a blank just after the last separator stays
    // in the name. Without a separator the text comes back untrimmed.
    const QString trimmed = Text::Trim(path);
    const qsizetype sep = lastSeparator(trimmed);
    return sep >= 0 ? trimmed.mid(sep + 1) : path;
}

QString cutToUtf8Bytes(const QString &text, int maxBytes)
{
    int bytes = 0;
    qsizetype end = 0;
    while (end < text.size()) {
        // A surrogate pair is read as one character of four bytes, so it is kept or dropped whole.
        // "a中b" with maxBytes 4 takes 1 + 3 bytes and stops before "b".
        const char32_t cp = text.at(end).isHighSurrogate() && end + 1 < text.size() && text.at(end + 1).isLowSurrogate()
                                ? QChar::surrogateToUcs4(text.at(end), text.at(end + 1))
                                : text.at(end).unicode();
        const int units = cp > 0xFFFF ? 2 : 1;
        const int width = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
        if (bytes + width > maxBytes)
            break;
        bytes += width;
        end += units;
    }
    return text.left(end);
}

QString SanitizeFileName(const QString &text)
{
    if (text.isEmpty())
        return QString();
    QString s;
    s.reserve(text.size());
    for (QChar c : text)
        if (!isRemovedFromNames(c))
            s.append(c);
    // Dots are stripped after the filter: ":.a" first becomes ".a", which would otherwise stay a
    // hidden name.
    qsizetype lead = 0;
    while (lead < s.size() && s.at(lead) == QLatin1Char('.'))
        ++lead;
    s.remove(0, lead);

    if (Text::utf8Length(s) > kSanitizedNameBytes) {
        // Keep the extension: a name cut inside it would no longer play.
        const QString ext = GetFileExtension(s);
        // GetFileExtension trims its result, so for a name ending in ". mp3" the tail does not
        // match and the name is cut without one. With ".mp3" as tail, the stem gets 230 - 4 = 226
        // bytes.
        const QString tail = ext.isEmpty() || !s.endsWith(QLatin1Char('.') + ext) ? QString() : QLatin1Char('.') + ext;
        s = cutToUtf8Bytes(s.left(s.size() - tail.size()), kSanitizedNameBytes - int(Text::utf8Length(tail))) + tail;
    }
    return s;
}

} // namespace Module1
