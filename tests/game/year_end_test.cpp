// The year end: thieves and jedi, gold, minerals and water, workers arriving and quitting,
// restaurants and wages, and the bankruptcy of a base without workers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support.h"

namespace selvarn::testing {
namespace {

// A base whose numbers come out round: with 7 drill towers on 175 land and no smelter the gold
// found is 1.5 + r x 1.2 plus a thirtieth of the workers.
struct YearEndTest : GameFixture {
    // Greenhouses match the stored need of half a greenhouse per worker, 45 / 2 = 22.5, so with a
    // water draw of 0 nobody arrives and nobody quits. The year end reads GreenhousesNeeded as it
    // stands and does not derive it from Workers, so a test that changes the workforce must set
    // the need too if it wants to keep this balance.
    void SetUp() override {
        Register({"Ola", "Kari"});
        Player& p = P(1);
        p.Workers = 45;
        p.DrillTowers = 7;
        p.Land = 175;
        p.Jedi = 7;  // 6.6 - 7 rounds to no thieves; 7 are caught
        p.Greenhouses = 22.5;
        // This stock does not survive the year end, which replaces it with the water found: 45
        // workers x 7 towers = 315, less a small part that depends on the third draw.
        p.Water = 100;
        p.Credits = 1000;
        game.CurrentPlayer = 1;
        game.GreenhousesNeeded = 22.5;
    }

    // Runs the year end as trade choice 0 does, with the five draws: gold, minerals, water,
    // thief reward, stolen gold.
    void RunYearEnd(std::initializer_list<float> draws) {
        // The values are consumed by position, so swapping two of them shifts the figures of two
        // different news lines. A run uses up its five draws, which lets a loop push a fresh set
        // for its next case.
        random.push(draws);
        // A year end without a bankruptcy leaves the game in Phase::Build, so the phase is set
        // again before each run. Clearing the console keeps earlier output, such as that of the
        // previous case in a loop, out of the checks.
        game.Phase = Phase::YearEnd;
        console.clear();
        // The second argument asks for the year end itself. With false the same call shows just
        // the build menu and draws nothing, which TheMenuAloneIsShownWhenNoYearEndIsAsked relies
        // on.
        game.OK("", true);
    }

    // The printed lines that start with `prefix`.
    std::vector<std::string> LinesStartingWith(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const std::string& line : console.lines()) {
            // Searching backwards from position 0 can match at the very start only, so this is a
            // prefix test that does not scan the rest of the line.
            if (line.rfind(prefix, 0) == 0) {
                out.push_back(line);
            }
        }
        return out;
    }

