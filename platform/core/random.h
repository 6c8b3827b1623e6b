// The one random generator, seeded from --seed (or the clock).
#pragma once

#include <cstdint>
#include <random>

namespace platform {

// A uniform draw in [0, span) from `engine` (span > 0), identical on every platform.
uint64_t BoundedDraw(std::mt19937_64& engine, uint64_t span);

class Random {
public:
    static void Seed(uint64_t seed);
    static uint64_t seed();
    // How many times Seed was called: a generator of one's own that follows the run's seed starts
    // again when this moves, even when the seed given is the same as before.
    static uint64_t seedings();
    // Integers: half-open [min, max); min itself when min >= max.
    static int Range(int min, int max);
    // Floats: inclusive [min, max].
    static float Range(float min, float max);
    // Uniform in [0, 1].
    static float Value();
};

}  // namespace platform
