// The status panel's lines, as the Map button shows them for the current player.
#include "status.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support.h"

namespace selvarn::testing {
namespace {

using StatusTest = GameFixture;

TEST_F(StatusTest, FifteenLinesOfTheCurrentPlayerWithTheThirteenthEmpty) {
    // Registering gives each player the starting kit, so the values below are those of
    // ExpectStartingKit with 200 credits.
    Register({"Ola", "Kari"});
    // Choosing the second player shows that the lines follow CurrentPlayer and not the first
    // record.
    game.CurrentPlayer = 2;
    // Each value begins after 20 characters. The longest label, " Transport-romskip:", takes 19 of
    // them and leaves one blank.
    EXPECT_EQ(StatusLines(game), (std::vector<std::string>{
                                     " Spiller:           2",
                                     " Navn:              Kari, Prospectors",
                                     " Arbeidere:         10",
                                     " Boretårn:          3",
                                     " Drivhus:           5",
                                     " Gullsmelteverk:    0",
                                     " Kredritter:        200",
                                     " Lasere:            1",
                                     " Resturanger:       0",
                                     " Romstasjon:        0",
                                     " Jedier:            5",
                                     " Transport-romskip: 1",
                                     "",
                                     " Vann:              30",
                                     " Land:              100",
                                 }));
}

TEST_F(StatusTest, BeforeThePlayersAreCountedTheLinesShowAnEmptyRecord) {
    game.Game_Start();
    // The point of the test: there is no record to index, so the lines have to come from an empty
    // one.
    ASSERT_TRUE(game.Players.empty());
    const std::vector<std::string> lines = StatusLines(game);
    ASSERT_EQ(lines.size(), 15U);
    EXPECT_EQ(lines[0], " Spiller:           0");
    // The same text as an empty name with rank 0 gives in the next test; the comma stays even when
    // no name stands before it.
    EXPECT_EQ(lines[1], " Navn:              , Idiot! Det går ikke!");
    EXPECT_EQ(lines[6], " Kredritter:        0");
    EXPECT_EQ(lines[14], " Land:              0");
}

TEST_F(StatusTest, ValuesFollowTheirPlayerAndTheDecimalSeparator) {
    Register({"Ola", "", "Per"});
    // The reference stays good through the test, as no player is added after this line.
    Player& p = P(2);
    p.Workers = 12.5;
    p.DrillTowers = -0.25;
    // A value without an end is shown with 15 significant digits: 0.333333333333333.
    p.Greenhouses = 1.0 / 3.0;
    p.SmelterModules = -3;
    p.Credits = -150.5;
    // Too large for a signed 16-bit number, as the transports below are for a signed 32-bit one;
    // both have to appear in full.
    p.Lasers = 40000;
    p.Restaurants = 32767;
    p.StationModules = -32768;
    p.Jedi = -7;
    p.Transports = 3000000000;
    // From this size the number is written with an exponent, 1E+15, and the small one below as
    // 1E-05, with at least two exponent digits. Neither has a fraction, so the separator leaves
    // them alone.
    p.Water = 1e15;
    p.Land = 1e-5;
    p.Rank = 0;
    struct Case {
        std::string separator;
        std::int16_t player;
        std::vector<std::string> changed;  // the lines that differ from player 1's
    };
    const Case cases[] = {
        {".",
         2,
         {" Spiller:           2", " Navn:              , Idiot! Det går ikke!",
          " Arbeidere:         12.5", " Boretårn:          -0.25",
          " Drivhus:           0.333333333333333", " Gullsmelteverk:    -3",
          " Kredritter:        -150.5", " Lasere:            40000", " Resturanger:       32767",
          " Romstasjon:        -32768", " Jedier:            -7", " Transport-romskip: 3000000000",
          " Vann:              1E+15", " Land:              1E-05"}},
        {",",
         2,
         {" Spiller:           2", " Navn:              , Idiot! Det går ikke!",
          " Arbeidere:         12,5", " Boretårn:          -0,25",
          " Drivhus:           0,333333333333333", " Gullsmelteverk:    -3",
          " Kredritter:        -150,5", " Lasere:            40000", " Resturanger:       32767",
          " Romstasjon:        -32768", " Jedier:            -7", " Transport-romskip: 3000000000",
          " Vann:              1E+15", " Land:              1E-05"}},
        {",", 3, {" Spiller:           3", " Navn:              Per, Prospectors"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("separator " + c.separator + ", player " + std::to_string(c.player));
        // Set before both readings, so that the separator itself causes no difference between the
        // two players.
        game.DecimalSeparator = c.separator;
        game.CurrentPlayer = 1;
        // Player 1 still has the untouched starting kit and serves as the base line. Player 3 has
        // the same kit, so only the number and the name differ there.
        const std::vector<std::string> first = StatusLines(game);
        game.CurrentPlayer = c.player;
        const std::vector<std::string> lines = StatusLines(game);
        // Has to hold before the fixed index below is used.
        ASSERT_EQ(lines.size(), 15U);
        EXPECT_EQ(lines[12], "");
        std::vector<std::string> changed;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // The empty thirteenth line is equal for both players, so a fully changed player 2
            // gives 14 lines, not 15.
            if (lines[i] != first[i]) {
                changed.push_back(lines[i]);
            }
        }
        EXPECT_EQ(changed, c.changed);
    }
}

}  // namespace
}  // namespace selvarn::testing