    // The news lines: everything between the two leading empty lines and the build menu (or the
    // end of the output).
    std::vector<std::string> News() const {
        std::vector<std::string> lines = console.lines();
        // The search starts after the two leading empty lines, or it would stop at once. It needs
        // at least two printed lines, so a year end must have run first. After a bankruptcy the
        // first empty line belongs to that message, and the news still ends in the right place.
        const auto menu = std::find(lines.begin() + 2, lines.end(), "");
        return {lines.begin() + 2, menu};
    }
};

// Comparing the whole trace pins the order of the lines as well as their wording. The jedi and
// greenhouse counts are chosen so that one run has thieves, caught thieves and arrivals together.
TEST_F(YearEndTest, AFullYearInItsExactOrder) {
    Player& p = P(1);
    p.Jedi = 2;            // 6.6 - 2 rounds to 5 thieves; 6.6 rounds to 7 caught
    p.Greenhouses = 24.5;  // 2 more than needed: 4 new workers
    RunYearEnd({0.5F, 0.25F, 0.75F, 0.125F, 0.5F});
    // Gold: 7 x (1.5 + 0.6) / 7 + 1.5 = 3.6; stolen 3.6 / (6 - 1.5) = 0.8, leaving 2.8.
    // Minerals: 7 x 1.8 x 1.4 / 3 + 3 = 8.88. Water: 315 - 0.75 x 1.125 / 10 = 314.915625.
    // Reward: 7 x (60 - 6.25) = 376.25, written 376.
    std::vector<std::string> expected = {
        "E ",
        "P ",
        "P ",
        "P 5 tyver kom og stjal 0.8 kilo gull",
        "P 7 tyver ble tatt av jediene. Det gav deg 376 kreditter",
        "P Det kom 4 nye arbeidere til basen",
        "P Det ble funnet 2.8 kilo gull. Da fikk du 420 kreditter",
        "P Det ble funnet 314.9 liter vann. ",
        "P Det ble funnet 8.9 kilo mineraler. Da fikk du 399.6 kreditter",
        "P Du betalte til arbeiderene 225 kreditter",
        "P Du betalte til jediene 20 kreditter",
    };
    // 1000 + 376 + 420 - 225 - 20 + 399.6 = 1950.6
    const std::vector<std::string> menu =
        BuildMenuTrace("Prospectors Ola, spiller 1", "3.193625", 7, "1951");
    Append(expected, menu);
    EXPECT_EQ(console.trace(), expected);

    // Thieves and caught thieves are rounded separately: (45 - 12) / 5 = 6.6 gives 7 caught, while
    // 6.6 - 2 = 4.6 gives 5 thieves. Subtracting the 2 jedi from the rounded 7 would also give 5
    // here, but the rounding is done on the unrounded difference, as the huge base shows with
    // bigger numbers.
    EXPECT_EQ(game.Thieves, 5);
    EXPECT_EQ(game.ThievesCaught, 7);
    EXPECT_EQ(game.ThiefReward, 376);
    EXPECT_NEAR(game.StolenGold, 0.8, 1e-12);
    // GoldFound holds what is left after the theft, 3.6 - 0.8, and it is this remainder that is
    // sold at 150 a kilo for the 420 credits.
    EXPECT_NEAR(p.GoldFound, 2.8, 1e-12);
    EXPECT_NEAR(p.MineralsFound, 8.88, 1e-12);
    EXPECT_DOUBLE_EQ(p.Water, 314.915625);
    EXPECT_EQ(p.NewWorkers, 4);
    EXPECT_EQ(p.Quitters, 0);
    // The wage line shows 225 = 45 x 5, so the four arrivals join the workforce but are not paid
    // in the year they come.
    EXPECT_EQ(p.Workers, 49);
    EXPECT_NEAR(p.Credits, 1950.6, 1e-9);
    EXPECT_EQ(game.WorkerDemand, 4);
    // Amount is overwritten as the lines are written and ends with the last one, the jedi wage of
    // 2 x 10.
    EXPECT_EQ(game.Amount, 20);
    EXPECT_EQ(game.Phase, Phase::Build);
    EXPECT_EQ(random.reseeds(), 1U);
    EXPECT_EQ(random.draws(), 5U);
}

// Each case isolates one rounding or singular/plural choice. The third draw is 0, so the water
// found is exactly workers x towers and does not disturb the thief lines.
TEST_F(YearEndTest, ThiefLinesDependOnTheirCounts) {
    struct Case {
        double workers;
        std::int64_t jedi;
        // These are prefixes, not whole lines, so a case may leave out decimals it does not care
        // about, as the last one does with "stjal 0.".
        std::vector<std::string> lines;  // the thief lines
        // 0 means the gold is not checked. The other values are 2.1 + workers / 30, less the
        // stolen part where there are thieves.
        double goldLeft;
    };
    // With the draws below the reward per caught thief is 60 - 6.25 = 53.75 and the thieves take
    // the gold divided by 4.5.
    const Case cases[] = {
        // 6.6 - 6 rounds to one thief; the gold of 3.6 loses 0.8.
        {45,
         6,
         {"1 tyv kom og stjal 0.8 kilo gull",
          "7 tyver ble tatt av jediene. Det gav deg 376 kreditter"},
         2.8},
        // No thieves: nothing is stolen.
        {45, 7, {"7 tyver ble tatt av jediene. Det gav deg 376 kreditter"}, 3.6},
        // 17 workers: one caught, 53.75 rounds to 54.
        {17, 5, {"1 tyv ble tatt av jediene. Det gav deg 54 kreditter"}, 2.1 + 17.0 / 30},
        // 14.5 workers: 0.5 caught rounds to 0.
        {14.5, 5, {}, 2.1 + 14.5 / 30},
        // 19.5 workers: 1.5 caught rounds to 2, and 107.5 to 108.
        {19.5, 5, {"2 tyver ble tatt av jediene. Det gav deg 108 kreditter"}, 2.1 + 19.5 / 30},
        // The starting kit: neither.
        {10, 5, {}, 2.1 + 10.0 / 30},
        // No jedi at all: (22 - 12) / 5 = 2 thieves and 2 caught.
        {22,
         0,
         {"2 tyver kom og stjal 0.", "2 tyver ble tatt av jediene. Det gav deg 108 kreditter"},
         0},
    };
    // The cases share one player, so the values the last run changed are set again. The need
    // follows the case's workforce; otherwise 10 workers would be judged by the need of 45.
    for (const Case& c : cases) {
        SCOPED_TRACE("workers " + std::to_string(c.workers) + ", jedi " + std::to_string(c.jedi));
        P(1).Workers = c.workers;
        P(1).Jedi = c.jedi;
        P(1).Credits = 1000;
        P(1).Greenhouses = 22.5;
        game.GreenhousesNeeded = c.workers * 0.5;
        RunYearEnd({0.5F, 0.5F, 0.0F, 0.125F, 0.5F});
        std::vector<std::string> thiefLines;
        for (const std::string& line : News()) {
            // This fragment covers both "tyv" and "tyver", and so the lines for thieves who came
            // and for those who were caught.
            if (line.find("tyv") != std::string::npos) {
                thiefLines.push_back(line);
            }
        }
        // An ASSERT is needed here because the loop below indexes thiefLines by the expected count
        // and would read past its end if lines were missing.
        ASSERT_EQ(thiefLines.size(), c.lines.size());
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            EXPECT_EQ(thiefLines[i].rfind(c.lines[i], 0), 0U) << thiefLines[i];
        }
        if (c.goldLeft > 0) {
            EXPECT_NEAR(P(1).GoldFound, c.goldLeft, 1e-12);
        }
        // With more jedi than the formula yields, the difference is negative: 17 workers and 5
        // jedi give 1 - 5 = -4. Both counts must stop at 0 instead of carrying the negative number
        // on.
        EXPECT_GE(game.Thieves, 0);
        EXPECT_GE(game.ThievesCaught, 0);
    }
}

