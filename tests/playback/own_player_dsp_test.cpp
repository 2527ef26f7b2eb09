// The own player's DSP chain on known signals: tables, impulse responses, split invariance,
// frequency responses.
#include "platform/sound/dsp_toolkit.h"
#include "platform/sound/equalizer.h"
#include "playback/own_player/dsp_chain.h"
#include "playback/own_player/mod_dsp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace {

// Gives interleaved stereo with the same value in both channels, so `frames` yields twice as many
// samples. The amplitude must stay within 32767, because the cast to 16 bits does not clip.
std::vector<int16_t> stereoSine(double hz, int rate, int frames, double amplitude)
{
    std::vector<int16_t> out(size_t(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        const auto v = int16_t(std::lround(amplitude * std::sin(2 * std::numbers::pi * hz * i / rate)));
        out[size_t(2 * i)] = v;
        out[size_t(2 * i + 1)] = v;
    }
    return out;
}

// Root mean square over both channels from sample index `from` to the end. `from` must lie below
// the size, or the division is 0 / 0.
double rms(const std::vector<int16_t> &s, size_t from)
{
    double sum = 0;
    for (size_t i = from; i < s.size(); ++i)
        sum += double(s[i]) * s[i];
    return std::sqrt(sum / double(s.size() - from));
}

// A chain with every effect on, made afresh, with the program-wide echo and flanger reset.
struct FullChain {
    // Toolkit and equaliser are shared pointers because the chain is handed the same objects that
    // are set up here.
    std::shared_ptr<DspToolkit> dsp = std::make_shared<DspToolkit>();
    std::shared_ptr<Equalizer> eq = std::make_shared<Equalizer>();
    DspChain chain;

    explicit FullChain(int rate)
    {
        // The echo line and the flanger state live outside the chain. Without this reset a second
        // chain would begin with the tail of the one before, and two runs over the same input
        // could not be compared.
        modDSP::InitEcho(rate, 500, 0.4f);
        modDSP::Flanger() = modDSP::FlangerState {};
        eq->SetSampleRate(rate);
        eq->SetBands(DspChain::kBands);
        // Gains rise by 2 dB per band: band 0 gets -4 dB, band 2 stays at 0 dB and band 4 gets +4
        // dB. Centre and width come from the same function the chain offers for its own bands.
        for (int i = 0; i < DspChain::kBands; ++i) {
            DspChain::Band band;
            DspChain::eqBand(rate, i, band);
            eq->SetBand(uint8_t(i), float(i * 2 - 4), band.centreHz, band.width);
        }
        chain.setToolkit(dsp);
        chain.setEqualizer(eq);
        chain.setLowPass(dsp->CreateFilter(0, 0, 9000, float(rate), 1.5f));
        chain.setHighPass(dsp->CreateFilter(1, 0, 200, float(rate), 1.5f));
        chain.setPreampTenths(-35);
        // Walks over pointers to member functions to switch on the five effects. An effect added
        // to the chain needs its setter here, or the split test does not cover it.
        for (auto set : {&DspChain::setEchoOn, &DspChain::setLowPassOn, &DspChain::setHighPassOn,
                         &DspChain::setFlangerOn, &DspChain::setEqOn})
            (chain.*set)(true);
    }
};

} // namespace

// Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. Values far outside, such as
// 1e9, have to be limited before they are narrowed to 16 bits, or they would wrap.
TEST(OwnPlayerDsp, Clip16RoundsHalfToEvenInsideTheRangeAndClipsOutside)
{
    const struct {
        double in;
        int16_t out;
    } rows[] = {
        {0.0, 0}, {2.5, 2}, {3.5, 4}, {-2.5, -2}, {-3.5, -4}, {0.49, 0}, {32767.0, 32767}, {32767.4, 32767},
        {32768.0, 32767}, {1e9, 32767}, {-32768.0, -32768}, {-32768.4, -32768}, {-32769.0, -32768}, {-1e9, -32768},
    };
    for (const auto &r : rows)
        EXPECT_EQ(modDSP::Clip16(r.in), r.out) << r.in;
}

// The expected values are 20 * log10(|a| / 32768): 16384 is half of full scale, hence -6.0206.
// Zero has no logarithm and gives the floor of -96. The argument is an int, since 32768 does not
// fit into 16 bits.
TEST(OwnPlayerDsp, AmplitudeToDBTable)
{
    const struct {
        int amplitude;
        double db;
    } rows[] = {
        {0, -96.0}, {32768, 0.0}, {-32768, 0.0}, {16384, -6.0206}, {-16384, -6.0206}, {1, -90.3090}, {3277, -19.9995},
    };
    for (const auto &r : rows)
        EXPECT_NEAR(modDSP::AmplitudeToDB(r.amplitude), r.db, 1e-4) << r.amplitude;
}

