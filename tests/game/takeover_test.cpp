// The Mega-take-over: a hired mega spaceship strips another base.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support.h"

namespace selvarn::testing {
namespace {

// Plays take-overs in a game where player 1 stands at the build menu with 6000 credits, and checks
// the console trace, the stocks and the random draws. ToTarget brings the game to the target
// question with an empty trace; the one answer given there runs the money test, then the target
// test, then the whole raid. Random values must therefore be pushed before that answer. Expected
// traces are pieced together from TargetList, Opening, Closing and Menu. In a trace, E marks an
// entry, P a printed line and S a pause in milliseconds.
struct TakeoverTest : GameFixture {
    void SetUp() override {
        Register({"Ola", "Kari", "Per"});
        P(1).Rank = 8;
        // The ship costs 5000 and the victim's own credits are added: with the usual 200 of base 2
        // the buyer ends at 6000 - 5000 + 200 = 1200.
        P(1).Credits = 6000;
        AtBuildMenu(1);
    }

    // Build choice 9: the game waits for the target.
    void ToTarget() {
        // Set by hand because an earlier case in a loop may have left the game at the target
        // question, where "9" would be read as a target.
        game.Phase = Phase::Build;
        game.OK("9", true);
        // Drops the echo of "9" and the list, so that the trace of a test begins with the echo of
        // the target.
        console.clear();
    }

    // Fits only the three-player game of SetUp with player 1 at the turn: the buyer's own base is
    // left out and the others keep their player numbers.
    static std::vector<std::string> TargetList() {
        return {"P ", "P ", "P 2 = Kari", "P 3 = Per",
                "P Hvem vil du angripe? Skriv inn nummeret!"};
    }

    // The title belongs to rank 8, which SetUp gives player 1. The credits are passed as text
    // because the menu shows them rounded, not as they are held.
    std::vector<std::string> Menu(const std::string& credits) const {
        return BuildMenuTrace("Medium Conglomeration Ola, spiller 1", "3.193625", 9, credits);
    }

    // The report of a take-over of base 2 up to the workers' answer.
    static std::vector<std::string> Opening() {
        // The first line echoes the entry "2", so this list serves only tests that type exactly
        // that. The order counts too: lasers, water and drill towers, and credits are gone before
        // the workers are asked, whatever they answer.
        return {
            "E 2",
            "P Mega-romskip til basen - Angrper!",
            "S 1000",
            "P Mega-romskip her - Skyter alle politier!",
            "S 500",
            "P Mega-romskip - Alle politier er døde",
            "S 1000",
            "P Mega-romskipet - samler opp verdifulle ting!",
            "P Samler opp lasere",
            "S 500",
            "P Samler opp vann og boretårn",
            "S 2000",
            "P Samler opp kreditter",
            "S 2000",
            "P Ber arbeidere om å komme over til vår base",
        };
    }

    // Follows both answers of the workers. The empty entry at the end is the one that brings up
    // the build menu, so Menu has to be appended right after it.
    static std::vector<std::string> Closing() {
        return {
            "P ",
            "P Melding - fra Militæret A/S",
            "P ",
            "P Takk for at du benyttet vårt tilbud",
            "P Vårt Mega-romskip vil nå vende tilbake til vår",
            "P base.",
            "P ",
            "E ",
        };
    }