TEST_F(YearEndTest, TheCaughtThievesRewardIsBooked) {
    P(1).Jedi = 6;
    RunYearEnd({0.0F, 0.0F, 0.0F, 0.0F, 0.0F});
    // Reward 7 x 60 = 420. Gold 1.5 + 1.5 = 3, less 3 / 6 stolen: 2.5, worth 375.
    // Minerals 7 x 1.5 x 1.4 / 3 + 3 = 7.9, worth 355.5. Wages 225 and 60.
    EXPECT_TRUE(console.printed("1 tyv kom og stjal 0.5 kilo gull"));
    EXPECT_TRUE(console.printed("7 tyver ble tatt av jediene. Det gav deg 420 kreditter"));
    EXPECT_TRUE(console.printed("Det ble funnet 2.5 kilo gull. Da fikk du 375 kreditter"));
    EXPECT_TRUE(console.printed("Det ble funnet 315 liter vann. "));
    EXPECT_TRUE(console.printed("Det ble funnet 7.9 kilo mineraler. Da fikk du 355.5 kreditter"));
    EXPECT_TRUE(console.printed("Du betalte til jediene 60 kreditter"));
    // The reward for the caught thieves has to reach the credits as well as the news. Leaving it
    // out would give a total 420 lower while the printed lines still matched.
    EXPECT_NEAR(P(1).Credits, 1000 + 420 + 375 - 225 - 60 + 355.5, 1e-9);
}

// The draws for gold, minerals and water are those of the full year, so the figures are known and
// the separator is what differs. Whole amounts such as 420 show no separator at all.
TEST_F(YearEndTest, DecimalTextsUseTheLocaleSeparator) {
    game.DecimalSeparator = ",";
    P(1).Jedi = 6;
    RunYearEnd({0.5F, 0.25F, 0.75F, 0.0F, 0.5F});
    EXPECT_TRUE(console.printed("1 tyv kom og stjal 0,8 kilo gull"));
    EXPECT_TRUE(console.printed("Det ble funnet 2,8 kilo gull. Da fikk du 420 kreditter"));
    EXPECT_TRUE(console.printed("Det ble funnet 314,9 liter vann. "));
    EXPECT_TRUE(console.printed("Det ble funnet 8,9 kilo mineraler. Da fikk du 399,6 kreditter"));
}

