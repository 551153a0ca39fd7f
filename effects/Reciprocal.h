#pragma once
// Exact integer division by a small divisor through one multiplication: with M = ceil(2^32 / d), the
// quotient n / d is (n * M) >> 32 for every n with n * (M * d - 2^32) < 2^32, which holds for all n below
// 2^16 and d up to 2^16. Internal to the effects library.
#include <cstdint>

// ceil(2^32 / divisor) for a divisor of at least 1.
inline std::uint64_t ReciprocalOf(std::uint32_t divisor)
{
    return ((std::uint64_t{1} << 32) + divisor - 1) / divisor;
}

// n / d for n below 2^16, given ReciprocalOf(d).
inline std::uint32_t DivideByReciprocal(std::uint32_t n, std::uint64_t reciprocal)
{
    return static_cast<std::uint32_t>((n * reciprocal) >> 32);
}
