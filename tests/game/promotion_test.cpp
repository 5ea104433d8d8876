// Climbing the ladder of ranks at the end of a turn, and winning the game.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support.h"

namespace selvarn::testing {
namespace {

// Registers two players and makes the first one current, because CheckPromotion judges the current
// player only. The console is cleared last, so a trace holds nothing but what the test itself
// causes.
struct PromotionTest : GameFixture {
    void SetUp() override {
        Register({"Ola", "Kari"});
        game.CurrentPlayer = 1;
        console.clear();
    }

    // Overwrites all five values the ladder looks at, rank included, so a loop can call it again
    // without leftovers from the round before. It writes to player 1 whoever is current, and
    // leaves the phase and the console alone.
    void Base(std::int16_t rank, double workers, std::int16_t restaurants, double towers,
              double credits) {
        Player& p = P(1);
        p.Rank = rank;
        p.Workers = workers;
        p.Restaurants = restaurants;
        p.DrillTowers = towers;
        p.Credits = credits;
    }
};

// One row of the ladder: rank is the rank held before the step, the rest are the least values that
// lead to rank + 1.
struct Step {
    std::int16_t rank;
    double workers;
    std::int16_t restaurants;
    double towers;
    double credits;
};

// The least that each step of the ladder asks for.
const Step kLadder[] = {
    {1, 50, 2, 2, -5000},    {2, 100, 3, 3, -5000},  {3, 150, 3, 3, -5000}, {4, 205, 3, 4, -5000},
    {5, 350, 3, 4, -5000},   {6, 400, 3, 5, -5000},  {7, 550, 4, 5, -5000}, {8, 600, 4, 6, -5000},
    {9, 675, 4, 6, -5000},   {10, 780, 4, 7, -5000}, {11, 850, 4, 7, 1000}, {12, 928, 4, 7, 3000},
    {13, 1000, 4, 8, 10000},
};

// Each row asks for more workers than the one before, so a base with exact minimums climbs one
// step and stops: 50 workers lift rank 1 to 2, where 100 are wanted.
TEST_F(PromotionTest, EachStepPromotesAtItsLeastConditions) {
    for (const Step& s : kLadder) {
        SCOPED_TRACE("rank " + std::to_string(s.rank));
        Base(s.rank, s.workers, s.restaurants, s.towers, s.credits);
        game.CheckPromotion();
        EXPECT_EQ(P(1).Rank, s.rank + 1);
    }
}

// Lowers one condition at a time and keeps the others at their minimum, so a failure points at a
// single comparison. Half a worker too few is enough: 49.5 must not be rounded up to 50.
TEST_F(PromotionTest, EachStepFailsWhenOneConditionFallsShort) {
    for (const Step& s : kLadder) {
        struct Variant {
            const char* what;
            Step step;
        };
        const Variant variants[] = {
            {"workers", {s.rank, s.workers - 0.5, s.restaurants, s.towers, s.credits}},
            {"restaurants",
             {s.rank, s.workers, static_cast<std::int16_t>(s.restaurants - 1), s.towers,
              s.credits}},
            {"drill towers", {s.rank, s.workers, s.restaurants, s.towers - 1, s.credits}},
        };
        for (const Variant& v : variants) {
            SCOPED_TRACE("rank " + std::to_string(s.rank) + ", too few " + v.what);
            Base(v.step.rank, v.step.workers, v.step.restaurants, v.step.towers, v.step.credits);
            game.CheckPromotion();
            EXPECT_EQ(P(1).Rank, s.rank);
        }
        // Rows below rank 11 carry a debt of 5000 and are not tried with less; from rank 11 a
        // single credit too few, such as 999 for 1000, must stop the step.
        if (s.rank >= 11) {
            SCOPED_TRACE("rank " + std::to_string(s.rank) + ", too few credits");
            Base(s.rank, s.workers, s.restaurants, s.towers, s.credits - 1);
            game.CheckPromotion();
            EXPECT_EQ(P(1).Rank, s.rank);
        }
    }
}

TEST_F(PromotionTest, TheFirstStepAsksForAtLeastTwoTowersTheOthersForMore) {
    Base(1, 50, 2, 2, 0);
    game.CheckPromotion();
    EXPECT_EQ(P(1).Rank, 2);
    // Workers and restaurants suffice for rank 2, but its row wants 3 towers, so the rank stays.
    Base(2, 100, 3, 2, 0);
    game.CheckPromotion();
    EXPECT_EQ(P(1).Rank, 2);
    Base(1, 49.5, 2, 2, 0);
    game.CheckPromotion();
    EXPECT_EQ(P(1).Rank, 1);
    Base(11, 850, 4, 7, 999);
    game.CheckPromotion();
    EXPECT_EQ(P(1).Rank, 11);
}

// The climb ends at rank 7, whose row wants 550 workers and 4 restaurants against the 400 and 3
// here.
TEST_F(PromotionTest, ABaseMeetingSeveralStepsClimbsThemAllAtOnce) {
    Base(3, 400, 3, 5, 0);  // meets the steps from rank 3 to rank 6
    game.CheckPromotion();
    EXPECT_EQ(P(1).Rank, 7);
    EXPECT_TRUE(console.trace().empty());
    EXPECT_EQ(game.Phase, Phase::YearStart);  // a promotion leaves the phase alone
}

// Rank 0 has no row, so even a base above every minimum stays put and prints nothing.
TEST_F(PromotionTest, ARankOutsideTheLadderIsNotPromoted) {
    Base(0, 5000, 4, 20, 50000);
    game.CheckPromotion();
    EXPECT_EQ(P(1).Rank, 0);
    EXPECT_TRUE(console.trace().empty());
}

// The last row holds the highest value of every column, so meeting it meets all thirteen steps.
// The victory is tested after the climb, within the same call.
TEST_F(PromotionTest, FromRankOneToFourteenInOneCallAndAVictory) {
    Base(1, 1000, 4, 8, 10000);
    game.CheckPromotion();
    EXPECT_EQ(P(1).Rank, 14);
    EXPECT_EQ(console.trace(), (std::vector<std::string>{
                                   "P ",
                                   "P Gratulerer, Ola har fått over 10 000 kreditter",
                                   "P og er Ruler of the Universe!!!!. Han er dermed vinner!",
                                   "P ",
                                   "P (Press Enter to play again)",
                               }));
    EXPECT_EQ(game.Phase, Phase::NewGame);
}

TEST_F(PromotionTest, VictoryNeedsRankFourteenAndTenThousandCredits) {
    struct Case {
        std::int16_t rank;
        double credits;
        bool wins;
    };
    const Case cases[] = {
        {14, 10000, true}, {14, 9999.99, false}, {14, 1e9, true}, {13, 50000, false}};
    // Zero workers keep the rank 13 case from climbing to 14 and winning with its 50000 credits.
    for (const Case& c : cases) {
        SCOPED_TRACE("rank " + std::to_string(c.rank) + ", credits " + std::to_string(c.credits));
        Base(c.rank, 0, 0, 0, c.credits);
        // Set anew each round, since a winning case leaves the phase at NewGame.
        game.Phase = Phase::Build;
        console.clear();
        game.CheckPromotion();
        EXPECT_EQ(game.Phase, c.wins ? Phase::NewGame : Phase::Build);
        EXPECT_EQ(console.printed("(Press Enter to play again)"), c.wins);
        EXPECT_EQ(P(1).Rank, c.rank);
    }
}

// The name's own blanks add to those of the sentence: three before Kari and two after. Player 2 is
// filled in by hand because Base only writes player 1.
TEST_F(PromotionTest, TheVictoryLineCarriesTheNameAsTyped) {
    P(2).Name = "  Kari ";
    game.CurrentPlayer = 2;
    P(2).Rank = 14;
    P(2).Credits = 12000;
    game.CheckPromotion();
    EXPECT_TRUE(console.printed("Gratulerer,   Kari  har fått over 10 000 kreditter"));
}

TEST_F(PromotionTest, AWinningTurnEndsTheGameAndEnterStartsANewOne) {
    Base(14, 10, 0, 3, 10000);
    game.Phase = Phase::Build;
    game.OK("0", true);
    // No beep, no pause, and no next turn.
    const std::vector<std::string> expected = {
        "E 0",
        "P ",
        "P Gratulerer, Ola har fått over 10 000 kreditter",
        "P og er Ruler of the Universe!!!!. Han er dermed vinner!",
        "P ",
        "P (Press Enter to play again)",
    };
    EXPECT_EQ(console.trace(), expected);
    EXPECT_EQ(game.Phase, Phase::NewGame);
    EXPECT_EQ(game.CurrentPlayer, 1);
    // No random number was drawn, so nothing that needs chance ran after the victory.
    EXPECT_EQ(random.draws(), 0U);

    console.clear();
    game.OK("", true);
    EXPECT_EQ(console.trace(),
              (std::vector<std::string>{"E ", "C", "M 0", "P Velkommen til Selvarn v.1.0", "P ",
                                        "P Hvor mangen spillere? (2-6)"}));
    EXPECT_EQ(game.Phase, Phase::PlayerCount);
    EXPECT_EQ(game.Year, 2137);
    EXPECT_EQ(game.CurrentPlayer, 0);
}

TEST_F(PromotionTest, ARankFourteenPlayerShortOfMoneyPlaysOn) {
    Base(14, 10, 0, 3, 9000);
    game.Phase = Phase::Build;
    // Must come before OK, which runs on into player 2's turn within the same call.
    ScriptPlainYearStart();
    game.OK("0", true);
    EXPECT_EQ(game.CurrentPlayer, 2);
    EXPECT_EQ(game.Phase, Phase::Trade);
    EXPECT_FALSE(console.printed("(Press Enter to play again)"));
}

}  // namespace
}  // namespace selvarn::testing
