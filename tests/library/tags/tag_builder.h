/*
 * Builds test input in memory from the inside out: small integer and text encoders at the bottom,
 * frame, descriptor and object builders above them, and whole tags or files at the top. Size
 * fields are worked out from the finished body, so inner parts have to be complete before an outer
 * builder wraps them. The functions share no changeable state and hand back new arrays. Arguments
 * are not validated, and several parameters replace a computed size, count or marker so that a
 * test can produce damaged input on purpose.
 */
#pragma once

// Writes tag and stream bytes by hand for the reader's edge cases: ID3v1 blocks, ID3v2 tags
// of any version with unsynchronisation and extended headers, MPEG Layer III frames, Xing
// frames and ASF headers.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringEncoder>

#include <cstdint>

namespace TagBuild {

// The length is passed along with the pointer because the bytes often include zeros, and a
// QByteArray made from a bare C string would end at the first one.
inline QByteArray bytesOf(std::initializer_list<char> list)
{
    return QByteArray(list.begin(), qsizetype(list.size()));
}

inline QByteArray be32(std::uint32_t v)
{
    return bytesOf({char(v >> 24), char(v >> 16), char(v >> 8), char(v)});
}
// Puts seven bits in each byte and leaves the top bit clear, so a size cannot look like an MPEG
// sync. 417 is 3 * 128 + 33 and becomes 00 00 03 21. Bits above the 28th are dropped.
inline QByteArray syncsafe(std::uint32_t v)
{
    return bytesOf({char((v >> 21) & 0x7F), char((v >> 14) & 0x7F), char((v >> 7) & 0x7F), char(v & 0x7F)});
}
// Low byte first: le(300, 2) gives 2C 01. Higher bytes that do not fit are cut off silently. bytes
// must not exceed 8, since shifting a 64-bit value by 64 is undefined.
inline QByteArray le(std::uint64_t v, int bytes)
{
    QByteArray out;
    for (int i = 0; i < bytes; ++i)
        out.append(char(v >> (8 * i)));
    return out;
}
// Works on UTF-16 units, so a character outside the basic plane comes out as its two surrogates.
// Neither a byte order mark nor a terminator is added; callers add what their format needs.
inline QByteArray utf16le(const QString &s)
{
    QByteArray out;
    for (QChar c : s)
        out.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    return out;
}
inline QByteArray utf16be(const QString &s)
{
    QByteArray out;
    for (QChar c : s)
        out.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    return out;
}
inline QByteArray gbk(const QString &s)
{
    QStringEncoder e("GB18030");
    // encode() returns a proxy that does its work when converted, and the QByteArray return type
    // forces that conversion while e still exists.
    return e.encode(s);
}

// Text in an ID3v2 encoding, without the encoding byte; terminated adds the NUL(s).
inline QByteArray encoded(int encoding, const QString &s, bool terminated = false)
{
    QByteArray out;
    switch (encoding) {
    // ID3v2 defines encoding 0 as Latin-1, but these are GB18030 bytes, so Chinese text under
    // encoding 0 reaches the reader as local code page text.
    case 0: out = gbk(s); break;
    // The mark FF FE announces little-endian. Its FF also gives unsynchronise() something to
    // change in any such text.
    case 1: out = QByteArray("\xFF\xFE", 2) + utf16le(s); break;
    case 2: out = utf16be(s); break;
    default: out = s.toUtf8(); break;
    }
    // The terminator is as wide as a code unit: two zero bytes for the UTF-16 encodings, one for
    // the others.
    if (terminated)
        out.append(encoding == 1 || encoding == 2 ? QByteArray(2, '\0') : QByteArray(1, '\0'));
    return out;
}
inline QByteArray textFrameContent(int encoding, const QString &s)
{
    return char(encoding) + encoded(encoding, s);
}
// The descriptor needs its terminator because the reader finds the start of the text by it; the
// text itself runs to the end of the frame. With encoding 1 both strings carry their own byte
// order mark. language is copied unpadded and should be three bytes.
inline QByteArray usltContent(int encoding, const QByteArray &language, const QString &descriptor, const QString &text)
{
    return char(encoding) + language + encoded(encoding, descriptor, true) + encoded(encoding, text);
}

// Inserts 00 after every FF (undone by the reader's FF 00 -> FF).
inline QByteArray unsynchronise(const QByteArray &in)
{
    QByteArray out;
    for (char c : in) {
        out.append(c);
        // The cast matters where char is signed: there the byte FF is -1 and would not equal 0xFF.
        // FF FE becomes FF 00 FE.
        if (static_cast<unsigned char>(c) == 0xFF)
            out.append('\0');
    }
    return out;
}

// One frame before its header is written: content is unstuffed and its size is computed by
// id3v2(). The flags are not written for v2.2, whose frame headers have no room for them.
struct Frame {
    QByteArray id;
    QByteArray content;
    std::uint16_t flags = 0;
};

struct Id3Options {
    int major = 3;
    bool unsync = false;        // v2.3: the whole tag; v2.4: every frame (flag 0x02)
    QByteArray extendedHeader;  // written as given, after the tag header
    // Zero bytes after the last frame, counted in the tag size.
    int padding = 0;
    bool footer = false;        // v2.4
    bool plainSizesIn24 = false; // a v2.4 writer that forgot syncsafe frame sizes
};

inline QByteArray id3v2(const QList<Frame> &frames, const Id3Options &o = {})
{
    QByteArray body = o.extendedHeader;
    for (const Frame &f : frames) {
        QByteArray content = f.content;
        std::uint16_t flags = f.flags;
        // Stuffing comes before the size is taken, so a v2.4 frame size counts the inserted zeros
        // too.
        if (o.major == 4 && o.unsync) {
            content = unsynchronise(content);
            flags |= 0x02;
        }
        // A v2.2 frame header is six bytes: a three-letter id and a three-byte size, which is be32
        // without its top byte.
        if (o.major == 2) {
            const auto n = std::uint32_t(content.size());
            body += f.id.left(3) + be32(n).right(3) + content;
            continue;
        }
        const auto n = std::uint32_t(content.size());
        // Both size forms agree below 128, so plainSizesIn24 shows only with larger content: 200
        // is 00 00 01 48 syncsafe and 00 00 00 C8 plain.
        body += f.id + ((o.major == 4 && !o.plainSizesIn24) ? syncsafe(n) : be32(n)) +
                bytesOf({char(flags >> 8), char(flags)}) + content;
    }
    // Here the stuffing runs over frame headers and extended header as well, after the frame sizes
    // were written, so those sizes count the bytes before stuffing.
    if (o.major < 4 && o.unsync)
        body = unsynchronise(body);
    body += QByteArray(o.padding, '\0');
    char flags = 0;
    if (o.unsync)
        flags |= char(0x80);
    if (!o.extendedHeader.isEmpty())
        flags |= 0x40;
    if (o.footer)
        flags |= 0x10;
    // The tag size covers extended header, frames and padding as they stand after stuffing, but
    // neither this ten-byte header nor the footer.
    QByteArray head = QByteArray("ID3") + char(o.major) + char(0) + flags + syncsafe(std::uint32_t(body.size()));
    QByteArray out = head + body;
    // The footer repeats the header's version, flags and size behind a reversed marker.
    if (o.footer)
        out += QByteArray("3DI") + head.mid(3);
    return out;
}

// A 128-byte ID3v1 block; fields are given as bytes (padded with pad).
inline QByteArray id3v1(const QByteArray &title, const QByteArray &artist, const QByteArray &album,
                        const QByteArray &year, const QByteArray &comment, char genre, char pad = '\0',
                        const QByteArray &marker = "TAG")
{
    // Cuts or pads to the exact width, so with a three-byte marker the sum is 3 + 30 + 30 + 30 + 4
    // + 30 + 1 = 128.
    const auto field = [&](const QByteArray &b, int n) { return b.left(n) + QByteArray(std::max(0, n - int(b.size())), pad); };
    return marker + field(title, 30) + field(artist, 30) + field(album, 30) + field(year, 4) + field(comment, 30) + genre;
}

struct MpegFrame {
    int version = 1;       // 1, 2 or 25
    int bitrateIndex = 9;  // 128 kbit/s in MPEG-1
    int rateIndex = 0;     // 44.1 kHz in MPEG-1
    bool crc = false;
    bool mono = false;
    int freeLength = 417;  // frame length when bitrateIndex is 0
};

inline QByteArray mpegHeader(const MpegFrame &f)
{
    const int versionBits = f.version == 1 ? 3 : f.version == 2 ? 2 : 0;
    // The protection bit is inverted: 1 means no CRC. The defaults give FF FB 90 00.
    return bytesOf({char(0xFF), char(0xE0 | (versionBits << 3) | (1 << 1) | (f.crc ? 0 : 1)),
                       char((f.bitrateIndex << 4) | (f.rateIndex << 2)), char(f.mono ? 0xC0 : 0x00)});
}

inline int mpegFrameLength(const MpegFrame &f)
{
    static const int v1[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    static const int v2[] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
    static const int rates[] = {44100, 48000, 32000};
    if (f.bitrateIndex == 0)
        return f.freeLength;
    const int rate = rates[f.rateIndex] / (f.version == 1 ? 1 : f.version == 2 ? 2 : 4);
    const int kbps = (f.version == 1 ? v1 : v2)[f.bitrateIndex];
    // The division drops the fraction, which fits a header with the padding bit clear: 144 * 128 *
    // 1000 / 44100 is 417.
    return (f.version == 1 ? 144 : 72) * kbps * 1000 / rate;
}

// count frames of silence (zero payload).
inline QByteArray mpegFrames(const MpegFrame &f, int count)
{
    QByteArray one = mpegHeader(f);
    // The frame length includes the four header bytes, so a freeLength must be at least 4.
    one += QByteArray(mpegFrameLength(f) - 4, '\0');
    return one.repeated(count);
}

// A first frame carrying a Xing ("Xing" or "Info") block with frame and byte counts.
inline QByteArray xingFrame(const MpegFrame &f, const char *tag, std::uint32_t frames, std::uint32_t bytes)
{
    QByteArray frame = mpegHeader(f);
    // The Xing block sits right behind the side information, whose size depends on version and
    // channels. In a default frame it starts at offset 4 + 32 = 36.
    const int side = f.version == 1 ? (f.mono ? 17 : 32) : (f.mono ? 9 : 17);
    frame += QByteArray(side + (f.crc ? 2 : 0), '\0');
    // The flags value 3 says that both the frame count and the byte count follow.
    frame += QByteArray(tag, 4) + be32(3) + be32(frames) + be32(bytes);
    frame += QByteArray(mpegFrameLength(f) - int(frame.size()), '\0');
    return frame;
}

// ---- ASF ----
inline QByteArray guid(const char *text)
{
    // "75B22630-668E-11CF-A6D9-00AA0062CE6C" -> bytes as stored
    const QByteArray hex = QByteArray(text).replace("-", "");
    const QByteArray raw = QByteArray::fromHex(hex);
    QByteArray out;
    // The first three groups are stored little-endian and the last eight bytes as written, so
    // 75B22630-668E-11CF starts 30 26 B2 75 8E 66 CF 11. The text must give 16 bytes.
    out += bytesOf({raw[3], raw[2], raw[1], raw[0], raw[5], raw[4], raw[7], raw[6]});
    out += raw.mid(8);
    return out;
}
inline const char *kAsfHeader = "75B22630-668E-11CF-A6D9-00AA0062CE6C";
inline const char *kAsfContent = "75B22633-668E-11CF-A6D9-00AA0062CE6C";
inline const char *kAsfExtended = "D2D0A440-E307-11D2-97F0-00A0C95EA850";
inline const char *kAsfCodecList = "86D15240-311D-11D0-A3A4-00A0C90348F6";
inline const char *kAsfPadding = "1806D474-CADF-4509-A4BA-9AABCB96AAE8";

inline QByteArray asfObject(const char *id, const QByteArray &body, std::int64_t sizeOverride = -1)
{
    // An object's size includes its own 24 bytes of GUID and size field. Any override from 0 up is
    // written as given while the body stays whole.
    return guid(id) + le(sizeOverride >= 0 ? std::uint64_t(sizeOverride) : std::uint64_t(body.size() + 24), 8) + body;
}
inline QByteArray asfContent(const QString &title, const QString &author, const QString &copyright)
{
    const QByteArray t = utf16le(title) + QByteArray(2, '\0');
    const QByteArray a = utf16le(author) + QByteArray(2, '\0');
    const QByteArray c = utf16le(copyright) + QByteArray(2, '\0');
    // Five byte lengths come first, then the strings in the same order. Lengths include the
    // two-byte terminator, so an empty title has length 2; the last two fields are absent with
    // length 0.
    return asfObject(kAsfContent, le(t.size(), 2) + le(a.size(), 2) + le(c.size(), 2) + le(0, 2) + le(0, 2) + t + a + c);
}
struct Descriptor {
    QString name;
    int type = 0;
    QByteArray value; // raw bytes; use text() for type 0
    static QByteArray text(const QString &s) { return utf16le(s) + QByteArray(2, '\0'); }
};
inline QByteArray asfExtended(const QList<Descriptor> &ds)
{
    QByteArray body = le(std::uint64_t(ds.size()), 2);
    for (const Descriptor &d : ds) {
        const QByteArray name = utf16le(d.name) + QByteArray(2, '\0');
        // Name and value lengths are byte counts in 16 bits, the name's including its terminator.
        body += le(name.size(), 2) + name + le(d.type, 2) + le(d.value.size(), 2) + d.value;
    }
    return asfObject(kAsfExtended, body);
}
inline QByteArray asfCodecList(int type, const QString &name, const QString &description)
{
    QByteArray body = QByteArray(16, '\0') + le(1, 4);
    // Unlike the descriptors, these lengths count UTF-16 units, not bytes, and the strings have no
    // terminator.
    body += le(type, 2) + le(name.size(), 2) + utf16le(name) + le(description.size(), 2) + utf16le(description) +
            le(2, 2) + QByteArray(2, 'x');
    return asfObject(kAsfCodecList, body);
}
// A header object holding the objects; count defaults to their number.
inline QByteArray asfFile(const QList<QByteArray> &objects, std::int64_t count = -1, const QByteArray &tail = QByteArray(64, '\0'))
{
    QByteArray body;
    for (const QByteArray &o : objects)
        body += o;
    const std::uint64_t n = count >= 0 ? std::uint64_t(count) : std::uint64_t(objects.size());
    // 30 is the GUID and size (24), the object count (4) and two reserved bytes. The tail lies
    // outside the header and is not counted.
    return guid(kAsfHeader) + le(std::uint64_t(body.size() + 30), 8) + le(n, 4) + QByteArray("\x01\x02", 2) + body + tail;
}

} // namespace TagBuild
