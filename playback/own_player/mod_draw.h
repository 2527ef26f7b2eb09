#pragma once
// modDraw: the player's three pictures of the samples heard now, drawn into an image.
//
//   int16_t heard[modDraw::kSamples];   out->GetPlayingSamples(heard, sizeof heard);
//   modDraw::DrawSpectrumBars(heard, dsp, picture);     // 19 bars, falling 0.12 per tick
//   modDraw::DrawOscilloscope(heard, picture);
//   modDraw::DrawPeakMeter(heard, channels, picture);   // two bars with their levels in dB
//
// The bar and peak levels live as long as the program (they carry over from file to file).
// The maths is apart from the painting (UpdateBarLevels, OscilloscopePoints, UpdatePeakLevels),
// so it is tested without a window. Everything runs on the UI thread.

#include "platform/sound/sound_interfaces.h"

#include <QImage>
#include <QPoint>

#include <array>
#include <cstdint>
#include <vector>

namespace modDraw {

constexpr int kSamples = 512;   // one tick's buffer: 1024 bytes
constexpr int kBars = 19;

std::array<double, kBars> &BarLevels();
std::array<int, 2> &PeakLevels();

// Lets every bar fall, then raises it to the spectrum of the samples.
void UpdateBarLevels(const int16_t *samples, IDspToolkit &dsp);
// The oscilloscope's polyline for a picture of width x height, from (0, mid) on.
std::vector<QPoint> OscilloscopePoints(const int16_t *samples, int width, int height);
// Moves each level half-way to the new peak (left, right) and gives the new levels.
std::array<int, 2> UpdatePeakLevels(const int16_t *samples, int channels);

void DrawSpectrumBars(const int16_t *samples, IDspToolkit &dsp, QImage &picture);
void DrawOscilloscope(const int16_t *samples, QImage &picture);
void DrawPeakMeter(const int16_t *samples, int channels, QImage &picture);

} // namespace modDraw
