#include "platform/sound/equalizer.h"

#include <algorithm>

Equalizer::Equalizer()
    : m_mailbox(std::make_unique<SettingsMailbox<Settings>>())
    , m_state(static_cast<size_t>(kMaxChannels) * kMaxBands)
{
    m_sections.reserve(kMaxBands);
    publish();
}

Equalizer::~Equalizer() = default;

void Equalizer::publish()
{
    m_mailbox->Publish(m_writer);
}

void Equalizer::SetBands(uint8_t bands)
{
    for (int i = bands; i < m_writer.bands; ++i)
        m_writer.band[i] = {};
    m_writer.bands = bands;
    publish();
}

void Equalizer::SetSampleRate(int sampleRate)
{
    m_writer.sampleRate = sampleRate;
    publish();
}

void Equalizer::SetBand(uint8_t index, float gainDb, float centreHz, float width)
{
    if (index >= m_writer.bands)
        return;
    m_writer.band[index] = {gainDb, centreHz, width};
    publish();
}

void Equalizer::SetChannels(int channels)
{
    m_configuredChannels.store(channels > 0 ? std::min(channels, kMaxChannels) : 0, std::memory_order_relaxed);
}

void Equalizer::takeSettings()
{
    const Settings &s = m_mailbox->Front();
    m_sections.clear(); // keeps its capacity: no allocation on the audio thread
    for (int i = 0; i < s.bands; ++i) {
        const BiquadCoefficients c = BiquadCoefficients::peaking(s.band[i].gainDb, s.band[i].centreHz,
                                                                 s.band[i].width, s.sampleRate);
        if (!c.isIdentity())
            m_sections.push_back({c, i});
    }
    // A band keeps its state while its gain moves; a new rate starts every band afresh.
    if (s.sampleRate != m_rate) {
        std::fill(m_state.begin(), m_state.end(), BiquadState {});
        m_rate = s.sampleRate;
    }
}

void Equalizer::Process(int16_t *block, int lastIndex)
{
    if (m_mailbox->Fetch())
        takeSettings();
    if (!block || lastIndex < 0 || m_sections.empty())
        return;
    const int channels = effectiveChannels(m_configuredChannels.load(std::memory_order_relaxed));
    if (channels != m_channels) {
        std::fill(m_state.begin(), m_state.end(), BiquadState {});
        m_channels = channels;
        m_phase = 0;
    }
    // Band by band over a chunk of the block: every sample still meets the bands in order with
    // its channel's states, as sample by sample, while a band's states stay in registers.
    constexpr int kChunk = 256;
    double x[kChunk];
    int phase = m_phase;
    for (int from = 0; from <= lastIndex; from += kChunk) {
        const int n = std::min(kChunk, lastIndex + 1 - from);
        for (int i = 0; i < n; ++i)
            x[i] = block[from + i];
        // Two bands per pass: the second band of one sample overlaps the first of the next.
        size_t s = 0;
        for (; s + 1 < m_sections.size(); s += 2) {
            const BiquadCoefficients c1 = m_sections[s].coefficients, c2 = m_sections[s + 1].coefficients;
            BiquadState *first = stateOf(m_sections[s].band), *second = stateOf(m_sections[s + 1].band);
            StatePair pairs[kMaxChannels];
            for (int ch = 0; ch < channels; ++ch)
                pairs[ch] = {first[ch], second[ch]};
            forEachInterleaved(pairs, channels, phase, n, [&c1, &c2, &x](StatePair &p, int i) {
                x[i] = p.second.process(c2, p.first.process(c1, x[i]));
            });
            for (int ch = 0; ch < channels; ++ch) {
                first[ch] = pairs[ch].first;
                second[ch] = pairs[ch].second;
            }
        }
        if (s < m_sections.size()) {
            const BiquadCoefficients c = m_sections[s].coefficients;
            forEachInterleaved(stateOf(m_sections[s].band), channels, phase, n,
                               [&c, &x](BiquadState &state, int i) { x[i] = state.process(c, x[i]); });
        }
        for (int i = 0; i < n; ++i)
            block[from + i] = clipSample(x[i]);
        phase = (phase + n % channels) % channels;
    }
    m_phase = phase;
}
