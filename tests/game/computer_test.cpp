// The computer's player: which prompts it answers, that the rules take every entry it types,
// what it chooses in the situations that decide a game, and whole games it plays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "computer.h"
#include "invariants.h"
#include "random_player.h"
#include "split_mix_random.h"
#include "support.h"

namespace selvarn::testing {
namespace {

// Lines with which the rules refuse an entry; an entry of the computer's never draws one.
constexpr std::string_view kRefusals[] = {
    "Du har ikke så mangen drivhus",
    "Du har ikke så mye vann",
    "Ops, dette nummere finnes ikke! Skriv på ny!",
    "IDIOT! Tror du at du kan angrpe deg selv? Hahah, den var god, velg ikke deg selv neste gang!",
    "Hallo! Ikke skriv inn numrer som ikke fins!",
    "Hæ? Skal du angripe deg selv? Ikke smart!",
    "Beklager, du har ikke nok penger til dette",
    "Det går ikke ann å kjøpe mer en 4 resturanger",
    "Du har en helt ferdig romstasjon. Du kan ikke bygge på mer.",
    "Du har et helt ferdig gullsmelteverk. Du kan ikke bygge på mer.",
};

struct ComputerTest : GameFixture {
    // Two bases with the starting holdings, at player 1's trade menu.
    void TwoBases() {
        Register({"Ola", "Kari"});
        AtTradeMenu(1);
    }

    // Whether the computer's entry at the build menu ends the turn (the next year start would
    // draw what the test has not scripted).
    bool TurnEnds() const { return game.Phase == Phase::Build && ComputerEntry(game) == "0"; }