// One ship carries 5 workers, and a base has room while its workforce is below the station's
// limit. The demand is rounded before it is capped, and the transport line reports demand less
// arrivals: 5.4 - 5 = 0.4, whereas 4.6 - 5 is negative and writes nothing.
TEST_F(YearEndTest, NewWorkersAreLimitedByRoomAndShips) {
    struct Case {
        const char* name;
        double workers;
        std::int16_t stationModules;
        // Chosen high enough to keep thieves away: 500 workers give (500 - 12) / 5 = 97.6, which
        // 98 jedi outnumber.
        std::int64_t jedi;
        double greenhouses;  // nothing is needed, so the demand is twice this
        std::vector<std::string> lines;
        double workersAfter;
    };
    const Case cases[] = {
        {"room and ships enough", 45, 0, 7, 2, {"Det kom 4 nye arbeidere til basen"}, 49},
        {"5.4 with one ship",
         45,
         0,
         7,
         2.7,
         {"Det kom 5 nye arbeidere til basen",
          "0.4 arbeidere fikk ikke jobb pga for lite transportromskiper. Kjøp flere!"},
         50},
        {"4.6 rounds up to 5, no transport line",
         45,
         0,
         7,
         2.3,
         {"Det kom 5 nye arbeidere til basen"},
         50},
        {"a half rounds to none", 45, 0, 7, 0.25, {}, 45},
        {"a half rounds to none, without room", 500, 1, 98, 0.25, {}, 500},
        {"no room at exactly the limit",
         500,
         1,
         98,
         3.75,
         {"7.5 arbeidere kom ikke inn i basen pga. for liten plass.", "Kjøp flere romstasjoner!"},
         500},
        {"room just below the limit",
         499,
         1,
         98,
         3.75,
         {"Det kom 5 nye arbeidere til basen",
          "2.5 arbeidere fikk ikke jobb pga for lite transportromskiper. Kjøp flere!"},
         504},
        {"no demand", 45, 0, 7, -1, {}, 45},
    };
    // The room is judged on the workforce before the arrivals. That is why 499 workers may grow to
    // 504 past a limit of 500, while 500 workers admit nobody.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Player& p = P(1);
        p.Workers = c.workers;
        p.StationModules = c.stationModules;
        p.Jedi = c.jedi;
        p.Greenhouses = c.greenhouses;
        p.Transports = 1;
        game.GreenhousesNeeded = 0;
        RunYearEnd({0.0F, 0.0F, 0.0F, 0.0F, 0.0F});
        std::vector<std::string> arrivals;
        for (const std::string& line : News()) {
            // The wage line also contains "arbeidere", so it is filtered out by "betalte". The
            // advice to buy stations lacks the word and is picked up by its full text in the other
            // branch.
            if (line.find("arbeidere") != std::string::npos &&
                line.find("betalte") == std::string::npos) {
                arrivals.push_back(line);
            } else if (line == "Kjøp flere romstasjoner!") {
                arrivals.push_back(line);
            }
        }
        EXPECT_EQ(arrivals, c.lines);
        EXPECT_EQ(p.Workers, c.workersAfter);
    }
}

// The limit itself already counts as full, so the comparison is strict. The half worker below it
// shows that the fractional workforce is compared without rounding, since 199.5 would otherwise
// round to 200 and be refused.
TEST_F(YearEndTest, TheStationHasRoomBelowItsLimit) {
    const double limits[] = {200, 500, 850, 1000, 1450, 2000};
    for (std::int16_t modules = 0; modules <= 5; ++modules) {
        SCOPED_TRACE("modules " + std::to_string(modules));
        P(1).StationModules = modules;
        P(1).Workers = limits[modules] - 0.5;
        EXPECT_TRUE(game.HasRoom());
        P(1).Workers = limits[modules];
        EXPECT_FALSE(game.HasRoom());
    }
    // Six modules lie outside the table of limits, and the answer is no room even for an empty
    // base.
    P(1).StationModules = 6;
    P(1).Workers = 0;
    EXPECT_FALSE(game.HasRoom());
}

