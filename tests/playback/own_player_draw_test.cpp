// The own player's pictures from known samples, without a window.
#include "platform/sound/dsp_toolkit.h"
#include "playback/own_player/mod_draw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

struct Samples {
    int16_t s[modDraw::kSamples] {};
};

} // namespace

TEST(OwnPlayerDraw, BarsFallToZeroWithinNineTicksOfSilence)
{
    DspToolkit dsp;
    modDraw::BarLevels().fill(1.0);
    Samples silence;
    for (int tick = 1; tick <= 9; ++tick) {
        modDraw::UpdateBarLevels(silence.s, dsp);
        for (double level : modDraw::BarLevels())
            EXPECT_NEAR(level, std::max(0.0, 1 - 0.12 * tick), 1e-12) << tick;
    }
    for (double level : modDraw::BarLevels())
        EXPECT_EQ(level, 0.0);
}

TEST(OwnPlayerDraw, ALoudToneRaisesItsBarAndTheBarsRightOfIt)
{
    DspToolkit dsp;
    modDraw::BarLevels().fill(0.0);
    Samples tone;
    // Bin 42 (bar 8: bins 41..44), stereo interleaved as the output gives it.
    for (int i = 0; i < modDraw::kSamples; ++i)
        tone.s[i] = int16_t(std::lround(30000 * std::sin(2 * std::numbers::pi * 42 * (i / 2) / 256.0)));
    modDraw::UpdateBarLevels(tone.s, dsp);
    const auto &bars = modDraw::BarLevels();
    for (int i = 0; i < 8; ++i)
        EXPECT_LT(bars[size_t(i)], 0.05) << i;
    EXPECT_GT(bars[8], 0.2);
    // The running sum carries the tone into the bars after it, each a third of the one before.
    EXPECT_GT(bars[9], 0.0);
    EXPECT_LT(bars[9], bars[8]);
    for (double level : bars)
        EXPECT_LE(level, 1.0);

    QImage picture(115, 40, QImage::Format_RGB32);
    modDraw::DrawSpectrumBars(tone.s, dsp, picture);
    // Bar 8 is drawn from x 44 to 47, yellow to red; between the bars stays black.
    EXPECT_NE(picture.pixelColor(45, 37), QColor(Qt::black));
    EXPECT_EQ(picture.pixelColor(48, 37), QColor(Qt::black));
    EXPECT_EQ(picture.pixelColor(45, 37).red(), 255);
}

TEST(OwnPlayerDraw, PeakLevelsMoveHalfWayAndSilenceEndsAtZero)
{
    modDraw::PeakLevels() = {0, 0};
    Samples s;
    s.s[10] = 1000;    // left (even)
    s.s[11] = -32768;  // right counts 32768
    s.s[13] = 500;
    EXPECT_EQ(modDraw::UpdatePeakLevels(s.s, 2), (std::array<int, 2> {500, 16384}));
    EXPECT_EQ(modDraw::UpdatePeakLevels(s.s, 2), (std::array<int, 2> {750, 24576}));
    Samples silence;
    std::array<int, 2> level {};
    int ticks = 0;
    do {
        level = modDraw::UpdatePeakLevels(silence.s, 2);
        ++ticks;
    } while ((level[0] || level[1]) && ticks < 40);
    EXPECT_EQ(level, (std::array<int, 2> {0, 0}));
    EXPECT_LE(ticks, 17);
    // Mono: both bars show the largest sample of the whole buffer.
    EXPECT_EQ(modDraw::UpdatePeakLevels(s.s, 1), (std::array<int, 2> {16384, 16384}));

    QImage picture(115, 40, QImage::Format_RGB32);
    Samples loudLeft;
    loudLeft.s[0] = 32767;
    modDraw::PeakLevels() = {32767, 0};
    modDraw::DrawPeakMeter(loudLeft.s, 2, picture);
    EXPECT_EQ(picture.pixelColor(5, 5), QColor(255, 0, 0));  // left bar, red at full level
    EXPECT_EQ(picture.pixelColor(5, 15), QColor(Qt::black)); // right bar too short to draw
}

TEST(OwnPlayerDraw, OscilloscopeStaysInsideItsBufferAtAnyWidth)
{
    Samples s;
    for (int i = 0; i < modDraw::kSamples; ++i)
        s.s[i] = int16_t(i < 256 ? 5000 : -5000);
    const struct {
        int width;
        int step;
    } rows[] = {{115, 4}, {131, 4}, {200, 3}, {400, 1}, {1022, 1}, {1023, 1}, {3000, 1}, {2, 256}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.width);
        const std::vector<QPoint> points = modDraw::OscilloscopePoints(s.s, r.width, 40);
        ASSERT_GE(points.size(), 3u);
        EXPECT_EQ(points.front(), QPoint(0, 20));
        const int columns = int(points.size()) - 3;
        EXPECT_LE(columns * r.step, modDraw::kSamples);
        EXPECT_LE(columns, std::max(0, r.width - 3));
        // The largest sample (5000) reaches mid + (mid - 2).
        if (columns > 0) {
            EXPECT_EQ(points[1].y(), 38);
        }
        const QPoint last = points[points.size() - 2];
        EXPECT_EQ(last, QPoint(columns + 1, 20));
        EXPECT_EQ(points.back(), QPoint(columns + 2, 20));
    }
    // Silence keeps the line in the middle.
    Samples silence;
    for (const QPoint &p : modDraw::OscilloscopePoints(silence.s, 115, 40))
        EXPECT_EQ(p.y(), 20);
}