// The line holds rate * 500 / 1000 interleaved samples. At 44100 that is 22050 samples or 11025
// stereo frames, so a repeat comes after 250 ms. At 22050 the length is 11025, an odd number, and
// left and right change places.
TEST(OwnPlayerDsp, EchoRepeatsAnImpulseAtFourTenthsInTheSameOrTheOtherChannel)
{
    const struct {
        int rate;
        int line;          // samples in the line
        bool swapsChannel; // an odd line lands each repeat in the other channel
    } rows[] = {{44100, 22050, false}, {48000, 24000, false}, {22050, 11025, true}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.rate);
        modDSP::EchoLine line;
        modDSP::InitEcho(line, r.rate, 500, 0.4f);
        ASSERT_EQ(int(line.EchoBuffer.size()), r.line);
        // Four line lengths hold the impulse and three repeats, so the index into `expected` below
        // stays between 0 and 3.
        std::vector<int16_t> block(size_t(r.line) * 4, 0);
        block[0] = 10000; // left
        // The last argument is the index of the last sample, not a count; the chain's `Process`,
        // by contrast, takes a size in bytes.
        modDSP::ApplyEcho(line, block.data(), int(block.size()) - 1);
        const int expected[] = {10000, 4000, 1600, 640};
        for (size_t i = 0; i < block.size(); ++i) {
            const bool tap = i % size_t(r.line) == 0;
            // Each repeat is 0.4 of the one before: 10000, 4000, 1600, 640. All samples between
            // the taps must be exactly 0, so noise or a shifted tap fails as well.
            EXPECT_EQ(block[i], tap ? expected[i / size_t(r.line)] : 0) << i;
        }
        // Even indexes are the left channel: an odd line puts the first repeat on the right.
        EXPECT_EQ(r.line % 2 == 1, r.swapsChannel);
    }
}

TEST(OwnPlayerDsp, EchoAndFlangerSumsClipToTheSixteenBitRange)
{
    modDSP::EchoLine line;
    modDSP::InitEcho(line, 1000, 4, 0.4f); // a line of 4 samples
    std::vector<int16_t> block = {30000, -30000, 0, 0, 30000, -30000, 0, 0};
    modDSP::ApplyEcho(line, block.data(), int(block.size()) - 1);
    // One line length later the sample meets its own echo: 30000 + 0.4 * 30000 = 42000, which
    // clips to 32767. The right channel gives -42000 and clips to -32768.
    EXPECT_EQ(block[4], 32767);
    EXPECT_EQ(block[5], -32768);

    modDSP::FlangerState f;
    f.Delay = 175;
    f.DelayStep = 0.002f;
    // With 30000 in every row, the delayed value is the same wherever the tap stands and however
    // it interpolates.
    for (auto &row : f.Buffer)
        row[0] = row[1] = 30000;
    std::vector<int16_t> loud = {30000, -32768, 12};
    modDSP::ApplyFlanger(f, loud.data(), int(loud.size()) - 1);
    EXPECT_EQ(loud[0], 32767);
    // Only the sum is clipped: 30000 - 32768 = -2768 lies within the range and must come through
    // exactly.
    EXPECT_EQ(loud[1], 30000 - 32768);
    EXPECT_EQ(loud[2], 12); // an odd last sample is left alone
}

// Covers the wrap at the low end of the 350-row buffer, where a negative delay must not turn into
// a negative row index.
TEST(OwnPlayerDsp, FlangerTapJustBelowZeroReadsTheLastRowAndTheSweepCarriesOn)
{
    modDSP::FlangerState f;
    f.Buffer[349][0] = 1000;
    f.Buffer[349][1] = -1000;
    f.Delay = -0.001f;
    f.DelayStep = -0.002f;
    int16_t pair[2] = {0, 0};
    modDSP::ApplyFlanger(f, pair, 1);
    // (1 - f) * row 349 + f * row 0 with f = -0.001
    EXPECT_EQ(pair[0], 1001);
    // Row 0 is silent, so the result is 1.001 times row 349: 1001 on the left and, with the
    // opposite sign, -1001 on the right.
    EXPECT_EQ(pair[1], -1001);
    EXPECT_EQ(f.WritePos, 1.0f);
    EXPECT_GT(f.DelayStep, 0); // below 0: the sweep turns
    // The old step is still applied in the frame that turns the sweep: -0.001 - 0.002 = -0.003.
    // The delay therefore goes a little further below zero before it rises.
    EXPECT_FLOAT_EQ(f.Delay, -0.003f);

    // A fresh state starts the tap half-way and steps 0.002 per frame.
    modDSP::FlangerState fresh;
    std::vector<int16_t> block(200, 0);
    modDSP::ApplyFlanger(fresh, block.data(), int(block.size()) - 1);
    // 200 samples are 100 frames, and the sweep moves once per frame, not per sample. The
    // tolerance leaves room for float steps adding up.
    EXPECT_NEAR(fresh.Delay, 175 + 100 * 0.002, 1e-3);
    EXPECT_EQ(fresh.WritePos, 100.0f);
}

