#include "platform/core/random.h"

#include <chrono>
#include <random>

namespace platform {
namespace {
struct Gen {
    uint64_t seed = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    std::mt19937_64 engine{seed};
};
Gen& gen() {
    static Gen g;
    return g;
}
}  // namespace

void Random::Seed(uint64_t s) {
    gen().seed = s;
    gen().engine.seed(s);
}
uint64_t Random::seed() { return gen().seed; }

int Random::Range(int min, int max) {
    if (min >= max) return min;
    std::uniform_int_distribution<int> d(min, max - 1);
    return d(gen().engine);
}

float Random::Range(float min, float max) {
    if (min >= max) return min;
    return min + (max - min) * Value();
}

float Random::Value() {
    // 24 random bits over 2^24 - 1 so both ends are reachable.
    uint64_t bits = gen().engine() >> 40;
    return static_cast<float>(static_cast<double>(bits) / static_cast<double>((1u << 24) - 1));
}

}  // namespace platform
