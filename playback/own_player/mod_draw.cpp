/*
 * Turns one buffer of samples into a spectrum, an oscilloscope trace or a peak meter, painted into
 * the caller's image. The drawing functions leave the sample maths to functions that do no
 * painting. Bar and peak levels are statics that move one step per update, so their speed follows
 * how often the caller draws; the oscilloscope keeps nothing between calls.
 */
#include "playback/own_player/mod_draw.h"

#include "playback/own_player/mod_dsp.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace modDraw {

namespace {

int roundEven(double v)
{
    return int(std::nearbyint(v));
}

int magnitude(int16_t s)
{
    return std::abs(int(s)); // -32768 counts as 32768
}

// 0 gives yellow and 1 red; the clamp keeps the green part valid for levels outside that range.
QColor yellowToRed(double v)
{
    return QColor(255, std::clamp(roundEven(255 - 255 * v), 0, 255), 0);
}

// A GDI rectangle: right and bottom are outside it; nothing when it is empty.
void fillGdiRect(QPainter &p, int left, int top, int right, int bottom, const QColor &colour)
{
    if (right > left && bottom > top)
        p.fillRect(left, top, right - left, bottom - top, colour);
}

} // namespace

std::array<double, kBars> &BarLevels()
{
    static std::array<double, kBars> levels {};
    return levels;
}

std::array<int, 2> &PeakLevels()
{
    static std::array<int, 2> levels {};
    return levels;
}

void UpdateBarLevels(const int16_t *samples, IDspToolkit &dsp)
{
    std::array<double, kBars> &bars = BarLevels();
    for (double &b : bars)
        b = std::max(0.0, b - 0.12);
    float spectrum[kSamples] {};
    dsp.FFT(kSamples, samples, spectrum, 1);
    // Dividing by tan(1 / sqrt(k + 1)) lifts the higher bins.
    for (int k = 0; k <= 256; ++k) {
        double v = std::fabs(spectrum[k] / std::tan(1 / std::sqrt(k + 1.0))) * 0.00003;
        v = std::min(v, 50.0);
        spectrum[k] = float(v / 50);
    }
    // The running sum carries part of each bar into the next ones.
    float s = 0;
    // Bar i sums bins 5i + 1 to 5i + 4, so the last bar ends at bin 94.
    for (int i = 0; i < kBars; ++i) {
        for (int j = 1; j <= 4; ++j)
            s += spectrum[5 * i + j];
        // Four full bins give the first bar 4 / 3 * cos(1) = 0.72 and the second (0.72 + 4) / 3 *
        // cos(0.5) = 1.38; the cap below limits the bar, not the running sum.
        s = float(s / 3 * std::cos(1.0 / (i + 1)));
        if (bars[size_t(i)] < s)
            bars[size_t(i)] = s;
        if (bars[size_t(i)] > 1)
            bars[size_t(i)] = 1;
    }
}

std::vector<QPoint> OscilloscopePoints(const int16_t *samples, int width, int height)
{
    const int h = height;
    const int mid = h / 2;
    int m = 0;
    for (int i = 0; i < kSamples; ++i)
        m = std::max(m, magnitude(samples[i]));
    // Silence would otherwise divide by zero below; its sums are 0, so it draws flat.
    if (m == 0)
        m = 10000;
    // At least one sample per column, and never past the buffer's end: a wide picture shows
    // the whole buffer and then a flat line.
    const int upper = kSamples - 1;
    const int step = std::max(1, width > 0 ? roundEven(double(upper) / width) : 1);
    std::vector<QPoint> points {QPoint(0, mid)};
    int j = 0;
    int x = 1;
    for (; x <= roundEven(width - 3.0); ++x) {
        // Width 200 gives 511 / 200 = 2.555, so 3 samples per column: 170 columns use 510, and
        // another 3 would pass 512.
        if (j + step > kSamples)
            break;
        double sum = 0;
        for (int k = 0; k < step; ++k)
            sum += samples[j + k];
        j += step;
        // Dividing by the buffer's own peak scales quiet sound up like loud. At height 100, y
        // stays within 2 to 98, positive values lower down.
        const double v = std::clamp(sum / step / m, -1.0, 1.0);
        points.emplace_back(x, roundEven((mid - 2) * v + mid));
    }
    points.emplace_back(x, mid);
    points.emplace_back(x + 1, mid);
    return points;
}

