/*
 * Designs low-pass, high-pass and peaking sections, and keeps a channel count per thread for the
 * block in progress. The designs share clampFrequency and normalised, which divides by a0 so that
 * BiquadState::process needs no division per sample. BlockChannelsScope sets the count, and
 * effectiveChannels reads it for a filter without a setting of its own.
 */
#include "platform/sound/biquad.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

thread_local int t_blockChannels = 0;

// Keeps the design inside the open band (0, Nyquist) so a slider at an extreme stays stable.
double clampFrequency(double hz, double sampleRate)
{
    const double nyquist = sampleRate / 2;
    // At 44100 Hz the upper limit is 22050 * 0.9999 = 22047.795 Hz. Staying below Nyquist also
    // keeps sin(w0), a divisor in peaking, away from zero.
    return std::clamp(hz, 1.0, nyquist * 0.9999);
}

BiquadCoefficients normalised(double b0, double b1, double b2, double a0, double a1, double a2)
{
    BiquadCoefficients c;
    c.b0 = b0 / a0;
    c.b1 = b1 / a0;
    c.b2 = b2 / a0;
    c.a1 = a1 / a0;
    c.a2 = a2 / a0;
    return c;
}

BiquadCoefficients passBand(bool high, double cutoffHz, double sampleRate, double q)
{
    // The negated test catches NaN as well; default coefficients pass samples unchanged.
    if (!(sampleRate > 0))
        return {};
    if (!(q > 0))
        q = std::numbers::sqrt2 / 2;
    const double w0 = 2 * std::numbers::pi * clampFrequency(cutoffHz, sampleRate) / sampleRate;
    const double cosW = std::cos(w0);
    const double alpha = std::sin(w0) / (2 * q);
    // The low-pass numerator sums to 2 * (1 - cosW), as does the denominator, so the gain at 0 Hz
    // is 1. The high-pass numerator sums to 0, which blocks a constant offset.
    const double edge = high ? (1 + cosW) / 2 : (1 - cosW) / 2;
    const double mid = high ? -(1 + cosW) : 1 - cosW;
    return normalised(edge, mid, edge, 1 + alpha, -2 * cosW, 1 - alpha);
}

} // namespace

BiquadCoefficients BiquadCoefficients::lowPass(double cutoffHz, double sampleRate, double q)
{
    return passBand(false, cutoffHz, sampleRate, q);
}

BiquadCoefficients BiquadCoefficients::highPass(double cutoffHz, double sampleRate, double q)
{
    return passBand(true, cutoffHz, sampleRate, q);
}

BiquadCoefficients BiquadCoefficients::peaking(double gainDb, double centreHz, double width, double sampleRate)
{
    // At 0 dB the formula below gives equal but non-trivial numerator and denominator; the default
    // coefficients let isIdentity() answer true.
    if (gainDb == 0 || !(sampleRate > 0) || !(centreHz > 0))
        return {};
    if (!(width > 0))
        width = std::log(2.0); // one octave
    // The gain at the centre is a squared: 12 dB gives a = 1.995 and a gain of about 3.98.
    const double a = std::pow(10.0, gainDb / 40);
    const double w0 = 2 * std::numbers::pi * clampFrequency(centreHz, sampleRate) / sampleRate;
    const double sinW = std::sin(w0);
    // Bandwidth in octaves is width / ln 2, so the cookbook's ln(2)/2 * BW is width / 2.
    const double alpha = sinW * std::sinh(width / 2 * w0 / sinW);
    const double cosW = std::cos(w0);
    return normalised(1 + alpha * a, -2 * cosW, 1 - alpha * a, 1 + alpha / a, -2 * cosW, 1 - alpha / a);
}

int currentBlockChannels()
{
    return t_blockChannels;
}

BlockChannelsScope::BlockChannelsScope(int channels)
    : m_previous(t_blockChannels)
{
    t_blockChannels = channels;
}

BlockChannelsScope::~BlockChannelsScope()
{
    // Going back to the previous count instead of 0 lets scopes nest on one thread.
    t_blockChannels = m_previous;
}

int effectiveChannels(int configured)
{
    if (configured > 0)
        return configured;
    const int block = currentBlockChannels();
    return block > 0 ? block : 2;
}
