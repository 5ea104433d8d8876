// The built-in random generator: single-precision values in [0, 1), reproducible for a seed; and
// the scripted source of the replay's random files, the tests and the fuzz harness.
#include <gtest/gtest.h>

#include <vector>

#include "scripted_random.h"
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

TEST(ScriptedRandomTest, HandsOutItsValuesInOrderThenTheFallbackAtEveryMiss) {
    ScriptedRandom random({0.25F, 0.75F}, 0.5F);
    int runOuts = 0;
    random.onRunOut([&runOuts] { ++runOuts; });
    EXPECT_EQ(random.left(), 2U);
    EXPECT_EQ(random.next(), 0.25F);
    random.reseed();  // the values are the sequence: reseeding changes nothing
    EXPECT_EQ(random.next(), 0.75F);
    EXPECT_EQ(runOuts, 0);
    EXPECT_EQ(random.next(), 0.5F);
    EXPECT_EQ(random.next(), 0.5F);
    EXPECT_EQ(runOuts, 2);
    EXPECT_EQ(random.draws(), 4U);
    EXPECT_EQ(random.misses(), 2U);
    EXPECT_EQ(random.left(), 0U);
    EXPECT_EQ(random.reseeds(), 1U);
    // Values pushed later come next, after any still waiting.
    random.push({0.125F});
    random.push(std::vector<float>{0.375F, 0.625F});
    EXPECT_EQ(random.left(), 3U);
    EXPECT_EQ(random.next(), 0.125F);
    EXPECT_EQ(random.next(), 0.375F);
    EXPECT_EQ(random.draws(), 6U);
    // A restart drops what was left and counts afresh.
    random.restart(std::vector<float>{0.0625F});
    EXPECT_EQ(random.draws(), 0U);
    EXPECT_EQ(random.misses(), 0U);
    EXPECT_EQ(random.reseeds(), 0U);
    EXPECT_EQ(random.next(), 0.0625F);
    EXPECT_EQ(random.next(), 0.5F);
    EXPECT_EQ(runOuts, 3);
}

TEST(ScriptedRandomTest, WithoutValuesOrAHandlerEveryDrawIsTheFallback) {
    ScriptedRandom zero;
    EXPECT_EQ(zero.next(), 0.0F);
    EXPECT_EQ(zero.misses(), 1U);
    ScriptedRandom half({}, 0.5F);
    EXPECT_EQ(half.next(), 0.5F);
}

}  // namespace
}  // namespace selvarn