std::array<int, 2> UpdatePeakLevels(const int16_t *samples, int channels)
{
    int largest[2] {};
    for (int i = 0; i < kSamples; ++i) {
        const int c = channels == 1 ? 0 : i % 2;
        largest[c] = std::max(largest[c], magnitude(samples[i]));
    }
    if (channels == 1)
        largest[1] = largest[0];
    std::array<int, 2> &peaks = PeakLevels();
    // A steady peak of 20000 lifts a level from 0 to 10000, 15000, 17500; in silence 1 falls to 0,
    // since 0.5 rounds to even.
    for (int c = 0; c < 2; ++c)
        peaks[size_t(c)] = roundEven((largest[c] + peaks[size_t(c)]) / 2.0);
    return peaks;
}

void DrawSpectrumBars(const int16_t *samples, IDspToolkit &dsp, QImage &picture)
{
    UpdateBarLevels(samples, dsp);
    // The levels move on even without a picture to show them; a null image takes no painter.
    if (picture.isNull())
        return;
    picture.fill(Qt::black);
    QPainter p(&picture);
    const double H = picture.height();
    const std::array<double, kBars> &bars = BarLevels();
    for (int i = 0; i < kBars; ++i) {
        const double v = bars[size_t(i)];
        // At height 100 a level of 0.5 starts at 47, and a level of 0 at 97, which leaves a line
        // one pixel high above the bottom edge, 98.
        const int top = std::max(2, std::min(roundEven(H), roundEven(H - H * v)) - 3);
        fillGdiRect(p, 5 * i + 4, top, 5 * i + 8, roundEven(H - 2), yellowToRed(v));
    }
}

void DrawOscilloscope(const int16_t *samples, QImage &picture)
{
    if (picture.isNull())
        return;
    picture.fill(Qt::black);
    const std::vector<QPoint> points = OscilloscopePoints(samples, picture.width(), picture.height());
    QPainter p(&picture);
    p.setPen(QColor(255, 255, 113));
    p.drawPolyline(points.data(), int(points.size()));
}

void DrawPeakMeter(const int16_t *samples, int channels, QImage &picture)
{
    // Runs before the null check, so the levels move on without a picture.
    const std::array<int, 2> level = UpdatePeakLevels(samples, channels);
    if (picture.isNull())
        return;
    picture.fill(Qt::black);
    QPainter p(&picture);
    const double W = picture.width();
    for (int c = 0; c < 2; ++c) {
        const int top = c == 0 ? 4 : 14;
        // At width 200 a level of 32768 ends at x = 156; 2400 or less ends at 4 or before, and
        // nothing is drawn.
        fillGdiRect(p, 4, top, roundEven(level[size_t(c)] / 40000.0 * W - 8), top + 6,
                    yellowToRed(level[size_t(c)] / 32767.0));
    }
    p.setPen(Qt::white);
    const QFontMetrics metrics(p.font());
    int top = 1;
    for (int c = 0; c < 2; ++c) {
        // Truncated toward zero: 16384 is -6.02 dB and reads -6.
        const QString text =
            QString::number(int(std::trunc(modDSP::AmplitudeToDB(level[size_t(c)])))) + QStringLiteral(" dB");
        const int w = metrics.horizontalAdvance(text);
        const int h = metrics.height();
        // A GDI box: x from W - width to W, y from top to top + height, both ends outside.
        const QRect box(QPoint(roundEven(W - w), top), QPoint(roundEven(W) - 1, top + h - 1));
        p.drawText(box, Qt::AlignCenter, text);
        top += h;
    }
}

} // namespace modDraw
