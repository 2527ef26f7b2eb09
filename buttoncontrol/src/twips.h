#pragma once

// Measures of the control: twips toward the host, pixels on screen, HIMETRIC for pictures.
#include "platform/runtime/numbers.h"

#include <cmath>
#include <cstdint>

namespace Corvatile::Twips {

inline int fromPixels(double pixels)
{
    return pixelsToTwips(pixels);
}

inline int toPixels(double twips)
{
    return twipsToPixels(twips);
}

// num / den to the nearest whole number, a half to the even neighbour, exactly for any
// num that the double holds exactly (whole numbers, halves, quarters...).
inline std::int64_t roundRatio(double num, std::int64_t den)
{
    auto q = static_cast<std::int64_t>(std::floor(num / static_cast<double>(den)));
    double r = num - static_cast<double>(q) * static_cast<double>(den);
    // The division may be off by one ulp near a whole number; the remainder settles it.
    while (r < 0) {
        --q;
        r += static_cast<double>(den);
    }
    while (r >= static_cast<double>(den)) {
        ++q;
        r -= static_cast<double>(den);
    }
    const double twice = 2 * r;
    if (twice > static_cast<double>(den) || (twice == static_cast<double>(den) && (q % 2 != 0)))
        ++q;
    return q;
}

// 2540 HIMETRIC = 1440 twips, to the nearest whole twip.
inline std::int64_t fromHimetric(std::int64_t himetric)
{
    return roundRatio(static_cast<double>(himetric * 1440), 2540);
}

} // namespace Corvatile::Twips
