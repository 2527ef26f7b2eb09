/*
 * Measures the sound processing on generated signals: equaliser, low-pass and high-pass filters,
 * amplifier, FFT and the mailbox that carries settings between threads. The processors work in
 * place on interleaved 16-bit samples and take the index of the last sample, not the count, hence
 * the "size - 1" in the calls. They keep state from one block to the next, so the tests compare
 * split with whole blocks, retuned with untouched filters, and old with fresh instances. Two tests
 * run a second thread and check that the last published settings win.
 */
#include "platform/sound/biquad.h"
#include "platform/sound/dsp_toolkit.h"
#include "platform/sound/equalizer.h"
#include "platform/sound/settings_mailbox.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <thread>
#include <vector>

namespace {

// Interleaved stereo: a mix of tones and noise on the left, another on the right.
std::vector<int16_t> testSignal(int frames, int channels = 2)
{
    std::vector<int16_t> s(static_cast<size_t>(frames * channels));
    // The fixed seed makes each call with the same arguments return the same signal, so results
    // from separate runs can be compared exactly.
    QRandomGenerator rng(7);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) {
            const double t = i / 44100.0;
            // The peaks add up to at most 9000 + 6000 + 2000 = 17000, so the cast to 16 bits
            // cannot overflow. The channels carry different tones, so mixing them up changes the
            // output.
            const double v = 9000 * std::sin(2 * std::numbers::pi * (c ? 300 : 5000) * t) +
                             6000 * std::sin(2 * std::numbers::pi * (c ? 9000 : 120) * t) + rng.bounded(4000) - 2000;
            s[static_cast<size_t>(i * channels + c)] = static_cast<int16_t>(v);
        }
    return s;
}

// Writes the same tone to each channel, starting at phase zero; amplitude must stay within 16
// bits.
std::vector<int16_t> sine(double hz, double amplitude, int rate, int frames, int channels)
{
    std::vector<int16_t> s(static_cast<size_t>(frames * channels));
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            s[static_cast<size_t>(i * channels + c)] =
                static_cast<int16_t>(std::nearbyint(amplitude * std::sin(2 * std::numbers::pi * hz * i / rate)));
    return s;
}

// n counts samples from s onwards, and a stride of 2 picks a single channel of a stereo run. n
// must not be 0, as the mean would divide by zero.
double rms(const int16_t *s, size_t n, size_t stride = 1)
{
    double sum = 0;
    size_t count = 0;
    for (size_t i = 0; i < n; i += stride, ++count)
        sum += double(s[i]) * s[i];
    return std::sqrt(sum / static_cast<double>(count));
}

using Processor = std::function<void(int16_t *, int)>;

// A chain holds a maker and not a processor, because comparing two runs needs two instances with
// no shared history.
struct Chain {
    const char *name;
    std::function<Processor()> make; // a fresh processor with fresh state
};

std::vector<Chain> chains()
{
    auto equalizer = [] {
        auto eq = std::make_shared<Equalizer>();
        eq->SetSampleRate(44100);
        eq->SetBands(5);
        // Five centres from 80 to 14700 Hz lie evenly on a logarithmic scale, and the width is the
        // natural logarithm of one step: ln(183.75) / 4 = 1.303. Each centre is 3.68 times the one
        // before: 80, 295, 1084, 3993 and 14700 Hz.
        const float width = std::log(14700.0f / 80) / 4;
        const float gains[] = {6, -4, 0, 9, -12};
        for (int i = 0; i < 5; ++i)
            eq->SetBand(static_cast<uint8_t>(i), gains[i], 80 * std::pow(14700.0f / 80, i / 4.0f), width);
        // The lambda holds the shared pointer by value, which keeps the equaliser and its state
        // alive from one block to the next.
        return Processor([eq](int16_t *b, int last) { eq->Process(b, last); });
    };
    auto filter = [](int kind, float cutoff) {
        return [kind, cutoff] {
            // The toolkit is a temporary that is gone after this line, so the filter must stand on
            // its own; the returned lambda keeps it alive.
            auto f = DspToolkit().CreateFilter(kind, 0, cutoff, 44100, 1.5f);
            return Processor([f](int16_t *b, int last) { f->Process(b, last); });
        };
    };
    auto amplify = [] {
        auto dsp = std::make_shared<DspToolkit>();
        return Processor([dsp](int16_t *b, int last) { dsp->Amplify(b, last, 4.5f, 0); });
    };
    return {
        {"equaliser", equalizer},
        {"low-pass", filter(0, 3000)},
        {"high-pass", filter(1, 1000)},
        {"amplify", amplify},
    };
}

} // namespace