TEST(OwnPlayerDsp, ChainGivesTheSameSamplesWhateverTheBlockSplit)
{
    constexpr int rate = 44100;
    // A fixed seed gives the same noise in each run, so a failure can be repeated.
    std::mt19937 rng(99);
    std::uniform_int_distribution<int> noise(-20000, 20000);
    std::vector<int16_t> input(size_t(rate) * 2); // one second of stereo
    for (int16_t &s : input)
        s = int16_t(noise(rng));

    std::vector<int16_t> whole = input;
    {
        FullChain c(rate);
        c.chain.Process(whole.data(), int(whole.size()) * 2);
    }
    // Guards the comparison below: a chain that changed nothing would agree with itself at any
    // split.
    EXPECT_NE(whole, input);
    // Effects must carry their state from block to block. With 1021 frames the blocks end at
    // shifting places in the echo line and the flanger buffer.
    for (const int frames : {1, 7, 333, 1021}) {
        SCOPED_TRACE(frames);
        std::vector<int16_t> split = input;
        FullChain c(rate);
        size_t at = 0;
        while (at < split.size()) {
            // Cuts between frames, never between left and right. The last block may be shorter:
            // with 1021 frames, 43 full blocks leave 197 frames.
            const size_t n = std::min(size_t(frames) * 2, split.size() - at);
            c.chain.Process(split.data() + at, int(n) * 2);
            at += n;
        }
        EXPECT_EQ(split, whole);
    }
}

// Toolkit and equaliser are attached, but no effect is switched on. Noise over the full 16-bit
// range shows that nothing is scaled, rounded or clipped on the way.
TEST(OwnPlayerDsp, ChainAtRestPassesTheBlockUnchanged)
{
    auto dsp = std::make_shared<DspToolkit>();
    DspChain chain;
    chain.setToolkit(dsp);
    chain.setEqualizer(std::make_shared<Equalizer>());
    std::mt19937 rng(5);
    std::vector<int16_t> block(4096);
    for (int16_t &s : block)
        s = int16_t(std::uniform_int_distribution<int>(-32768, 32767)(rng));
    const std::vector<int16_t> before = block;
    chain.Process(block.data(), int(block.size()) * 2);
    EXPECT_EQ(block, before);
    // -3.5 dB of preamp alone scales by 10^(-3.5/20).
    chain.setPreampTenths(-35);
    // The first pass left the block as it was, so `before` is also the input of this pass. The
    // factor is about 0.668; half a unit of tolerance allows for rounding to whole samples.
    chain.Process(block.data(), int(block.size()) * 2);
    const double factor = std::pow(10.0, -3.5 / 20);
    for (size_t i = 0; i < block.size(); i += 97)
        EXPECT_NEAR(block[i], before[i] * factor, 0.5001) << i;
}

