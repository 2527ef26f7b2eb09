/*
 * Checks the decoders by comparing their 16-bit samples with a reference: the source WAV for APE,
 * FFmpeg's decode for Ogg and the file's own samples for the mono WAV. A decoder is opened first,
 * with 0 meaning success; then its Info is filled, and blocks are read from a position that
 * SeekFrame can move. Positions count frames while block sizes count samples, so stereo indexes
 * are twice the frame number. Other tests feed damaged or foreign files, match each decoder to its
 * format, and close a stream that another thread is reading.
 */
#include "platform/sound/ape_header.h"
#include "platform/sound/decoder_stream.h"
#include "tests/platform/sound/sound_test_util.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <memory>

using namespace SoundTest;

namespace {

// A fixture that cannot be opened gives an empty array; the caller checks the size before it cuts
// pieces from it.
QByteArray fixtureBytes(const QString &name)
{
    QFile f(TestEnv::fixture(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// First index where two sample runs differ, or -1.
long long firstDifference(const std::vector<int16_t> &a, const std::vector<int16_t> &b)
{
    // With both ends given, the scan stops at the end of the shorter run. A run that is only a
    // prefix therefore counts as different at its length: {1, 2} against {1, 2, 3} gives 2.
    const auto mismatch = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    if (mismatch.first == a.end() && mismatch.second == b.end())
        return -1;
    return mismatch.first - a.begin();
}

} // namespace

TEST(SoundDecoder, ApeDecodesSampleForSampleEqualToItsSourceWav)
{
    const std::vector<int16_t> wav = wavSamples(TestEnv::fixture(QStringLiteral("sine.wav")));
    // 176400 samples are two seconds of stereo. The seek to second 2 below needs sound after that
    // point, or it would compare two empty runs.
    ASSERT_GT(wav.size(), 44100u * 2 * 2);
    DecoderStream1 ape;
    ASSERT_EQ(ape.Open(TestEnv::fixture(QStringLiteral("sine.ape"))), 0);
    EXPECT_EQ(ape.Info().SampleRate, 44100);
    EXPECT_EQ(ape.Info().Channels, 2);
    // Durations are in milliseconds, so three seconds of sound give 3000.
    EXPECT_NEAR(ape.Info().Duration, 3000, 1);
    // Odd block sizes must not lose or repeat samples at block edges.
    const std::vector<int16_t> whole = readAll(ape, 2 * 777);
    EXPECT_EQ(whole.size(), wav.size());
    EXPECT_EQ(firstDifference(whole, wav), -1);

    // Seeks land on the exact frame, also in the middle of a long APE frame and backwards.
    for (const int64_t second : {2, 1, 0}) {
        SCOPED_TRACE(second);
        // The first seek starts from the end of the stream, which the read above has reached, so
        // seeking must also work after the last block.
        ASSERT_TRUE(ape.SeekFrame(second * 44100));
        EXPECT_EQ(ape.PositionFrames(), second * 44100);
        const std::vector<int16_t> rest = readAll(ape, 4096);
        // Frame to sample index: second 2 is frame 88200 and, with two channels, sample 176400.
        const std::vector<int16_t> expected(wav.begin() + second * 44100 * 2, wav.end());
        EXPECT_EQ(rest.size(), expected.size());
        EXPECT_EQ(firstDifference(rest, expected), -1);
    }
}

TEST(SoundDecoder, OggDecodesEqualToFfmpegsOwnDecode)
{
    const QString path = TestEnv::fixture(QStringLiteral("sine.ogg"));
    const std::vector<int16_t> reference = ffmpegDecode(path);
    // An empty reference would make the comparisons below meaningless, so the test stops here.
    ASSERT_FALSE(reference.empty());
    DecoderStream2 ogg;
    ASSERT_EQ(ogg.Open(path), 0);
    EXPECT_EQ(ogg.Info().SampleRate, 44100);
    EXPECT_EQ(ogg.Info().Channels, 2);
    EXPECT_GT(ogg.Info().Bitrate, 0);
    const std::vector<int16_t> ours = readAll(ogg, 1000);
    EXPECT_EQ(ours.size(), reference.size());
    EXPECT_EQ(firstDifference(ours, reference), -1);

    // After a seek the samples continue FFmpeg's whole decode at the exact frame.
    for (const int64_t frame : {int64_t(44100), int64_t(2 * 44100 + 123), int64_t(0)}) {
        SCOPED_TRACE(frame);
        // Frame 88323 lies 123 frames past a full second, so a seek that only lands near the
        // target shows up at once. Its first sample is number 176646 in the reference.
        ASSERT_TRUE(ogg.SeekFrame(frame));
        const std::vector<int16_t> rest = readAll(ogg, 4096);
        const std::vector<int16_t> expected(reference.begin() + frame * 2, reference.end());
        EXPECT_EQ(rest.size(), expected.size());
        EXPECT_EQ(firstDifference(rest, expected), -1);
    }
}

TEST(SoundDecoder, MonoWavKeepsItsRateAndChannelCount)
{
    const QString path = TestEnv::fixture(QStringLiteral("mono22k.wav"));
    DecoderStream4 wav;
    ASSERT_EQ(wav.Open(path), 0);
    EXPECT_EQ(wav.Info().SampleRate, 22050);
    EXPECT_EQ(wav.Info().Channels, 1);
    EXPECT_NEAR(wav.Info().Duration, 2000, 1);
    // The size of the file is published as a tag, in bytes and as decimal text.
    const auto size = std::find_if(wav.Info().Tags.cbegin(), wav.Info().Tags.cend(),
                                   [](const IStreamTag &t) { return t.Name == QLatin1String("FileSize"); });
    ASSERT_NE(size, wav.Info().Tags.cend());
    EXPECT_EQ(size->Value, QString::number(QFile(path).size()));
    // With one channel a frame is a single sample, so the odd block of 333 splits no frame.
    EXPECT_EQ(readAll(wav, 333), wavSamples(path));
}

TEST(SoundDecoder, BrokenOrForeignFilesFailOpenCleanly)
{
    const QByteArray ape = fixtureBytes(QStringLiteral("sine.ape"));
    const QByteArray ogg = fixtureBytes(QStringLiteral("sine.ogg"));
    ASSERT_GT(ape.size(), 1000);
    ASSERT_GT(ogg.size(), 1000);
    QByteArray noise(64 * 1024, '\0');
    // A fixed seed gives the same noise on each run. The 65536 bytes are filled as 16384 values of
    // 32 bits.
    QRandomGenerator rng(12345);
    rng.fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);

    struct Row {
        const char *what;
        // The shared interface lets one table hold different decoders, each row with a fresh one
        // that has not opened anything before.
        std::shared_ptr<IDecoderStream> decoder;
        QString path;
    };
    const Row rows[] = {
        {"APE cut in half", std::make_shared<DecoderStream1>(), writeFile("half.ape", ape.left(ape.size() / 2))},
        {"APE cut one byte short", std::make_shared<DecoderStream1>(), writeFile("short.ape", ape.left(ape.size() - 1))},
        {"APE cut inside its header", std::make_shared<DecoderStream1>(), writeFile("head.ape", ape.left(40))},
        {"random bytes named .ogg", std::make_shared<DecoderStream2>(), writeFile("noise.ogg", noise)},
        {"random bytes named .ape", std::make_shared<DecoderStream1>(), writeFile("noise.ape", noise)},
        {"random bytes named .mp3", std::make_shared<DecoderStream3>(), writeFile("noise.mp3", noise)},
        {"empty .ogg", std::make_shared<DecoderStream2>(), writeFile("empty.ogg", QByteArray())},
        {"Ogg given to the APE decoder", std::make_shared<DecoderStream1>(), writeFile("ogg.ape", ogg)},
        {"missing file", std::make_shared<DecoderStream2>(), TestEnv::root() + "/missing.ogg"},
        {"a folder", std::make_shared<DecoderStream2>(), TestEnv::root()},
        {"a scheme we do not open", std::make_shared<DecoderStream2>(), "concat:" + TestEnv::fixture("sine.ogg")},
        {"a URL scheme we do not open", std::make_shared<DecoderStream2>(), "gopher://127.0.0.1/sine.ogg"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_NE(row.decoder->Open(row.path), 0);
        int16_t block[64];
        // After a failed open a read must answer with a negative count, and the rate must be 0
        // instead of a value left from a header that was partly read.
        EXPECT_LT(row.decoder->ReadBlock(block, 64), 0);
        EXPECT_EQ(row.decoder->Info().SampleRate, 0);
    }
    // half.ape was written by the first row of the table, so this check has to come after it.
    EXPECT_FALSE(ApeHeader::looksComplete(TestEnv::root() + "/half.ape"));
    EXPECT_TRUE(ApeHeader::looksComplete(TestEnv::fixture("sine.ape")));
    // The whole file and a file:// URL of it still open.
    DecoderStream2 good;
    EXPECT_EQ(good.Open("file://" + TestEnv::fixture("sine.ogg")), 0);
}

TEST(SoundDecoder, EachDecoderOpensItsOwnFormatAndListsItsExtension)
{
    // Both arrays run in step: decoder i must open the fixture with extension i.
    const std::shared_ptr<IDecoderStream> decoders[] = {
        std::make_shared<DecoderStream1>(), std::make_shared<DecoderStream2>(), std::make_shared<DecoderStream3>(),
        std::make_shared<DecoderStream4>(), std::make_shared<DecoderStream5>(), std::make_shared<DecoderStream6>(),
    };
    const char *extensions[] = {"ape", "ogg", "mp3", "wav", "flac", "wma"};
    for (int i = 0; i < 6; ++i) {
        const QString ext = QString::fromLatin1(extensions[i]);
        SCOPED_TRACE(extensions[i]);
        EXPECT_TRUE(decoders[i]->Extensions().contains(ext));
        ASSERT_EQ(decoders[i]->Open(TestEnv::fixture("sine." + ext)), 0);
        EXPECT_EQ(decoders[i]->Info().SampleRate, 44100);
        EXPECT_EQ(decoders[i]->Info().Channels, 2);
        // The wide tolerance of 60 ms serves one loop over six formats; the APE test above allows
        // just 1 ms.
        EXPECT_NEAR(decoders[i]->Info().Duration, 3000, 60);
        int16_t block[4096];
        // The count is in samples: 4096 are 2048 stereo frames.
        EXPECT_EQ(decoders[i]->ReadBlock(block, 4096), 4096);
        // Another decoder's file is not taken for its own.
        EXPECT_NE(decoders[(i + 1) % 6]->Open(TestEnv::fixture("sine." + ext)), 0);
    }
}

TEST(SoundDecoder, CloseWhileAnotherThreadReadsIsSafe)
{
    auto ape = std::make_shared<DecoderStream1>();
    ASSERT_EQ(ape->Open(TestEnv::fixture(QStringLiteral("sine.ape"))), 0);
    std::atomic<bool> sawEnd {false};
    std::thread reader([&] {
        int16_t block[2048];
        // Close may come before the first read, between two reads or during one. Whichever it is,
        // ReadBlock has to return zero or less, or the loop would not end and the join below would
        // hang.
        while (ape->ReadBlock(block, 2048) > 0) {
        }
        sawEnd = true;
    });
    ape->Close();
    reader.join();
    // Read after the join, so the thread has certainly left its loop.
    EXPECT_TRUE(sawEnd);
    EXPECT_FALSE(ape->IsOpen());
}
