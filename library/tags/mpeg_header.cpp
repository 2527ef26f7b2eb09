/*
 * Finds where the audio of an MP3 stream begins and works out its rates. findFirstFrame slides
 * over a window of bytes, lets parseHeader test each candidate, and checks the header that should
 * follow one frame length later. Once a frame is accepted, xingAverage looks inside it for a VBR
 * summary. The frame length computed by parseHeader drives both the check and the amount read, so
 * an error there would reject good frames.
 */
#include "library/tags/mpeg_header.h"

#include "library/tags/byte_source.h"

#include <QByteArray>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ModuleMusic::Mpeg {

namespace {

// Indexed by the header's 4-bit field. Entry 0 marks free format; entry 15 is invalid and
// parseHeader refuses it before the lookup.
constexpr int kBitratesV1[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, -1};
constexpr int kBitratesV2[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, -1};
constexpr int kRatesV1[3] = {44100, 48000, 32000};

std::uint32_t be32(const std::uint8_t *p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

// The same stream: a frame that follows must agree on version and sample rate.
bool sameStream(const FrameHeader &a, const FrameHeader &b)
{
    // Bit rate and channel mode are left out of the comparison because they may change from frame
    // to frame within one stream.
    return a.version == b.version && a.sampleRate == b.sampleRate;
}

// Xing ("Xing" = VBR, "Info" = CBR) sits after the side information of the first frame.
int xingAverage(const QByteArray &frame, const FrameHeader &h)
{
    const int side = h.version == 10 ? (h.mono ? 17 : 32) : (h.mono ? 9 : 17);
    // With a CRC the tag is looked for two bytes further on first, then at the plain offset as
    // well. For MPEG-1 stereo that means offset 38, then 36.
    for (int at : {4 + side + (h.crc ? 2 : 0), 4 + side}) {
        if (frame.size() < at + 16)
            continue;
        const auto *p = reinterpret_cast<const std::uint8_t *>(frame.constData()) + at;
        if (std::memcmp(p, "Info", 4) == 0)
            return 0;
        if (std::memcmp(p, "Xing", 4) != 0)
            continue;
        // Bits 0 and 1 announce the frame count and the byte count. The fixed offsets 8 and 12
        // hold only when both are present, and the mean needs both.
        const std::uint32_t flags = be32(p + 4);
        if (!(flags & 1u) || !(flags & 2u))
            return 0;
        const std::uint32_t frames = be32(p + 8);
        const std::uint32_t bytes = be32(p + 12);
        if (frames == 0 || bytes == 0)
            return 0;
        const double seconds = double(frames) * h.samplesPerFrame / h.sampleRate;
        // Example: 1000 frames of 1152 samples at 44100 Hz last 26.12 s; 418000 bytes over that
        // time give 128 kbps.
        return int(std::nearbyint(double(bytes) * 8.0 / seconds / 1000.0));
    }
    return 0;
}

} // namespace

bool parseHeader(const std::uint8_t *p, FrameHeader &out)
{
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0)
        return false;
    const int versionBits = (p[1] >> 3) & 3;
    const int layerBits = (p[1] >> 1) & 3;
    if (versionBits == 1 || layerBits != 1) // reserved version; Layer III only
        return false;
    const int bitrateIndex = p[2] >> 4;
    const int rateIndex = (p[2] >> 2) & 3;
    if (bitrateIndex == 15 || rateIndex == 3)
        return false;
    FrameHeader h;
    h.version = versionBits == 3 ? 10 : versionBits == 2 ? 20 : 25;
    h.bitrateKbps = (h.version == 10 ? kBitratesV1 : kBitratesV2)[bitrateIndex];
    // MPEG-2 halves the MPEG-1 rates and MPEG-2.5 quarters them: 44100 becomes 22050 or 11025.
    h.sampleRate = kRatesV1[rateIndex] / (h.version == 10 ? 1 : h.version == 20 ? 2 : 4);
    h.crc = (p[1] & 1) == 0;
    h.padding = (p[2] & 2) != 0;
    h.mono = (p[3] >> 6) == 3;
    h.samplesPerFrame = h.version == 10 ? 1152 : 576;
    // For 128 kbps at 44100 Hz this is 144 * 128000 / 44100 = 417 bytes, or 418 with padding. Free
    // format keeps length 0, which tells findFirstFrame that the next header can't be located.
    if (h.bitrateKbps > 0)
        h.frameLength = (h.samplesPerFrame / 8) * h.bitrateKbps * 1000 / h.sampleRate + (h.padding ? 1 : 0);
    out = h;
    return true;
}

bool findFirstFrame(ByteSource &source, std::uint64_t start, FirstFrame &out)
{
    // One read covers the whole window and the header bytes of its last offset.
    const QByteArray window = source.readUpTo(start, kSearchWindow + 3);
    const auto *w = reinterpret_cast<const std::uint8_t *>(window.constData());
    // Each offset needs four header bytes, hence the 3 taken off; a source with fewer than four
    // bytes left gives zero or less and the loop never runs.
    const qsizetype offsets = std::min<qsizetype>(kSearchWindow, window.size() - 3);
    for (qsizetype k = 0; k < offsets; ++k) {
        FrameHeader h;
        if (w[k] != 0xFF || !parseHeader(w + k, h))
            continue;
        const std::uint64_t at = start + std::uint64_t(k);
        QByteArray frame;
        if (h.frameLength > 0) {
            // A sync pattern inside other bytes rarely has a matching frame right after it.
            frame = source.readUpTo(at, std::size_t(h.frameLength) + 4);
            // A shorter read means the source ends before the next header, so the candidate is
            // accepted without confirmation.
            if (frame.size() == h.frameLength + 4) {
                const auto *n = reinterpret_cast<const std::uint8_t *>(frame.constData()) + h.frameLength;
                FrameHeader next;
                // An ID3v1 block after the only frame ends the stream as well.
                const bool endOfStream = std::memcmp(n, "TAG", 3) == 0;
                // A failed check moves on by a single byte, not by a frame, since the true header
                // may lie inside the false one.
                if (!endOfStream && (!parseHeader(n, next) || !sameStream(h, next)))
                    continue;
            }
        }
        out.offset = at;
        out.header = h;
        out.averageKbps = h.frameLength > 0 ? xingAverage(frame, h) : 0;
        return true;
    }
    return false;
}

} // namespace ModuleMusic::Mpeg
