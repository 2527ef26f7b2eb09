/*
 * Computes magnitude spectra of 16-bit samples, builds low-pass and high-pass biquads, and applies
 * gain to a block in place. A spectrum call copies its input as complex numbers into a work buffer
 * held by the object, transforms it there by one of two routes chosen by length, then writes out
 * magnitudes. Since that buffer is shared, spectrum calls on one object must not overlap. Filter
 * creation and gain keep no state here.
 */
#include "platform/sound/dsp_toolkit.h"

#include "platform/sound/audio_filter.h"
#include "platform/sound/biquad.h"

#include <cmath>
#include <numbers>

namespace {

bool isPowerOfTwo(int n)
{
    // A power of two has a single set bit, so 8 & 7 is 0 while 6 & 5 leaves 4.
    return n > 0 && (n & (n - 1)) == 0;
}

// In-place iterative radix-2 transform.
void fftRadix2(std::vector<std::complex<double>> &a)
{
    const size_t n = a.size();
    // Puts the input in bit-reversed order, with j as the reversed i: for n = 8, i = 1, 2, 3 gives
    // j = 4, 2, 6. Swapping only when i < j keeps a pair from being swapped back.
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const double angle = -2 * std::numbers::pi / static_cast<double>(len);
        const std::complex<double> step(std::cos(angle), std::sin(angle));
        for (size_t start = 0; start < n; start += len) {
            std::complex<double> w(1, 0);
            for (size_t k = 0; k < len / 2; ++k) {
                // Both inputs are read before either slot is overwritten.
                const std::complex<double> u = a[start + k];
                const std::complex<double> v = a[start + k + len / 2] * w;
                a[start + k] = u + v;
                a[start + k + len / 2] = u - v;
                w *= step;
            }
        }
    }
}

void plainDft(std::vector<std::complex<double>> &a)
{
    const size_t n = a.size();
    std::vector<std::complex<double>> out(n);
    for (size_t k = 0; k < n; ++k) {
        std::complex<double> sum;
        for (size_t t = 0; t < n; ++t) {
            // The root repeats every n steps, so the remainder keeps angles within one turn and
            // precise: n = 6, k = 5, t = 4 uses 2, not 20.
            const double angle = -2 * std::numbers::pi * static_cast<double>(k * t % n) / static_cast<double>(n);
            sum += a[t] * std::complex<double>(std::cos(angle), std::sin(angle));
        }
        out[k] = sum;
    }
    a.swap(out);
}

} // namespace

void DspToolkit::FFT(int points, const int16_t *samples, float *spectrum, int flag)
{
    if (points <= 0 || !samples || !spectrum)
        return;
    m_work.resize(static_cast<size_t>(points));
    for (int i = 0; i < points; ++i) {
        // The window divides by points - 1, hence the exception for a single point.
        double x = samples[i];
        if (flag == 1 && points > 1)
            x *= 0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / (points - 1));
        m_work[static_cast<size_t>(i)] = {x, 0};
    }
    if (isPowerOfTwo(points))
        fftRadix2(m_work);
    else
        plainDft(m_work);
    // Writes all points values, so spectrum needs that much room, not half.
    for (int k = 0; k < points; ++k)
        spectrum[k] = static_cast<float>(std::abs(m_work[static_cast<size_t>(k)]));
}

std::shared_ptr<IAudioFilter> DspToolkit::CreateFilter(int kind, int /*reserved*/, float cutoffHz, float sampleRate,
                                                       float q)
{
    switch (kind) {
    case 0:
        return std::make_shared<BiquadFilter>(BiquadFilter::Kind::LowPass, cutoffHz, sampleRate, q);
    case 1:
        return std::make_shared<BiquadFilter>(BiquadFilter::Kind::HighPass, cutoffHz, sampleRate, q);
    // Callers must expect null for any other kind.
    default:
        return nullptr;
    }
}

void DspToolkit::Amplify(int16_t *block, int lastIndex, float gainDb, int /*reserved*/)
{
    // 0 dB is the preamp's resting place: it must leave every sample exactly as it was.
    if (gainDb == 0 || !block || lastIndex < 0 || !std::isfinite(gainDb))
        return;
    const double factor = std::pow(10.0, static_cast<double>(gainDb) / 20);
    // lastIndex is inclusive: 1023 covers 1024 samples.
    for (int i = 0; i <= lastIndex; ++i)
        block[i] = clipSample(block[i] * factor);
}
