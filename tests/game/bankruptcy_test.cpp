// Restarting a failed base: bankruptcy when the workers are gone, debt relief past 1000 credits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support.h"

namespace selvarn::testing {
namespace {

// Calls Bankrupt and DebtRelief directly and checks the notice each prints and the holdings each
// leaves behind. Grow first moves a base away from its starting state, then ExpectRestarted
// confirms that the holdings are back while the name and the year's figures are kept. The two
// restarts differ in the credits they grant, 200 after bankruptcy and 100 after debt relief, and
// in the beep and pause that close the debt notice. Neither changes the phase.
struct BankruptcyTest : GameFixture {
    void SetUp() override {
        Register({"Ola", "  Kari Ødegård ", "Per"});
        console.clear();
    }

    // A base far from the starting holdings, with this year's figures set.
    void Grow(Player& p) {
        // A restart that forgets a field shows up because the values differ from the starting
        // ones, for instance 12 drill towers against 3.
        p.Workers = 700;
        p.DrillTowers = 12;
        p.Lasers = 9;
        p.Greenhouses = 80;
        p.Rank = 9;
        p.Credits = -5000;
        p.Water = 4000;
        p.Land = 250;
        p.SmelterModules = 5;
        p.Restaurants = 4;
        p.StationModules = 3;
        p.Jedi = 60;
        p.Transports = 7;
        p.NewWorkers = 12;
        p.Quitters = 3.5;
        p.GoldFound = 7.25;
        p.MineralsFound = 11.5;
    }

    void ExpectRestarted(const Player& p, double credits, const std::string& name) {
        EXPECT_EQ(p.Name, name);
        // Valid just after Grow, which supplies the four figures compared below.
        ExpectStartingKit(p, credits);
        // The year's figures stay until the next year end.
        EXPECT_EQ(p.NewWorkers, 12);
        EXPECT_EQ(p.Quitters, 3.5);
        EXPECT_EQ(p.GoldFound, 7.25);
        EXPECT_EQ(p.MineralsFound, 11.5);
    }
};

// Rank 9 must be read before the restart, or the notice would lose its "Large Conglomeration". The
// spaces typed around the name are kept, hence the wide gaps in the line.
TEST_F(BankruptcyTest, TheNoticeNamesTheRankBeforeTheRestart) {
    Grow(P(2));
    game.CurrentPlayer = 2;
    game.Phase = Phase::YearEnd;
    game.Bankrupt(2);
    const std::vector<std::string> expected = {
        "P ",
        "P ",
        "P ",
        "P Viktig melding!",
        "P ",
        "P Large Conglomeration   Kari Ødegård  har gått konkurs",
        "P Deres medarbeidere sluttet dette året og firmaet har ikke selget en",
        "P kilo gull siden.",
        "P ",
        "P (For spiller 2:)",
        "P Du vil nå få tilbake alt som du hadde i begynelsen!",
        "P ",
        "P (Trykk Enter for å forsette)",
    };
    EXPECT_EQ(console.trace(), expected);  // no beep, no pause
    ExpectRestarted(P(2), 200, "  Kari Ødegård ");
    EXPECT_EQ(game.Phase, Phase::YearEnd);
    EXPECT_EQ(game.CurrentPlayer, 2);
}

TEST_F(BankruptcyTest, ARankOneBaseIsAnnouncedAsProspectors) {
    // The base is freshly registered, so the call itself does not test whether a bankruptcy is
    // due; that is up to the caller.
    game.Bankrupt(1);
    EXPECT_TRUE(console.printed("Prospectors Ola har gått konkurs"));
    EXPECT_TRUE(console.printed("(For spiller 1:)"));
}

TEST_F(BankruptcyTest, DebtReliefRestartsWithAHundredCreditsThenBeepsAndPauses) {
    Grow(P(3));
    game.CurrentPlayer = 3;
    game.Phase = Phase::Build;
    game.PauseMs = 0;  // the pause is fixed
    game.DebtRelief(3);
    const std::vector<std::string> expected = {
        "P ",
        "P ",
        "P Viktig melding",
        "P ",
        "P Alle arbeiderenne til Per har",
        "P sluttet pga gjelden din. Du måtte selge alt du hadde",
        "P Du er nå i samme situasjon som i begynnelsen",
        "P ",
        "P ",
        "B",
        "S 2000",
    };
    EXPECT_EQ(console.trace(), expected);
    ExpectRestarted(P(3), 100, "Per");
    EXPECT_EQ(game.Phase, Phase::Build);
}

TEST_F(BankruptcyTest, TheNameInTheDebtNoticeIsAsTyped) {
    // This base has its 200 starting credits and still gets the notice: the debt limit is tested
    // outside DebtRelief.
    game.DebtRelief(2);
    EXPECT_TRUE(console.printed("Alle arbeiderenne til   Kari Ødegård  har"));
    // An empty name is printed as nothing, leaving the two spaces around it side by side.
    game.Players[1].Name = "";
    game.DebtRelief(1);
    EXPECT_TRUE(console.printed("Alle arbeiderenne til  har"));
}

TEST_F(BankruptcyTest, RestartsTouchNoOtherPlayerNorTheYear) {
    Grow(P(1));
    // Player 3 is grown too, since a stray reset of an untouched base would be hard to see.
    Grow(P(3));
    game.Year = 2150;
    game.Bankrupt(1);
    game.DebtRelief(1);
    EXPECT_EQ(P(3).Workers, 700);
    EXPECT_EQ(P(3).Rank, 9);
    EXPECT_EQ(P(2).Credits, 200);
    EXPECT_EQ(game.Year, 2150);
}

}  // namespace
}  // namespace selvarn::testing
