#pragma once
// Reads the size an APE file's own header promises, to refuse a file cut short before its
// audio ends (the demuxer would otherwise open it and stop in the middle).

#include <QString>

#include <cstdint>
#include <optional>

namespace ApeHeader {

// The bytes up to the end of the audio frames, counted from the file's start (an ID3v2 block
// in front included); nullopt when the file is not a new-style APE or the header is unreadable.
std::optional<int64_t> expectedAudioEnd(const QString &path);

// True unless the file is an APE that is shorter than its header says.
bool looksComplete(const QString &path);

} // namespace ApeHeader
