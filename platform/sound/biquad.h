#pragma once
// Biquad sections for the filters and the equaliser: coefficient designs after the usual
// audio-EQ cookbook forms, a per-channel state, and the block helpers they share.
//
//   BiquadCoefficients c = BiquadCoefficients::lowPass(cutoff, rate, q);   // or highPass, peaking
//   BiquadState s;  s.process(c, x);     // one state per channel and section
//
// currentBlockChannels() is the channel count of the block the output is handing to its Samples
// callback on this thread (0 outside such a call); SoundOut sets it with BlockChannelsScope.

#include <cstdint>

struct BiquadCoefficients {
    // y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2 (a0 normalised to 1)
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;

    static BiquadCoefficients lowPass(double cutoffHz, double sampleRate, double q);
    static BiquadCoefficients highPass(double cutoffHz, double sampleRate, double q);
    // A peak of gainDb at centreHz; width is the band's width as ln(upper / lower edge).
    static BiquadCoefficients peaking(double gainDb, double centreHz, double width, double sampleRate);
    bool isIdentity() const { return b0 == 1 && b1 == 0 && b2 == 0 && a1 == 0 && a2 == 0; }
};

// Transposed direct form II, in double so that low cut-offs stay stable and quiet.
struct BiquadState {
    double z1 = 0, z2 = 0;

    double process(const BiquadCoefficients &c, double x)
    {
        const double y = c.b0 * x + z1;
        z1 = c.b1 * x - c.a1 * y + z2;
        z2 = c.b2 * x - c.a2 * y;
        return y;
    }
};

// The nearest integer, half to even (std::nearbyint in the default rounding mode), for
// |v| < 2^51. Inline and without a libm call: it runs once per sample in every stage.
inline double nearestEven(double v)
{
    // Adding 1.5 * 2^52 pushes the fraction out of the mantissa, rounding half to even in the
    // default rounding mode; the subtraction is then exact. Strict IEEE keeps the pair.
    constexpr double kShift = 6755399441055744.0;
    return (v + kShift) - kShift;
}

// Rounds half to even and clips to the 16-bit range.
inline int16_t clipSample(double v)
{
    if (v >= 32767)
        return 32767;
    if (v <= -32768)
        return -32768;
    return static_cast<int16_t>(nearestEven(v));
}

// Calls step(state, i) for the samples 0..count-1 of an interleaved block whose sample 0
// belongs to channel phase, with the state (one or more sections') of that sample's channel. Stereo keeps both states
// in registers, so the two channels' recursions overlap instead of waiting on memory.
template <typename State, typename Step>
void forEachInterleaved(State *states, int channels, int phase, int count, Step step)
{
    if (channels == 2) {
        State left = states[0], right = states[1];
        int i = 0;
        if (phase == 1 && count > 0)
            step(right, i++);
        for (; i + 1 < count; i += 2) {
            step(left, i);
            step(right, i + 1);
        }
        if (i < count)
            step(left, i);
        states[0] = left;
        states[1] = right;
        return;
    }
    int ch = phase;
    for (int i = 0; i < count; ++i) {
        step(states[ch], i);
        if (++ch == channels)
            ch = 0;
    }
}

int currentBlockChannels();

class BlockChannelsScope {
public:
    explicit BlockChannelsScope(int channels);
    ~BlockChannelsScope();
    BlockChannelsScope(const BlockChannelsScope &) = delete;
    BlockChannelsScope &operator=(const BlockChannelsScope &) = delete;

private:
    int m_previous;
};

// The channel count a filter uses for this block: its own setting, else the block's, else 2.
int effectiveChannels(int configured);
