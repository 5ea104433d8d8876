// The computer in the session's timeline: the Datamaskin menu's seats, the pause before each of
// the computer's entries, its entries echoed and run as typed ones, typed entries that wait for
// a person's prompt, and seats handed over and given back at any moment.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "computer.h"
#include "session.h"
#include "step_line.h"
#include "text.h"

namespace selvarn {

// The rules behind the session, for tests that set up a game directly.
struct SessionBackdoor {
    static Game& RulesOf(Session& session) { return session.game_; }
};

namespace {

struct SessionComputerTest : ::testing::Test {
    Session session{Session::SeededRandom(11)};
    // Every step handed out so far, as lines.
    std::vector<std::string> lines;
    // How long the wait that runs lasts; -1 while none runs.
    int waitMs = -1;

    void SetUp() override { take(session.start()); }

    Game& rules() { return SessionBackdoor::RulesOf(session); }

    void take(const Steps& steps) {
        if (!session.waiting()) {
            waitMs = -1;
        }
        for (const Step& step : steps) {
            lines.push_back(replay::StepLine(step));
            if (step.kind == Step::Kind::Wait) {
                waitMs = step.value;
            }
        }
    }
    void enter(const std::string& text) { take(session.enter(text)); }
    // Ticks every wait until nothing waits; at most `limit` ticks.
    int runToIdle(int limit = 200000) {
        int ticks = 0;
        while (session.waiting() && ticks < limit) {
            ++ticks;
            take(session.tick());
        }
        return ticks;
    }
    // Two players at player 1's first trade menu, the pause switch as it starts (on).
    void TwoPlayers() {
        for (const std::string entry : {"2", "Ola", "Kari", ""}) {
            enter(entry);
        }
        runToIdle();
        lines.clear();
    }
    std::string logText() const { return Utf8(session.log().text()); }
    std::size_t count(const std::string& line) const {
        std::size_t n = 0;
        for (const std::string& l : lines) {
            n += l == line ? 1 : 0;
        }
        return n;
    }
};

TEST_F(SessionComputerTest, SeatsOpenWithTheNumberOfPlayersAndNoneIsChecked) {
    EXPECT_EQ(count("computer 0 \"\""), 0U);            // the items start disabled and unchecked
    EXPECT_TRUE(session.setComputer(1, true).empty());  // a disabled item
    EXPECT_FALSE(session.computer(1));
    enter("3");
    EXPECT_EQ(count("computer 3 \"\""), 1U);
    take(session.setComputer(3, true));
    EXPECT_TRUE(session.computer(3));
    EXPECT_TRUE(session.setComputer(4, true).empty());
    EXPECT_FALSE(session.computer(4));
    EXPECT_EQ(lines.back(), "computer 3 \"3\"");
}

TEST_F(SessionComputerTest, NeverAnswersTheCountTheNamesOrTheEnterAfterThem) {
    enter("2");
    take(session.setComputer(1, true));
    take(session.setComputer(2, true));
    EXPECT_EQ(waitMs, -1);  // the names wait for a person
    EXPECT_FALSE(session.busy());
    enter("Ola");
    enter("Kari");
    EXPECT_EQ(waitMs, -1);  // and so does the Enter after the instructions
    EXPECT_EQ(rules().Phase, Phase::YearStart);
}

TEST_F(SessionComputerTest, ACheckedSeatIsTypedForAfterThePauseAndEchoedAsTyped) {
    TwoPlayers();
    ASSERT_EQ(rules().CurrentPlayer, 1);
    take(session.setComputer(1, true));
    EXPECT_EQ(lines.front(), "computer 2 \"1\"");
    EXPECT_EQ(waitMs, 500);  // the switchable pause first
    EXPECT_TRUE(session.busy());
    const std::string before = logText();
    take(session.tick());
    // The first entry sells the year's water: echoed after the trade menu as a typed 4.
    EXPECT_EQ(logText().substr(0, before.size() + 2), before + " 4");
    EXPECT_EQ(count("begin entry"), 1U);
    runToIdle();
    // The computer played seat 1's whole turn; seat 2's prompt waits for a person.
    EXPECT_EQ(rules().CurrentPlayer, 2);
    EXPECT_EQ(rules().Phase, Phase::Trade);
    EXPECT_FALSE(session.busy());
    EXPECT_GT(count("begin entry"), 3U);
}

TEST_F(SessionComputerTest, WithThePausesOffTheComputerWaitsNothing) {
    TwoPlayers();
    take(session.switchPauses());
    take(session.setComputer(1, true));
    EXPECT_EQ(waitMs, 0);
    runToIdle();
    EXPECT_EQ(rules().CurrentPlayer, 2);
}

TEST_F(SessionComputerTest, TypedEntriesWaitForTheNextPersonsPrompt) {
    TwoPlayers();
    take(session.setComputer(1, true));
    enter("3");  // typed during the computer's pause: meant for player 2's trade menu
    enter("0");
    runToIdle();
    EXPECT_EQ(rules().CurrentPlayer, 2);
    // Player 2 chose to buy water (3) and bought none (0): back at the trade menu.
    EXPECT_EQ(rules().Phase, Phase::Trade);
    EXPECT_NE(logText().find("Hvor mangen liter vann vil du kjøpe? 0"), std::string::npos);
    EXPECT_FALSE(session.busy());
}

TEST_F(SessionComputerTest, UncheckingGivesTheSeatBackAtOnce) {
    TwoPlayers();
    take(session.setComputer(1, true));
    ASSERT_EQ(waitMs, 500);
    take(session.setComputer(1, false));
    EXPECT_EQ(lines.back(), "computer 2 \"\"");
    lines.clear();
    take(session.tick());  // the pause ends: nothing is typed
    EXPECT_EQ(count("begin entry"), 0U);
    EXPECT_FALSE(session.busy());
    enter("0");  // a person's entry again
    EXPECT_EQ(rules().Phase, Phase::Build);
}

TEST_F(SessionComputerTest, ASeatCheckedDuringAPauseTakesOverWhenThePauseEnds) {
    TwoPlayers();
    enter("0");  // on to player 1's build menu
    enter("1");  // a restaurant: the switchable pause
    ASSERT_EQ(waitMs, 500);
    ASSERT_EQ(count("begin entry"), 2U);
    take(session.setComputer(1, true));
    EXPECT_TRUE(session.busy());
    take(session.tick());  // the restaurant's pause ends, the menu shows: the computer's pause
    EXPECT_EQ(count("begin entry"), 2U);
    EXPECT_EQ(waitMs, 500);
    take(session.tick());
    EXPECT_EQ(count("begin entry"), 3U);
    runToIdle();
    EXPECT_EQ(rules().CurrentPlayer, 2);
}

TEST_F(SessionComputerTest, ASeatCheckedInTheAttacksQuestionsAnswersThem) {
    TwoPlayers();
    enter("0");
    Player& ola = rules().Players[1];
    ola.Rank = 2;
    ola.Jedi = 3;  // fewer than player 2's 5: no attack pays
    enter("8");
    ASSERT_EQ(rules().Phase, Phase::ConfirmAttack);
    take(session.setComputer(1, true));
    take(session.tick());
    EXPECT_NE(logText().find("(J eller N) N"), std::string::npos);
    EXPECT_EQ(rules().Phase, Phase::Build);
    runToIdle();
    EXPECT_EQ(rules().CurrentPlayer, 2);
}

TEST_F(SessionComputerTest, ASeatCheckedAtABankruptcysEnterPlaysTheYearEnd) {
    TwoPlayers();
    Game& game = rules();
    game.Phase = Phase::YearEnd;  // as after a bankruptcy: the Enter runs the year end again
    take(session.setComputer(1, true));
    take(session.tick());
    EXPECT_EQ(game.Phase, Phase::Build);
    runToIdle();
    EXPECT_EQ(game.CurrentPlayer, 2);
}

TEST_F(SessionComputerTest, EverySeatFromTheFirstTurnPlaysToTheVictoryAndNewKeepsTheChecks) {
    for (const std::string entry : {"2", "Ola", "Kari"}) {
        enter(entry);
    }
    take(session.setComputer(1, true));
    take(session.setComputer(2, true));
    take(session.switchPauses());
    enter("");
    const int ticks = runToIdle();
    EXPECT_LT(ticks, 200000);
    EXPECT_EQ(rules().Phase, Phase::NewGame);  // the Enter after the victory is a person's
    EXPECT_NE(logText().find(" har fått over 10 000 kreditter"), std::string::npos);
    EXPECT_FALSE(session.busy());

    lines.clear();
    take(session.newGame());
    EXPECT_TRUE(session.computer(1));
    EXPECT_TRUE(session.computer(2));
    EXPECT_EQ(rules().Phase, Phase::PlayerCount);
    EXPECT_EQ(waitMs, -1);
    enter("3");
    EXPECT_EQ(count("computer 3 \"12\""), 1U);
}

TEST_F(SessionComputerTest, SixComputerSeatsWithThePausesOffPlayAHundredYearsOfGames) {
    take(session.switchPauses());
    std::int64_t years = 0;
    int games = 0;
    while (years < 100) {
        for (const std::string entry : {"6", "A", "B", "C", "D", "E", "F"}) {
            enter(entry);
        }
        for (int seat = 1; seat <= 6; ++seat) {
            if (!session.computer(seat)) {
                take(session.setComputer(seat, true));
            }
        }
        enter("");
        runToIdle();
        ASSERT_EQ(rules().Phase, Phase::NewGame) << "game " << games;
        ASSERT_FALSE(session.busy());
        years += rules().Year - 2137 + 1;
        ++games;
        enter("");  // the Enter after the victory: a new game
        ASSERT_EQ(rules().Phase, Phase::PlayerCount);
    }
    EXPECT_GT(games, 1);
}

TEST_F(SessionComputerTest, NewDuringTheComputersPlayRunsInItsTurn) {
    TwoPlayers();
    take(session.setComputer(1, true));
    take(session.setComputer(2, true));
    take(session.newGame());  // during the computer's pause
    enter("4");               // typed after it: the number of players of the new game
    runToIdle();
    EXPECT_EQ(rules().Phase, Phase::Names);
    EXPECT_EQ(rules().PlayerCount, 4);
}

}  // namespace
}  // namespace selvarn
