#pragma once
// DspToolkit: the spectrum, the filter factory and the gain stage of the sound library.
//
//   DspToolkit dsp;
//   dsp.FFT(512, samples, spectrum, 1);   // spectrum[k] = |X(k)|, Hann-windowed (flag 1) or not (0);
//                                         // unscaled, so a full-scale sine peaks near 32767 * N / 4
//                                         // with the window and 32767 * N / 2 without
//   auto lp = dsp.CreateFilter(0, 0, 10000, 44100, 1.5);   // 0 low-pass, 1 high-pass
//   dsp.Amplify(block, lastIndex, 3.0f, 0);                // 0 dB returns at once
//
// Points that are not a power of two go through a plain DFT (slow, but right).

#include "platform/sound/sound_interfaces.h"

#include <complex>
#include <vector>

class DspToolkit : public IDspToolkit {
public:
    void FFT(int points, const int16_t *samples, float *spectrum, int flag) override;
    std::shared_ptr<IAudioFilter> CreateFilter(int kind, int reserved, float cutoffHz, float sampleRate,
                                               float q) override;
    void Amplify(int16_t *block, int lastIndex, float gainDb, int reserved) override;

private:
    std::vector<std::complex<double>> m_work; // reused between calls
};