TEST_F(YearEndTest, NewWorkerCountCapsTheDemandByTheShips) {
    Player& p = P(1);
    p.Greenhouses = 10;
    game.GreenhousesNeeded = 5;
    p.Water = 100;
    p.Workers = 10;
    p.DrillTowers = 3;
    p.Restaurants = 2;
    p.Transports = 3;
    // (10 - 5) x 2 + (100 - 30) x 2 = 150 wanted, 15 carried.
    EXPECT_EQ(game.NewWorkerCount(), 15);
    EXPECT_EQ(game.WorkerDemand, 150);
    p.Transports = 40;
    EXPECT_EQ(game.NewWorkerCount(), 150);
    p.Transports = 10000;  // 50 000 seats: no 16-bit wrap
    p.Water = 100000;
    EXPECT_EQ(game.NewWorkerCount(), 50000);
    EXPECT_EQ(game.WorkerDemand, 10 + 99970 * 2);
    // A negative demand brings nobody and leaves the demand at 0.
    game.WorkerDemand = 99;
    p.Greenhouses = 0;
    p.Water = 30;
    EXPECT_EQ(game.NewWorkerCount(), 0);
    EXPECT_EQ(game.WorkerDemand, 0);
}

// The greenhouse balance counts double, and the water contributes 35 less the stock while that is
// positive, 35 being 10 x 3 + 5. A negative sum is doubled into quitters, so -5 gives 10; a sum of
// 0 or more gives none.
TEST_F(YearEndTest, QuitterCountGrowsWithHungerAndThirst) {
    Player& p = P(1);
    p.Workers = 10;
    p.DrillTowers = 3;
    game.GreenhousesNeeded = 5;
    struct Case {
        double greenhouses;
        double water;
        double quitters;
    };
    const Case cases[] = {
        {0, 30, 10},                 // -10, plus 35 - 30: -5
        {0, 35, 20},                 // enough water: -10
        {0, 100, 20},   {5, 30, 0},  // 0 + 5 > 0
        {2.5, 35, 10},               // -5
        {7.5, 0, 0},                 // 5 + 35
        {-2.5, 34, 28},              // -15 + 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("greenhouses " + std::to_string(c.greenhouses) + ", water " +
                     std::to_string(c.water));
        p.Greenhouses = c.greenhouses;
        p.Water = c.water;
        EXPECT_EQ(game.QuitterCount(), c.quitters);
    }
}

// A draw of 0 finds 315 litres, which adds 5 to the balance. For 19.375 greenhouses this gives
// (19.375 - 22.5) x 2 + 5 = -1.25, so 2.5 quit: the line says 2, rounded to even, and 42.5 remain.
// The line is written whenever the unrounded count is above 0, hence "0 sa opp." for a quarter of
// a worker.
TEST_F(YearEndTest, QuittersAreWrittenRoundedAndSubtractedExactly) {
    struct Case {
        double greenhouses;  // 22.5 are needed; the year's water falls 5 short of thirst
        const char* line;
        double workersAfter;
    };
    const Case cases[] = {
        {17.5, "10 sa opp.", 35},
        {19.375, "2 sa opp.", 42.5},    // 2.5 quit
        {19.125, "4 sa opp.", 41.5},    // 3.5 quit
        {19.9375, "0 sa opp.", 44.75},  // 0.25 quit
        {20, nullptr, 45},              // exactly enough: nobody quits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line == nullptr ? "none" : c.line);
        // Each run subtracts its quitters, so the workforce must be restored before the next case.
        P(1).Workers = 45;
        P(1).Greenhouses = c.greenhouses;
        game.GreenhousesNeeded = 22.5;
        RunYearEnd({0.0F, 0.0F, 0.0F, 0.0F, 0.0F});
        const std::vector<std::string> lines = console.lines();
        const bool hasLine = std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
            return line.find(" sa opp.") != std::string::npos;
        });
        if (c.line != nullptr) {
            EXPECT_TRUE(console.printed(c.line));
        } else {
            EXPECT_FALSE(hasLine);
        }
        EXPECT_EQ(P(1).Workers, c.workersAfter);
    }
}