TEST(SoundDsp, BlocksSplitAtOddSizesGiveTheOutputOfOneBlock)
{
    const std::vector<int16_t> input = testSignal(20000);
    // Odd sizes cut stereo frames in two. After the first block of one sample the next one begins
    // with a right sample, so a processor has to remember which channel comes next.
    const int splits[] = {1, 7, 13, 1, 255, 1023, 2, 4097, 3};
    for (const Chain &chain : chains()) {
        SCOPED_TRACE(chain.name);
        std::vector<int16_t> whole = input;
        chain.make()(whole.data(), static_cast<int>(whole.size()) - 1);
        // Guards against a processor that does nothing, which would pass the comparison below for
        // free.
        EXPECT_NE(whole, input);

        std::vector<int16_t> pieces = input;
        const Processor split = chain.make();
        size_t at = 0;
        for (int k = 0; at < pieces.size(); ++k) {
            // Cuts the last piece to what is left: of the 40000 samples, seven full rounds of 5402
            // and part of an eighth leave 884 where 4097 was due.
            const size_t n = std::min<size_t>(static_cast<size_t>(splits[k % std::size(splits)]), pieces.size() - at);
            split(pieces.data() + at, static_cast<int>(n) - 1);
            at += n;
        }
        EXPECT_EQ(pieces, whole);
    }
}

TEST(SoundDsp, EqualiserGainAtABandCentreMatchesTheSetGain)
{
    struct Rate {
        int rate;
        double k;
    };
    // k is a third of the sample rate, for example 44100 / 3 = 14700, which keeps the highest
    // centre below half the rate.
    for (const Rate r : {Rate {44100, 14700}, Rate {48000, 16000}, Rate {22050, 7350}}) {
        const double a = r.k / 80;
        for (int band = 0; band < 5; ++band) {
            for (const float gain : {12.0f, -12.0f, 6.5f, -3.0f}) {
                SCOPED_TRACE(testing::Message() << r.rate << " Hz, band " << band << ", " << gain << " dB");
                const double centre = 80 * std::pow(a, band / 4.0);
                Equalizer eq;
                eq.SetSampleRate(r.rate);
                eq.SetBands(5);
                eq.SetBand(static_cast<uint8_t>(band), gain, static_cast<float>(centre), static_cast<float>(std::log(a) / 4));
                const int frames = r.rate; // one second; the first half lets the filter settle
                // The low amplitude leaves headroom: 12 dB multiplies 2000 by 3.98 to about 7960,
                // far from clipping, which would falsify the gain.
                std::vector<int16_t> s = sine(centre, 2000, r.rate, frames, 2);
                // The offset is half of the samples, an even number at these rates, so the stride
                // of 2 stays on the left channel. Input and output are measured over the same
                // stretch.
                const double in = rms(s.data() + s.size() / 2, s.size() / 2, 2);
                eq.Process(s.data(), static_cast<int>(s.size()) - 1);
                const double out = rms(s.data() + s.size() / 2, s.size() / 2, 2);
                EXPECT_NEAR(20 * std::log10(out / in), gain, 0.5);
            }
        }
    }
}

