// The start of a turn: the turn passing on, meteorites, the year's prices, the report and the
// market table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support.h"

namespace selvarn::testing {
namespace {

// A float just below 1, the largest value the random source can give.

struct YearStartTest : GameFixture {
    // Registration prints text of its own, and the first test compares a complete trace, so the
    // console is cleared once the players exist.
    void SetUp() override {
        Register({"Ola", "Kari"});
        console.clear();
    }

    // Starts the next turn as the end of a turn does.
    void StartTurn() {
        // With true the turn first passes to the next player, so tests that examine player 1 set
        // CurrentPlayer to 2 beforehand.
        game.Phase = Phase::YearStart;
        console.clear();
        game.OK("", true);
    }
};

// Builds a market row as the game prints it: cells are padded on the right to 12 characters and
// the last one to 13. A cell must not be longer than its column, because the unsigned subtraction
// would wrap. The longest used here, "5000000000", has 10 characters.
std::string Row(const std::vector<std::string>& fields) {
    std::string row;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::size_t last = i + 1 == fields.size() ? 1 : 0;
        row += fields[i] + Blanks(12 + last - fields[i].size());
    }
    return row;
}

TEST_F(YearStartTest, TheFirstTurnShowsTheReportAndTheMarket) {
    // Meteorites 0.5: 5 - 0.5 x 4 - 1 x 0.5 = 2.5, rounded to 2. Fuel 0.5: 17 - 3.5 = 13.5, and a
    // greenhouse price of 20.25 rounded to 20.2. Water 0.7: 1.7 times 2 is 3.4.
    ScriptPlainYearStart(0.5F, 0.5F, 0.7F);
    console.clear();
    game.OK("", true);
    const std::vector<std::string> expected = {
        "E ",
        "M 1",
        "P ",
        "P ",
        "P Prospectors Ola, spiller 1",
        "P ",
        "P År 2137",
        "P Arbeiderene trenger minst 5 drivhus",
        "P 2 drivhus ble ødelagt av meteoritter",
        "P Drivstoff kurs: 13.5",
        "P ",
        "P ",
        "P Drivhus     Pris pr     Pris av     Antall      Penger" + Blanks(7),
        "P Antall      Drivhus     vann        vann" + Blanks(9),
        "P 3           20          3           30          200" + Blanks(10),
        "P Kredritter  Kredritter  Liter       Liter       Kredritter" + Blanks(3),
        "P ",
        "P 1.Kjøp drivhus  2.Selg drivhus  3.Kjøp vann  4.Selg vann (Skriv 0 for neste)",
    };
    EXPECT_EQ(console.trace(), expected);
    EXPECT_EQ(game.Phase, Phase::Trade);
    EXPECT_EQ(game.CurrentPlayer, 1);
    EXPECT_EQ(game.Year, 2137);
    EXPECT_EQ(game.DestroyedGreenhouses, 2);
    EXPECT_EQ(P(1).Greenhouses, 3);
    EXPECT_EQ(game.FuelPrice, 13.5);
    EXPECT_EQ(game.GreenhousePrice, 20.2);
    EXPECT_EQ(game.WaterPrice, 3.4);
    EXPECT_EQ(game.GreenhousesNeeded, 5);
    EXPECT_EQ(random.reseeds(), 1U);
    EXPECT_EQ(random.draws(), 3U);
}

// With two players the turn goes 1, 2, 1. The year advances when it wraps back to player 1, not on
// the step from 1 to 2, and the random source is reseeded at both.
TEST_F(YearStartTest, TheTurnPassesOnAndTheYearFollowsTheLastPlayer) {
    game.CurrentPlayer = 1;
    game.Year = 2140;
    ScriptPlainYearStart();
    StartTurn();
    EXPECT_EQ(game.CurrentPlayer, 2);
    EXPECT_EQ(game.Year, 2140);
    EXPECT_TRUE(console.printed("Prospectors Kari, spiller 2"));
    EXPECT_TRUE(console.printed("År 2140"));

    ScriptPlainYearStart();
    StartTurn();
    EXPECT_EQ(game.CurrentPlayer, 1);
    EXPECT_EQ(game.Year, 2141);
    EXPECT_TRUE(console.printed("År 2141"));
    EXPECT_EQ(random.reseeds(), 2U);
}

TEST_F(YearStartTest, TheHeaderShowsTheRankTitle) {
    P(2).Rank = 9;
    // The name is printed with its own blanks, so together with the one after the title there are
    // two blanks before "Kari".
    P(2).Name = " Kari ";
    game.CurrentPlayer = 1;
    ScriptPlainYearStart();
    StartTurn();
    EXPECT_TRUE(console.printed("Large Conglomeration  Kari , spiller 2"));
}

struct MeteoriteCase {
    const char* name;
    double greenhouses;
    std::int64_t lasers;
    // The list length is itself an expectation: the test compares it with the number of draws
    // made, which shows whether the second meteorite draw took place.
    std::vector<float> draws;  // meteorites, the second draw when there is one, fuel, water
    std::int64_t destroyed;
    double left;
};

// The loss is the stock, less the draw times one fewer than the stock, less a tenth of the stock
// per laser. If that rounds below 2, a second draw chooses between 1 and 2, but a stock of 0 or 1
// limits the result.
TEST_F(YearStartTest, MeteoritesDestroyGreenhouses) {
    const MeteoriteCase cases[] = {
        // 5 - 0 - 0.5 = 4.5, rounded to the even 4.
        {"kit, r = 0", 5, 1, {0.0F, 0.5F, 0.5F}, 4, 1},
        // 5 - 1 - 0.5 = 3.5, rounded to 4.
        {"kit, r = 0.25", 5, 1, {0.25F, 0.5F, 0.5F}, 4, 1},
        // 5 - 1.5 - 0.5 = 3.
        {"kit, r = 0.375", 5, 1, {0.375F, 0.5F, 0.5F}, 3, 2},
        // Just above 0.5 rounds to 1, below 2: the second draw decides, 0.5 giving 1.
        {"kit, r almost 1, second 0.5", 5, 1, {kAlmostOne, 0.5F, 0.5F, 0.5F}, 1, 4},
        {"kit, r almost 1, second 0.6", 5, 1, {kAlmostOne, 0.6F, 0.5F, 0.5F}, 2, 3},
        // No greenhouses: the second draw is made, but nothing can be lost.
        {"none", 0, 1, {0.3F, 0.8F, 0.5F, 0.5F}, 0, 0},
        // One greenhouse is always lost, whatever the second draw says.
        {"one, second 0.2", 1, 0, {0.0F, 0.2F, 0.5F, 0.5F}, 1, 0},
        {"one, second 0.9", 1, 5, {0.7F, 0.9F, 0.5F, 0.5F}, 1, 0},
        // A negative stock is wiped out: D = G.
        {"negative", -3, 1, {0.5F, 0.4F, 0.5F, 0.5F}, -3, 0},
        // Ten lasers shield everything the formula reaches: 1 or 2 are lost.
        {"ten lasers, second 0.5", 20, 10, {0.0F, 0.5F, 0.5F, 0.5F}, 1, 19},
        {"ten lasers, second 0.75", 20, 10, {kAlmostOne, 0.75F, 0.5F, 0.5F}, 2, 18},
        {"twelve lasers", 2, 12, {0.5F, 0.9F, 0.5F, 0.5F}, 2, 0},
        // 100 - 0 - 10 = 90.
        {"hundred", 100, 1, {0.0F, 0.5F, 0.5F}, 90, 10},
    };
    for (const MeteoriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        P(1).Greenhouses = c.greenhouses;
        P(1).Lasers = c.lasers;
        game.CurrentPlayer = 2;
        // The script is restarted for each case so that the draw count begins at 0 and can be
        // compared with that case's list.
        random.restart(c.draws);
        StartTurn();
        EXPECT_EQ(random.draws(), c.draws.size());
        EXPECT_EQ(random.left(), 0U);
        EXPECT_EQ(game.DestroyedGreenhouses, c.destroyed);
        EXPECT_EQ(P(1).Greenhouses, c.left);
        const std::string line =
            std::to_string(c.destroyed) + " drivhus ble ødelagt av meteoritter";
        // The line depends on the loss being nonzero, not positive, so the case with -3
        // greenhouses prints "-3 drivhus". For 0 the loop below makes sure that no meteorite line
        // appears in another wording.
        EXPECT_EQ(console.printed(line), c.destroyed != 0);
        if (c.destroyed == 0) {
            for (const std::string& printed : console.lines()) {
                EXPECT_EQ(printed.find("meteoritter"), std::string::npos);
            }
        }
    }
}

// Rounding happens in steps. A fuel draw of 0.25 gives 17 - 1.75 = 15.25, rounded to 15.2, and the
// greenhouse price is 1.5 times the rounded value, 22.8. The water factor 1.25 becomes 1.2 before
// it is doubled to 2.4.
TEST_F(YearStartTest, PricesFollowTheFuelAndWaterDraws) {
    struct Case {
        float fuel;
        float water;
        double fuelPrice;
        double greenhousePrice;
        double waterPrice;
        const char* fuelLine;
    };
    const Case cases[] = {
        {0.5F, 0.5F, 13.5, 20.2, 3.0, "Drivstoff kurs: 13.5"},  // 20.25 goes to the even 20.2
        {0.0F, 0.0F, 17, 25.5, 2.0, "Drivstoff kurs: 17"},
        {kAlmostOne, kAlmostOne, 10, 15, 4.0, "Drivstoff kurs: 10"},
        {0.25F, 0.25F, 15.2, 22.8, 2.4, "Drivstoff kurs: 15.2"},  // 15.25 -> 15.2; 1.25 -> 1.2
        {0.75F, 0.75F, 11.8, 17.7, 3.6, "Drivstoff kurs: 11.8"},  // 11.75 -> 11.8; 1.75 -> 1.8
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fuelLine);
        game.CurrentPlayer = 2;
        random.push({0.5F, c.fuel, c.water});
        StartTurn();
        EXPECT_EQ(game.FuelPrice, c.fuelPrice);
        EXPECT_EQ(game.GreenhousePrice, c.greenhousePrice);
        EXPECT_DOUBLE_EQ(game.WaterPrice, c.waterPrice);
        EXPECT_TRUE(console.printed(c.fuelLine));
        // Meteorites take greenhouses in each round. If the stock were left to shrink, a later
        // round would need a second meteorite draw, and the fuel and water values would be read
        // from the wrong positions.
        P(1).Greenhouses = 5;
    }
}