TEST_F(YearEndTest, RestaurantsEarnFromWorkersAndJedi) {
    P(1).Restaurants = 2;
    RunYearEnd({0.0F, 0.0F, 0.0F, 0.0F, 0.0F});
    // (45 + 7) x 1.9 x 2 = 197.6, written 198.
    EXPECT_TRUE(console.printed("Resturangene gav deg 198 kreditter"));
    // Reward 420, gold 3 x 150 = 450, minerals 355.5, wages 225 + 70.
    EXPECT_NEAR(P(1).Credits, 1000 + 420 + 450 + 197.6 - 225 - 70 + 355.5, 1e-9);
    EXPECT_EQ(game.Amount, 70);

    // The news lines come in their order: gold, water, minerals, restaurants, wages.
    const std::vector<std::string> news = News();
    // The positions below are counted from the end, where the two wage lines stand last, and the
    // size is asserted first so that the subtraction cannot wrap.
    ASSERT_GE(news.size(), 6U);
    EXPECT_EQ(news[news.size() - 3], "Resturangene gav deg 198 kreditter");
    EXPECT_EQ(news[news.size() - 4].rfind("Det ble funnet 7.9 kilo mineraler.", 0), 0U);
}

TEST_F(YearEndTest, TheRestaurantLineRoundsHalvesToEvenButBooksTheWholeAmount) {
    P(1).Workers = 20;
    P(1).Jedi = 5;
    P(1).Restaurants = 1;
    game.GreenhousesNeeded = 10;
    P(1).Greenhouses = 10;
    const double before = 1000;
    RunYearEnd({0.0F, 0.0F, 0.0F, 0.0F, 0.0F});
    // 25 x 1.9 = 47.5, written 48.
    EXPECT_TRUE(console.printed("Resturangene gav deg 48 kreditter"));
    EXPECT_TRUE(console.printed("Du betalte til arbeiderene 100 kreditter"));
    EXPECT_TRUE(console.printed("Du betalte til jediene 50 kreditter"));
    // Reward 2 x 60, gold (1.5 + 2/3) x 150 = 325, minerals (4.9 + 4/3) x 45 = 280.5.
    EXPECT_NEAR(P(1).Credits, before + 120 + 325 + 47.5 - 100 - 50 + 280.5, 1e-9);
}

TEST_F(YearEndTest, NoRestaurantsWriteNoRestaurantLine) {
    RunYearEnd({0.0F, 0.0F, 0.0F, 0.0F, 0.0F});
    EXPECT_TRUE(LinesStartingWith("Resturangene").empty());
}

// 44.75 x 5 = 223.75, so unlike the restaurant income the wage is not rounded to whole credits.
// The spare 0.125 greenhouse makes a demand of 0.25, which rounds to no arrivals.
TEST_F(YearEndTest, WagesAreWrittenAsDecimalText) {
    P(1).Workers = 44.75;
    game.GreenhousesNeeded = 22.375;
    RunYearEnd({0.0F, 0.0F, 0.0F, 0.0F, 0.0F});
    EXPECT_TRUE(console.printed("Du betalte til arbeiderene 223.75 kreditter"));
    EXPECT_TRUE(console.printed("Du betalte til jediene 70 kreditter"));
}

TEST_F(YearEndTest, WaterBoughtDuringTheTurnIsGone) {
    Player& p = P(1);
    p.Workers = 10;
    p.DrillTowers = 3;
    p.Water = 500;
    p.Jedi = 5;
    game.GreenhousesNeeded = 5;
    p.Greenhouses = 5;
    // The largest possible water draw removes the most, just under 1/40 litre from 10 x 3 = 30.
    // The bounds below would fail at once if any of the 500 litres were carried over.
    RunYearEnd({0.0F, 0.0F, kAlmostOne, 0.0F, 0.0F});
    EXPECT_LE(p.Water, 30);
    EXPECT_GT(p.Water, 30 - 1.0 / 40);
    EXPECT_TRUE(console.printed("Det ble funnet 30 liter vann. "));
}

TEST_F(YearEndTest, TheMenuAloneIsShownWhenNoYearEndIsAsked) {
    game.Phase = Phase::YearEnd;
    console.clear();
    game.OK("", false);
    std::vector<std::string> expected = {"E "};
    const std::vector<std::string> menu =
        BuildMenuTrace("Prospectors Ola, spiller 1", "3.193625", 7, "1000");
    Append(expected, menu);
    EXPECT_EQ(console.trace(), expected);
    EXPECT_EQ(random.draws(), 0U);
    EXPECT_EQ(random.reseeds(), 0U);
    EXPECT_EQ(game.Phase, Phase::Build);
}

