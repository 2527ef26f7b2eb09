#include "platform/sound/decoder_stream.h"
#include "platform/sound/dsp_toolkit.h"
#include "platform/sound/sound_device.h"
#include "platform/sound/sound_out.h"
#include "tests/platform/sound/sound_test_util.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QThread>

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

using namespace SoundTest;

namespace {

bool onUiThread()
{
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

// Plays the player's part: records every block (after its own DSP), every call and its thread.
class Recorder : public QObject, public IDSOutCallback {
public:
    std::function<void(int16_t *, int)> dsp;
    std::vector<int16_t> blocks;
    std::atomic<int> samplesOnUiThread {0};
    std::vector<int> statuses;
    int endOfStreams = 0;
    int callsOffUiThread = 0;
    // Order of events: one counter for the worker's last block and the UI calls.
    std::atomic<long long> clock {0};
    std::atomic<long long> lastBlockAt {0};
    long long stoppedAt = 0;
    long long endAt = 0;
    int *callsAfterDeath = nullptr;

    void OnEndOfStream(ISoundOut *) override
    {
        callsOffUiThread += !onUiThread();
        ++endOfStreams;
        endAt = ++clock;
    }

    void OnStatusChanged(ISoundOut *, int udeStat) override
    {
        callsOffUiThread += !onUiThread();
        statuses.push_back(udeStat);
        if (udeStat == 0)
            stoppedAt = ++clock;
    }

    void Samples(ISoundOut *, int16_t *intSamples, int datalength, int) override
    {
        samplesOnUiThread += onUiThread();
        if (dsp)
            dsp(intSamples, datalength / 2 - 1);
        blocks.insert(blocks.end(), intSamples, intSamples + datalength / 2);
        lastBlockAt = ++clock;
    }
};

// What the device must receive: each sample scaled by volume and pan, rounded half to even.
std::vector<int16_t> afterVolumeAndPan(const std::vector<int16_t> &in, int channels, int volume, int pan)
{
    std::vector<int16_t> out(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        const int ch = static_cast<int>(i % static_cast<size_t>(channels));
        long long panPart = 2000;
        if (channels >= 2 && ch == 0 && pan > 0)
            panPart = 2000 - pan;
        if (channels >= 2 && ch == 1 && pan < 0)
            panPart = 2000 + pan;
        out[i] = static_cast<int16_t>(std::nearbyint(double(in[i] * volume * panPart) / 200000.0));
    }
    return out;
}

// Where `written` stops being `expected` with only silence around and between its samples, or
// -1. A machine under load may let the device run dry for a moment; SDL then writes zeros, which
// is not ours to judge, but every sample we gave must be there, in order, exactly once.
long long samplesBesideSilence(const std::vector<int16_t> &written, const std::vector<int16_t> &expected)
{
    size_t j = 0;
    for (size_t i = 0; i < written.size(); ++i) {
        if (j < expected.size() && written[i] == expected[j])
            ++j;
        else if (written[i] != 0)
            return static_cast<long long>(j);
    }
    return j == expected.size() ? -1 : static_cast<long long>(j);
}

struct Device {
    SoundDevice device;
    std::shared_ptr<SoundOut> out;

    explicit Device(int rate = 44100, int channels = 2)
    {
        if (device.Init(rate, channels, 16, QString()))
            out = std::dynamic_pointer_cast<SoundOut>(device.CreateSoundOut());
    }
};

// The short APE fixture opened on the current driver, with a recording player attached.
struct ApeOnDevice {
    Device dev;
    std::shared_ptr<DecoderStream1> stream = std::make_shared<DecoderStream1>();
    Recorder player;
    bool ready = false;

    ApeOnDevice()
    {
        ready = dev.out && stream->Open(TestEnv::fixture(QStringLiteral("sine.ape"))) == 0 &&
                dev.out->Open(stream, &player);
    }
};

} // namespace

TEST(SoundOut, InitAnswersFalseWithoutADevice)
{
    {
        ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
        SoundDevice device;
        EXPECT_FALSE(device.Init(44100, 2, 16, QString()));
        EXPECT_EQ(device.CreateSoundOut(), nullptr);
    }
    SoundDevice named;
    EXPECT_FALSE(named.Init(44100, 2, 16, QStringLiteral("No Such Device")));
    EXPECT_EQ(named.CreateSoundOut(), nullptr);
    SoundDevice eightBit;
    EXPECT_FALSE(eightBit.Init(44100, 2, 8, QString()));
    SoundDevice dummy; // the dummy driver is a device
    EXPECT_TRUE(dummy.Init(44100, 2, 16, QString()));
    EXPECT_NE(dummy.CreateSoundOut(), nullptr);
}

TEST(SoundOut, DiskDeviceGetsThePostDspBlocksAfterVolumeAndPan)
{
    struct Row {
        const char *file;
        std::function<std::shared_ptr<IDecoderStream>()> decoder;
        short seekSeconds;
        int volume, pan;
    };
    const Row rows[] = {
        {"sine.wav", [] { return std::make_shared<DecoderStream4>(); }, 0, 50, 1000},
        {"mono22k.wav", [] { return std::make_shared<DecoderStream4>(); }, 0, 73, -500},
        {"sine.ape", [] { return std::make_shared<DecoderStream1>(); }, 1, 100, -2000},
        {"sine.ogg", [] { return std::make_shared<DecoderStream2>(); }, 0, 100, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.file);
        const QString rawPath = TestEnv::root() + QStringLiteral("/out.raw");
        QFile::remove(rawPath);
        ScopedEnv driver("SDL_AUDIODRIVER", "disk");
        ScopedEnv file("SDL_DISKAUDIOFILE", QFile::encodeName(rawPath));
        // About four times real time: fast, yet the worker stays well ahead of the device.
        ScopedEnv delay("SDL_DISKAUDIODELAY", "6");

        std::vector<int16_t> expectedBlocks;
        int channels = 0;
        {
            auto reference = row.decoder();
            ASSERT_EQ(reference->Open(TestEnv::fixture(row.file)), 0);
            channels = reference->Info().Channels;
            reference->SeekFrame(int64_t(row.seekSeconds) * reference->Info().SampleRate);
            expectedBlocks = readAll(*reference);
            const int last = static_cast<int>(expectedBlocks.size()) - 1;
            DspToolkit dsp;
            dsp.Amplify(expectedBlocks.data(), last, -3.0f, 0);
            auto lowPass = dsp.CreateFilter(0, 0, 3000, static_cast<float>(reference->Info().SampleRate), 1.5f);
            lowPass->SetChannels(channels);
            lowPass->Process(expectedBlocks.data(), last);
        }
        {
            Device dev;
            ASSERT_TRUE(dev.out);
            auto stream = row.decoder();
            ASSERT_EQ(stream->Open(TestEnv::fixture(row.file)), 0);
            Recorder player;
            // The filter is not told the channel count: it takes it from the block being output.
            auto dsp = std::make_shared<DspToolkit>();
            std::shared_ptr<IAudioFilter> lowPass =
                dsp->CreateFilter(0, 0, 3000, static_cast<float>(stream->Info().SampleRate), 1.5f);
            player.dsp = [dsp, lowPass](int16_t *b, int last) {
                dsp->Amplify(b, last, -3.0f, 0);
                lowPass->Process(b, last);
            };
            ASSERT_TRUE(dev.out->Open(stream, &player));
            EXPECT_EQ(dev.out->SampleRate(), stream->Info().SampleRate);
            dev.out->SetVolume(row.volume);
            dev.out->SetPan(row.pan);
            if (row.seekSeconds) {
                ASSERT_TRUE(dev.out->Seek(row.seekSeconds, 1));
            }
            ASSERT_TRUE(dev.out->Play());
            ASSERT_TRUE(TestEnv::waitFor([&] { return player.endOfStreams > 0; }, 30000));
            TestEnv::waitFor([] { return false; }, 50); // nothing else may follow

            EXPECT_EQ(player.blocks, expectedBlocks);
            EXPECT_EQ(player.samplesOnUiThread.load(), 0);
            EXPECT_EQ(player.callsOffUiThread, 0);
            EXPECT_EQ(player.statuses, (std::vector<int> {1, 0}));
            EXPECT_EQ(player.endOfStreams, 1);
            EXPECT_LT(player.lastBlockAt.load(), player.stoppedAt);
            EXPECT_LT(player.stoppedAt, player.endAt);
            EXPECT_EQ(dev.out->Status(), 0);
            const int durationMs = static_cast<int>(stream->Info().Duration);
            EXPECT_NEAR(dev.out->Position(), durationMs, 2);

            // The samples heard last are the stream's last, before volume and pan.
            std::vector<int16_t> heard(512);
            const int bytes = dev.out->GetPlayingSamples(heard.data(), 1024);
            ASSERT_GT(bytes, 0);
            const int n = bytes / 2;
            EXPECT_TRUE(std::equal(heard.begin(), heard.begin() + n, expectedBlocks.end() - n));
        }
        const std::vector<int16_t> written = fileSamples(rawPath);
        const std::vector<int16_t> expected = afterVolumeAndPan(expectedBlocks, channels, row.volume, row.pan);
        EXPECT_EQ(samplesBesideSilence(written, expected), -1);
    }
}

TEST(SoundOut, CallbacksOfAReceiverThatIsGoneAreDropped)
{
    Device dev;
    ASSERT_TRUE(dev.out);
    auto stream = std::make_shared<DecoderStream2>();
    ASSERT_EQ(stream->Open(TestEnv::fixture(QStringLiteral("sine.ogg"))), 0);
    QSignalSpy spy(dev.out.get(), &SoundOut::statusChanged);
    int calls = 0;
    {
        struct Counting : Recorder {
            int *count = nullptr;
            void OnStatusChanged(ISoundOut *o, int s) override
            {
                ++*count;
                Recorder::OnStatusChanged(o, s);
            }
        };
        auto *player = new Counting;
        player->count = &calls;
        ASSERT_TRUE(dev.out->Open(stream, player));
        ASSERT_TRUE(dev.out->Play());
        dev.out->Pause();
        dev.out->Stop();
        delete player; // before any queued call could arrive
    }
    TestEnv::waitFor([&] { return spy.count() >= 3; }, 30000);
    EXPECT_EQ(calls, 0);
    ASSERT_EQ(spy.count(), 3);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 1);
    EXPECT_EQ(spy.at(1).at(0).toInt(), 2);
    EXPECT_EQ(spy.at(2).at(0).toInt(), 0);
    // Playing on without a receiver is fine: the blocks just get no DSP.
    ASSERT_TRUE(dev.out->Play());
    dev.out->Stop();
}

