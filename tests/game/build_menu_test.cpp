// The build menu: its rows by rank, the purchases, the limits, and the end of the turn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support.h"

namespace selvarn::testing {
namespace {

// Drives the build menu of a two-player game and compares the console trace, the holdings and the
// next phase after each choice. ShowMenu reaches the menu without a purchase, while Choose answers
// it from a cleared console. A handled choice normally prints its message, pauses, and returns to
// the menu, where the debt test follows the prompt; other choices end the turn and hand over to
// player 2. BackAtMenu builds the expected return, and EndOfTurnTest reuses the fixture with a
// base that is ready for promotion.
struct BuildMenuTest : GameFixture {
    void SetUp() override {
        Register({"Ola", "Kari"});
        AtBuildMenu(1);
    }

    // Shows the menu as a finished purchase does.
    void ShowMenu() {
        // An empty entry in the YearEnd phase leads straight to the menu. Its trace holds a single
        // "E " before the header, whereas an entry passed with true also leaves its own echo.
        game.Phase = Phase::YearEnd;
        console.clear();
        game.OK("", false);
    }

    // Answers the build menu.
    void Choose(const std::string& entry) {
        // The phase is forced to Build, so a choice can follow a turn change or an open attack
        // question without any cleanup.
        game.Phase = Phase::Build;
        console.clear();
        game.OK(entry, true);
    }

