#pragma once
// Helpers of the sound tests: PCM of a WAV fixture, a whole decode, scoped environment.

#include "platform/sound/sound_interfaces.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace SoundTest {

// The samples of a 16-bit PCM WAV file (its "data" chunk); empty when it is not one.
std::vector<int16_t> wavSamples(const QString &path);
// Everything a stream gives from where it stands, read in blocks of blockSamples.
std::vector<int16_t> readAll(IDecoderStream &stream, int blockSamples = 4096);
// The samples FFmpeg's own command line decodes from a file (s16le, own rate and channels),
// with the decoder named or FFmpeg's default one.
std::vector<int16_t> ffmpegDecode(const QString &path, const QString &decoder = QString());
std::vector<int16_t> fileSamples(const QString &path);
// A copy of a fixture cut to its first `bytes`, or random bytes, under a name in the test folder.
QString writeFile(const QString &name, const QByteArray &bytes);

// Sets an environment variable for the scope, restoring the old value after.
class ScopedEnv {
public:
    ScopedEnv(const char *name, const QByteArray &value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    const char *m_name;
    QByteArray m_old;
    bool m_had;
};

} // namespace SoundTest