TEST(SoundOut, SeekPauseAndStopKeepThePosition)
{
    // The disk device at its real-time pace: nothing ends while the test looks.
    ScopedEnv driver("SDL_AUDIODRIVER", "disk");
    ScopedEnv file("SDL_DISKAUDIOFILE", QFile::encodeName(TestEnv::root() + QStringLiteral("/pace.raw")));
    ApeOnDevice t;
    ASSERT_TRUE(t.ready);
    auto &dev = t.dev;
    auto &stream = t.stream;
    auto &player = t.player;
    EXPECT_FALSE(dev.out->Seek(1, 7));
    ASSERT_TRUE(dev.out->Seek(2, 0));
    EXPECT_EQ(dev.out->Position(), 2000);
    EXPECT_EQ(stream->PositionFrames(), 2 * 44100);

    ASSERT_TRUE(dev.out->Play());
    ASSERT_TRUE(TestEnv::waitFor([&] { return dev.out->Position() > 2000; }));
    dev.out->Pause();
    ASSERT_TRUE(dev.out->Seek(1, 1));
    EXPECT_EQ(dev.out->Position(), 1000);
    ASSERT_TRUE(dev.out->Seek(-1, 2)); // relative to what is heard
    EXPECT_EQ(dev.out->Position(), 0);
    ASSERT_TRUE(dev.out->Play());
    ASSERT_TRUE(TestEnv::waitFor([&] { return dev.out->Position() > 100; }));
    dev.out->Stop();
    const int stoppedAt = dev.out->Position();
    EXPECT_GT(stoppedAt, 100);
    EXPECT_LT(stoppedAt, 2000);
    // The stream waits at the frame heard last, ready to go on from there.
    EXPECT_EQ(stream->PositionFrames() * 1000 / 44100, stoppedAt);
    TestEnv::waitFor([&] { return player.statuses.size() >= 4; }, 30000);
    EXPECT_EQ(player.statuses, (std::vector<int> {1, 2, 1, 0}));
    EXPECT_EQ(player.endOfStreams, 0);
}

