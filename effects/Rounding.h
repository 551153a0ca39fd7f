#pragma once
// Rounding to the nearest integer with halves to even, as nearbyint does in the default rounding mode, but
// inline: adding and removing 2^52 (2^23 for floats) leaves exactly that rounding to the hardware.
// Values too large for the trick are whole numbers already and are returned unchanged; NaN stays NaN;
// a negative value that rounds to zero gives +0 rather than -0.
#include <cmath>

inline double RoundHalfEven(double value)
{
    constexpr double kShift = 4503599627370496.0; // 2^52
    if (!(std::fabs(value) < kShift))
        return value;
    double shift = std::copysign(kShift, value);
    return (value + shift) - shift;
}

inline float RoundHalfEven(float value)
{
    constexpr float kShift = 8388608.0f; // 2^23
    if (!(std::fabs(value) < kShift))
        return value;
    float shift = std::copysign(kShift, value);
    return (value + shift) - shift;
}
