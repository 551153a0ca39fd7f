/*
 * Evaluates the damped curves in single precision, going through double only for the library's
 * root, exponential and cosine.
 */
#include "effects/Motion.h"

#include <cmath>

namespace Motion {

float CUnderDamp::Evaluate(float t) const
{
    // decay must not exceed omega: the root of a negative difference is NaN, and so is the result.
    float frequency = static_cast<float>(std::sqrt(static_cast<double>(omega * omega - decay * decay)));
    float envelope = static_cast<float>(std::exp(static_cast<double>(-decay * t)));
    float wave = static_cast<float>(std::cos(static_cast<double>(frequency * t + phase)));
    return amplitude * envelope * wave;
}

float CCriticalDamp::Evaluate(float t) const
{
    float envelope = static_cast<float>(std::exp(static_cast<double>(-decay * t)));
    return envelope * (c2 * t + c1);
}

} // namespace Motion
