#include "effects/EffectRandom.h"

#include <atomic>
#include <ctime>

namespace {
// Linear congruential state; relaxed atomics only keep concurrent use free of data races, the sequence
// itself is meant for one thread at a time.
std::atomic<std::uint32_t> g_state{1};
}

void EffectSrand(std::uint32_t seed)
{
    g_state.store(seed, std::memory_order_relaxed);
}

int EffectRand()
{
    std::uint32_t next = g_state.load(std::memory_order_relaxed) * 214013u + 2531011u;
    g_state.store(next, std::memory_order_relaxed);
    return static_cast<int>((next >> 16) & 0x7fffu);
}

void EffectSrandFromTime()
{
    EffectSrand(static_cast<std::uint32_t>(std::time(nullptr)));
}

std::uint32_t PickTransitionNumber()
{
    int n;
    do {
        n = EffectRand() % 78 + 2;
    } while (n == 25 || n == 77 || n == 78);
    return static_cast<std::uint32_t>(n);
}