    // A take-over of a victim with these workers whose invitation draws this share: the line
    // shows the movers, they move, and nothing else changes in what is written or drawn.
    void ExpectInvitation(float share, double victimWorkers, std::int64_t movers) {
        // Callers loop over several cases, and a take-over spends the buyer's money and strips
        // base 2. Starting afresh gives each case the same 6000 credits and 10 workers; the
        // victim's workers are set afterwards so that the new start does not undo them.
        SetUp();
        P(2).Workers = victimWorkers;
        ToTarget();
        random.push({0.50000006F, share});  // just above one half rounds to 1: they accept
        game.OK("2", true);
        std::vector<std::string> expected = Opening();
        expected.push_back("P " + std::to_string(movers) + " arbeidere takker ja til tilbudet");
        expected.emplace_back("S 2000");
        const std::vector<std::string> closing = Closing();
        Append(expected, closing);
        const std::vector<std::string> menu = Menu("1200");
        Append(expected, menu);
        EXPECT_EQ(console.trace(), expected);
        EXPECT_EQ(P(1).Workers, 10 + static_cast<double>(movers));
        // Compared exactly even for fractions: with 2.6 workers and 2 movers the expected value
        // comes from the same subtraction, 2.6 - 2.
        EXPECT_EQ(P(2).Workers, victimWorkers - static_cast<double>(movers));
        EXPECT_GE(P(2).Workers, 0);
        // One draw for the answer and one for the share. The second is made even when the share is
        // 0 and nobody moves.
        EXPECT_EQ(random.draws(), 2U);
        // The next case expects exactly two draws again, so the count must not carry over.
        random.restart({});
    }
};

TEST_F(TakeoverTest, ChoiceNineListsTheOtherBases) {
    // Entered directly and not through ToTarget, which would clear the very lines compared here.
    game.OK("9", true);
    std::vector<std::string> expected = {"E 9"};
    const std::vector<std::string> list = TargetList();
    Append(expected, list);
    EXPECT_EQ(console.trace(), expected);
    EXPECT_EQ(game.Phase, Phase::TakeoverTarget);
}

// Player 2 is the buyer here, so the single line names player 1. The list shows real player
// numbers and does not count its lines from 1.
TEST_F(TakeoverTest, InATwoPlayerGameTheListHasOneLine) {
    Register({"Ola", "Kari"});
    P(2).Rank = 8;
    AtBuildMenu(2);
    game.OK("9", true);
    EXPECT_EQ(console.trace(),
              (std::vector<std::string>{"E 9", "P ", "P ", "P 1 = Ola",
                                        "P Hvem vil du angripe? Skriv inn nummeret!"}));
}

TEST_F(TakeoverTest, WorkersWhoRefuseStayWhereTheyAre) {
    Player& victim = P(2);
    // The values differ from those a base starts with, so a stock that wrongly stayed, moved or
    // was reset shows up in the checks below.
    victim.Lasers = 3;
    victim.Water = 44.5;
    victim.DrillTowers = 6;
    victim.Credits = 750;
    victim.Jedi = 9;
    victim.Workers = 30;
    victim.Greenhouses = 12;
    victim.Restaurants = 3;
    victim.StationModules = 2;
    victim.SmelterModules = 1;
    victim.Transports = 4;
    victim.Rank = 6;
    ToTarget();
    random.push({0.5F});  // one half rounds to 0: the workers refuse
    game.OK("2", true);
    std::vector<std::string> expected = Opening();
    const std::vector<std::string> refusal = {
        "P Arbeidere nekter, prøver å kidnappe dem",
        "S 1000",
        "P Arbeidere kom seg unna, reiser nå tilbake",
        "S 2000",
    };
    Append(expected, refusal);
    const std::vector<std::string> closing = Closing();
    Append(expected, closing);
    // 6000 - 5000 + 750 = 1750.
    const std::vector<std::string> menu = Menu("1750");
    Append(expected, menu);
    EXPECT_EQ(console.trace(), expected);
    // A refusal ends the matter with the first draw; no share is drawn, and pushing a second value
    // would leave it unused.
    EXPECT_EQ(random.draws(), 1U);
    EXPECT_EQ(game.Phase, Phase::Build);

    const Player& buyer = P(1);
    EXPECT_EQ(buyer.Credits, 1750);
    // Stocks are added to what the buyer had, not put in its place: 1 + 3 lasers here, 30 + 44.5
    // of water and 3 + 6 drill towers below.
    EXPECT_EQ(buyer.Lasers, 4);
    EXPECT_EQ(buyer.Water, 74.5);
    EXPECT_EQ(buyer.DrillTowers, 9);
    EXPECT_EQ(buyer.Workers, 10);
    // Jedi are lost, not captured: the victim's 9 become 0 while the buyer keeps the 5 held
    // before.
    EXPECT_EQ(buyer.Jedi, 5);
    EXPECT_EQ(victim.Jedi, 0);
    EXPECT_EQ(victim.Lasers, 0);
    EXPECT_EQ(victim.Water, 0);
    EXPECT_EQ(victim.DrillTowers, 0);
    EXPECT_EQ(victim.Credits, 0);
    EXPECT_EQ(victim.Workers, 30);
    // From here on come the things a take-over leaves alone: buildings, modules, land, transports
    // and rank stay with the victim.
    EXPECT_EQ(victim.Greenhouses, 12);
    EXPECT_EQ(victim.Restaurants, 3);
    EXPECT_EQ(victim.StationModules, 2);
    EXPECT_EQ(victim.SmelterModules, 1);
    EXPECT_EQ(victim.Land, 100);
    EXPECT_EQ(victim.Transports, 4);
    EXPECT_EQ(victim.Rank, 6);
    EXPECT_EQ(P(3).Credits, 200);
}

TEST_F(TakeoverTest, WorkersWhoAcceptMoveOver) {
    struct Case {
        float share;
        double victimWorkers;
        std::int64_t movers;
    };
    // The movers are share times workers, rounded with halves to even. A share of 0 still counts
    // as an acceptance, by 0 workers, and the largest share below 1 takes all 10, as 9.9999994
    // rounds up.
    const Case cases[] = {
        {0.5F, 10, 5},  {0.25F, 10, 2},  // 2.5 goes to the even 2
        {0.35F, 10, 3},  // in single precision a little below 0.35: 3.4999999 gives 3
        {0.0F, 10, 0},  {0.99999994F, 10, 10},
    };
    for (const Case& c : cases) {
        // std::to_string writes six decimals, so the share 0.99999994 appears as 1.000000 in a
        // failure message.
        SCOPED_TRACE("share " + std::to_string(c.share));
        ExpectInvitation(c.share, c.victimWorkers, c.movers);
    }
}

// A base left with a fraction of a worker: the share is rounded, then held to the whole workers
// the victim has, so no base is left with fewer than none. The line shows the number that moves.
TEST_F(TakeoverTest, NoMoreWorkersMoveThanTheVictimHas) {
    struct Case {
        float share;
        double victimWorkers;
        std::int64_t movers;
    };
    const Case cases[] = {
        {0.99F, 2.6, 2},          // 2.574 rounds to 3, held to the 2 whole workers
        {0.9F, 0.675, 0},         // 0.6075 rounds to 1, but not one whole worker is there
        {0.99999994F, 10.4, 10},  // 10.399999 rounds to 10: the cap does not bite
        {0.5F, 2.6, 1},           // 1.3 rounds to 1, below the cap
        {0.75F, 2.6, 2},          // 1.95 rounds to 2, exactly the cap
        {0.0F, 0.675, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("share " + std::to_string(c.share) + " of " + std::to_string(c.victimWorkers));
        ExpectInvitation(c.share, c.victimWorkers, c.movers);
    }
}

// The limit for buying is 4000 although the price is 5000, so a buyer at the limit ends in debt:
// 4000 - 5000 + 0 = -1000. The victim's credits are set to 0 to keep them out of the sum.
TEST_F(TakeoverTest, ExactlyFourThousandCreditsMayBuy) {
    P(1).Credits = 4000;
    P(2).Credits = 0;
    ToTarget();
    // 0 means the workers refuse, so one value is enough.
    random.push({0.0F});
    game.OK("2", true);
    EXPECT_EQ(P(1).Credits, -1000);
    EXPECT_TRUE(console.printed("Du har -1000 kreditter"));
    EXPECT_FALSE(console.printed("Viktig melding"));  // -1000 is no debt relief
    EXPECT_EQ(game.Phase, Phase::Build);
}

TEST_F(TakeoverTest, ATargetInDebtPassesItsDebtToTheBuyer) {
    P(1).Credits = 7000;
    P(2).Credits = -350.5;
    ToTarget();
    random.push({0.0F});
    game.OK("2", true);
    // Each number here has an exact binary form, so the result, 1649.5, can be compared without
    // tolerance.
    EXPECT_EQ(P(1).Credits, 7000 - 5000 - 350.5);
    EXPECT_EQ(P(2).Credits, 0);
    EXPECT_TRUE(console.printed("Du har 1650 kreditter"));  // 1649.5 goes to the even 1650
}

TEST_F(TakeoverTest, TooLittleMoneyIsRefusedAndTheMenuShownAgain) {
    // A valid target, an unknown one, the buyer's own number and a word all get the same refusal,
    // because the money is tested first.
    for (const std::string entry : {"2", "0", "1", "abc"}) {
        SCOPED_TRACE("entry \"" + entry + "\"");
        P(1).Credits = 3999.9;
        ToTarget();
        game.OK(entry, true);
        std::vector<std::string> expected = {
            "E " + entry, "P Beklager, du har ikke nok penger til dette", "B", "S 2000", "E "};
        // 3999.9 is shown as 4000 and still refused: the test uses the exact credits, not the
        // rounded figure on the screen.
        const std::vector<std::string> menu = Menu("4000");
        Append(expected, menu);
        EXPECT_EQ(console.trace(), expected);
        EXPECT_EQ(game.Phase, Phase::Build);
        EXPECT_EQ(P(1).Credits, 3999.9);
        EXPECT_EQ(P(2).Credits, 200);
        EXPECT_EQ(P(2).Jedi, 5);
        EXPECT_EQ(random.draws(), 0U);
    }
}

TEST_F(TakeoverTest, AnUnknownTargetIsReproachedWithItsValue) {
    struct Case {
        std::string entry;
        const char* value;
    };
    // The reproach quotes the number read from the entry, not the typed text: "1E3" becomes 1000,
    // while a word or an empty entry becomes 0. 2.5 is not rounded to a player who exists, and 4
    // is one past the last player.
    const Case cases[] = {
        {"0", "0"},   {"4", "4"},      {"2.5", "2.5"}, {"abc", "0"},
        {"-1", "-1"}, {"1E3", "1000"}, {"", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("entry \"" + c.entry + "\"");
        ToTarget();
        game.OK(c.entry, true);
        std::vector<std::string> expected = {
            "E " + c.entry,
            "P Hallo! Ikke skriv inn numrer som ikke fins!",
            std::string("P Har du hørt om spiller ") + c.value + "?",
            "P Skriv inn på nytt, men skriv det riktig!!!!!",
            "B",
            "S 3000",
            "E 9",
        };
        const std::vector<std::string> list = TargetList();
        Append(expected, list);
        EXPECT_EQ(console.trace(), expected);
        EXPECT_EQ(game.Phase, Phase::TakeoverTarget);
        EXPECT_EQ(P(1).Credits, 6000);
    }
    // The separator changes only how the value is written; the entry itself is still typed with a
    // point.
    game.DecimalSeparator = ",";
    ToTarget();
    game.OK("2.5", true);
    EXPECT_TRUE(console.printed("Har du hørt om spiller 2,5?"));
}

TEST_F(TakeoverTest, TheBuyersOwnNumberIsRefused) {
    ToTarget();
    game.PauseMs = 0;  // the pause is fixed
    game.OK("1", true);
    // The closing "E 9" is choice 9 being entered again by the game, which is why the list follows
    // and the question stays open.
    std::vector<std::string> expected = {
        "E 1", "P Hæ? Skal du angripe deg selv? Ikke smart!", "P Skriv inn på nytt!", "B", "S 3000",
        "E 9",
    };
    const std::vector<std::string> list = TargetList();
    Append(expected, list);
    EXPECT_EQ(console.trace(), expected);
    EXPECT_EQ(game.Phase, Phase::TakeoverTarget);
    EXPECT_EQ(P(1).Credits, 6000);
}

TEST_F(TakeoverTest, TheMoneyTestComesBeforeTheTarget) {
    P(1).Credits = 100;
    ToTarget();
    game.OK("7", true);
    EXPECT_TRUE(console.printed("Beklager, du har ikke nok penger til dette"));
    // Checked as well because target 7 does not exist either: only the first of the two possible
    // complaints may appear.
    EXPECT_FALSE(console.printed("Hallo! Ikke skriv inn numrer som ikke fins!"));
}

}  // namespace
}  // namespace selvarn::testing
