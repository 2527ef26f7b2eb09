/*
 * Reads tags from the header of an ASF file. readHeader checks the outer header, then walks its
 * objects by their stored sizes, loading the body of each wanted one and handing it to the parser
 * for its GUID through an ObjectReader. The parsers write into one shared TagRecord, so the order
 * of objects in the file decides which value a later one finds already set. Fields written before
 * damage is met stay in the record even though the result is false.
 */
#include "library/tags/asf_reader.h"

#include "library/tags/byte_source.h"
#include "library/tags/module_music.h"
#include "library/tags/tag_text.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ModuleMusic::Asf {

namespace {

using Guid = std::uint8_t[16];

// GUIDs as stored: the first three groups little-endian.
constexpr Guid kHeaderObject = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr Guid kContentDescription = {0x33, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                      0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr Guid kExtendedContentDescription = {0x40, 0xA4, 0xD0, 0xD2, 0x07, 0xE3, 0xD2, 0x11,
                                              0x97, 0xF0, 0x00, 0xA0, 0xC9, 0x5E, 0xA8, 0x50};
constexpr Guid kCodecList = {0x40, 0x52, 0xD1, 0x86, 0x1D, 0x31, 0xD0, 0x11,
                             0xA3, 0xA4, 0x00, 0xA0, 0xC9, 0x03, 0x48, 0xF6};
constexpr Guid kFileProperties = {0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11,
                                  0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};

// A 16-byte GUID and an 8-byte size; the stored size of an object counts these 24 bytes too.
constexpr std::uint64_t kObjectHeader = 24;

// Reads little-endian fields of one object; a read past the object's end fails the object.
class ObjectReader {
public:
    // Keeps a reference, so the body must outlive the reader and the views that bytes() hands out.
    ObjectReader(const QByteArray &body) : m_body(body) {}
    bool ok() const { return m_ok; }
    std::uint64_t uint(int bytes)
    {
        if (!need(bytes))
            return 0;
        std::uint64_t v = 0;
        // Goes from the last byte to the first, as the lowest byte is stored first: 10 02 (hex)
        // becomes 0x02, then 0x0210, which is 528.
        for (int i = bytes - 1; i >= 0; --i)
            v = (v << 8) | static_cast<unsigned char>(m_body[m_pos + i]);
        m_pos += bytes;
        return v;
    }
    QByteArrayView bytes(std::uint64_t n)
    {
        if (!need(n))
            return {};
        const QByteArrayView v = QByteArrayView(m_body).sliced(m_pos, qsizetype(n));
        m_pos += qsizetype(n);
        return v;
    }
    QString text(std::uint64_t byteLength) { return TagText::clean(TagText::utf16(bytes(byteLength), false)); }
    void skip(std::uint64_t n) { bytes(n); }

private:
    // Failure sticks: after one read too far, later reads yield 0 or nothing, so a parser may read
    // several fields and test ok() once. Comparing n with what is left, rather than adding it to
    // the position, keeps a huge stored length from overflowing.
    bool need(std::uint64_t n)
    {
        if (!m_ok || n > std::uint64_t(m_body.size() - m_pos))
            m_ok = false;
        return m_ok;
    }
    const QByteArray &m_body;
    qsizetype m_pos = 0;
    bool m_ok = true;
};

void pair(QStringList *attributes, const QString &name, const QString &value)
{
    if (attributes && !name.isEmpty())
        attributes->append(name + QLatin1Char('=') + value);
}

bool codecList(ObjectReader &in, TagRecord &r)
{
    // ASF puts a reserved GUID before the entry count.
    in.skip(16);
    const std::uint64_t count = in.uint(4);
    // The test of ok() ends the loop at the first entry that does not fit, however large the
    // stored count is.
    for (std::uint64_t i = 0; i < count && in.ok(); ++i) {
        const std::uint64_t type = in.uint(2);
        // The name and description lengths count UTF-16 units and are doubled to get bytes; the
        // codec information length further down is in bytes already.
        in.skip(in.uint(2) * 2);
        const QString description = in.text(in.uint(2) * 2);
        in.skip(in.uint(2));
        if (!in.ok())
            break;
        // The comma guarantees at least two pieces. In "128 kbps, 44 kHz" piece 0 sets the bitrate
        // and piece 1 the sample rate; each is tested for its unit, so one can be set without the
        // other.
        if (type == 2 && description.contains(QLatin1Char(','))) {
            const QStringList pieces = description.split(QLatin1Char(','));
            if (pieces[0].contains(QLatin1String("kbps"), Qt::CaseInsensitive))
                r.Bitrate = TagText::leadingNumber(pieces[0]) + QStringLiteral("Kbps");
            if (pieces[1].contains(QLatin1String("khz"), Qt::CaseInsensitive))
                r.SampleRate = TagText::leadingNumber(pieces[1]) + QStringLiteral("KHz");
        } else if (type == 1) {
            r.Kind |= kKindVideo;
        }
    }
    return in.ok();
}

bool contentDescription(ObjectReader &in, TagRecord &r, QStringList *attributes)
{
    // All five lengths come before the first text, so they are collected first and then used in
    // the same order.
    std::uint64_t lengths[5];
    for (std::uint64_t &l : lengths)
        l = in.uint(2);
    QString texts[5];
    for (int i = 0; i < 5; ++i)
        texts[i] = in.text(lengths[i]);
    // Nothing is written to the record until every text has been read, so a damaged object changes
    // no field here.
    if (!in.ok())
        return false;
    // Title and artist are replaced even by empty texts.
    r.Title = texts[0];
    r.Artist = texts[1];
    const double year = TagText::leadingValue(r.Year);
    if (!(year >= 1900 && year <= 2100)) {
        for (const QString &piece : texts[2].split(QLatin1Char(' '))) {
            if (TagText::leadingValue(piece) > 0) {
                r.Year = TagText::leadingNumber(piece);
                break;
            }
        }
    }
    static const char *const kNames[5] = {"Title", "Author", "Copyright", "Description", "Rating"};
    for (int i = 0; i < 5; ++i)
        if (!texts[i].isEmpty())
            pair(attributes, QString::fromLatin1(kNames[i]), texts[i]);
    return true;
}

// Expects the name in lower case, which the caller sees to. Names not listed here leave the record
// as it is.
void extendedValue(const QString &name, const QString &value, TagRecord &r)
{
    if (name == QLatin1String("title"))
        r.Title = value;
    else if (name == QLatin1String("author")) {
        // Fills only a gap, while wm/albumartist overwrites, so a non-empty album artist wins
        // whichever of the two comes first.
        if (r.Artist.isEmpty())
            r.Artist = value;
    } else if (name == QLatin1String("wm/albumartist"))
        r.Artist = value;
    else if (name == QLatin1String("wm/writer"))
        r.Lyricist = value;
    else if (name == QLatin1String("wm/composer"))
        r.Composer = value;
    else if (name == QLatin1String("wm/albumtitle"))
        r.Album = value;
    else if (name == QLatin1String("wm/lyrics"))
        r.Lyrics = QString(value).replace(QStringLiteral("  "), QStringLiteral(" "));
    else if (name == QLatin1String("wm/originalreleaseyear")) {
        // The same precedence as for the artist: wm/year replaces this value, but this one never
        // replaces a year already set.
        if (r.Year.isEmpty())
            r.Year = TagText::leadingNumber(value);
    } else if (name == QLatin1String("wm/year"))
        r.Year = TagText::leadingNumber(value);
}

bool extendedContentDescription(ObjectReader &in, TagRecord &r, QStringList *attributes)
{
    const std::uint64_t count = in.uint(2);
    for (std::uint64_t i = 0; i < count && in.ok(); ++i) {
        // Lengths in this object are in bytes, unlike the codec list, so nothing is doubled.
        const QString stored = in.text(in.uint(2));
        const std::uint64_t type = in.uint(2);
        const std::uint64_t length = in.uint(2);
        const QByteArrayView value = in.bytes(length);
        if (!in.ok())
            break;
        // The stored length is skipped whatever the type: a value of an unknown type or of
        // an unusual length must not shift the next descriptor.
        const auto number = [&](int bytes) {
            // Takes at most the bytes the value has: number(4) on the two bytes 01 00 gives 1, and
            // an empty value gives 0.
            std::uint64_t v = 0;
            for (int k = std::min<int>(bytes, int(value.size())) - 1; k >= 0; --k)
                v = (v << 8) | static_cast<unsigned char>(value[k]);
            return v;
        };
        switch (type) {
        // Both types are decoded as UTF-16 and may set record fields, but type 1 holds raw bytes
        // in ASF, so only type 0 is listed as an attribute.
        case 0:
        case 1: {
            const QString text = TagText::clean(TagText::utf16(value, false));
            extendedValue(stored.toLower(), text, r);
            if (type == 0)
                pair(attributes, stored, text);
            break;
        }
        // The numeric types go to the attribute list alone; a year stored as a number does not
        // reach the record.
        case 2: pair(attributes, stored, number(4) ? QStringLiteral("True") : QStringLiteral("False")); break;
        case 3: pair(attributes, stored, QString::number(number(4))); break;
        case 4: pair(attributes, stored, QString::number(number(8))); break;
        case 5: pair(attributes, stored, QString::number(number(2))); break;
        default: break;
        }
    }
    return in.ok();
}

void fileProperties(ObjectReader &in, QStringList *attributes)
{
    // Passes over the file ID, file size, creation date and packet count.
    in.skip(16 + 8 + 8 + 8);
    const std::uint64_t playDuration = in.uint(8); // 100 ns units
    in.skip(8);
    const std::uint64_t preroll = in.uint(8); // ms
    in.skip(4 + 4 + 4);
    const std::uint64_t maxBitrate = in.uint(4);
    // An object too short for these fields adds no pairs, yet does not fail the header as the
    // other parsers do.
    if (!in.ok())
        return;
    // The play duration includes the preroll, so that is taken off: 1830000000 units are 183 s,
    // and a preroll of 3000 ms leaves "180.000". The floor of 0 covers a preroll longer than the
    // duration.
    const double seconds = std::max(0.0, double(playDuration) / 1e7 - double(preroll) / 1000.0);
    pair(attributes, QStringLiteral("Duration"), QString::number(std::nearbyint(seconds * 1000.0) / 1000.0, 'f', 3));
    pair(attributes, QStringLiteral("Bitrate"), QString::number(maxBitrate));
}

// Objects above this are not read whole (the metadata objects are far smaller); the header
// walk still passes over them by their size.
constexpr std::uint64_t kMaxObjectBody = 16 << 20;

} // namespace

bool readHeader(ByteSource &source, TagRecord &record, QStringList *attributes)
{
    std::uint8_t head[30];
    if (!source.readInto(0, head, sizeof head) || std::memcmp(head, kHeaderObject, 16) != 0)
        return false;
    std::uint64_t headerSize = 0;
    std::uint32_t count = 0;
    for (int i = 7; i >= 0; --i)
        headerSize = (headerSize << 8) | head[16 + i];
    for (int i = 3; i >= 0; --i)
        count = (count << 8) | head[24 + i];
    // The lower bound keeps p from starting beyond the header, so headerSize - p in the walk
    // cannot wrap around.
    if (headerSize < sizeof head || headerSize > source.size())
        return false;
    std::uint64_t p = sizeof head;
    // Each object takes at least 24 bytes of a header that ends where it says, so a count in
    // the billions cannot keep the walk going.
    for (std::uint32_t i = 0; i < count && p < headerSize; ++i) {
        std::uint8_t object[24];
        if (headerSize - p < kObjectHeader || !source.readInto(p, object, sizeof object))
            return false;
        std::uint64_t size = 0;
        for (int k = 7; k >= 0; --k)
            size = (size << 8) | object[16 + k];
        // The minimum of 24 makes p advance on each turn and keeps size - kObjectHeader from
        // wrapping; the maximum keeps p within the header.
        if (size < kObjectHeader || size > headerSize - p)
            return false;
        const auto is = [&](const Guid &g) { return std::memcmp(object, g, 16) == 0; };
        // File properties yield only attributes, so without a list to fill their body is not read.
        const bool wanted = is(kCodecList) || is(kContentDescription) || is(kExtendedContentDescription) ||
                            (attributes && is(kFileProperties));
        if (wanted && size - kObjectHeader <= kMaxObjectBody) {
            QByteArray body;
            if (!source.read(p + kObjectHeader, std::size_t(size - kObjectHeader), body))
                return false;
            ObjectReader in(body);
            bool ok = true;
            if (is(kCodecList))
                ok = codecList(in, record);
            else if (is(kContentDescription))
                ok = contentDescription(in, record, attributes);
            else if (is(kExtendedContentDescription))
                ok = extendedContentDescription(in, record, attributes);
            else
                fileProperties(in, attributes);
            if (!ok)
                return false;
        }
        // Moves by the stored size, not by what a parser consumed, so unread trailing bytes do no
        // harm to the next object.
        p += size;
    }
    return true;
}

} // namespace ModuleMusic::Asf
