// The computer in the session's timeline: the Datamaskin menu's seats, the pause before each of
// the computer's entries, its entries echoed and run as typed ones, typed entries that wait for
// a person's prompt, and seats handed over and given back at any moment.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "computer.h"
#include "replay.h"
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
    // The menu's check mark, and the seat's new player told to a screen reader.
    ASSERT_GE(lines.size(), 2U);
    EXPECT_EQ(lines[lines.size() - 2], "computer 3 \"3\"");
    EXPECT_EQ(lines.back(), "announce [\"Spiller 3 spilles av datamaskinen\"]");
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
    ASSERT_GE(lines.size(), 2U);
    EXPECT_EQ(lines[lines.size() - 2], "computer 2 \"\"");
    EXPECT_EQ(lines.back(), "announce [\"Spiller 1 spilles av deg\"]");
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

// "3" and Enter typed while the computer plays, then Ny: they were meant for the old game's next
// person, so neither answers the new game, and the computer's entry whose pause ran when Ny was
// chosen is not played.
TEST(SessionComputerQueue, NyEndsWhatWaitedForTheOldGame) {
    Session session(Session::SeededRandom(7));
    session.start();
    std::string error;
    std::vector<std::string> after;  // the steps from Ny on
    for (const std::string event : {"enter 2", "computer 2", "enter Ola", "enter Maskin", "enter ",
                                    "enter 0", "enter 0", "enter 3", "enter", "new", "tick"}) {
        const std::optional<Steps> steps = replay::Event(session, event, error);
        ASSERT_TRUE(steps) << error;
        if (event == "new" || !after.empty()) {
            after.emplace_back("(" + event + ")");
            for (const Step& step : *steps) {
                after.push_back(replay::StepLine(step));
            }
        }
    }
    const std::string log = Utf8(session.log().text());
    EXPECT_TRUE(log.ends_with("Hvor mangen spillere? (2-6)")) << log;
    EXPECT_EQ(std::count(after.begin(), after.end(), "begin entry"), 0);
    EXPECT_EQ(std::count(after.begin(), after.end(), "begin new"), 1);
    EXPECT_EQ(session.game().Phase, Phase::PlayerCount);
    EXPECT_FALSE(session.busy());
    EXPECT_FALSE(session.underWay());
    // What is typed after Ny answers the new game.
    session.enter("4");
    EXPECT_EQ(session.game().PlayerCount, 4);
}

// The pause switch turns at once while the computer's pause runs, as the seats' items do; the
// computer's next pause is the new one.
TEST_F(SessionComputerTest, ThePauseSwitchTurnsAtOnceDuringTheComputersPause) {
    TwoPlayers();
    take(session.setComputer(1, true));
    ASSERT_EQ(waitMs, 500);
    const Steps now = session.switchPauses();
    ASSERT_EQ(now.size(), 2U);
    EXPECT_EQ(replay::StepLine(now[0]), "pauses 0");
    EXPECT_EQ(now[1].kind, Step::Kind::Announce);  // and said so
    EXPECT_EQ(now[1].lines, std::vector<std::string>{"Pauser slått av"});
    EXPECT_FALSE(session.pauses());
    EXPECT_TRUE(session.waiting());  // the pause handed out goes on
    take(now);
    lines.clear();
    take(session.tick());
    EXPECT_EQ(count("begin entry"), 1U);
    EXPECT_EQ(lines.back(), "wait 0");
}

// The built-in generator at a seed, counting its draws.
class CountedRandom final : public RandomSource {
  public:
    CountedRandom(std::uint64_t seed, std::size_t& draws)
        : random_(Session::SeededRandom(seed)), draws_(draws) {}
    float next() override {
        ++draws_;
        return random_->next();
    }
    void reseed() override { random_->reseed(); }

  private:
    std::unique_ptr<RandomSource> random_;
    std::size_t& draws_;
};

// Plays the session's timeline until nothing waits; at most `limit` ticks.
void TickToIdle(Session& session, int limit = 100000) {
    for (int ticks = 0; session.waiting() && ticks < limit; ++ticks) {
        session.tick();
    }
}

// The computer draws nothing from the game's random source: a game it plays in the timeline and
// the same game typed from the runner's record of it, with no computer seat, draw the same values
// at the same points and write the same log, entry for entry. A draw of the computer's anywhere,
// in the timeline's turn or in the runner's, parts the two.
TEST(SessionComputerDraws, TheComputersGameIsItsRecordTypedDrawForDraw) {
    for (const std::uint64_t seed : {3U, 8U}) {
        SCOPED_TRACE(seed);
        const std::string typedEntries = "2\nA\nB\n\n";
        replay::Options options;
        options.seed = seed;
        options.computer = replay::ParseSeats("1,2").value();
        std::ostringstream record;
        options.record = &record;
        std::ostringstream out;
        ASSERT_EQ(replay::Run(options, std::nullopt, typedEntries, out), 0);

        std::size_t computerDraws = 0;
        Session played(std::make_unique<CountedRandom>(seed, computerDraws));
        played.start();
        played.switchPauses();
        for (const std::string_view entry : replay::SplitEntries(typedEntries)) {
            if (entry.empty()) {
                played.setComputer(1, true);
                played.setComputer(2, true);
            }
            played.enter(entry);
        }
        TickToIdle(played);
        ASSERT_EQ(played.game().Phase, Phase::NewGame);

        std::size_t typedDraws = 0;
        Session typed(std::make_unique<CountedRandom>(seed, typedDraws));
        typed.start();
        typed.switchPauses();
        const std::string entries = record.str();
        for (const std::string_view entry : replay::SplitEntries(entries)) {
            typed.enter(entry);
            TickToIdle(typed);
        }
        EXPECT_EQ(typed.entries(), played.entries());
        EXPECT_EQ(typedDraws, computerDraws);
        EXPECT_TRUE(typed.log().text() == played.log().text());  // the texts are long
        EXPECT_GT(computerDraws, 100U);
    }
}

}  // namespace
}  // namespace selvarn
