#include "playback/own_player/mod_dsp.h"

#include <cmath>

namespace modDSP {

double AmplitudeToDB(int amplitude)
{
    if (amplitude == 0)
        return -96;
    return 20 * std::log10(std::fabs(double(amplitude)) / 32768);
}

EchoLine &Echo()
{
    static EchoLine line;
    return line;
}

FlangerState &Flanger()
{
    static FlangerState flanger;
    return flanger;
}

void InitEcho(int sampleRate, int ms, float feedback)
{
    InitEcho(Echo(), sampleRate, ms, feedback);
}

void ApplyEcho(int16_t *block, int lastIndex)
{
    ApplyEcho(Echo(), block, lastIndex);
}

void ApplyFlanger(int16_t *block, int lastIndex)
{
    ApplyFlanger(Flanger(), block, lastIndex);
}

void InitEcho(EchoLine &line, int sampleRate, int ms, float feedback)
{
    const double length = std::nearbyint(double(sampleRate) / 1000 * ms);
    // A new line: the allocation happens here, at open, never in the block callback.
    line.EchoBuffer.assign(length > 0 && length < 1e8 ? size_t(length) : 0, 0);
    line.EchoPos = 0;
    line.EchoFeedback = feedback;
}

void ApplyEcho(EchoLine &line, int16_t *block, int lastIndex)
{
    const int length = int(line.EchoBuffer.size());
    if (!block || length == 0)
        return;
    int16_t *buffer = line.EchoBuffer.data();
    int pos = line.EchoPos < length && line.EchoPos >= 0 ? line.EchoPos : 0;
    for (int i = 0; i <= lastIndex; ++i) {
        const int16_t s = Clip16(double(block[i]) + buffer[pos]);
        block[i] = s;
        // From the echoed value, so that every repeat is the feedback times the one before.
        buffer[pos] = Clip16(float(s) * line.EchoFeedback);
        if (++pos >= length)
            pos = 0;
    }
    line.EchoPos = pos;
}

void ApplyFlanger(FlangerState &f, int16_t *block, int lastIndex)
{
    constexpr int rows = FlangerState::kRows;
    if (f.Delay == 0)
        f.Delay = rows / 2.0f;
    if (f.DelayStep == 0)
        f.DelayStep = 0.002f;
    if (!block)
        return;
    // Pairs of samples (channel 0, channel 1), also for a single-channel stream; an odd last
    // sample is left alone. The sweep and the write position stay far inside the int range, so
    // casts stand in for libm's floor, trunc and nearbyint, a call each per frame otherwise.
    float delay = f.Delay, step = f.DelayStep, writePos = f.WritePos;
    for (int i = 0; i + 1 <= lastIndex; i += 2) {
        const int whole = int(delay); // toward zero
        const int below = float(whole) > delay ? whole - 1 : whole;
        const int w = int(nearestEven(writePos));
        int r = (below + w) % rows;
        if (r < 0)
            r += rows;
        const int r2 = (r + 1) % rows;
        const float frac = delay - float(whole);
        for (int c = 0; c < 2; ++c) {
            const float x = block[i + c];
            const float y = (1 - frac) * f.Buffer[r][c] + frac * f.Buffer[r2][c] + x;
            f.Buffer[w][c] = x;
            block[i + c] = Clip16(y);
        }
        writePos += 1;
        if (writePos >= rows)
            writePos = 0;
        delay += step;
        if (delay < 0 || delay > rows)
            step = -step;
    }
    f.Delay = delay;
    f.DelayStep = step;
    f.WritePos = writePos;
}

} // namespace modDSP
