// The built-in random generator: single-precision values in [0, 1), reproducible for a seed.
#include <gtest/gtest.h>

#include <vector>

#include "split_mix_random.h"

namespace selvarn {
namespace {

TEST(SplitMixRandomTest, ValuesLieInTheUnitIntervalAndNeverReachOne) {
    SplitMixRandom random(12345);
    float lowest = 1;
    float highest = 0;
    for (int i = 0; i < 200000; ++i) {
        const float value = random.next();
        ASSERT_GE(value, 0.0F);
        ASSERT_LT(value, 1.0F);
        lowest = value < lowest ? value : lowest;
        highest = value > highest ? value : highest;
    }
    // Spread over the whole interval, not stuck in a corner of it.
    EXPECT_LT(lowest, 0.001F);
    EXPECT_GT(highest, 0.999F);
}

TEST(SplitMixRandomTest, AFixedSeedGivesTheSameSequenceAndReseedingKeepsIt) {
    SplitMixRandom first(42);
    SplitMixRandom second(42);
    SplitMixRandom other(43);
    std::vector<float> a;
    std::vector<float> b;
    std::vector<float> c;
    for (int i = 0; i < 10; ++i) {
        a.push_back(first.next());
        second.reseed();  // a fixed seed ignores the clock
        b.push_back(second.next());
        c.push_back(other.next());
    }
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

}  // namespace
}  // namespace selvarn
