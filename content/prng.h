// A small seeded generator for the content: the same numbers on every machine.
#pragma once

#include <cstdint>

namespace content {

// SplitMix64: every stream is fixed by its seed.
class Prng {
public:
    explicit Prng(std::uint64_t seed) : state_(seed) {}

    std::uint32_t Next() {
        state_ += 0x9E3779B97F4A7C15ull;
        std::uint64_t z = state_;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return std::uint32_t((z ^ (z >> 31)) >> 32);
    }
    // A value in [0, 1).
    double Unit() { return Next() / 4294967296.0; }
    double Range(double lo, double hi) { return lo + (hi - lo) * Unit(); }
    // An integer in [0, n).
    int Below(int n) { return int(Unit() * n); }
    bool Chance(double p) { return Unit() < p; }

private:
    std::uint64_t state_;
};

}  // namespace content
