// The dispatcher's echo and re-entries, and a new game: the greeting, the number of players, the
// names, the starting kit and the instructions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support.h"

namespace selvarn::testing {
namespace {

using NewGameTest = GameFixture;

// Trace strings start with a letter for the kind of console call: P for a printed line, E for an
// echoed entry, C for a cleared log, and M with the current player's number, 0 when no one is in
// turn. Game_Start on its own yields exactly these three; after a victory or through NewGame, C
// and M 0 come first.
const std::vector<std::string> kGreeting = {
    "P Velkommen til Selvarn v.1.0",
    "P ",
    "P Hvor mangen spillere? (2-6)",
};

// The state of a record between the answer to the player count and the player's name: blank and
// zero, since the starting kit is checked only once the names are in.
void ExpectFreshRecord(const Player& p) {
    EXPECT_EQ(p.Name, "");
    EXPECT_EQ(p.Credits, 0);
    EXPECT_EQ(p.Workers, 0);
    EXPECT_EQ(p.Greenhouses, 0);
    EXPECT_EQ(p.Rank, 0);
    EXPECT_EQ(p.Jedi, 0);
    EXPECT_EQ(p.Transports, 0);
    EXPECT_EQ(p.Water, 0);
    EXPECT_EQ(p.Land, 0);
}

TEST_F(NewGameTest, GameStartGreetsAndAsksForThePlayers) {
    // Every field gets a value that differs from what a new game holds, so the checks below can
    // tell a reset field from one that Game_Start leaves alone.
    game.Year = 2150;
    game.CurrentPlayer = 2;
    game.Phase = Phase::Build;
    game.PlayerCount = 3;
    game.Players.assign(4, Player{});
    game.Players[1].Name = "Ola";
    game.Game_Start();
    EXPECT_EQ(console.trace(), kGreeting);  // the log is not cleared by Game_Start itself
    EXPECT_EQ(game.Year, 2137);
    EXPECT_EQ(game.CurrentPlayer, 0);
    EXPECT_EQ(game.Phase, Phase::PlayerCount);
    // The old table stays until the new number of players arrives.
    EXPECT_EQ(game.PlayerCount, 3);
    // Three players need four records: players are numbered from 1, and record 0 stands for none
    // of them.
    ASSERT_EQ(game.Players.size(), 4U);
    EXPECT_EQ(game.Players[1].Name, "Ola");
}

TEST_F(NewGameTest, TheEchoLandsRightAfterThePromptItAnswers) {
    game.Game_Start();
    console.clear();
    game.OK("3", true);
    EXPECT_EQ(console.trace(), (std::vector<std::string>{"E 3", "P Hva er ditt navn, spiller 1?"}));
    console.clear();
    // An empty name is an answer like any other: it is echoed as a bare "E " and the question
    // moves on to player 2.
    game.OK("", true);
    EXPECT_EQ(console.trace(), (std::vector<std::string>{"E ", "P Hva er dittt navn, spiller 2?"}));
}

TEST_F(NewGameTest, PlayerCountsAreCorrectedSilently) {
    struct Case {
        std::string entry;
        std::int16_t count;
    };
    // The entry is read as a leading number, rounded with halves going to the even neighbour, then
    // held within 2 to 6. So "2.5" gives 2 but "3.5" gives 4, "4abc" gives 4, "abc" counts as 0
    // and is raised to 2, and "1E1" is 10 and is lowered to 6. "&H3" is read as hexadecimal.
    const Case cases[] = {
        {"", 2},       {"7", 6},    {"-4", 2},  {"2.5", 2}, {"3.5", 4},
        {"6.5", 6},    {"4abc", 4}, {"abc", 2}, {" 5", 5},  {"32767", 6},
        {"-32768", 2}, {"1E1", 6},  {"&H3", 3}, {"1,9", 2}, {"5.4", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("entry \"" + c.entry + "\"");
        // The previous case left the game asking for names, so each case has to start over to
        // reach the player count question again.
        game.Game_Start();
        console.clear();
        game.OK(c.entry, true);
        EXPECT_EQ(console.trace(),
                  (std::vector<std::string>{"E " + c.entry, "P Hva er ditt navn, spiller 1?"}));
        EXPECT_EQ(game.PlayerCount, c.count);
        ASSERT_EQ(game.Players.size(), static_cast<std::size_t>(c.count) + 1);
        for (std::int16_t i = 1; i <= c.count; ++i) {
            ExpectFreshRecord(P(i));
        }
        EXPECT_EQ(game.Phase, Phase::Names);
        EXPECT_EQ(game.NamingPlayer, 1);
    }
}

TEST_F(NewGameTest, CountsOutsideSixteenBitsAreRefusedAndTheQuestionStands) {
    // A finished registration gives the refusals something to damage: the count of 3 and the name
    // "Per" must outlive every refused entry.
    Register({"Ola", "Kari", "Per"});
    game.Game_Start();
    // The range check comes after rounding: "32767.5" goes to the even 32768, one too many, and
    // "-32768.6" goes to -32769. Entries outside the range are not pulled back to 2 or 6 like the
    // other odd counts; the question is asked again.
    for (const std::string entry : {"32767.5", "32768", "-32768.6", "-40000", "1E10", "1E999"}) {
        SCOPED_TRACE("entry " + entry);
        console.clear();
        game.OK(entry, true);
        EXPECT_EQ(console.trace(),
                  (std::vector<std::string>{"E " + entry, "P Hvor mangen spillere? (2-6)"}));
        // The phase has not moved, which is why the loop can type the next entry without calling
        // Game_Start again.
        EXPECT_EQ(game.Phase, Phase::PlayerCount);
        EXPECT_EQ(game.PlayerCount, 3);
        ASSERT_EQ(game.Players.size(), 4U);
        EXPECT_EQ(P(3).Name, "Per");
    }
    // -32768.5 rounds to -32768, which fits: two players.
    console.clear();
    game.OK("-32768.5", true);
    EXPECT_EQ(game.PlayerCount, 2);
    EXPECT_EQ(game.Phase, Phase::Names);
}

TEST_F(NewGameTest, NamePromptsUseDittForTheFirstAndDitttAfter) {
    game.Game_Start();
    game.OK("3", true);
    game.OK("Ola", true);
    game.OK("Kari", true);
    const std::vector<std::string> lines = console.lines();
    const std::vector<std::string> prompts(lines.begin() + 3, lines.begin() + 6);
    EXPECT_EQ(prompts, (std::vector<std::string>{"Hva er ditt navn, spiller 1?",
                                                 "Hva er dittt navn, spiller 2?",
                                                 "Hva er dittt navn, spiller 3?"}));
    // Two of three names are in, so the third is still awaited; NamingPlayer is the number of the
    // player being asked, not of names received.
    EXPECT_EQ(game.NamingPlayer, 3);
    EXPECT_EQ(game.Phase, Phase::Names);
}

TEST_F(NewGameTest, NamesAreKeptExactlyAsTyped) {
    // Outer spaces, an empty name, letters outside ASCII, a tab, and entries that would be answers
    // at other prompts: none may be trimmed, replaced or interpreted.
    const std::string names[] = {"  Ola  ", "", "Åse Ødegård", "1", "J", "x\ty"};
    game.Game_Start();
    game.OK("6", true);
    for (const std::string& name : names) {
        game.OK(name, true);
    }
    for (std::int16_t i = 1; i <= 6; ++i) {
        SCOPED_TRACE("player " + std::to_string(i));
        EXPECT_EQ(P(i).Name, names[i - 1]);
        ExpectStartingKit(P(i), 200);
        // What a year brings is still zero, as no year has begun for anyone.
        EXPECT_EQ(P(i).NewWorkers, 0);
        EXPECT_EQ(P(i).Quitters, 0);
        EXPECT_EQ(P(i).GoldFound, 0);
        EXPECT_EQ(P(i).MineralsFound, 0);
    }
    // The last name ends the naming: the counter returns to 0 instead of going on to 7.
    EXPECT_EQ(game.NamingPlayer, 0);
    EXPECT_EQ(game.Phase, Phase::YearStart);
}

TEST_F(NewGameTest, TheLastNameIsFollowedByTheInstructions) {
    game.Game_Start();
    game.OK("2", true);
    game.OK("Ola", true);
    console.clear();
    game.OK("Kari", true);
    const std::vector<std::string> expected = {
        "E Kari",
        "P ",
        "P I dette spillet skal du styre en",
        "P månebase. Du skal kjøpe land, for å",
        "P så lete etter mineraler, vann og ikke",
        "P minst gull!!! Du må skafte mat til",
        "P arbeiderne, få bedre boreutstyr og",
        "P unngå meteoritter. Du kan også angripe",
        "P de andre basene. Kjøper du bedre romskip",
        "P kan du få mat billigere og få returnert",
        "P råvarer til jorden biligere. Du må også",
        "P skaffe popularitet hos arbeiderne. Da",
        "P vil de arbeide mer og du tjener mer.",
        "P Dessuten vil da flere arbeidere søke hos",
        "P deg og du vil tjener enda mer.",
        "P Til mer romskip du kjøper, til mer arbeidere",
        "P kan komme til deg. Du kan også kjøpe Mega-take",
        "P over og ta over en base totalt, noe du ikke kan",
        "P med politier ettersom de ikke kan ta med seg",
        "P alle tingene i basen.",
        "P Du vil få et større og større og større",
        "P selskap etter hvert. Førstemann",
        "P som blir kalt Ruler of the Universe!!!!",
        "P og har 10 000 kreditter i kreditter",
        "P vinner!",
        "P ",
        "P OBS: Prospectorer kan ikke angripe baser!",
        "P      Først i small team er dette mulig.",
        "P ",
        "P (Trykk Enter for å forsette)",
        "P ",
    };
    EXPECT_EQ(console.trace(), expected);
    EXPECT_EQ(game.Phase, Phase::YearStart);
    // Names and instructions use no randomness, so a test can script its draws after registration
    // and have the first year start take them from the first one.
    EXPECT_EQ(random.draws(), 0U);
}

TEST_F(NewGameTest, AnyEntryAfterTheInstructionsStartsPlayerOnesFirstYear) {
    Register({"Ola", "Kari"});
    console.clear();
    // The draws must be queued before the entry, since the year start takes them while OK is still
    // running.
    ScriptPlainYearStart();
    game.OK("whatever", true);
    // Stops the test here if the trace is too short, as the checks below index it up to 4.
    ASSERT_GE(console.trace().size(), 5U);
    EXPECT_EQ(console.trace()[0], "E whatever");
    EXPECT_EQ(console.trace()[1], "M 1");
    EXPECT_EQ(console.trace()[4], "P Prospectors Ola, spiller 1");
    EXPECT_EQ(game.CurrentPlayer, 1);
    EXPECT_EQ(game.Year, 2137);
    EXPECT_EQ(game.Phase, Phase::Trade);
}

TEST_F(NewGameTest, ATurnPassesThroughItsPhasesInOrder) {
    Register({"Ola", "Kari"});
    struct Step {
        std::string entry;
        std::vector<float> draws;
        Phase phase;
        std::string lastCall;
    };
    const std::string tradeMenu =
        "P 1.Kjøp drivhus  2.Selg drivhus  3.Kjøp vann  4.Selg vann (Skriv 0 for neste)";
    const std::string buildPrompt = "P Hva vil du gjøre? (0 for neste) ";
    // Each step lists the entry, the draws it uses, the phase it leads to and the last console
    // call. Starting a year takes three draws and ending it five, and the "0" at the build menu
    // already starts player 2's year. A greenhouse purchase returns to the trade menu, while a
    // purchase at the build menu stays there.
    const Step steps[] = {
        {"", {0.5F, 0.5F, 0.5F}, Phase::Trade, tradeMenu},
        {"1", {}, Phase::BuyGreenhouses, "P Hvor mangen drivhus vil du kjøpe?"},
        {"2", {}, Phase::Trade, tradeMenu},
        {"0", {0.5F, 0.5F, 0.5F, 0.5F, 0.5F}, Phase::Build, buildPrompt},
        {"2", {}, Phase::Build, buildPrompt},
        {"0", {0.5F, 0.5F, 0.5F}, Phase::Trade, tradeMenu},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE("entry \"" + step.entry + "\" in phase " +
                     std::to_string(PhaseNumber(game.Phase)));
        random.push(step.draws);
        console.clear();
        game.OK(step.entry, true);
        // No draw may be left over, or it would slip into the next step and shift the values
        // there.
        EXPECT_EQ(random.left(), 0U);
        EXPECT_EQ(game.Phase, step.phase);
        ASSERT_FALSE(console.trace().empty());
        EXPECT_EQ(console.trace().back(), step.lastCall);
    }
    EXPECT_EQ(random.reseeds(), 3U);
    EXPECT_EQ(game.CurrentPlayer, 2);
    // The year is unchanged because player 2 still has to play it.
    EXPECT_EQ(game.Year, 2137);
    // The "2" at the build menu bought one drill tower on top of the three in the starting kit.
    EXPECT_EQ(P(1).DrillTowers, 4);
    EXPECT_TRUE(console.printed("Prospectors Kari, spiller 2"));
}

TEST_F(NewGameTest, APhaseWithoutHandlerOnlyEchoes) {
    Register({"Ola", "Kari"});
    // Numbers that no phase uses, just past the last, below zero and at the 16-bit limit. The
    // entry is echoed before the phase is looked at, so the echo appears even though nothing else
    // happens.
    for (const std::int16_t number : {std::int16_t{15}, std::int16_t{-1}, std::int16_t{32767}}) {
        SCOPED_TRACE("phase " + std::to_string(number));
        const Phase phase = static_cast<Phase>(number);
        game.Phase = phase;
        console.clear();
        game.OK("3", true);
        EXPECT_EQ(console.trace(), (std::vector<std::string>{"E 3"}));
        EXPECT_EQ(game.Phase, phase);
        EXPECT_EQ(random.draws(), 0U);
    }
}

TEST_F(NewGameTest, EnterAfterAVictoryClearsTheLogAndStartsAgain) {
    Register({"Ola", "Kari", "Per"});
    game.CurrentPlayer = 2;
    game.Year = 2145;
    game.Phase = Phase::NewGame;
    console.clear();
    game.OK("x", true);
    // The echo comes before the clearing, so the typed entry is wiped along with the old game's
    // log.
    std::vector<std::string> expected = {"E x", "C", "M 0"};
    Append(expected, kGreeting);
    EXPECT_EQ(console.trace(), expected);
    EXPECT_EQ(game.Phase, Phase::PlayerCount);
    EXPECT_EQ(game.Year, 2137);
    EXPECT_EQ(game.CurrentPlayer, 0);
}

TEST_F(NewGameTest, ANewGameInTheMiddleOfATurnStartsAgainWithPlayerOne) {
    Register({"Ola", "Kari", "Per"});
    game.CurrentPlayer = 3;
    game.Year = 2140;
    game.Phase = Phase::Build;
    console.clear();
    game.NewGame();
    // NewGame is called directly rather than through OK, so there is no echo in front of the
    // clearing.
    std::vector<std::string> expected = {"C", "M 0"};
    Append(expected, kGreeting);
    EXPECT_EQ(console.trace(), expected);
    EXPECT_EQ(game.Phase, Phase::PlayerCount);
    game.OK("2", true);
    game.OK("Anne", true);
    game.OK("Bo", true);
    // The table shrinks from three players to two, so the old current player 3 no longer has a
    // record; the first turn must begin again at player 1.
    ASSERT_EQ(game.Players.size(), 3U);
    ScriptPlainYearStart();
    console.clear();
    game.OK("", true);
    EXPECT_EQ(game.CurrentPlayer, 1);
    EXPECT_EQ(game.Year, 2137);
    EXPECT_TRUE(console.printed("Prospectors Anne, spiller 1"));
}

}  // namespace
}  // namespace selvarn::testing