TEST(SoundDsp, FiltersKeepOneStatePerChannel)
{
    // Silence on the left, a tone on the right: nothing may leak across.
    std::vector<int16_t> s = sine(440, 8000, 44100, 4096, 2);
    for (size_t i = 0; i < s.size(); i += 2)
        s[i] = 0;
    DspToolkit dsp;
    auto low = dsp.CreateFilter(0, 0, 2000, 44100, 1.5f);
    auto high = dsp.CreateFilter(1, 0, 200, 44100, 1.5f);
    Equalizer eq;
    eq.SetBands(1);
    eq.SetBand(0, 9, 440, 1);
    low->Process(s.data(), static_cast<int>(s.size()) - 1);
    high->Process(s.data(), static_cast<int>(s.size()) - 1);
    eq.Process(s.data(), static_cast<int>(s.size()) - 1);
    // Exact zeros are required, not just quiet ones; the right channel is checked afterwards, so
    // that silencing everything does not pass.
    for (size_t i = 0; i < s.size(); i += 2)
        ASSERT_EQ(s[i], 0) << "sample " << i;
    EXPECT_GT(rms(s.data() + 1, s.size() - 1, 2), 1000);
}

TEST(SoundDsp, LowAndHighPassSeparateLowFromHighTones)
{
    struct Row {
        int kind;
        double passHz, stopHz;
    };
    // Kind 0 passes low tones and kind 1 high ones. The test tones lie a factor of 10 below and 6
    // above the 2000 Hz cutoff, well away from the slope between them.
    for (const Row row : {Row {0, 200, 12000}, Row {1, 12000, 200}}) {
        SCOPED_TRACE(row.kind);
        auto measure = [&](double hz) {
            auto f = DspToolkit().CreateFilter(row.kind, 0, 2000, 44100, 0.707f);
            // The other tests feed stereo without this call. Here neighbouring samples belong to
            // one channel, and treated as two they would run through separate states.
            f->SetChannels(1);
            std::vector<int16_t> s = sine(hz, 10000, 44100, 44100, 1);
            f->Process(s.data(), static_cast<int>(s.size()) - 1);
            // A sine's RMS is its amplitude divided by the square root of 2, here 7071, so 0 dB
            // means unchanged and -20 dB a tenth. Only the second half second is measured, after
            // the filter has settled.
            return 20 * std::log10(rms(s.data() + 22050, 22050) / (10000 / std::sqrt(2.0)));
        };
        EXPECT_NEAR(measure(row.passHz), 0, 0.5);
        EXPECT_LT(measure(row.stopHz), -20);
    }
    // A kind that does not exist gives a null pointer, so callers with a variable kind must check
    // the result.
    EXPECT_EQ(DspToolkit().CreateFilter(2, 0, 1000, 44100, 1), nullptr);
}

TEST(SoundDsp, RetuningAFilterKeepsItsState)
{
    // Retuned to the same values mid-way, the output is that of an untouched filter.
    const std::vector<int16_t> input = sine(1000, 9000, 44100, 4000, 2);
    std::vector<int16_t> a = input, b = input;
    auto plain = DspToolkit().CreateFilter(0, 0, 800, 44100, 1.5f);
    auto retuned = DspToolkit().CreateFilter(0, 0, 800, 44100, 1.5f);
    plain->Process(a.data(), static_cast<int>(a.size()) - 1);
    // 3999 is the last index of the first 4000 samples, half of the 8000. The second call covers
    // the rest, whose last index is again 3999.
    retuned->Process(b.data(), 3999);
    retuned->SetParameters(800, 44100, 1.5f);
    retuned->Process(b.data() + 4000, static_cast<int>(b.size()) - 4001);
    // Had the retuning cleared the filter's memory, the samples right after the middle would
    // differ.
    EXPECT_EQ(a, b);
}

