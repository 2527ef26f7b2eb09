#pragma once
// modDSP: the player's own effects (echo line, flanger) and the sample helpers they share.
//
//   modDSP::InitEcho(44100, 500, 0.4f);       // at every open, while no block is processed
//   modDSP::ApplyEcho(block, lastIndex);      // per block, in place (the output's worker)
//   modDSP::ApplyFlanger(block, lastIndex);   // per block, in place
//   modDSP::Clip16(40000.0) == 32767;  modDSP::AmplitudeToDB(32768) == 0.0
//
// The echo line and the flanger live as long as the program: the flanger's sweep carries on
// from file to file, the echo line is renewed by InitEcho. Both are touched by one thread at a
// time (the output's worker while it runs, the UI thread at open when it does not).

#include "platform/sound/biquad.h"

#include <cstdint>
#include <vector>

namespace modDSP {

struct EchoLine {
    std::vector<int16_t> EchoBuffer;
    int EchoPos = 0;
    float EchoFeedback = 0;
};

struct FlangerState {
    static constexpr int kRows = 350;
    float WritePos = 0;
    float Buffer[kRows + 1][2] {};
    float Delay = 0;
    float DelayStep = 0;
};

// The 16-bit range, rounding half to even inside it.
inline int16_t Clip16(double value)
{
    return clipSample(value);
}
// 20 log10(|a| / 32768); -96 for silence.
double AmplitudeToDB(int amplitude);

// The program's own line and flanger.
EchoLine &Echo();
FlangerState &Flanger();

void InitEcho(int sampleRate, int ms, float feedback);
void ApplyEcho(int16_t *block, int lastIndex);
void ApplyFlanger(int16_t *block, int lastIndex);

// The same on a line or flanger of the caller's.
void InitEcho(EchoLine &line, int sampleRate, int ms, float feedback);
void ApplyEcho(EchoLine &line, int16_t *block, int lastIndex);
void ApplyFlanger(FlangerState &flanger, int16_t *block, int lastIndex);

} // namespace modDSP
