// Integer draws must be the same with every standard library: races are pinned by seed, and the
// browser build links another one. The pinned table is also checked by the browser test.
#include "platform/core/random.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>

using namespace platform;

namespace {

struct PinnedDraws {
    int min, max;
    int draws[4];
};

// Seed 20261225, ranges drawn one after another from the same engine.
constexpr uint64_t kSeed = 20261225;
constexpr PinnedDraws kPinned[] = {
    {0, 10, {2, 5, 9, 0}},
    {-50, 50, {-38, 1, -38, 33}},
    {0, 1000000, {728415, 577930, 580094, 593543}},
    {INT_MIN, INT_MAX, {-1020615935, 666700359, 663000124, 1238542813}},
    {7, 8, {7, 7, 7, 7}},
    {0, 3, {0, 2, 1, 0}},
};

}  // namespace

TEST(RandomDraws, PinnedSequenceForASeed) {
    Random::Seed(kSeed);
    for (const PinnedDraws& p : kPinned)
        for (int expected : p.draws)
            EXPECT_EQ(Random::Range(p.min, p.max), expected) << p.min << ".." << p.max;
}

#if defined(__GLIBCXX__)
// The draws match libstdc++'s own distribution over many seeds and ranges, the rejection path
// included (spans just above a power of two reject most often).
TEST(RandomDraws, MatchTheNativeDistribution) {
    const struct {
        int min, max;
    } ranges[] = {{0, 2},       {-3, 4},        {0, (1 << 30) + 1}, {INT_MIN, INT_MAX},
                  {INT_MIN, 0}, {-1000000, 17}, {1, 1 << 20},       {0, INT_MAX}};
    for (uint64_t seed : {1ull, 99ull, 0xdeadbeefull}) {
        std::mt19937_64 reference(seed);
        Random::Seed(seed);
        for (int round = 0; round < 200; ++round) {
            for (const auto& r : ranges) {
                std::uniform_int_distribution<int> d(r.min, r.max - 1);
                ASSERT_EQ(Random::Range(r.min, r.max), d(reference)) << "seed " << seed << " round " << round;
            }
        }
    }
}
#endif

TEST(RandomDraws, BoundedDrawStaysBelowTheSpanAndRejectsTheBiasedProducts) {
    // A span of 2^63 + 1 rejects almost half of the engine outputs; every value stays in range.
    std::mt19937_64 a(5), b(5);
    const uint64_t span = (1ull << 63) + 1;
    int consumed = 0;
    for (int i = 0; i < 1000; ++i) {
        const uint64_t v = BoundedDraw(a, span);
        ASSERT_LT(v, span);
        (void)v;
    }
    // The second engine counts the outputs a used: more than one per draw means rejections ran.
    while (b != a && consumed < 100000) {
        b();
        ++consumed;
    }
    EXPECT_GT(consumed, 1200);
    EXPECT_LT(consumed, 3000);
}
