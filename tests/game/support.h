// Test doubles for the rules: a console that records every call, and a random source that
// hands out scripted values and says when a test draws more than it scripted.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "console.h"
#include "game.h"

namespace selvarn::testing {

// One console call, written as in a replay trace: "P text", "E text", "C", "B", "S ms", "M 1".
class RecordingConsole final : public Console {
  public:
    void printLine(std::string_view text) override { calls.push_back("P " + std::string(text)); }
    void echo(std::string_view text) override { calls.push_back("E " + std::string(text)); }
    void clearLog() override { calls.emplace_back("C"); }
    void beep() override { calls.emplace_back("B"); }
    void pause(int ms) override { calls.push_back("S " + std::to_string(ms)); }
    void setMapButtonEnabled(bool enabled) override { calls.emplace_back(enabled ? "M 1" : "M 0"); }

    // The printed lines alone, in order.
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        for (const std::string& call : calls) {
            if (call.rfind("P ", 0) == 0) {
                out.push_back(call.substr(2));
            }
        }
        return out;
    }
    bool printed(std::string_view line) const {
        for (const std::string& call : calls) {
            if (call.size() == line.size() + 2 && call.rfind("P ", 0) == 0 &&
                std::string_view(call).substr(2) == line) {
                return true;
            }
        }
        return false;
    }
    void clear() { calls.clear(); }

    std::vector<std::string> calls;
};

// Hands out the queued values in order; an unscripted draw fails the test and returns 0.
class ScriptedRandom final : public RandomSource {
  public:
    void push(std::initializer_list<float> more) { values.insert(values.end(), more); }
    float next() override {
        ++draws;
        if (values.empty()) {
            ADD_FAILURE() << "random value drawn that the test did not script";
            return 0;
        }
        const float value = values.front();
        values.pop_front();
        return value;
    }
    void reseed() override { ++reseeds; }

    std::deque<float> values;
    int draws = 0;
    int reseeds = 0;
};

// A game wired to the doubles, with helpers to reach a given point of play quickly.
struct GameFixture : ::testing::Test {
    RecordingConsole console;
    ScriptedRandom random;
    Game game{console, random};

    // Starts a game as the window does and registers the named players.
    void Register(std::initializer_list<std::string_view> names) {
        game.PauseMs = 500;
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
        game.Phase = PhaseTrade;
        console.clear();
    }

    Player& P(std::int16_t i) { return game.Players[i]; }
};

}  // namespace selvarn::testing