TEST_F(YearEndTest, ABaseWithoutWorkersGoesBankruptAfterTheNews) {
    Player& p = P(1);
    p.Workers = 10;
    p.DrillTowers = 3;
    p.Land = 100;
    p.Jedi = 5;
    p.Greenhouses = 0;
    // Rank 3 makes the message say "Large Team", which shows that the title is taken before the
    // restart sets the rank back to 1.
    p.Rank = 3;
    game.GreenhousesNeeded = 5;
    RunYearEnd({0.0F, 0.0F, 0.0F, 0.0F, 0.0F});
    // -10 for the greenhouses and 5 for the water: 10 quit, all of them.
    const std::vector<std::string> expected = {
        "E ",
        "P ",
        "P ",
        "P 10 sa opp.",
        "P Det ble funnet 0.7 kilo gull. Da fikk du 105.1 kreditter",
        "P Det ble funnet 30 liter vann. ",
        "P Det ble funnet 1.9 kilo mineraler. Da fikk du 84 kreditter",
        "P Du betalte til arbeiderene 50 kreditter",
        "P Du betalte til jediene 50 kreditter",
        "P ",
        "P ",
        "P ",
        "P Viktig melding!",
        "P ",
        "P Large Team Ola har gått konkurs",
        "P Deres medarbeidere sluttet dette året og firmaet har ikke selget en",
        "P kilo gull siden.",
        "P ",
        "P (For spiller 1:)",
        "P Du vil nå få tilbake alt som du hadde i begynelsen!",
        "P ",
        "P (Trykk Enter for å forsette)",
    };
    EXPECT_EQ(console.trace(), expected);
    // The phase stays at YearEnd, so the next input is not read as a menu choice but starts
    // another year end.
    EXPECT_EQ(game.Phase, Phase::YearEnd);
    EXPECT_EQ(p.Workers, 10);
    EXPECT_EQ(p.Credits, 200);
    EXPECT_EQ(p.Rank, 1);
    EXPECT_EQ(p.Quitters, 10);  // the year's figures stay

    // Whatever is typed next runs the year end again for the restarted base, then the menu.
    random.push({0.0F, 0.0F, 0.0F, 0.0F, 0.0F});
    console.clear();
    game.OK("hva", true);
    ASSERT_GE(console.trace().size(), 3U);
    EXPECT_EQ(console.trace()[0], "E hva");
    EXPECT_EQ(console.trace()[1], "P ");
    EXPECT_TRUE(console.printed("Det ble funnet 0.7 kilo gull. Da fikk du 105.1 kreditter"));
    EXPECT_EQ(console.trace().back(), "P Hva vil du gjøre? (0 for neste) ");
    EXPECT_EQ(game.Phase, Phase::Build);
    EXPECT_EQ(random.reseeds(), 2U);
    EXPECT_EQ(game.CurrentPlayer, 1);
}

TEST_F(YearEndTest, ARestartedBaseIsJudgedOnItsOwnWorkforceNotTheOneItLost) {
    // A big base whose greenhouses are gone: everyone quits and it goes bankrupt. The year end
    // that the next Enter runs must use the restarted base's need (10 workers, 5 greenhouses),
    // or it would starve again at every Enter and the game could never go on.
    Player& p = P(1);
    p.Workers = 100;
    p.Greenhouses = 0;
    p.Jedi = 20;
    // The old need must not outlive the old base. With 50 still needed, a restarted base with 5
    // greenhouses would reach (5 - 50) x 2 + 5 = -85, and 170 would quit.
    game.GreenhousesNeeded = 50;
    RunYearEnd({0.0F, 0.0F, 0.0F, 0.0F, 0.0F});
    ASSERT_TRUE(console.printed("Prospectors Ola har gått konkurs"));
    EXPECT_EQ(game.Phase, Phase::YearEnd);
    EXPECT_EQ(game.GreenhousesNeeded, 5);

    random.push({0.0F, 0.0F, 0.0F, 0.0F, 0.0F});
    console.clear();
    game.OK("", true);
    EXPECT_FALSE(console.printed("Prospectors Ola har gått konkurs"));
    EXPECT_FALSE(console.printed("10 sa opp."));
    EXPECT_EQ(console.trace().back(), "P Hva vil du gjøre? (0 for neste) ");
    EXPECT_EQ(game.Phase, Phase::Build);
    EXPECT_EQ(p.Workers, 10);
}