    // The computer's entry, typed; the draws it takes are scripted by the test.
    std::string Play() {
        const std::string entry = ComputerEntry(game);
        game.OK(entry, true);
        return entry;
    }
};

TEST_F(ComputerTest, AnswersOnlyTheSeatsOwnPrompts) {
    struct Case {
        Phase phase;
        bool answered;
    };
    const Case cases[] = {
        {Phase::PlayerCount, false}, {Phase::Names, false},         {Phase::YearStart, false},
        {Phase::Trade, true},        {Phase::BuyGreenhouses, true}, {Phase::SellGreenhouses, true},
        {Phase::BuyWater, true},     {Phase::SellWater, true},      {Phase::YearEnd, true},
        {Phase::Build, true},        {Phase::ConfirmAttack, true},  {Phase::AttackTarget, true},
        {Phase::AfterAttack, true},  {Phase::TakeoverTarget, true}, {Phase::NewGame, false},
    };
    Register({"Ola", "Kari", "Per"});
    game.CurrentPlayer = 2;
    for (const Case& c : cases) {
        game.Phase = c.phase;
        const std::optional<int> seat = SeatToMove(game);
        EXPECT_EQ(seat.has_value(), c.answered) << PhaseNumber(c.phase);
        if (c.answered && seat) {
            EXPECT_EQ(*seat, 2) << PhaseNumber(c.phase);
        }
    }
}

TEST_F(ComputerTest, NoSeatBeforeTheFirstTurnNorAfterAVictory) {
    Register({"Ola", "Kari"});
    EXPECT_EQ(SeatToMove(game), std::nullopt);  // the Enter after the instructions
    game.Phase = Phase::Trade;                  // no turn yet: no current player
    EXPECT_EQ(SeatToMove(game), std::nullopt);

    AtBuildMenu(2);
    P(2) = Player{"Kari", 20000, 8, 1000, 600, 13, 3, 4, 10, 0, 100, 0, 0, 0, 0, 0, 300, 40};
    EXPECT_EQ(Play(), "0");  // everything the top rank asks for: the turn ends, and the game
    ASSERT_EQ(game.Phase, Phase::NewGame);
    EXPECT_TRUE(console.printed("Gratulerer, Kari har fått over 10 000 kreditter"));
    EXPECT_EQ(SeatToMove(game), std::nullopt);  // the Enter after the victory is a person's
}

TEST_F(ComputerTest, DrawsNothingFromTheGamesRandomSource) {
    TwoBases();
    const std::size_t draws = random.draws();
    const std::size_t reseeds = random.reseeds();
    P(1).Rank = 9;  // every question of the build menu is open
    P(1).Credits = 8000;
    P(2).Rank = 5;
    P(2).Jedi = 40;
    for (const Phase phase :
         {Phase::Trade, Phase::BuyGreenhouses, Phase::SellGreenhouses, Phase::BuyWater,
          Phase::SellWater, Phase::YearEnd, Phase::Build, Phase::ConfirmAttack, Phase::AttackTarget,
          Phase::AfterAttack, Phase::TakeoverTarget}) {
        game.Phase = phase;
        ComputerEntry(game);
    }
    EXPECT_EQ(random.draws(), draws);
    EXPECT_EQ(random.reseeds(), reseeds);
}

TEST_F(ComputerTest, SellsTheYearsWaterAndFeedsTheWorkers) {
    TwoBases();
    P(1).Water = 29.6;       // the market shows 30; 30 would be refused
    P(1).Greenhouses = 2;    // 10 workers need 5
    EXPECT_EQ(Play(), "4");  // sell water
    EXPECT_EQ(Play(), "29");
    EXPECT_NEAR(P(1).Water, 0.6, 1e-9);
    EXPECT_DOUBLE_EQ(P(1).Credits, 200 + 29 * 3.4);
    EXPECT_EQ(Play(), "1");  // buy greenhouses
    // 5 the workers need, 2.5 that draw the five newcomers one transport ship carries, and a
    // little more: 8 in all, 6 of them bought.
    EXPECT_EQ(Play(), "6");
    EXPECT_DOUBLE_EQ(P(1).Greenhouses, 8);
    EXPECT_EQ(ComputerEntry(game), "0");  // on to the year end
}

TEST_F(ComputerTest, BuysNoMoreGreenhousesThanTheYearEndCanPayFor) {
    TwoBases();
    P(1).Water = 0;
    P(1).Greenhouses = 0;
    P(1).Credits = -900;
    EXPECT_EQ(Play(), "1");
    const std::string bought = Play();
    // The worst year end of the starting holdings (no thieves, the smallest finds) brings
    // 3 * 1.5 / 7 * 100/175 * 150 + 10 / 30 * 150 + 3 * 1.5 * 1.4 / 3 * 100/175 * 45 + 10 / 15 * 45
    // - 50 - 50 = 55.1 + 50 + 54 + 30 - 100 = 89.1 credits; with 60 kept back, the credits may
    // fall to -1029.1 during the trade: 6 greenhouses at 20.2.
    EXPECT_EQ(bought, "6");
    EXPECT_EQ(ComputerEntry(game), "0");
}

TEST_F(ComputerTest, SellsSpareGreenhousesRatherThanFallIntoTheDebtRelief) {
    TwoBases();
    P(1).Water = 0;
    P(1).Greenhouses = 20;  // 10 workers need 5; 3 are enough to keep them
    P(1).Credits = -1200;
    EXPECT_EQ(Play(), "2");
    const double sold = NumericValue(Play());
    EXPECT_GE(sold, 1);
    EXPECT_LE(sold, 17);
    EXPECT_GE(P(1).Credits + 89.1, -1000);
}

TEST_F(ComputerTest, AmountsTheStockCoversWhenAPersonChoseTheTrade) {
    struct Case {
        Phase phase;
        double greenhouses;
        double water;
    };
    const Case cases[] = {
        {Phase::SellGreenhouses, 5, 30},  {Phase::SellGreenhouses, -3.5, 30},
        {Phase::SellWater, 5, 0.4},       {Phase::SellWater, 5, -7},
        {Phase::SellWater, 5, 1e9},       {Phase::BuyWater, 5, 30},
        {Phase::BuyGreenhouses, 1e9, 30},
    };
    for (const Case& c : cases) {
        TwoBases();
        P(1).Greenhouses = c.greenhouses;
        P(1).Water = c.water;
        game.Phase = c.phase;
        console.clear();
        Play();
        EXPECT_EQ(game.Phase, Phase::Trade)
            << PhaseNumber(c.phase) << " " << c.greenhouses << " " << c.water;
    }
}

TEST_F(ComputerTest, ClimbsWithRestaurantsFirst) {
    TwoBases();
    AtBuildMenu(1);
    EXPECT_EQ(Play(), "1");
    EXPECT_EQ(P(1).Restaurants, 1);
}

// One jedi more than the 12 of a base that can attack: two purchases take the 5 jedi to 15.
// 300 workers and 20 drill towers: a drill tower draws 300 litres a year more, some 900 credits,
// and a ship's 5 newcomers counted over two years bring less for their price. With 20 000 credits
// the credits no longer hold the win back and the ship comes first, while the ships bring fewer
// workers than the top rank asks for; with 200 ships they bring enough, and the tower comes.
TEST_F(ComputerTest, BuysTransportShipsFirstWhenTheCreditsAreThere) {
    struct Case {
        std::int16_t transports;
        std::string_view entry;
    };
    const Case cases[] = {{2, "7"}, {200, "2"}};
    for (const Case& c : cases) {
        TwoBases();
        AtBuildMenu(1);
        P(1).Restaurants = 4;
        P(1).Workers = 300;
        P(1).Greenhouses = 160;
        P(1).DrillTowers = 20;
        P(1).Lasers = 10;
        P(1).StationModules = 3;
        P(1).Transports = c.transports;
        P(1).Credits = 20000;
        EXPECT_EQ(ComputerEntry(game), c.entry) << c.transports;
    }
}

TEST_F(ComputerTest, KeepsMoreJediThanABaseThatCanAttack) {
    TwoBases();
    AtBuildMenu(1);
    P(1).Restaurants = 4;
    P(1).Credits = 1000;
    P(2).Rank = 2;
    P(2).Jedi = 12;
    std::vector<std::string> entries;
    while (game.Phase == Phase::Build && P(1).Jedi <= P(2).Jedi && entries.size() < 10) {
        entries.push_back(Play());
    }
    EXPECT_EQ(entries, (std::vector<std::string>{"6", "6"}));
    EXPECT_EQ(P(1).Jedi, 15);
}

// The floor holds for every purchase, the defence's too: water in store is next turn's income,
// yet no purchase takes the credits below the debt limit and a safety margin, so the debt relief
// never follows the computer's own entries.
TEST_F(ComputerTest, NoPurchaseGoesBelowTheFloorWhateverWaterIsInStore) {
    struct Case {
        double credits;
        double water;
        std::int64_t rivalJedi;
        double rivalCredits;  // a rival in debt can buy no more jedi: a defence makes us safe
    };
    const Case cases[] = {
        {-900, 5000, 40, -900}, {-940, 20000, 200, -900}, {-700, 800, 12, 3000},
        {-999, 0, 6, 0},        {0, 30000, 500, -900},    {-500, 10000, 60, -900},
    };
    for (const Case& c : cases) {
        TwoBases();
        AtBuildMenu(1);
        P(1).Restaurants = 4;
        P(1).Credits = c.credits;
        P(1).Water = c.water;
        P(2).Rank = 5;
        P(2).Jedi = c.rivalJedi;
        P(2).Credits = c.rivalCredits;
        for (int i = 0; i < 40 && game.Phase == Phase::Build && !TurnEnds(); ++i) {
            const double before = P(1).Credits;
            Play();
            if (P(1).Credits < before) {
                EXPECT_GE(P(1).Credits, -1000 + 60) << c.credits << " " << c.water;
            }
        }
        EXPECT_TRUE(TurnEnds()) << c.credits << " " << c.water;
        EXPECT_FALSE(console.printed("Viktig melding")) << c.credits << " " << c.water;
    }
}

// A restarted base does not take on the jedi of a rich rival: 35 more jedi would cost 350 in
// wages against the 132.7 credits a mean year brings the starting holdings (gold 127.1 and
// minerals 105.6, less 100 in wages), and 525 credits it does not have.
TEST_F(ComputerTest, ARestartedBaseDoesNotChaseARivalsJedi) {
    TwoBases();
    AtBuildMenu(1);
    Game::GiveStartingKit(P(1), 100);  // as the debt relief leaves it
    P(2).Rank = 5;
    P(2).Jedi = 40;
    P(2).Credits = 5000;
    for (int i = 0; i < 20 && game.Phase == Phase::Build && !TurnEnds(); ++i) {
        Play();
    }
    EXPECT_TRUE(TurnEnds());
    EXPECT_EQ(P(1).Jedi, 5);
}

// Water in store counts in full as next turn's income only while no other base could beat the
// jedi and take half of it first; while one could, only the half it would leave counts.
TEST_F(ComputerTest, CountsItsWaterOnlyWhenNoBaseCanTakeIt) {
    // Without lasers the worst meteorites leave none of the 250 greenhouses, and the next turn
    // buys back the 204.55 that feed the 400 workers and draw the newcomers, 5 216 credits at the
    // dearest price; the worst year end brings 4 396.07 (gold 1 370.07 after thieves, minerals
    // 1 254, the reward 780, the restaurants 3 192, less 2 200 in wages): 819.96 short. The 500
    // litres in store sell for at least 1 000 credits, which covers that: the floor is the debt
    // limit and 60, -940. Half of them leave 319.96 uncovered: the floor is -620.04. At -700
    // credits the computer builds in the first case; in the second it builds nothing and hires
    // jedi instead: 186 more than its 20 hold off the rival's 200 and what its cash could add,
    // for less than an attack would take, and that defence keeps only the debt limit and 60.
    struct Case {
        std::int64_t rivalJedi;
        bool builds;
    };
    const Case cases[] = {{0, true}, {200, false}};
    for (const Case& c : cases) {
        TwoBases();
        AtBuildMenu(1);
        P(1).Restaurants = 4;
        P(1).Workers = 400;
        P(1).Greenhouses = 250;
        P(1).Lasers = 0;
        P(1).Jedi = 20;
        P(1).Water = 500;
        P(1).Credits = -700;
        P(2).Rank = 2;
        P(2).Jedi = c.rivalJedi;
        P(2).Credits = -900;
        P(2).Water = 0;
        P(2).Workers = 10;
        const std::string entry = ComputerEntry(game);
        EXPECT_EQ(entry != "0" && entry != "6", c.builds) << c.rivalJedi;
        EXPECT_EQ(entry == "6", !c.builds) << c.rivalJedi;
    }
}

// With little to lose (half of 2 000 credits and 10 greenhouses, some 1 200 credits) beside a
// rival whose 5 000 credits could hire and arm some 240 jedi, the defence is one jedi more than
// the rival's 10: two purchases from 5. With 20 000 litres in store as well, some 30 000 credits
// more to lose, beside a rival with no credits, it holds more than the rival's 10 and the 40 its
// debt allowance of 1 000 credits hires and arms (15 + 10 credits a jedi).
TEST_F(ComputerTest, HoldsOffWhatARivalCouldBuyWhenMuchIsAtStake) {
    struct Case {
        double water;
        double rivalCredits;
        std::int64_t least;
        std::int64_t most;
    };
    const Case cases[] = {{0, 5000, 15, 15}, {20000, 0, 51, 1000}};
    for (const Case& c : cases) {
        TwoBases();
        AtBuildMenu(1);
        P(1).Workers = 200;
        P(1).DrillTowers = 10;
        P(1).Restaurants = 4;
        P(1).Greenhouses = 10;
        P(1).Lasers = 10;
        P(1).Credits = 2000;
        P(1).Water = c.water;
        P(2).Rank = 5;
        P(2).Jedi = 10;
        P(2).Credits = c.rivalCredits;
        P(2).Water = 0;
        for (int i = 0; i < 100 && game.Phase == Phase::Build && !TurnEnds(); ++i) {
            if (ComputerEntry(game) != "6") {
                break;  // the defence is bought first; what follows is growth
            }
            Play();
        }
        EXPECT_GE(P(1).Jedi, c.least) << c.water;
        EXPECT_LE(P(1).Jedi, c.most) << c.water;
    }
}

// Its 10 jedi equal the rival's, which the defence would raise by a purchase; the rival's 4 000
// credits, 2 000 litres and 50 greenhouses make an attack that cannot be lost pay. The computer
// attacks first: the beaten base has no jedi left and half its credits to hire more.
TEST_F(ComputerTest, StrikesBeforeItDefends) {
    TwoBases();
    AtBuildMenu(1);
    P(1).Rank = 2;
    P(1).Workers = 100;
    P(1).DrillTowers = 5;
    P(1).Restaurants = 4;
    P(1).Greenhouses = 50;
    P(1).Lasers = 10;
    P(1).Jedi = 10;
    P(1).Credits = 2000;
    P(2).Rank = 2;
    P(2).Jedi = 10;
    P(2).Credits = 4000;
    P(2).Water = 2000;
    P(2).Greenhouses = 50;
    EXPECT_EQ(ComputerEntry(game), "8");
    Play();
    EXPECT_EQ(Play(), "J");
    EXPECT_EQ(Play(), "2");
    EXPECT_EQ(P(2).Jedi, 0);
    EXPECT_DOUBLE_EQ(P(2).Credits, 2000);
}

TEST_F(ComputerTest, HiresNoJediAgainstBasesThatCannotAttack) {
    TwoBases();
    AtBuildMenu(1);
    P(1).Restaurants = 4;
    P(2).Jedi = 50;  // rank 1: no attack yet
    EXPECT_NE(ComputerEntry(game), "6");
}

// Base 2 has more jedi than ours and the most to take; base 3 has fewer. With the credits for
// two purchases of jedi (and the weapons that the plunder pays back) the computer buys the jedi
// that equal base 2's, which wins the battle, and attacks it; without them it attacks base 3.
TEST_F(ComputerTest, BuysTheJediAnAttackNeedsWhenThePlunderPays) {
    struct Case {
        double credits;
        std::vector<std::string> entries;  // to the Enter after the battle
        std::int16_t victim;
        double creditsAfter;
        std::int64_t jediAfter;
    };
    const Case cases[] = {
        // 2 purchases (150) and the weapons for 40 jedi (400), then half of 9000.
        {200, {"6", "6", "8", "J", "2", ""}, 2, 200 - 150 - 400 + 4500, 40 - 40 + 1},
        // From -900 a second purchase would pass the debt limit: the 30 jedi beat base 3's 10,
        // for the weapons (300) and half of 3000.
        {-900, {"8", "J", "3", ""}, 3, -900 - 300 + 1500, 30 - 10 + 1},
    };
    for (const Case& c : cases) {
        Register({"Ola", "Kari", "Per"});
        AtBuildMenu(1);
        P(1).Rank = 2;
        P(1).Restaurants = 4;
        P(1).Jedi = 30;
        P(1).Credits = c.credits;
        P(2).Jedi = 40;
        P(2).Credits = 9000;
        P(3).Jedi = 10;
        P(3).Credits = 3000;
        P(3).Greenhouses = 40;
        std::vector<std::string> entries;
        for (std::size_t i = 0; i < c.entries.size(); ++i) {
            entries.push_back(Play());
        }
        EXPECT_EQ(entries, c.entries) << c.credits;
        EXPECT_TRUE(
            console.printed("Gratulerer, du slo dem! Du fikk sprengt alle drivhusene deres"));
        EXPECT_EQ(P(c.victim).Greenhouses, 0) << c.credits;
        EXPECT_EQ(P(c.victim).Jedi, 0) << c.credits;
        EXPECT_DOUBLE_EQ(P(1).Credits, c.creditsAfter) << c.credits;
        EXPECT_EQ(P(1).Jedi, c.jediAfter) << c.credits;
        EXPECT_EQ(game.Phase, Phase::Build) << c.credits;
    }
}

TEST_F(ComputerTest, NeverAttacksABaseWithMoreJedi) {
    TwoBases();
    AtBuildMenu(1);
    P(1).Rank = 5;
    P(1).Restaurants = 4;
    P(1).Jedi = 30;
    P(2).Jedi = 31;
    P(2).Credits = 30000;
    EXPECT_NE(ComputerEntry(game), "8");
    game.Phase = Phase::ConfirmAttack;  // a person chose the attack, then gave the seat away
    EXPECT_EQ(Play(), "N");
    EXPECT_EQ(game.Phase, Phase::Build);
}

TEST_F(ComputerTest, TakesOverABaseWorthMoreThanTheShip) {
    Register({"Ola", "Kari", "Per"});
    AtBuildMenu(2);
    P(2).Rank = 8;
    P(2).Restaurants = 4;
    P(2).Workers = 560;
    P(2).Credits = 6000;
    P(2).Jedi = 500;
    P(1).Credits = -500;  // its debt would pass to the buyer
    P(3).Credits = 4000;
    P(3).DrillTowers = 12;
    EXPECT_EQ(Play(), "9");
    ASSERT_EQ(game.Phase, Phase::TakeoverTarget);
    random.push({0.2F});  // the workers refuse
    EXPECT_EQ(Play(), "3");
    EXPECT_TRUE(console.printed("Takk for at du benyttet vårt tilbud"));
    EXPECT_DOUBLE_EQ(P(2).DrillTowers, 15);
    EXPECT_DOUBLE_EQ(P(2).Credits, 6000 - 5000 + 4000);
}

TEST_F(ComputerTest, NamesAnotherBaseWhenAPersonStartedTheQuestion) {
    for (const Phase phase : {Phase::AttackTarget, Phase::TakeoverTarget}) {
        Register({"Ola", "Kari", "Per"});
        AtBuildMenu(2);
        P(2).Rank = 9;
        P(2).Credits = 0;  // no take-over can be paid: the rules refuse it whatever is named
        P(2).Jedi = 0;
        game.Phase = phase;
        const double target = NumericValue(ComputerEntry(game));
        EXPECT_TRUE(target == 1 || target == 3) << PhaseNumber(phase) << " " << target;
    }
}

TEST_F(ComputerTest, BuildsTheLastDrillTowerTheTopRankAsksForAndWins) {
    TwoBases();
    AtBuildMenu(1);
    P(1) = Player{"Ola", 10300, 7, 1000, 600, 13, 3, 4, 10, 0, 100, 0, 0, 0, 0, 0, 300, 40};
    EXPECT_EQ(Play(), "2");
    EXPECT_EQ(Play(), "0");
    EXPECT_EQ(game.Phase, Phase::NewGame);
    EXPECT_TRUE(console.printed("Gratulerer, Ola har fått over 10 000 kreditter"));
}

TEST_F(ComputerTest, ThePlayersRestartedBaseAnswersTheEnterAfterABankruptcy) {
    TwoBases();
    game.Phase = Phase::YearEnd;
    EXPECT_EQ(SeatToMove(game), 1);
    EXPECT_EQ(ComputerEntry(game), "");
}

// The trade never goes back and forth: from states the random player has made, and with
// credits all around the point where the year end would end in the debt relief, the computer's
// trade ends within a few entries and never both buys and sells greenhouses in one turn.
TEST_F(ComputerTest, TheTradeNeverBuysAndSellsBackAndForth) {
    SplitMixRandom states(31);
    for (int round = 0; round < 400; ++round) {
        TwoBases();
        const auto draw = [&states](double low, double high) {
            return low + double{states.next()} * (high - low);
        };
        P(1).Workers = std::floor(draw(1, 1200));
        P(1).Greenhouses = std::floor(draw(0, 700));
        P(1).DrillTowers = std::floor(draw(0, 40));
        P(1).Restaurants = static_cast<std::int16_t>(draw(0, 4.99));
        P(1).Jedi = static_cast<std::int64_t>(draw(0, 300));
        P(1).Transports = static_cast<std::int64_t>(draw(0, 60));
        P(1).Water = std::floor(draw(0, 3)) == 0 ? 0 : draw(0, 40000);
        P(1).Credits = draw(-3000, 3000);
        AtTradeMenu(1, std::round(draw(150, 255)) / 10, std::round(draw(10, 20)) / 5);
        bool bought = false;
        bool sold = false;
        int entries = 0;
        while (game.Phase != Phase::YearEnd && game.Phase != Phase::Build && entries < 20) {
            if (game.Phase == Phase::BuyGreenhouses) {
                bought = true;
            }
            if (game.Phase == Phase::SellGreenhouses) {
                sold = true;
            }
            random.push({0.5F, 0.5F, 0.5F, 0.5F, 0.5F});  // the year end's draws, if it comes
            Play();
            ++entries;
        }
        EXPECT_LT(entries, 20) << "round " << round;
        EXPECT_FALSE(bought && sold) << "round " << round;
    }
}

// Plays seeded games in which some seats are the computer's and the others the random player's,
// with the invariants of the fuzz checks after every entry.
struct PlayedGame {
    int entries = 0;
    int computerEntries = 0;
    int refused = 0;      // computer entries that drew a refusal
    int debtReliefs = 0;  // of computer seats
    int bankruptcies = 0;
    int winner = 0;
    std::int64_t years = 0;
    std::optional<std::string> broken;
};

PlayedGame PlayGame(std::uint64_t seed, int seats, const std::vector<bool>& computer,
                    std::int64_t yearCap) {
    check::CountingConsole console;
    SplitMixRandom random(seed);
    RandomPlayer person(seed * 31 + 7);
    Game game(console, random);
    check::InvariantChecker checker(console);
    PlayedGame played;
    checker.Before(game);
    game.PauseMs = 0;
    game.Game_Start();
    if (auto broken = checker.AfterStart(game)) {
        played.broken = broken;
        return played;
    }
    const auto type = [&](const std::string& entry) {
        checker.Before(game);
        game.OK(entry, true);
        ++played.entries;
        return checker.AfterEntry(game, entry);
    };
    std::vector<std::string> setup = {std::to_string(seats)};
    for (int i = 1; i <= seats; ++i) {
        setup.push_back("Spiller " + std::to_string(i));
    }
    setup.emplace_back("");
    for (const std::string& entry : setup) {
        if (auto broken = type(entry)) {
            played.broken = broken;
            return played;
        }
    }
    while (game.Phase != Phase::NewGame && game.Year < 2137 + yearCap) {
        const std::optional<int> seat = SeatToMove(game);
        const bool computers = seat && computer[static_cast<std::size_t>(*seat)];
        const std::string entry = computers ? ComputerEntry(game) : person.Entry(game);
        if (auto broken = type(entry)) {
            played.broken = *broken + " (entry \"" + entry + "\")";
            return played;
        }
        if (computers) {
            ++played.computerEntries;
            played.debtReliefs += static_cast<int>(console.events(check::Event::DebtRelief));
            played.bankruptcies += static_cast<int>(console.events(check::Event::Bankruptcy));
            played.refused += console.events(check::Event::TakeoverNoMoney) > 0 ? 1 : 0;
        }
        if (console.saw(check::Event::Victory)) {
            played.winner = game.CurrentPlayer;
        }
    }
    played.years = game.Year - 2137 + 1;
    return played;
}

TEST(ComputerGames, SixComputerSeatsPlayAHundredYearsWithEveryInvariantKept) {
    // Games that end in a victory start again at once, as the Enter after it would; the
    // hundred years count over all of them.
    std::int64_t years = 0;
    for (std::uint64_t seed = 1; years < 100; ++seed) {
        const PlayedGame played = PlayGame(seed, 6, std::vector<bool>(7, true), 100 - years);
        ASSERT_EQ(played.broken, std::nullopt) << "seed " << seed;
        EXPECT_EQ(played.debtReliefs, 0) << "seed " << seed;
        EXPECT_EQ(played.bankruptcies, 0) << "seed " << seed;
        EXPECT_EQ(played.refused, 0) << "seed " << seed;
        years += played.years;
    }
}

TEST(ComputerGames, BeatsTheRandomPlayerFromEitherSeat) {
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
        const int seat = 1 + static_cast<int>(seed % 2);
        std::vector<bool> computer(3, false);
        computer[static_cast<std::size_t>(seat)] = true;
        const PlayedGame played = PlayGame(seed, 2, computer, 100);
        ASSERT_EQ(played.broken, std::nullopt) << "seed " << seed;
        EXPECT_EQ(played.winner, seat) << "seed " << seed;
        EXPECT_EQ(played.debtReliefs + played.bankruptcies, 0) << "seed " << seed;
    }
}

// Every entry the computer types at a prompt a person left half answered, or in a game the
// random player has made odd, is one the rules take: it draws no refusal and moves the game on.
TEST(ComputerGames, TakesOverAnyPromptOfAGameInAnyState) {
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        TestConsole console;
        SplitMixRandom random(seed);
        RandomPlayer person(seed);
        Game game(console, random);
        game.PauseMs = 0;
        game.Game_Start();
        for (const std::string entry : {"3", "A", "B", "C", ""}) {
            game.OK(entry, true);
        }
        int handed = 0;
        for (int step = 0; step < 3000 && game.Phase != Phase::NewGame; ++step) {
            const std::optional<int> seat = SeatToMove(game);
            // The seat passes between the person and the computer at random prompts.
            if (!seat || person.Chance(0.6)) {
                game.OK(person.Entry(game), true);
                console.clear();
                continue;
            }
            const Phase before = game.Phase;
            const std::string entry = ComputerEntry(game);
            console.clear();
            game.OK(entry, true);
            ++handed;
            for (const std::string_view refusal : kRefusals) {
                ASSERT_FALSE(console.printed(refusal))
                    << "seed " << seed << ", phase " << PhaseNumber(before) << ", entry \"" << entry
                    << "\"";
            }
            // Only a purchase shows the same menu again.
            const bool sameQuestion = game.Phase == before && before != Phase::Build;
            ASSERT_FALSE(sameQuestion) << "seed " << seed << ", phase " << PhaseNumber(before)
                                       << ", entry \"" << entry << "\"";
        }
        EXPECT_GT(handed, 50) << "seed " << seed;
    }
}

}  // namespace
}  // namespace selvarn::testing
