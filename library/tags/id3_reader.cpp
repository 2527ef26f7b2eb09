#include "library/tags/id3_reader.h"

#include "library/tags/byte_source.h"
#include "library/tags/module_music.h"
#include "library/tags/tag_text.h"
#include "platform/runtime/text.h"

#include <algorithm>
#include <cstring>

namespace ModuleMusic::Id3 {

namespace {

enum class Target { None, Title, Artist, Album, Composer, Lyricist, Year, Lyrics };

struct FrameName {
    const char *id;
    Target target;
};

// TDRC is the year frame of v2.4, which has no TYER.
constexpr FrameName kFrames[] = {
    {"TIT2", Target::Title},    {"TPE1", Target::Artist}, {"TALB", Target::Album}, {"TCOM", Target::Composer},
    {"TEXT", Target::Lyricist}, {"TYER", Target::Year},   {"TDRC", Target::Year},  {"USLT", Target::Lyrics},
    // v2.2 names of the same frames
    {"TT2", Target::Title},     {"TP1", Target::Artist},  {"TAL", Target::Album},  {"TCM", Target::Composer},
    {"TXT", Target::Lyricist},  {"TYE", Target::Year},    {"ULT", Target::Lyrics},
};

Target targetOf(const std::uint8_t *id, int length, int major)
{
    for (const FrameName &f : kFrames) {
        if (int(std::strlen(f.id)) != length || std::memcmp(f.id, id, size_t(length)) != 0)
            continue;
        if (std::strcmp(f.id, "TDRC") == 0 && major != 4)
            return Target::None;
        return f.target;
    }
    return Target::None;
}

QString *memberOf(TagRecord &r, Target t)
{
    switch (t) {
    case Target::Title: return &r.Title;
    case Target::Artist: return &r.Artist;
    case Target::Album: return &r.Album;
    case Target::Composer: return &r.Composer;
    case Target::Lyricist: return &r.Lyricist;
    case Target::Year: return &r.Year;
    case Target::Lyrics: return &r.Lyrics;
    case Target::None: break;
    }
    return nullptr;
}

std::uint32_t syncsafe(const std::uint8_t *p)
{
    return (std::uint32_t(p[0] & 0x7F) << 21) | (std::uint32_t(p[1] & 0x7F) << 14) | (std::uint32_t(p[2] & 0x7F) << 7) |
           std::uint32_t(p[3] & 0x7F);
}

std::uint32_t be32(const std::uint8_t *p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

std::uint32_t be24(const std::uint8_t *p)
{
    return (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
}

bool validId(const std::uint8_t *id, int length)
{
    for (int i = 0; i < length; ++i)
        if (!((id[i] >= 'A' && id[i] <= 'Z') || (id[i] >= '0' && id[i] <= '9')))
            return false;
    return true;
}

// Undoes unsynchronisation: every FF 00 stands for FF.
QByteArray resynchronise(const QByteArray &in)
{
    QByteArray out;
    out.reserve(in.size());
    const char *p = in.constData();
    for (qsizetype i = 0; i < in.size(); ++i) {
        out.append(p[i]);
        if (static_cast<unsigned char>(p[i]) == 0xFF && i + 1 < in.size() && p[i + 1] == 0)
            ++i;
    }
    return out;
}

QString decodeText(int encoding, QByteArrayView bytes)
{
    QString text;
    switch (encoding) {
    case 0: text = TagText::local(bytes); break;
    case 1: text = TagText::utf16WithBom(bytes); break;
    case 2: text = TagText::utf16(bytes, true); break;
    default: text = QString::fromUtf8(bytes); break;
    }
    // Further values of a list carry their own byte-order marks.
    text.remove(QChar(0xFEFF));
    return TagText::clean(text);
}

// The end of a NUL-terminated string in the encoding (one NUL, or two on a 2-byte boundary);
// -1 when the string is not terminated.
qsizetype terminatorAt(int encoding, QByteArrayView bytes)
{
    if (encoding == 1 || encoding == 2) {
        for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
            if (bytes[i] == 0 && bytes[i + 1] == 0)
                return i;
        return -1;
    }
    return bytes.indexOf('\0');
}

QString lyricsOf(const QByteArray &content)
{
    const int encoding = static_cast<unsigned char>(content[0]);
    if (encoding > 3 || content.size() < 4) {
        // Not a frame we can take apart: read it whole in the local code page, as writers
        // that ignore the layout expect, and drop a leading language code.
        QString text = TagText::clean(TagText::local(content));
        text.replace(QStringLiteral("  "), QStringLiteral(" "));
        const QString code = text.left(3).toLower();
        if (code == QLatin1String("chi") || code == QLatin1String("eng"))
            text = text.mid(3);
        return text;
    }
    // encoding, language (3 bytes), content descriptor, lyrics
    const QByteArrayView rest = QByteArrayView(content).sliced(4);
    const qsizetype end = terminatorAt(encoding, rest);
    if (end < 0)
        return QString();
    const qsizetype width = (encoding == 1 || encoding == 2) ? 2 : 1;
    QString text = decodeText(encoding, rest.sliced(end + width));
    text.replace(QStringLiteral("  "), QStringLiteral(" "));
    return text;
}

QString textOf(const QByteArray &content)
{
    const int encoding = static_cast<unsigned char>(content[0]);
    if (encoding > 3)
        return TagText::clean(TagText::local(content));
    return decodeText(encoding, QByteArrayView(content).sliced(1));
}

struct TagLayout {
    int major = 0;
    int flags = 0;
    int headerLength = 10;
    bool unsyncFrames = false; // v2.4: every frame unsynchronised
};

void readFrame(ByteSource &source, std::uint64_t data, std::uint64_t size, int frameFlags, const TagLayout &tag,
               Target target, TagRecord &record)
{
    std::uint64_t skip = 0;
    bool unsync = tag.unsyncFrames;
    const int format = frameFlags & 0xFF;
    if (tag.major == 3) {
        if (format & 0xC0) // compressed or encrypted: not ours to read
            return;
        if (format & 0x20)
            skip += 1;
    } else if (tag.major == 4) {
        if (format & 0x0C)
            return;
        if (format & 0x40)
            skip += 1;
        if (format & 0x01)
            skip += 4;
        unsync = unsync || (format & 0x02);
    }
    if (skip >= size)
        return;
    QByteArray content;
    const std::size_t length = std::size_t(std::min<std::uint64_t>(size - skip, kMaxFrameContent));
    if (!source.read(data + skip, length, content))
        return;
    if (unsync)
        content = resynchronise(content);
    if (content.isEmpty())
        return;
    QString *member = memberOf(record, target);
    *member = target == Target::Lyrics ? lyricsOf(content) : textOf(content);
}

// Whether a frame header (or the padding or the end) may start at pos.
bool frameMayStartAt(ByteSource &source, std::uint64_t pos, std::uint64_t end, int headerLength)
{
    if (pos == end)
        return true;
    std::uint8_t id[4];
    if (end - pos < std::uint64_t(headerLength) || !source.readInto(pos, id, 4))
        return false;
    return id[0] == 0 || validId(id, 4);
}

void walkFrames(ByteSource &source, std::uint64_t pos, std::uint64_t end, const TagLayout &tag, TagRecord &record)
{
    const int hl = tag.headerLength;
    if (tag.major >= 3 && (tag.flags & 0x40)) {
        // Extended header: v2.3 gives the size after the size field, v2.4 a syncsafe total.
        std::uint8_t e[4];
        if (!source.readInto(pos, e, 4))
            return;
        const std::uint64_t extended = tag.major == 3 ? 4 + std::uint64_t(be32(e)) : syncsafe(e);
        if (extended < 4 || extended > end - pos)
            return;
        pos += extended;
    }
    const int idLength = tag.major == 2 ? 3 : 4;
    while (pos <= end && end - pos >= std::uint64_t(hl)) {
        std::uint8_t h[10];
        if (!source.readInto(pos, h, std::size_t(hl)))
            return;
        if (h[0] == 0 || !validId(h, idLength)) // padding, or bytes that are no frame
            return;
        std::uint64_t size = 0;
        int flags = 0;
        const std::uint64_t data = pos + std::uint64_t(hl);
        if (tag.major == 2) {
            size = be24(h + 3);
        } else if (tag.major == 3) {
            size = be32(h + 4);
            flags = (h[8] << 8) | h[9];
        } else {
            size = syncsafe(h + 4);
            flags = (h[8] << 8) | h[9];
            // Some writers put plain sizes into v2.4 tags; take the one that leads to a frame.
            const std::uint64_t plain = be32(h + 4);
            if (plain != size && !(size <= end - data && frameMayStartAt(source, data + size, end, hl)) &&
                plain <= end - data && frameMayStartAt(source, data + plain, end, hl))
                size = plain;
        }
        if (size > end - data)
            return;
        const Target target = targetOf(h, idLength, tag.major);
        if (target != Target::None && size > 0)
            readFrame(source, data, size, flags, tag, target, record);
        pos = data + size;
    }
}

} // namespace

bool readV1Block(ByteSource &source, QByteArray &block)
{
    if (source.size() < 128 || !source.read(source.size() - 128, 128, block))
        return false;
    return QByteArrayView(block).first(3).compare("TAG", Qt::CaseInsensitive) == 0;
}

void applyV1(const QByteArray &block, TagRecord &record)
{
    const auto field = [&](int at, int length) {
        return TagText::clean(TagText::local(QByteArrayView(block).sliced(at, length)));
    };
    QString title = field(3, 30);
    const QString artist = field(33, 30);
    const QString album = field(63, 30);
    const QString year = field(93, 4);
    if (!title.isEmpty()) {
        title.remove(QLatin1Char('-'));
        title.remove(QStringLiteral("——"));
        title.remove(QStringLiteral(".mp3"), Qt::CaseInsensitive);
        record.Title = title;
    }
    if (!artist.isEmpty()) {
        record.Title.remove(artist);
        record.Artist = artist;
    }
    if (!album.isEmpty())
        record.Album = album;
    if (!year.isEmpty())
        record.Year = year;
}

QString v1Remarks(const QByteArray &block)
{
    // A field ends at its first NUL: what follows is padding (or the v1.1 track number).
    const auto field = [&](int at, int length) {
        QByteArrayView bytes = QByteArrayView(block).sliced(at, length);
        if (const qsizetype nul = bytes.indexOf('\0'); nul >= 0)
            bytes = bytes.first(nul);
        return Text::Trim(TagText::local(bytes));
    };
    QString text = QStringList{field(3, 30), field(33, 30), field(63, 30), field(93, 4), field(97, 30)}.join(QLatin1Char(' '));
    const auto genre = static_cast<unsigned char>(block[127]);
    if (genre != ' ')
        text += QLatin1Char(' ') + QString::number(genre);
    for (int i = 0; i < 100 && text.contains(QStringLiteral("  ")); ++i)
        text.replace(QStringLiteral("  "), QStringLiteral(" "));
    return text;
}

std::uint64_t readV2(ByteSource &source, TagRecord &record)
{
    std::uint8_t h[10];
    if (!source.readInto(0, h, 10) || std::memcmp(h, "ID3", 3) != 0)
        return 0;
    TagLayout tag;
    tag.major = h[3];
    tag.flags = h[5];
    const std::uint64_t size = syncsafe(h + 6);
    const std::uint64_t tagEnd = 10 + size + ((tag.major == 4 && (tag.flags & 0x10)) ? 10 : 0);
    // v2.2 with its compression flag, and versions yet unknown, are passed over whole.
    if (tag.major < 2 || tag.major > 4 || (tag.major == 2 && (tag.flags & 0x40)))
        return tagEnd;
    tag.headerLength = tag.major == 2 ? 6 : 10;
    const std::uint64_t framesEnd = std::min<std::uint64_t>(10 + size, source.size());
    if (tag.major < 4 && (tag.flags & 0x80)) {
        // Before v2.4 unsynchronisation covers the tag as a whole: frame sizes count the bytes
        // after it is undone, so the tag is read and undone in one piece.
        const QByteArray raw = source.readUpTo(10, std::size_t(std::min<std::uint64_t>(framesEnd - 10, kMaxWholeTag)));
        MemorySource whole(resynchronise(raw));
        walkFrames(whole, 0, whole.size(), tag, record);
    } else {
        tag.unsyncFrames = tag.major == 4 && (tag.flags & 0x80);
        walkFrames(source, 10, framesEnd, tag, record);
    }
    return tagEnd;
}

} // namespace ModuleMusic::Id3