TEST_F(YearStartTest, TheFuelPriceUsesTheLocaleSeparator) {
    game.DecimalSeparator = ",";
    game.CurrentPlayer = 2;
    ScriptPlainYearStart();
    StartTurn();
    EXPECT_TRUE(console.printed("Drivstoff kurs: 13,5"));
}

// Neighbouring halves show the direction: 2.5 becomes 2 but 3.5 becomes 4, and 100.5 becomes 100
// but 101.5 becomes 102. The need follows the same rule, 11 / 2 = 5.5 and 13 / 2 = 6.5 both giving
// 6. The last case uses 5e9, which does not fit in 32 bits.
TEST_F(YearStartTest, TheMarketRowRoundsHalvesToEven) {
    struct Case {
        double greenhouses;
        double greenhousePrice;
        double waterPrice;
        double water;
        double credits;
        double workers;
        std::vector<std::string> cells;
        const char* needLine;
    };
    const Case cases[] = {
        {3,
         20.2,
         3.4,
         30,
         200,
         10,
         {"3", "20", "3", "30", "200"},
         "Arbeiderene trenger minst 5 drivhus"},
        {2.5,
         22.5,
         2.5,
         30.5,
         -10.6,
         11,
         {"2", "22", "2", "30", "-11"},
         "Arbeiderene trenger minst 6 drivhus"},
        {3.5,
         23.5,
         3.5,
         31.5,
         100.5,
         13,
         {"4", "24", "4", "32", "100"},
         "Arbeiderene trenger minst 6 drivhus"},
        {-4,
         15,
         4,
         0,
         101.5,
         0,
         {"-4", "15", "4", "0", "102"},
         "Arbeiderene trenger minst 0 drivhus"},
        // No 16- or 32-bit wrapping for large holdings.
        {230000,
         25.5,
         2,
         5e9,
         3e9,
         400000,
         {"230000", "26", "2", "5000000000", "3000000000"},
         "Arbeiderene trenger minst 200000 drivhus"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.needLine);
        AtTradeMenu(1, c.greenhousePrice, c.waterPrice);
        P(1).Greenhouses = c.greenhouses;
        P(1).Water = c.water;
        P(1).Credits = c.credits;
        game.GreenhousesNeeded = c.workers * 0.5;
        game.Phase = Phase::YearStart;
        // False redraws the report from the stored state. No prices are drawn, so the case's own
        // values reach the table.
        game.OK("", false);
        EXPECT_TRUE(console.printed(Row(c.cells))) << Row(c.cells);
        EXPECT_TRUE(console.printed(c.needLine));
        EXPECT_EQ(random.draws(), 0U);
    }
}