// Measures the gain as output level over input level for one sine per row. The wide tolerances
// belong to the rows deep in a filter's stop range, where only a strong cut matters; the passing
// rows are held to half a decibel or less.
TEST(OwnPlayerDsp, FiltersAndEqualiserShapeSinesAsTheirSettingsSay)
{
    constexpr int rate = 44100;
    auto dsp = std::make_shared<DspToolkit>();
    const struct {
        const char *what;
        double hz;
        int lowPass;       // 0: off
        int highPass;      // 0: off
        int eqBand;        // -1: off
        double gainDb;     // expected, within the tolerance
        double tolerance;
    } rows[] = {
        {"low-pass passes the bass", 100, 5000, 0, -1, 0.0, 0.3},
        {"low-pass cuts far above", 15000, 5000, 0, -1, -25.0, 15.0},
        {"high-pass cuts the bass", 50, 0, 2000, -1, -60.0, 20.0},
        {"high-pass passes the treble", 10000, 0, 2000, -1, 0.0, 0.5},
        {"band 2 at +6 dB on its centre", 1084.44, 0, 0, 2, 6.0, 0.3},
        {"band 2 leaves a far frequency", 80, 0, 0, 2, 0.0, 0.5},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        modDSP::InitEcho(rate, 500, 0.4f);
        DspChain chain;
        chain.setToolkit(dsp);
        auto eq = std::make_shared<Equalizer>();
        eq->SetSampleRate(rate);
        eq->SetBands(DspChain::kBands);
        if (r.eqBand >= 0) {
            DspChain::Band band;
            DspChain::eqBand(rate, r.eqBand, band);
            eq->SetBand(uint8_t(r.eqBand), 6.0f, band.centreHz, band.width);
            chain.setEqualizer(eq);
            chain.setEqOn(true);
        }
        if (r.lowPass) {
            chain.setLowPass(dsp->CreateFilter(0, 0, float(r.lowPass), rate, 1.5f));
            chain.setLowPassOn(true);
        }
        if (r.highPass) {
            chain.setHighPass(dsp->CreateFilter(1, 0, float(r.highPass), rate, 1.5f));
            chain.setHighPassOn(true);
        }
        // An amplitude of 8000 leaves headroom: +6 dB makes it about 16000, so clipping cannot
        // falsify the measured gain.
        const std::vector<int16_t> in = stereoSine(r.hz, rate, rate, 8000);
        std::vector<int16_t> out = in;
        chain.Process(out.data(), int(out.size()) * 2);
        // Leaves out the first quarter of a second, 22050 samples, while the filters swing in from
        // silence.
        const size_t settled = size_t(rate / 4) * 2;
        // The floor of 1e-9 keeps the logarithm finite if the output is fully silent.
        const double gain = 20 * std::log10(std::max(rms(out, settled), 1e-9) / rms(in, settled));
        EXPECT_NEAR(gain, r.gainDb, r.tolerance);
    }
}

// The centres run from 80 Hz to a third of the rate in equal ratios. At 44100 the top is 14700,
// the ratio is the fourth root of 183.75, about 3.68, and 80 * 3.68 gives 294.54. The width is the
// natural logarithm of that ratio, 1.3034. Labels cut off the fraction: 3992.64 Hz reads "3 kHz".
TEST(OwnPlayerDsp, EqualiserBandCentresWidthsAndLabelsPerRate)
{
    const struct {
        int rate;
        double width;
        double centres[5];
        const char *labels[5];
    } rows[] = {
        {44100, 1.303394, {80, 294.54, 1084.44, 3992.64, 14700}, {"80 Hz", "294 Hz", "1 kHz", "3 kHz", "14 kHz"}},
        {48000, 1.324579, {80, 300.85, 1131.37, 4254.64, 16000}, {"80 Hz", "300 Hz", "1 kHz", "4 kHz", "16 kHz"}},
        {22050, 1.130107, {80, 247.68, 766.81, 2374.04, 7350}, {"80 Hz", "247 Hz", "766 Hz", "2 kHz", "7 kHz"}},
    };
    for (const auto &r : rows) {
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(QStringLiteral("%1 Hz band %2").arg(r.rate).arg(i).toStdString());
            DspChain::Band band;
            ASSERT_TRUE(DspChain::eqBand(r.rate, i, band));
            EXPECT_NEAR(band.width, r.width, 1e-5);
            EXPECT_NEAR(band.centreHz, r.centres[i], 0.01);
            EXPECT_EQ(band.label, QString::fromLatin1(r.labels[i]));
        }
    }
    DspChain::Band untouched;
    // A rate of 0 leaves no range to divide into bands and is refused with false.
    EXPECT_FALSE(DspChain::eqBand(0, 1, untouched));
    const struct {
        int tenths;
        const char *label;
    } gains[] = {{0, "0 dB"}, {-35, "-3 dB"}, {-5, "0 dB"}, {5, "0 dB"}, {120, "12 dB"}, {-120, "-12 dB"}, {99, "9 dB"}};
    // Tenths of a decibel are cut towards zero, so -35 reads "-3 dB", and both -5 and 5 read "0
    // dB".
    for (const auto &g : gains)
        EXPECT_EQ(DspChain::gainLabel(g.tenths), QString::fromLatin1(g.label)) << g.tenths;
}
