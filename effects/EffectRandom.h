#pragma once
// The process-wide random generator of the effects: values 0 to 32767, reseeded srand-style. The C
// library's rand has a far larger range here, which would break every formula written for 32767.
#include <cstdint>

constexpr int kEffectRandMax = 32767;

// Restarts the sequence from seed; the same seed gives the same sequence.
void EffectSrand(std::uint32_t seed);
// The next value, 0 to kEffectRandMax.
int EffectRand();
// Seeds with the current calendar time in seconds.
void EffectSrandFromTime();

// A transition number for the animated layout: (EffectRand() mod 78) + 2, drawn again while it is 25
// (the plain fade), 77 or 78 (blur and wave, the slowest); so 2 to 79 without those three.
std::uint32_t PickTransitionNumber();