TEST(SoundDsp, AmplifyAtZeroDecibelsIsExactIdentity)
{
    // Both ends of the 16-bit range are included, where a detour through a scaled or rounded value
    // would show first.
    std::vector<int16_t> s = {-32768, -32767, -1, 0, 1, 3, 12345, 32767};
    const std::vector<int16_t> original = s;
    DspToolkit dsp;
    dsp.Amplify(s.data(), static_cast<int>(s.size()) - 1, 0.0f, 0);
    EXPECT_EQ(s, original);
    dsp.Amplify(s.data(), static_cast<int>(s.size()) - 1, 12.0f, 0); // clips at the 16-bit range
    EXPECT_EQ(s.front(), -32768);
    EXPECT_EQ(s.back(), 32767);
    EXPECT_EQ(s[4], 4); // 1 * 3.98 rounds to 4
    std::vector<int16_t> halves = {1000, -1000, 30000};
    // -6.0206 dB is a factor of 0.5, so the results are exact halves.
    dsp.Amplify(halves.data(), 2, -6.0206f, 0);
    EXPECT_EQ(halves, (std::vector<int16_t> {500, -500, 15000}));
}

TEST(SoundDsp, FftOfASinePeaksAtItsBin)
{
    struct Row {
        int points, bin, flag;
    };
    // The sizes include 300, which is not a power of two, so the transform must not depend on one.
    for (const Row row : {Row {512, 20, 1}, Row {512, 57, 0}, Row {1024, 100, 1}, Row {300, 7, 0}}) {
        SCOPED_TRACE(testing::Message() << row.points << " points, bin " << row.bin << ", flag " << row.flag);
        // Puts a whole number of cycles into the block, so the tone falls on one bin without
        // spreading: bin 20 of 512 points is 1722.66 Hz.
        const double hz = 44100.0 * row.bin / row.points;
        const std::vector<int16_t> s = sine(hz, 20000, 44100, row.points, 1);
        // A magnitude cannot be negative, so entries left at -1 in the upper half would fail the
        // mirror check.
        std::vector<float> spectrum(static_cast<size_t>(row.points), -1);
        DspToolkit().FFT(row.points, s.data(), spectrum.data(), row.flag);
        const auto half = spectrum.begin() + row.points / 2;
        EXPECT_EQ(std::max_element(spectrum.begin(), half) - spectrum.begin(), row.bin);
        // Mirror image above Nyquist, and the size of the peak without a window.
        EXPECT_NEAR(spectrum[static_cast<size_t>(row.points - row.bin)], spectrum[static_cast<size_t>(row.bin)],
                    spectrum[static_cast<size_t>(row.bin)] * 1e-4);
        if (row.flag == 0) {
            // An unscaled transform gives amplitude times half the points: 20000 * 512 / 2 =
            // 5120000. The tolerance is 2 percent of that.
            EXPECT_NEAR(spectrum[static_cast<size_t>(row.bin)], 20000.0 * row.points / 2, 20000.0 * row.points / 100);
        }
    }
}

TEST(SoundDsp, MailboxHandsWholeValuesAcrossThreads)
{
    // The three numbers depend on each other, so a value put together from two different writes
    // gives itself away.
    struct Value {
        long long n = 0;
        long long twice = 0;
        long long negated = 0;
    };
    SettingsMailbox<Value> box;
    constexpr long long kCount = 200000;
    std::atomic<bool> done {false};
    std::thread writer([&] {
        for (long long n = 1; n <= kCount; ++n)
            box.Publish(Value {n, 2 * n, -n});
        done = true;
    });
    long long last = 0;
    long long torn = 0, backwards = 0;
    for (;;) {
        // The flag has to be read before Fetch. Read afterwards, it could turn true just after an
        // empty Fetch, with the last value published in between, and the loop would end without
        // taking it.
        const bool finished = done.load();
        if (box.Fetch()) {
            const Value v = box.Front();
            torn += v.twice != 2 * v.n || v.negated != -v.n;
            // The reader may skip values when the writer is faster, but it must not see an older
            // one again.
            backwards += v.n < last;
            last = v.n;
        } else if (finished) {
            break;
        }
    }
    writer.join();
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(backwards, 0);
    EXPECT_EQ(box.Front().n, kCount);
}

