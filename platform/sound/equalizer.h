#pragma once
// Equalizer: a cascade of peaking biquads, one per band, one state per channel and band.
//
//   Equalizer eq;  eq.SetSampleRate(44100);  eq.SetBands(5);
//   eq.SetBand(0, 6.0f, 80.0f, std::log(3.68f));  // gain dB, centre Hz, width = ln(centre ratio)
//   eq.Process(block, lastIndex);                 // in place; bands at 0 dB cost nothing
//
// The setters may run on the UI thread while the output's worker calls Process: they publish a
// whole new set of bands through a mailbox, and Process takes it up at its next block. A new
// rate or channel count starts the filters from silence; a new band gain keeps their state.

#include "platform/sound/biquad.h"
#include "platform/sound/settings_mailbox.h"
#include "platform/sound/sound_interfaces.h"

#include <atomic>
#include <memory>
#include <vector>

class Equalizer : public IEqualizer {
public:
    static constexpr int kMaxBands = 255;
    static constexpr int kMaxChannels = 8;

    Equalizer();
    ~Equalizer() override;

    void SetBands(uint8_t bands) override;
    void SetSampleRate(int sampleRate) override;
    void Process(int16_t *block, int lastIndex) override;
    void SetBand(uint8_t index, float gainDb, float centreHz, float width) override;
    void SetChannels(int channels) override;

    int Bands() const { return m_writer.bands; }
    int SampleRate() const { return m_writer.sampleRate; }

private:
    struct Band {
        float gainDb = 0;
        float centreHz = 0;
        float width = 0;
    };
    struct Settings {
        int sampleRate = 44100;
        int bands = 0;
        Band band[kMaxBands] {};
    };

    void publish();
    void takeSettings();

    Settings m_writer; // the setters' copy (one writer thread)
    std::unique_ptr<SettingsMailbox<Settings>> m_mailbox;
    std::atomic<int> m_configuredChannels {0};
    // Processing side.
    struct Section {
        BiquadCoefficients coefficients;
        int band = 0;
    };
    std::vector<Section> m_sections;   // the bands that are not flat
    struct StatePair {
        BiquadState first, second;
    };
    // The channel states of a band, one after the other.
    BiquadState *stateOf(int band) { return &m_state[static_cast<size_t>(band) * kMaxChannels]; }
    std::vector<BiquadState> m_state;  // kMaxBands x kMaxChannels
    int m_rate = 0;
    int m_channels = 0;
    int m_phase = 0;
};
