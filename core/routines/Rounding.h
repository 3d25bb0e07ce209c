#pragma once
#include <cmath>

// The one rounding of the program: to the nearest whole number, a half going to the even
// neighbour (12.5 -> 12, 13.5 -> 14, -2.5 -> -2).
inline double roundHalfEven(double x)
{
    const double f = std::floor(x);
    const double diff = x - f;
    if (diff > 0.5)
        return f + 1;
    if (diff < 0.5)
        return f;
    return std::fmod(f, 2.0) == 0.0 ? f : f + 1;
}
