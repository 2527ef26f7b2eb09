#pragma once

#include <cmath>
#include <cstdint>

// Whole numbers round to the nearest, an exact half to the even neighbour.
inline std::int64_t roundHalfEven(double x)
{
    return static_cast<std::int64_t>(std::nearbyint(x));
}

// Positions and sizes toward hosts are in twips: 15 per logical pixel.
constexpr int kTwipsPerPixel = 15;

inline int pixelsToTwips(double pixels)
{
    return static_cast<int>(roundHalfEven(pixels * kTwipsPerPixel));
}

inline int twipsToPixels(double twips)
{
    return static_cast<int>(roundHalfEven(twips / kTwipsPerPixel));
}