// (-1 - 5) x 2 + 5 = -7 makes 14 quit out of 10. The workforce passes 0 and ends at -4, so a check
// for exactly 0 would miss this bankruptcy.
TEST_F(YearEndTest, WorkersBelowZeroAlsoGoBankrupt) {
    P(1).Workers = 10;
    P(1).DrillTowers = 3;
    P(1).Jedi = 5;
    P(1).Greenhouses = -1;
    game.GreenhousesNeeded = 5;
    RunYearEnd({0.0F, 0.0F, 0.0F, 0.0F, 0.0F});
    EXPECT_TRUE(console.printed("14 sa opp."));
    EXPECT_TRUE(console.printed("Prospectors Ola har gått konkurs"));
    EXPECT_EQ(game.Phase, Phase::YearEnd);
    EXPECT_EQ(P(1).Workers, 10);
}

TEST_F(YearEndTest, AHugeBaseGetsExactFiguresWithoutWrapping) {
    Player& p = P(1);
    p.Workers = 400000;
    p.Jedi = 40000;
    p.DrillTowers = 10;
    p.Land = 100;
    p.Greenhouses = 230000;
    p.Transports = 10000;
    p.Restaurants = 4;
    p.StationModules = 5;
    p.Credits = 0;
    game.GreenhousesNeeded = 200000;
    RunYearEnd({0.0F, 0.0F, 0.0F, 0.0F, 0.0F});
    // 399 988 / 5 = 79 997.6: 39 998 thieves and 79 998 caught, paid 60 each.
    EXPECT_EQ(game.Thieves, 39998);
    EXPECT_EQ(game.ThievesCaught, 79998);
    EXPECT_EQ(game.ThiefReward, 4799880);
    EXPECT_EQ(LinesStartingWith("39998 tyver kom og stjal ").size(), 1U);
    EXPECT_TRUE(console.printed("79998 tyver ble tatt av jediene. Det gav deg 4799880 kreditter"));
    // 60 000 want to come, 50 000 ships' seats, no room.
    EXPECT_EQ(game.WorkerDemand, 60000);
    // NewWorkers keeps the number the ships could carry, although the full station lets nobody in
    // and the workforce stays at 400 000. The news line names the demand instead.
    EXPECT_EQ(p.NewWorkers, 50000);
    EXPECT_TRUE(console.printed("60000 arbeidere kom ikke inn i basen pga. for liten plass."));
    EXPECT_TRUE(console.printed("Resturangene gav deg 3344000 kreditter"));
    EXPECT_TRUE(console.printed("Du betalte til arbeiderene 2000000 kreditter"));
    EXPECT_TRUE(console.printed("Du betalte til jediene 400000 kreditter"));
    EXPECT_EQ(p.Workers, 400000);
    // Gold 60/49 + 40000/3, less a sixth; minerals 4 + 80000/3.
    EXPECT_NEAR(p.Credits, 8610879.72789, 1e-3);
    EXPECT_TRUE(console.printed("Du har 8610880 kreditter"));
}

TEST_F(YearEndTest, AHugeWalkoutIsWrittenWithoutWrapping) {
    Player& p = P(1);
    p.Workers = 400000;
    // More jedi than the 79 998 the workforce would attract, so no gold is stolen. The remaining
    // 240 000 workers keep the base from bankruptcy.
    p.Jedi = 90000;
    p.DrillTowers = 10;
    p.Greenhouses = 159997.5;
    game.GreenhousesNeeded = 200000;
    RunYearEnd({0.0F, 0.0F, 0.0F, 0.0F, 0.0F});
    // (-40 002.5 x 2) + 5 = -80 000: twice that quit.
    EXPECT_EQ(p.Quitters, 160000);
    EXPECT_TRUE(console.printed("160000 sa opp."));
    EXPECT_TRUE(console.printed("Du betalte til jediene 900000 kreditter"));
    EXPECT_EQ(p.Workers, 240000);
}

}  // namespace
}  // namespace selvarn::testing