    // The trace that a return to the menu prints after `echo`.
    std::vector<std::string> BackAtMenu(const std::string& credits, int rows = 7) const {
        // The empty "E " is the entry field being written again before the menu; callers put the
        // echo of the choice and any message in front.
        std::vector<std::string> out = {"E "};
        const std::vector<std::string> menu =
            BuildMenuTrace("Prospectors Ola, spiller 1", "3.193625", rows, credits);
        Append(out, menu);
        return out;
    }
};

TEST_F(BuildMenuTest, TheMenuHasSevenRowsAtRankOne) {
    ShowMenu();
    EXPECT_EQ(console.trace(), BackAtMenu("200"));
    EXPECT_EQ(game.Phase, Phase::Build);
}

TEST_F(BuildMenuTest, RowsEightAndNineOpenWithTheRank) {
    struct Case {
        std::int16_t rank;
        int rows;
        const char* header;
    };
    // The pairs 1 and 2, and 7 and 8, sit on both sides of the points where a row opens; 14 shows
    // that nine rows remain at a much higher rank.
    const Case cases[] = {
        {1, 7, "Prospectors Ola, spiller 1"},
        {2, 8, "Small Team Ola, spiller 1"},
        {7, 8, "Small Conglomeration Ola, spiller 1"},
        {8, 9, "Medium Conglomeration Ola, spiller 1"},
        {14, 9, "Ruler of the Universe!!!! Ola, spiller 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        P(1).Rank = c.rank;
        ShowMenu();
        std::vector<std::string> expected = {"E "};
        const std::vector<std::string> menu = BuildMenuTrace(c.header, "3.193625", c.rows, "200");
        Append(expected, menu);
        EXPECT_EQ(console.trace(), expected);
    }
}

TEST_F(BuildMenuTest, TheBaseNumberIsThePlayerNumberTimesAConstant) {
    Register({"A", "B", "C", "D", "E", "F"});
    // The values are multiples of 3.193625 with trailing zeros dropped: four times it is 12.7745,
    // not 12.774500.
    const char* const bases[] = {"3.193625", "6.38725",   "9.580875",
                                 "12.7745",  "15.968125", "19.16175"};
    for (std::int16_t player = 1; player <= 6; ++player) {
        SCOPED_TRACE("player " + std::to_string(player));
        game.CurrentPlayer = player;
        ShowMenu();
        // Players count from 1 and the array from 0, hence the minus one.
        EXPECT_TRUE(console.printed(std::string("Månebase nr. ") + bases[player - 1]));
    }
    game.DecimalSeparator = ",";
    game.CurrentPlayer = 2;
    ShowMenu();
    EXPECT_TRUE(console.printed("Månebase nr. 6,38725"));
}

TEST_F(BuildMenuTest, TheCreditsLineRoundsHalvesToEven) {
    struct Case {
        double credits;
        const char* line;
    };
    // Halves go to the even neighbour, so 100.5 gives 100 but 101.5 gives 102. A small negative
    // rounds to 0 without a minus sign, and 3e9 exceeds a signed 32-bit integer.
    const Case cases[] = {
        {100.5, "Du har 100 kreditter"},   {101.5, "Du har 102 kreditter"},
        {-50, "Du har -50 kreditter"},     {-0.4, "Du har 0 kreditter"},
        {-1000, "Du har -1000 kreditter"}, {3e9, "Du har 3000000000 kreditter"},
        {99.49, "Du har 99 kreditter"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        P(1).Credits = c.credits;
        ShowMenu();
        EXPECT_TRUE(console.printed(c.line));
        // The prompt comes last even at -1000, because debt relief, which would end the trace with
        // a pause, starts below that value.
        EXPECT_EQ(console.trace().back(), "P Hva vil du gjøre? (0 for neste) ");
    }
}

TEST_F(BuildMenuTest, BuildingsAreBoughtEvenIntoDebt) {
    struct Case {
        std::string entry;
        const char* message;
        double cost;
    };
    const Case cases[] = {
        {"1", "En resturang ble laget", 100},     {"2", "Et nytt boretårn ble laget", 200},
        {"3", "En ny romstasjon ble laget", 300}, {"4", "Et nytt gullsmelteverk ble laget", 400},
        {"5", "En ny laser ble laget", 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // A fresh game for each case keeps the costs from adding up; the dearest purchase ends at
        // 50 - 400 = -350.
        SetUp();
        P(1).Credits = 50;
        Choose(c.entry);
        std::vector<std::string> expected = {"E " + c.entry, std::string("P ") + c.message,
                                             "S 500"};
        const std::vector<std::string> menu =
            BackAtMenu(std::to_string(static_cast<int>(50 - c.cost)));
        Append(expected, menu);
        EXPECT_EQ(console.trace(), expected);
        EXPECT_EQ(P(1).Credits, 50 - c.cost);
        EXPECT_EQ(game.Phase, Phase::Build);
    }
    // The state left after the loop is that of the last case alone, one starting laser plus the
    // one bought.
    EXPECT_EQ(P(1).Lasers, 2);
}

TEST_F(BuildMenuTest, EachBuildingAddsOneToItsField) {
    // The five purchases cost 1150 together and end at -950. That stays above the debt limit, so
    // no restart wipes out the counts before they are checked.
    Choose("1");
    Choose("2");
    Choose("3");
    Choose("4");
    Choose("5");
    EXPECT_EQ(P(1).Restaurants, 1);
    EXPECT_EQ(P(1).DrillTowers, 4);
    EXPECT_EQ(P(1).StationModules, 1);
    EXPECT_EQ(P(1).SmelterModules, 1);
    EXPECT_EQ(P(1).Lasers, 2);
    EXPECT_EQ(P(1).Credits, 200 - 100 - 200 - 300 - 400 - 150);
}

TEST_F(BuildMenuTest, AFullBuildingIsRefusedWithABeep) {
    struct Case {
        std::string entry;
        const char* message;
    };
    // The limits are 4 restaurants and 5 modules each for the station and the smelter. A refusal
    // differs from a purchase by the beep before the pause, and it charges nothing.
    const Case cases[] = {
        {"1", "Det går ikke ann å kjøpe mer en 4 resturanger"},
        {"3", "Du har en helt ferdig romstasjon. Du kan ikke bygge på mer."},
        {"4", "Du har et helt ferdig gullsmelteverk. Du kan ikke bygge på mer."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        P(1).Restaurants = 4;
        P(1).StationModules = 5;
        P(1).SmelterModules = 5;
        P(1).Credits = 1000;
        Choose(c.entry);
        std::vector<std::string> expected = {"E " + c.entry, std::string("P ") + c.message, "B",
                                             "S 500"};
        const std::vector<std::string> menu = BackAtMenu("1000");
        Append(expected, menu);
        EXPECT_EQ(console.trace(), expected);
        EXPECT_EQ(P(1).Credits, 1000);
        EXPECT_EQ(P(1).Restaurants, 4);
        EXPECT_EQ(P(1).StationModules, 5);
        EXPECT_EQ(P(1).SmelterModules, 5);
    }
}

TEST_F(BuildMenuTest, TheLastOfEachBuildingCanStillBeBuilt) {
    // Each count starts one below its limit, so these purchases must succeed; the fifth restaurant
    // afterwards must not.
    P(1).Restaurants = 3;
    P(1).StationModules = 4;
    P(1).SmelterModules = 4;
    Choose("1");
    Choose("3");
    Choose("4");
    EXPECT_EQ(P(1).Restaurants, 4);
    EXPECT_EQ(P(1).StationModules, 5);
    EXPECT_EQ(P(1).SmelterModules, 5);
    Choose("1");
    EXPECT_TRUE(console.printed("Det går ikke ann å kjøpe mer en 4 resturanger"));
}

TEST_F(BuildMenuTest, ThePauseFollowsTheSwitch) {
    game.PauseMs = 0;
    Choose("2");
    ASSERT_GE(console.trace().size(), 3U);
    // A purchase pauses right after its message, while a refusal beeps first, which moves the
    // pause to index 3.
    EXPECT_EQ(console.trace()[2], "S 0");
    P(1).Restaurants = 4;
    Choose("1");
    ASSERT_GE(console.trace().size(), 4U);
    EXPECT_EQ(console.trace()[2], "B");
    EXPECT_EQ(console.trace()[3], "S 0");
}

TEST_F(BuildMenuTest, HiringJediWritesNothingAndDoesNotPause) {
    // One choice adds five jedi for 75 credits: 5 becomes 10 and 200 becomes 125.
    Choose("6");
    std::vector<std::string> expected = {"E 6"};
    const std::vector<std::string> menu = BackAtMenu("125");
    Append(expected, menu);
    EXPECT_EQ(console.trace(), expected);
    EXPECT_EQ(P(1).Jedi, 10);
    EXPECT_EQ(P(1).Credits, 125);
}

TEST_F(BuildMenuTest, TheTransportLineCountsTheShipBeingBought) {
    Choose("7");
    std::vector<std::string> expected = {
        "E 7", "P Du har nå kjøp et transport-romskip, du har nå 2 stykk."};
    // A ship costs 500, and as with the buildings the price may push the credits below zero: 200 -
    // 500 = -300.
    const std::vector<std::string> menu = BackAtMenu("-300");
    Append(expected, menu);
    EXPECT_EQ(console.trace(), expected);
    EXPECT_EQ(P(1).Transports, 2);
    EXPECT_EQ(P(1).Credits, -300);
    // The count is past the signed 16-bit range, so the line must print 40001 without wrapping.
    // The credits reach -800, still short of debt relief.
    P(1).Transports = 40000;
    Choose("7");
    EXPECT_TRUE(console.printed("Du har nå kjøp et transport-romskip, du har nå 40001 stykk."));
}

TEST_F(BuildMenuTest, ChoicesAreComparedAsNumbers) {
    // These all read as 1: "1,5" stops at the comma and "&H1" is hexadecimal. With a point, "1.5"
    // stays a fraction and ends the turn instead.
    for (const std::string entry : {"1.0", " 1", "1,5", "&H1", "1E0"}) {
        SCOPED_TRACE("entry \"" + entry + "\"");
        // Reset in each pass so that the expected count is 1 and the limit of 4 is not met on the
        // fifth entry.
        P(1).Restaurants = 0;
        Choose(entry);
        EXPECT_EQ(P(1).Restaurants, 1);
        EXPECT_TRUE(console.printed("En resturang ble laget"));
        EXPECT_EQ(game.Phase, Phase::Build);
    }
}

TEST_F(BuildMenuTest, ChoiceEightBelowRankTwoShowsTheMenuAgain) {
    // Choice 8 is still handled here, so the turn goes on; there is no message, beep or pause to
    // tell the player why nothing happened.
    Choose("8");
    std::vector<std::string> expected = {"E 8"};
    const std::vector<std::string> menu = BackAtMenu("200");
    Append(expected, menu);
    EXPECT_EQ(console.trace(), expected);
    EXPECT_EQ(game.Phase, Phase::Build);
}

TEST_F(BuildMenuTest, AttackAndTakeOverCanBeChosenJustWhenTheirRowsAreShown) {
    // Below its rank, choice 8 shows the menu again while choice 9 ends the turn.
    struct Case {
        std::int16_t rank;
        bool attack;
        bool takeover;
    };
    const Case cases[] = {
        {0, false, false}, {1, false, false}, {2, true, false}, {5, true, false},
        {7, true, false},  {8, true, true},   {13, true, true}, {14, true, true},
    };
    const std::string attackRow = "8 Angrip base";
    const std::string takeoverRow = "9 Mega-take-over";
    for (const Case& c : cases) {
        SCOPED_TRACE("rank " + std::to_string(c.rank));
        // Matches the start of a printed line, so the caller need not know the rest of the row. It
        // sees what was printed since the last clear.
        const auto shows = [this](const std::string& caption) {
            for (const std::string& line : console.lines()) {
                if (line.starts_with(caption)) {
                    return true;
                }
            }
            return false;
        };
        // The previous pass may have ended in a takeover question or in player 2's turn, so the
        // game is set up anew.
        SetUp();
        P(1).Rank = c.rank;
        // Three jedi make the weapon cost in the question 3 * 10 = 30.
        P(1).Jedi = 3;
        ShowMenu();
        EXPECT_EQ(shows(attackRow), c.attack);
        EXPECT_EQ(shows(takeoverRow), c.takeover);
        EXPECT_TRUE(shows("7 Transport-romskip"));

        Choose("8");
        if (c.attack) {
            EXPECT_EQ(console.lines().front(),
                      "Dette vil også koste deg kr. 10 pr. jedi for våpen, dvs 30 kreditter. Vil "
                      "du virkelig angrpe? (J eller N)");
            EXPECT_EQ(game.Phase, Phase::ConfirmAttack);
        } else {
            EXPECT_EQ(console.lines().back(), "Hva vil du gjøre? (0 for neste) ");
            EXPECT_TRUE(shows("7 Transport-romskip"));
            EXPECT_FALSE(shows(attackRow));
            EXPECT_EQ(game.Phase, Phase::Build);
        }

        // Needed before choice 9 because below rank 8 it ends the turn, and player 2's year then
        // starts within the same call.
        ScriptPlainYearStart();
        Choose("9");
        if (c.takeover) {
            EXPECT_TRUE(console.printed("Hvem vil du angripe? Skriv inn nummeret!"));
            EXPECT_EQ(game.Phase, Phase::TakeoverTarget);
            EXPECT_EQ(game.CurrentPlayer, 1);
        } else {
            EXPECT_FALSE(console.printed("Hvem vil du angripe? Skriv inn nummeret!"));
            EXPECT_EQ(game.CurrentPlayer, 2);
            EXPECT_EQ(game.Phase, Phase::Trade);
        }
    }
}

// A rank-1 player who qualifies for rank 2: the promotion check shows whether it ran.
struct EndOfTurnTest : BuildMenuTest {
    void SetUp() override {
        // The base class registers the players, so it has to run before their holdings are set.
        BuildMenuTest::SetUp();
        P(1).Workers = 50;
        P(1).Restaurants = 2;
        P(1).DrillTowers = 2;
    }
};

TEST_F(EndOfTurnTest, ZeroChecksThePromotionAndStartsTheNextTurn) {
    // An empty entry and plain text both count as 0, the regular way to end a turn.
    for (const std::string entry : {"0", "", "abc"}) {
        SCOPED_TRACE("entry \"" + entry + "\"");
        // Each pass undoes the last one, which promoted player 1 to rank 2 and moved the turn to
        // player 2.
        P(1).Rank = 1;
        game.CurrentPlayer = 1;
        P(2).Greenhouses = 5;
        ScriptPlainYearStart();
        Choose(entry);
        EXPECT_EQ(P(1).Rank, 2);
        ASSERT_GE(console.trace().size(), 3U);
        EXPECT_EQ(console.trace()[0], "E " + entry);
        EXPECT_EQ(console.trace()[1], "E ");
        EXPECT_EQ(console.trace()[2], "M 1");
        EXPECT_TRUE(console.printed("Prospectors Kari, spiller 2"));
        EXPECT_EQ(game.CurrentPlayer, 2);
        EXPECT_EQ(game.Phase, Phase::Trade);
    }
}

TEST_F(EndOfTurnTest, OtherChoicesEndTheTurnWithoutThePromotionCheck) {
    // Fractions are not rounded: 0.5 does not count as 0 and 1.5 does not buy a restaurant. The
    // rank stays 1 although the base qualifies for 2, because the promotion check belongs to
    // choice 0.
    for (const std::string entry : {"1.5", "9", "10", "-1", "2.5", "0.5"}) {
        SCOPED_TRACE("entry \"" + entry + "\"");
        game.CurrentPlayer = 1;
        P(2).Greenhouses = 5;
        ScriptPlainYearStart();
        Choose(entry);
        EXPECT_EQ(P(1).Rank, 1);
        EXPECT_EQ(P(1).Restaurants, 2);
        EXPECT_EQ(P(1).Credits, 200);
        EXPECT_EQ(game.CurrentPlayer, 2);
        EXPECT_EQ(game.Phase, Phase::Trade);
        ASSERT_GE(console.trace().size(), 2U);
        EXPECT_EQ(console.trace()[1], "E ");
    }
}

TEST_F(EndOfTurnTest, NineBelowRankEightEndsTheTurn) {
    // Rank 7 is the highest at which choice 9 is still closed; the unchanged 10000 credits show
    // that no takeover was begun or charged.
    P(1).Rank = 7;
    P(1).Credits = 10000;
    ScriptPlainYearStart();
    Choose("9");
    EXPECT_EQ(game.CurrentPlayer, 2);
    EXPECT_EQ(P(1).Credits, 10000);
    EXPECT_FALSE(console.printed("Hvem vil du angripe? Skriv inn nummeret!"));
}

TEST_F(BuildMenuTest, DebtReliefFollowsThePromptWhenCreditsFallBelowMinusThousand) {
    // The tower takes the credits to -900 - 200 = -1100. The menu still shows that figure and the
    // old rank, since the relief runs after the prompt and the menu is not printed again.
    P(1).Credits = -900;
    P(1).Rank = 5;
    P(1).DrillTowers = 9;
    Choose("2");
    std::vector<std::string> expected = {"E 2", "P Et nytt boretårn ble laget", "S 500", "E "};
    const std::vector<std::string> menu =
        BuildMenuTrace("Medium Company Ola, spiller 1", "3.193625", 8, "-1100");
    Append(expected, menu);
    const std::vector<std::string> relief = {
        "P ",
        "P ",
        "P Viktig melding",
        "P ",
        "P Alle arbeiderenne til Ola har",
        "P sluttet pga gjelden din. Du måtte selge alt du hadde",
        "P Du er nå i samme situasjon som i begynnelsen",
        "P ",
        "P ",
        "B",
        "S 2000",
    };
    Append(expected, relief);
    EXPECT_EQ(console.trace(), expected);
    EXPECT_EQ(game.Phase, Phase::Build);
    EXPECT_EQ(P(1).Credits, 100);
    EXPECT_EQ(P(1).DrillTowers, 3);
    EXPECT_EQ(P(1).Rank, 1);
}

TEST_F(BuildMenuTest, DebtReliefStartsJustBelowMinusThousand) {
    struct Case {
        double credits;
        bool relief;
    };
    // The comparison is strict: exactly -1000 is tolerated, and a hundredth below it triggers the
    // restart, which replaces the debt with 100 credits.
    const Case cases[] = {{-1000, false}, {-1000.01, true}, {-999.99, false}, {-5000, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("credits " + std::to_string(c.credits));
        P(1).Credits = c.credits;
        ShowMenu();
        EXPECT_EQ(console.printed("Viktig melding"), c.relief);
        EXPECT_EQ(P(1).Credits, c.relief ? 100 : c.credits);
        EXPECT_EQ(game.Phase, Phase::Build);
    }
}

// The test runs on each return to the menu, not just after a payment, so an unchanged -1500 is
// enough. The restart also clears the four restaurants that caused the refusal.
TEST_F(BuildMenuTest, ARefusedBuildingAlsoLeadsToTheDebtTest) {
    P(1).Credits = -1500;
    P(1).Restaurants = 4;
    Choose("1");
    EXPECT_TRUE(console.printed("Det går ikke ann å kjøpe mer en 4 resturanger"));
    EXPECT_TRUE(console.printed("Du har -1500 kreditter"));
    EXPECT_EQ(console.trace().back(), "S 2000");
    EXPECT_EQ(P(1).Credits, 100);
    EXPECT_EQ(P(1).Restaurants, 0);
}

TEST_F(BuildMenuTest, AfterDebtReliefTheNextChoiceUsesTheRestartedHoldings) {
    P(1).Credits = -2000;
    P(1).Restaurants = 4;
    ShowMenu();
    // Four restaurants would have been refused, but the relief during ShowMenu has already cleared
    // them. The purchase succeeds and spends the 100 granted credits down to 0.
    Choose("1");
    EXPECT_TRUE(console.printed("En resturang ble laget"));
    EXPECT_EQ(P(1).Restaurants, 1);
    EXPECT_EQ(P(1).Credits, 0);
}

}  // namespace
}  // namespace selvarn::testing