TEST_F(YearStartTest, ARepeatedDisplayKeepsTheTurnsPricesAndReport) {
    game.CurrentPlayer = 2;
    ScriptPlainYearStart(0.5F, 0.5F, 0.7F);
    StartTurn();
    const std::vector<std::string> first = console.trace();
    P(1).Credits = 150;
    game.Phase = Phase::YearStart;
    console.clear();
    game.OK("", false);
    std::vector<std::string> expected = first;
    // Index 14 is the row of values in the trace, counting the echoed input as 0. The credits are
    // changed between the displays to show that the row is read afresh while prices and losses
    // stay, and that the meteorites do not strike twice.
    expected[14] = "P " + Row({"3", "20", "3", "30", "150"});
    EXPECT_EQ(console.trace(), expected);
    EXPECT_EQ(game.CurrentPlayer, 1);
    EXPECT_EQ(game.DestroyedGreenhouses, 2);
    EXPECT_EQ(P(1).Greenhouses, 3);
    EXPECT_EQ(random.draws(), 3U);
    EXPECT_EQ(random.reseeds(), 1U);
    EXPECT_EQ(game.Phase, Phase::Trade);
}

TEST_F(YearStartTest, TheMapButtonIsEnabledAtEveryYearStart) {
    game.CurrentPlayer = 2;
    ScriptPlainYearStart();
    StartTurn();
    ASSERT_GE(console.trace().size(), 2U);
    // The entry comes directly after the echoed input and before the first printed line, both on a
    // new turn and on a repeated display.
    EXPECT_EQ(console.trace()[1], "M 1");
    game.Phase = Phase::YearStart;
    console.clear();
    game.OK("", false);
    ASSERT_GE(console.trace().size(), 2U);
    EXPECT_EQ(console.trace()[1], "M 1");
}

TEST_F(YearStartTest, AFractionalNegativeStockLosesItsRoundedValue) {
    P(2).Greenhouses = -7.5;
    game.CurrentPlayer = 1;
    // Four values are needed: a negative stock yields a loss below 2, so the second meteorite draw
    // is made before fuel and water.
    random.push({0.5F, 0.5F, 0.5F, 0.5F});
    StartTurn();
    // D = G rounded: -7.5 goes to the even -8, and G - D leaves one half.
    EXPECT_EQ(game.DestroyedGreenhouses, -8);
    EXPECT_EQ(P(2).Greenhouses, 0.5);
    EXPECT_TRUE(console.printed("-8 drivhus ble ødelagt av meteoritter"));
}

}  // namespace
}  // namespace selvarn::testing
