// Seeks in lossy files land where a straight decode has the same samples.
#include "platform/sound/decoder_stream.h"
#include "tests/platform/sound/sound_test_util.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

using namespace SoundTest;

namespace {

struct SeekFile {
    const char *name;
    std::function<std::shared_ptr<IDecoderStream>()> make;
    const char *ffmpegDecoder = ""; // the decoder the player uses where it is not FFmpeg's default
};

// The frames a read gives after a seek, compared with the straight decode from that frame.
constexpr int kCompareFrames = 4096;

} // namespace

TEST(SoundSeek, LossyFilesContinueTheStraightDecodeAtTheExactFrame)
{
    const SeekFile files[] = {
        {"seek_cbr.mp3", [] { return std::make_shared<DecoderStream3>(); }},
        {"seek_vbr.mp3", [] { return std::make_shared<DecoderStream3>(); }},
        {"seek.mp2", [] { return std::make_shared<DecoderStream3>(); }, "mp2float"},
        {"seek.wma", [] { return std::make_shared<DecoderStream6>(); }},
        {"seek.aac", [] { return std::make_shared<DecoderStream6>(); }},
        {"seek.opus", [] { return std::make_shared<DecoderStream2>(); }},
    };
    for (const SeekFile &file : files) {
        SCOPED_TRACE(file.name);
        const QString path = TestEnv::fixture(QString::fromLatin1(file.name));
        const std::vector<int16_t> reference = ffmpegDecode(path, QString::fromLatin1(file.ffmpegDecoder));
        ASSERT_FALSE(reference.empty());
        std::shared_ptr<IDecoderStream> stream = file.make();
        ASSERT_EQ(stream->Open(path), 0);
        const int channels = stream->Info().Channels;
        ASSERT_GT(channels, 0);
        const int64_t total = int64_t(reference.size()) / channels;
        // The straight decode itself is FFmpeg's.
        const std::vector<int16_t> straight = readAll(*stream, 3000 * channels);
        ASSERT_EQ(straight.size(), reference.size());
        ASSERT_TRUE(straight == reference);

        const int64_t rate = stream->Info().SampleRate;
        const struct {
            const char *what;
            int64_t frame;
        } targets[] = {
            {"middle of a frame", rate + 577},
            {"frame 0", 0},
            {"frame 1", 1},
            {"late in the file", total - 3 * kCompareFrames + 11},
            {"early", 1000},
            {"last sample", total - 1},
            {"end", total},
            {"past the end", total + 5000},
            {"back to the middle", total / 2 + 3},
        };
        for (const auto &t : targets) {
            SCOPED_TRACE(t.what);
            ASSERT_TRUE(stream->SeekFrame(t.frame));
            EXPECT_EQ(stream->PositionFrames(), t.frame);
            const size_t want = size_t(kCompareFrames) * channels;
            std::vector<int16_t> got(want);
            int n = 0;
            while (n < int(got.size())) {
                const int r = stream->ReadBlock(got.data() + n, int(got.size()) - n);
                if (r <= 0)
                    break;
                n += r;
            }
            got.resize(size_t(n));
            const size_t from = size_t(std::min(t.frame, total)) * channels;
            const size_t count = std::min(want, reference.size() - from);
            const std::vector<int16_t> expected(reference.begin() + from, reference.begin() + from + count);
            ASSERT_EQ(got.size(), expected.size());
            const auto diff = std::mismatch(got.begin(), got.end(), expected.begin());
            EXPECT_EQ(diff.first - got.begin(), std::ptrdiff_t(got.size())) << "first differing sample";
        }
    }
}
