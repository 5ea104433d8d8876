// Test doubles for the rules: the game's recording console, and the scripted random source set to
// say when a test draws more than it scripted.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "console.h"
#include "game.h"
#include "recording_console.h"
#include "scripted_random.h"
#include "session.h"

namespace selvarn {

// Test messages show a phase by its number, as a state dump does.
inline void PrintTo(Phase phase, std::ostream* out) {
    *out << "phase " << PhaseNumber(phase);
}

}  // namespace selvarn

namespace selvarn::testing {

// The largest single-precision value below 1: the top of the random source's range.
inline constexpr float kAlmostOne = 0.99999994F;

// Makes each draw of the source that finds no scripted value fail the test (it still gives 0).
inline void FailUnscriptedDraws(ScriptedRandom& random) {
    random.onRunOut([] { ADD_FAILURE() << "random value drawn that the test did not script"; });
}

// The recording console with what the rules' tests read of it.
class TestConsole final : public RecordingConsole {
  public:
    using RecordingConsole::RecordingConsole;

    // The calls as trace lines, from index `from` on.
    std::vector<std::string> trace(std::size_t from = 0) const {
        std::vector<std::string> out;
        for (std::size_t i = from; i < calls().size(); ++i) {
            out.push_back(TraceLine(calls()[i]));
        }
        return out;
    }
    // The printed lines alone, in order.
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        for (const ConsoleCall& call : calls()) {
            if (call.kind == ConsoleCall::Kind::Line) {
                out.push_back(call.text);
            }
        }
        return out;
    }
    // Whether exactly this line was printed.
    bool printed(std::string_view line) const {
        for (const ConsoleCall& call : calls()) {
            if (call.kind == ConsoleCall::Kind::Line && call.text == line) {
                return true;
            }
        }
        return false;
    }
};

// A game wired to the doubles, with helpers to reach a given point of play quickly.
struct GameFixture : ::testing::Test {
    GameFixture() { FailUnscriptedDraws(random); }

    TestConsole console;
    ScriptedRandom random;
    Game game{console, random};

    // Starts a game as the window does and registers the named players.
    void Register(std::initializer_list<std::string_view> names) {
        game.PauseMs = Session::SwitchedPauseMs;
        game.Game_Start();
        game.OK(std::to_string(names.size()), true);
        for (const std::string_view name : names) {
            game.OK(name, true);
        }
    }

    // Puts the game at the trade menu of the given player without drawing anything: the turn's
    // prices are set directly.
    void AtTradeMenu(std::int16_t player, double greenhousePrice = 20.2, double waterPrice = 3.4,
                     double fuelPrice = 13.5) {
        game.CurrentPlayer = player;
        game.GreenhousePrice = greenhousePrice;
        game.WaterPrice = waterPrice;
        game.FuelPrice = fuelPrice;
        game.GreenhousesNeeded = game.Players[player].Workers * 0.5;
        game.DestroyedGreenhouses = 0;
        game.Phase = Phase::Trade;
        console.clear();
    }

    // Puts the game at the build menu of the given player, waiting for a choice.
    void AtBuildMenu(std::int16_t player) {
        game.CurrentPlayer = player;
        game.Phase = Phase::Build;
        console.clear();
    }

    // Scripts the three draws of a year start whose meteorites need no second draw (a base with
    // the starting kit loses 2 greenhouses at 0.5), then fuel and water.
    void ScriptPlainYearStart(float meteorites = 0.5F, float fuel = 0.5F, float water = 0.5F) {
        random.push({meteorites, fuel, water});
    }

    Player& P(std::int16_t i) { return game.Players[i]; }
};

// n blanks, for writing the padded table rows out in full.
inline std::string Blanks(std::size_t n) {
    return std::string(n, ' ');
}

// Adds the calls of `more` at the end of an expected trace.
inline void Append(std::vector<std::string>& trace, const std::vector<std::string>& more) {
    trace.insert(trace.end(), more.begin(), more.end());
}

// The build menu as it is printed, each line as a trace line "P text".
inline std::vector<std::string> BuildMenuTrace(const std::string& header, const std::string& base,
                                               int rows, const std::string& credits) {
    std::vector<std::string> out = {"P ", "P ", "P " + header, "P Månebase nr. " + base, "P "};
    const std::vector<std::string> menu = {
        "1 Resturanger" + Blanks(17) + "100 kreditter." + Blanks(17),
        "2 Nye boretårn" + Blanks(16) + "200 kreditter." + Blanks(17),
        "3 Romstasjon (Påbygging)" + Blanks(6) + "300 kreditter." + Blanks(17),
        "4 Gullsmelteverk (Påbygging)" + Blanks(2) + "400 kreditter." + Blanks(17),
        "5 Mer lasere" + Blanks(18) + "150 kreditter." + Blanks(17),
        "6 Mer jedier" + Blanks(18) + "75 kreditter for 5" + Blanks(13),
        "7 Transport-romskip" + Blanks(11) + "500 kreditter" + Blanks(18),
        "8 Angrip base" + Blanks(17) + "Alle jedier" + Blanks(20),
        "9 Mega-take-over" + Blanks(14) + "5 000 kreditter" + Blanks(16),
    };
    for (int i = 0; i < rows; ++i) {
        out.push_back("P " + menu[static_cast<std::size_t>(i)]);
    }
    out.emplace_back("P ");
    out.push_back("P Du har " + credits + " kreditter");
    out.emplace_back("P Hva vil du gjøre? (0 for neste) ");
    return out;
}

// The holdings every base starts with, new or restarted.
inline void ExpectStartingKit(const Player& p, double credits) {
    EXPECT_EQ(p.Workers, 10);
    EXPECT_EQ(p.DrillTowers, 3);
    EXPECT_EQ(p.Lasers, 1);
    EXPECT_EQ(p.Greenhouses, 5);
    EXPECT_EQ(p.Rank, 1);
    EXPECT_EQ(p.Credits, credits);
    EXPECT_EQ(p.Water, 30);
    EXPECT_EQ(p.Land, 100);
    EXPECT_EQ(p.SmelterModules, 0);
    EXPECT_EQ(p.Restaurants, 0);
    EXPECT_EQ(p.StationModules, 0);
    EXPECT_EQ(p.Jedi, 5);
    EXPECT_EQ(p.Transports, 1);
}

}  // namespace selvarn::testing