TEST(SoundDsp, SettingsChangedFromAnotherThreadReachTheProcessingThread)
{
    // The UI retunes while the worker processes: no lock, no torn set, and the last setting wins.
    Equalizer eq;
    eq.SetSampleRate(44100);
    eq.SetBands(5);
    auto lowPass = DspToolkit().CreateFilter(0, 0, 9000, 44100, 1.5f);
    const std::vector<int16_t> input = testSignal(44100);
    std::atomic<bool> settled {false};
    std::atomic<bool> busy {true};
    std::vector<int16_t> tail;
    std::thread worker([&] {
        std::vector<int16_t> block(2048);
        // The modulus keeps a full block inside the signal: the start stays below 88200 - 2048 =
        // 86152, so the copy cannot run past the end.
        for (size_t at = 0;; at = (at + block.size()) % (input.size() - block.size())) {
            std::copy_n(input.begin() + static_cast<long>(at), block.size(), block.begin());
            eq.Process(block.data(), static_cast<int>(block.size()) - 1);
            lowPass->Process(block.data(), static_cast<int>(block.size()) - 1);
            // Tested after a block has been processed, so at least one block runs through the old
            // instances before the final pass.
            if (settled.load())
                break;
        }
        // Settled: one more pass over the whole signal, as the reference gets it.
        tail = input;
        eq.Process(tail.data(), static_cast<int>(tail.size()) - 1);
        lowPass->Process(tail.data(), static_cast<int>(tail.size()) - 1);
        busy = false;
    });
    const float width = std::log(14700.0f / 80) / 4;
    // The gains sweep from -12 to 12 dB and the cutoff from 1000 to 10995 Hz, so settings keep
    // changing while blocks are in progress.
    for (int round = 0; round < 2000; ++round) {
        const auto band = static_cast<uint8_t>(round % 5);
        eq.SetBand(band, static_cast<float>(round % 25) - 12, 80 * std::pow(14700.0f / 80, band / 4.0f), width);
        lowPass->SetParameters(static_cast<float>(1000 + round * 5), 44100, 1.5f);
    }
    const float finalGains[] = {5, -7, 3, 9, -2};
    for (int band = 0; band < 5; ++band)
        eq.SetBand(static_cast<uint8_t>(band), finalGains[band], 80 * std::pow(14700.0f / 80, band / 4.0f), width);
    lowPass->SetParameters(6000, 44100, 1.5f);
    // Set only after the last settings are published: a worker that sees the flag starts its final
    // pass with them. Set earlier, the pass could still run with values from the sweep.
    settled = true;
    worker.join();
    ASSERT_FALSE(busy.load());

    // The reference comes from new instances that got the final settings alone, with nothing from
    // the sweep in them.
    Equalizer fresh;
    fresh.SetSampleRate(44100);
    fresh.SetBands(5);
    for (int band = 0; band < 5; ++band)
        fresh.SetBand(static_cast<uint8_t>(band), finalGains[band], 80 * std::pow(14700.0f / 80, band / 4.0f), width);
    auto freshLow = DspToolkit().CreateFilter(0, 0, 6000, 44100, 1.5f);
    std::vector<int16_t> reference = input;
    fresh.Process(reference.data(), static_cast<int>(reference.size()) - 1);
    freshLow->Process(reference.data(), static_cast<int>(reference.size()) - 1);
    // The states differ at the start; after a quarter second the old ones have died away.
    int largest = 0;
    // A quarter of the 88200 samples is 22050, which is 11025 stereo frames or 0.25 seconds.
    for (size_t i = reference.size() / 4; i < reference.size(); ++i)
        largest = std::max(largest, std::abs(reference[i] - tail[i]));
    // One step is allowed, because a tiny remainder of the old state can still tip a rounding.
    EXPECT_LE(largest, 1);
}
