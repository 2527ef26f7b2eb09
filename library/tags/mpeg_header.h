#pragma once

// The first MPEG audio (Layer III) frame of an MP3 stream: its bit rate and sample rate.

#include <cstdint>

namespace ModuleMusic {

class ByteSource;

namespace Mpeg {

struct FrameHeader {
    int version = 0;      // 10 = MPEG-1, 20 = MPEG-2, 25 = MPEG-2.5
    int bitrateKbps = 0;  // 0: free format
    int sampleRate = 0;   // Hz
    bool crc = false;     // a 16-bit CRC follows the header
    bool padding = false;
    bool mono = false;
    int frameLength = 0;  // bytes, header included; 0 when free format
    int samplesPerFrame = 0;
};

// Parses four header bytes; false unless they form a valid Layer III header (sync, a known
// version, a bit-rate index below 15, a sample-rate index below 3).
bool parseHeader(const std::uint8_t *p, FrameHeader &out);

struct FirstFrame {
    std::uint64_t offset = 0;
    FrameHeader header;
    int averageKbps = 0; // a VBR (Xing) stream's mean rate; 0 when the stream gives none
};

// Searches offsets start .. start + 8191 for the first frame header whose next frame (where
// the source holds it) confirms it; false when none is found.
bool findFirstFrame(ByteSource &source, std::uint64_t start, FirstFrame &out);

constexpr int kSearchWindow = 8192;

} // namespace Mpeg
} // namespace ModuleMusic
