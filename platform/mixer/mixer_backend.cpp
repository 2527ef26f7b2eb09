/*
 * Chooses the mixer implementation and converts between a control's raw range and the common
 * scale, clamping input that lies outside.
 */
#include "platform/mixer/mixer_backend.h"

#include "platform/mixer/alsa_mixer.h"

#include <algorithm>
#include <cmath>

namespace MixerBackends {

namespace {
Factory &factory()
{
    // Built on first use, so setFactory works even during static initialisation.
    static Factory f;
    return f;
}
} // namespace

std::unique_ptr<MixerBackend> create()
{
    if (factory())
        return factory()();
    return std::make_unique<AlsaMixer>();
}

void setFactory(Factory f)
{
    factory() = std::move(f);
}

long toScale(long raw, long minimum, long maximum)
{
    if (maximum <= minimum)
        return 0;
    raw = std::clamp(raw, minimum, maximum);
    // Raw 44 in 0..87 gives 33144; the maximum gives exactly 65535.
    return long(std::nearbyint(double(raw - minimum) * MixerBackend::kScaleMax / double(maximum - minimum)));
}

long fromScale(long value, long minimum, long maximum)
{
    if (maximum <= minimum)
        return minimum;
    value = std::clamp(value, 0L, MixerBackend::kScaleMax);
    return minimum + long(std::nearbyint(double(value) * double(maximum - minimum) / MixerBackend::kScaleMax));
}

} // namespace MixerBackends
