/*
 * Runs one biquad section per channel over interleaved 16-bit blocks, in place. SetParameters and
 * SetChannels only leave values behind, in a mailbox and an atomic. Process picks them up at the
 * start of a block and designs the coefficients there, so the filter state is touched by the
 * processing thread alone.
 */
#include "platform/sound/audio_filter.h"

BiquadFilter::BiquadFilter(Kind kind, float cutoffHz, float sampleRate, float q)
    : m_kind(kind)
{
    SetParameters(cutoffHz, sampleRate, q);
}

void BiquadFilter::SetParameters(float cutoffHz, float sampleRate, float q)
{
    m_parameters.Publish(Parameters {cutoffHz, sampleRate, q});
}

void BiquadFilter::SetChannels(int channels)
{
    // Zero is stored for "not set", which makes effectiveChannels fall back to the block's own
    // count.
    m_configuredChannels.store(channels > 0 ? std::min(channels, kMaxChannels) : 0, std::memory_order_relaxed);
}

void BiquadFilter::Process(int16_t *block, int lastIndex)
{
    if (m_parameters.Fetch()) {
        const Parameters &p = m_parameters.Front();
        m_coefficients = m_kind == Kind::LowPass ? BiquadCoefficients::lowPass(p.cutoffHz, p.sampleRate, p.q)
                                                 : BiquadCoefficients::highPass(p.cutoffHz, p.sampleRate, p.q);
        if (p.sampleRate != m_rate)
            m_state.fill({});
        m_rate = p.sampleRate;
    }
    if (!block || lastIndex < 0)
        return;
    const int channels = std::min(effectiveChannels(m_configuredChannels.load(std::memory_order_relaxed)), kMaxChannels);
    // The count can change with any block. The phase must restart with it, since an old phase of 5
    // would lie outside a stereo frame.
    if (channels != m_channels) {
        m_state.fill({});
        m_channels = channels;
        m_phase = 0;
    }
    if (m_rate <= 0)
        return; // no usable design: pass the block through
    // The channel phase carries over, so a block may end inside a frame.
    const BiquadCoefficients c = m_coefficients;
    forEachInterleaved(m_state.data(), channels, m_phase, lastIndex + 1,
                       [&c, block](BiquadState &state, int i) { block[i] = clipSample(state.process(c, block[i])); });
    // Five stereo samples from phase 0 give (0 + 5 % 2) % 2 = 1, so the next block begins with the
    // right channel.
    m_phase = (m_phase + (lastIndex + 1) % channels) % channels;
}
