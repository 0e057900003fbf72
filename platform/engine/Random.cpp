/*
 * Generates repeatable random numbers from two 64-bit words of state. Seed fills both words,
 * NextU32 advances them by one step, and Value, Float and Int map its output to their ranges, so
 * an extra or missing draw shifts all later results.
 */
#include "platform/engine/Random.h"

#include <utility>

namespace dt {
namespace {
std::uint64_t SplitMix(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
std::uint64_t Rotl(std::uint64_t x, int k) {
    return (x << k) | (x >> (64 - k));
}
}  // namespace

void Random::Seed(std::uint64_t seed) {
    // xoroshiro128** seeded through splitmix64, which never yields the all-zero state.
    state_[0] = SplitMix(seed);
    state_[1] = SplitMix(seed);
}

std::uint32_t Random::NextU32() {
    const std::uint64_t s0 = state_[0];
    std::uint64_t s1 = state_[1];
    const std::uint64_t result = Rotl(s0 * 5, 7) * 9;
    s1 ^= s0;
    state_[0] = Rotl(s0, 24) ^ s1 ^ (s1 << 16);
    state_[1] = Rotl(s1, 37);
    return static_cast<std::uint32_t>(result >> 32);
}

float Random::Value() {
    // 24 bits fit a float exactly, so the largest result stays below 1.
    return static_cast<float>(NextU32() >> 8) * (1.0f / 16777216.0f);
}

float Random::Float(float min, float max) {
    if (min > max) std::swap(min, max);
    // Dividing by 2^24 - 1 lets the largest draw, 16777215, reach max.
    const float unit = static_cast<float>(NextU32() >> 8) * (1.0f / 16777215.0f);  // [0, 1]
    const float value = min + (max - min) * unit;
    // Rounding in the sum may land just above max.
    return value > max ? max : value;
}

int Random::Int(int min, int maxExclusive) {
    // An empty range takes no draw.
    if (maxExclusive <= min) return min;
    // Widened first, since the difference can exceed an int.
    const auto range = static_cast<std::uint32_t>(static_cast<std::int64_t>(maxExclusive) - min);
    // Lemire's multiply-and-reject: unbiased and the same on every machine.
    std::uint64_t m = static_cast<std::uint64_t>(NextU32()) * range;
    auto low = static_cast<std::uint32_t>(m);
    if (low < range) {
        // This is 2^32 mod range: for 3 it is 1, so only low == 0 draws again.
        const std::uint32_t threshold = (0u - range) % range;
        while (low < threshold) {
            m = static_cast<std::uint64_t>(NextU32()) * range;
            low = static_cast<std::uint32_t>(m);
        }
    }
    return static_cast<int>(static_cast<std::int64_t>(min) + static_cast<std::int64_t>(m >> 32));
}

Random& Random::Shared() {
    static Random shared(0);
    return shared;
}

}  // namespace dt
