#pragma once

// The sound card's mixer as the program sees it: a speaker and a microphone volume and the
// two channel levels of the wave output, every value on the 0..65535 scale whatever the
// card's own range is.
//
//   std::unique_ptr<MixerBackend> m = MixerBackends::create();
//   if (m->open() == 0) { m->setVolume(MixerBackend::Line::Speaker, 32768); }
//
// Tests put a fake in place with MixerBackends::setFactory.

#include <functional>
#include <memory>
#include <optional>

class MixerBackend {
public:
    enum class Line { Speaker, Microphone };
    struct Range {
        long minimum = 0;
        long maximum = 0;
    };
    struct Levels {
        int left = 0;
        int right = 0;
    };
    static constexpr long kScaleMax = 65535;

    virtual ~MixerBackend() = default;
    // Opens (again) the mixer; 0 on success, else a negative error code.
    virtual int open() = 0;
    // False when the machine has no sound card at all (nothing to control).
    virtual bool hasSoundHardware() const = 0;
    // The bounds of a line's volume control; none when the line has no volume control.
    virtual std::optional<Range> range(Line line) = 0;
    // The value of one channel; none when it cannot be read.
    virtual std::optional<long> volume(Line line) = 0;
    // Writes the value to every channel of the line.
    virtual bool setVolume(Line line, long value) = 0;
    // The wave output's left and right levels; none when there is no wave control.
    virtual std::optional<Levels> waveLevels() = 0;
    virtual bool setWaveLevels(Levels levels) = 0;
};

namespace MixerBackends {

using Factory = std::function<std::unique_ptr<MixerBackend>()>;
// A new backend: ALSA on "default", or what the factory set last makes.
std::unique_ptr<MixerBackend> create();
// An empty factory puts ALSA back.
void setFactory(Factory factory);

// Scaling between a control's own range and 0..65535 (rounded half to even).
long toScale(long raw, long minimum, long maximum);
long fromScale(long value, long minimum, long maximum);

} // namespace MixerBackends
