#include "platform/core/random.h"

#include <chrono>
#include <random>

namespace platform {
namespace {

// a * b as 128 bits: returns the low half, the high half in `high`. Portable (no __int128).
uint64_t MulWide(uint64_t a, uint64_t b, uint64_t& high) {
    const uint64_t aLo = a & 0xffffffffu, aHi = a >> 32;
    const uint64_t bLo = b & 0xffffffffu, bHi = b >> 32;
    const uint64_t ll = aLo * bLo, lh = aLo * bHi, hl = aHi * bLo, hh = aHi * bHi;
    const uint64_t mid = (ll >> 32) + (lh & 0xffffffffu) + (hl & 0xffffffffu);
    high = hh + (lh >> 32) + (hl >> 32) + (mid >> 32);
    return (mid << 32) | (ll & 0xffffffffu);
}
struct Gen {
    uint64_t seed = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    std::mt19937_64 engine{seed};
    uint64_t seedings = 0;
};
Gen& gen() {
    static Gen g;
    return g;
}
}  // namespace

uint64_t BoundedDraw(std::mt19937_64& engine, uint64_t span) {
    // Multiply-and-shift with rejection of the biased low products: the same draws, one engine
    // output per value in the common case, that libstdc++'s uniform_int_distribution makes, so
    // a seed gives the same races whichever standard library the build uses.
    uint64_t high = 0;
    uint64_t low = MulWide(engine(), span, high);
    if (low < span) {
        const uint64_t threshold = (0 - span) % span;
        while (low < threshold) low = MulWide(engine(), span, high);
    }
    return high;
}

void Random::Seed(uint64_t s) {
    gen().seed = s;
    gen().engine.seed(s);
    ++gen().seedings;
}
uint64_t Random::seed() {
    return gen().seed;
}
uint64_t Random::seedings() {
    return gen().seedings;
}

int Random::Range(int min, int max) {
    if (min >= max) return min;
    // The span is taken as the standard library widens ints: sign-extended to 64 bits.
    const uint64_t span =
        static_cast<uint64_t>(static_cast<int64_t>(max)) - static_cast<uint64_t>(static_cast<int64_t>(min));
    return static_cast<int>(static_cast<uint64_t>(static_cast<int64_t>(min)) +
                            BoundedDraw(gen().engine, span));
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
