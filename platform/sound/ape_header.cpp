#include "platform/sound/ape_header.h"

#include <QFile>

namespace {

uint32_t le32(const uchar *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// An ID3v2 block in front of the APE data: its size with header (and footer), else 0.
int64_t id3v2Size(const QByteArray &head)
{
    if (head.size() < 10 || !head.startsWith("ID3"))
        return 0;
    const auto *p = reinterpret_cast<const uchar *>(head.constData());
    const int64_t body = int64_t(p[6] & 0x7f) << 21 | int64_t(p[7] & 0x7f) << 14 | int64_t(p[8] & 0x7f) << 7 | (p[9] & 0x7f);
    const bool footer = p[5] & 0x10;
    return 10 + body + (footer ? 10 : 0);
}

} // namespace

namespace ApeHeader {

std::optional<int64_t> expectedAudioEnd(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const int64_t junk = id3v2Size(f.read(10));
    if (!f.seek(junk))
        return std::nullopt;
    // Descriptor of version 3.98 and later: ID, version, padding, then six 32-bit sizes.
    const QByteArray d = f.read(32);
    if (d.size() < 32 || !d.startsWith("MAC "))
        return std::nullopt;
    const auto *p = reinterpret_cast<const uchar *>(d.constData());
    const int version = p[4] | p[5] << 8;
    if (version < 3980)
        return std::nullopt; // the old header does not give the data size
    const int64_t descriptor = le32(p + 8);
    const int64_t header = le32(p + 12);
    const int64_t seekTable = le32(p + 16);
    const int64_t headerData = le32(p + 20);
    const int64_t frameData = int64_t(le32(p + 24)) | int64_t(le32(p + 28)) << 32;
    return junk + descriptor + header + seekTable + headerData + frameData;
}

bool looksComplete(const QString &path)
{
    const std::optional<int64_t> end = expectedAudioEnd(path);
    return !end || QFile(path).size() >= *end;
}

} // namespace ApeHeader
