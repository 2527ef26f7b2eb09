#pragma once

// ID3v1 (the 128-byte block at the end) and ID3v2 (the tag at the start) of an MP3 file.

#include <QByteArray>
#include <QString>

#include <cstdint>

struct TagRecord;

namespace ModuleMusic {

class ByteSource;

namespace Id3 {

// The last 128 bytes of the source when they open with "TAG" (any letter case).
bool readV1Block(ByteSource &source, QByteArray &block);
// Title, artist, album and year of a block into the record (empty fields change nothing).
void applyV1(const QByteArray &block, TagRecord &record);
// The remarks text of a block: fields joined by single blanks, then the genre number.
QString v1Remarks(const QByteArray &block);

// Reads the frames the record needs from an ID3v2 tag at offset 0 and gives the offset where
// the audio starts: just past the tag, or 0 when the file opens without one.
std::uint64_t readV2(ByteSource &source, TagRecord &record);

// Largest frame content decoded; longer lyrics are cut there.
constexpr std::size_t kMaxFrameContent = 1 << 20;
// Largest tag read whole (a tag unsynchronised as a whole has to be).
constexpr std::size_t kMaxWholeTag = 32 << 20;

} // namespace Id3
} // namespace ModuleMusic