TEST(SoundOut, ClosingTheStreamBeforeStoppingIsSafe)
{
    // The player's own order at a new entry: close the decoder, then stop the output.
    ApeOnDevice t;
    ASSERT_TRUE(t.ready);
    auto &dev = t.dev;
    auto &stream = t.stream;
    auto &player = t.player;
    ASSERT_TRUE(dev.out->Play());
    TestEnv::waitFor([&] { return player.lastBlockAt.load() > 0; });
    stream->Close();
    dev.out->Stop();
    TestEnv::waitFor([&] { return player.statuses.size() >= 2; }, 30000);
    TestEnv::waitFor([] { return false; }, 100);
    EXPECT_EQ(player.statuses, (std::vector<int> {1, 0}));
    EXPECT_EQ(player.endOfStreams, 0);
}

TEST(SoundOut, EndOfStreamMayStopOpenAndPlayTheNextFile)
{
    // The player repeats its one entry: at the end it closes, reopens and plays the same file.
    ScopedEnv driver("SDL_AUDIODRIVER", "disk");
    ScopedEnv file("SDL_DISKAUDIOFILE", QFile::encodeName(TestEnv::root() + QStringLiteral("/again.raw")));
    ScopedEnv delay("SDL_DISKAUDIODELAY", "2");
    struct Repeating : Recorder {
        std::shared_ptr<DecoderStream4> stream = std::make_shared<DecoderStream4>();
        void OnEndOfStream(ISoundOut *out) override
        {
            Recorder::OnEndOfStream(out);
            if (endOfStreams > 1)
                return;
            stream->Close();
            out->Stop();
            stream->Open(TestEnv::fixture(QStringLiteral("mono22k.wav")));
            out->Open(stream, this);
            out->Play();
        }
    };
    Device dev;
    ASSERT_TRUE(dev.out);
    Repeating player;
    ASSERT_EQ(player.stream->Open(TestEnv::fixture(QStringLiteral("mono22k.wav"))), 0);
    ASSERT_TRUE(dev.out->Open(player.stream, &player));
    ASSERT_TRUE(dev.out->Play());
    ASSERT_TRUE(TestEnv::waitFor([&] { return player.endOfStreams == 2; }, 30000));
    TestEnv::waitFor([] { return false; }, 50);
    EXPECT_EQ(player.statuses, (std::vector<int> {1, 0, 1, 0}));
    EXPECT_EQ(player.endOfStreams, 2);
    const std::vector<int16_t> once = wavSamples(TestEnv::fixture(QStringLiteral("mono22k.wav")));
    EXPECT_EQ(player.blocks.size(), 2 * once.size());
}

TEST(SoundOut, ADeviceThatWillNotOpenStopsWithoutAnEnd)
{
    ScopedEnv driver("SDL_AUDIODRIVER", "disk");
    ScopedEnv file("SDL_DISKAUDIOFILE", QFile::encodeName(TestEnv::root() + QStringLiteral("/probe.raw")));
    ApeOnDevice t;
    ASSERT_TRUE(t.ready);
    // The device opened for Init; by the time Play needs it, its file cannot be written.
    ScopedEnv unwritable("SDL_DISKAUDIOFILE", QFile::encodeName(TestEnv::root() + QStringLiteral("/no/such/folder/x.raw")));
    ASSERT_TRUE(t.dev.out->Play());
    ASSERT_TRUE(TestEnv::waitFor([&] { return t.player.statuses.size() >= 2; }));
    TestEnv::waitFor([] { return false; }, 50);
    EXPECT_EQ(t.player.statuses, (std::vector<int> {1, 0}));
    EXPECT_EQ(t.player.endOfStreams, 0);
    EXPECT_EQ(t.dev.out->Status(), 0);
}
