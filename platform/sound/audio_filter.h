#pragma once
// BiquadFilter: the low- and high-pass filter that DspToolkit::CreateFilter makes.
//
//   auto lp = toolkit.CreateFilter(0, 0, 10000, 44100, 1.5);   // IAudioFilter
//   lp->Process(block, lastIndex);          // in place, state kept between blocks, per channel
//   lp->SetParameters(8000, 44100, 1.5);    // from the UI thread while another thread processes
//
// Retuning keeps the state, so a cut-off slider moves without a click; a new channel count or
// sample rate starts from silence.

#include "platform/sound/biquad.h"
#include "platform/sound/settings_mailbox.h"
#include "platform/sound/sound_interfaces.h"

#include <array>
#include <atomic>

class BiquadFilter : public IAudioFilter {
public:
    enum class Kind { LowPass, HighPass };
    static constexpr int kMaxChannels = 8;

    BiquadFilter(Kind kind, float cutoffHz, float sampleRate, float q);

    void Process(int16_t *block, int lastIndex) override;
    void SetChannels(int channels) override;
    void SetParameters(float cutoffHz, float sampleRate, float q) override;

private:
    struct Parameters {
        float cutoffHz = 0;
        float sampleRate = 0;
        float q = 0;
    };

    Kind m_kind;
    SettingsMailbox<Parameters> m_parameters;
    std::atomic<int> m_configuredChannels {0};
    // Reader side: touched by the processing thread only.
    BiquadCoefficients m_coefficients;
    float m_rate = 0;
    int m_channels = 0;
    int m_phase = 0; // channel of the next sample
    std::array<BiquadState, kMaxChannels> m_state {};
};
