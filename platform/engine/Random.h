#pragma once
// Random: a seeded source of random numbers that gives the same sequence for
// the same seed on every machine (its own generator and range mapping, not the
// standard library's distributions, whose results differ between libraries).
// Random::Shared() is the game's source; the program seeds it (--seed) and the
// engine's test reset seeds it with 0.
//
// Limits: not for secrets; one instance is not safe to share between threads.
#include <cstdint>

namespace dt {

class Random {
public:
    explicit Random(std::uint64_t seed = 0) { Seed(seed); }
    void Seed(std::uint64_t seed);

    std::uint32_t NextU32();
    // In [0, 1).
    float Value();
    // In [min, max] (the bounds swapped when given the wrong way round).
    float Float(float min, float max);
    // In [min, maxExclusive); min when the range is empty.
    int Int(int min, int maxExclusive);

    static Random& Shared();

private:
    std::uint64_t state_[2];
};

}  // namespace dt
