// Runs every seed of the fuzz corpus and every saved regression through the fuzz harness, so the
// normal test run plays them all with the invariants checked. Also shows that the checker does
// catch a broken game.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "harness.h"
#include "split_mix_random.h"

namespace {

namespace fs = std::filesystem;
using selvarn::Game;
using selvarn::check::CountingConsole;
using selvarn::check::Event;
using selvarn::check::InvariantChecker;

std::vector<fs::path> InputsIn(const fs::path& directory) {
    std::vector<fs::path> files;
    if (fs::is_directory(directory)) {
        for (const auto& item : fs::directory_iterator(directory)) {
            const std::string name = item.path().filename().string();
            if (item.is_regular_file() && !name.starts_with(".") && !name.starts_with("README")) {
                files.push_back(item.path());
            }
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<fs::path> AllInputs() {
    auto files = InputsIn(SELVARN_FUZZ_CORPUS_DIR);
    const auto regressions = InputsIn(SELVARN_FUZZ_REGRESSIONS_DIR);
    files.insert(files.end(), regressions.begin(), regressions.end());
    return files;
}

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

selvarn::fuzz::RunResult Play(const std::string& bytes) {
    return selvarn::fuzz::RunInput(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                   bytes.size());
}

class CorpusInput : public ::testing::TestWithParam<fs::path> {};

TEST_P(CorpusInput, KeepsEveryInvariant) {
    const std::string bytes = ReadBytes(GetParam());
    ASSERT_FALSE(bytes.empty()) << GetParam();
    const auto result = Play(bytes);
    EXPECT_FALSE(result.violation) << GetParam() << ": " << result.violation.value_or("");
    EXPECT_GT(result.tally.entries, 0);
}

std::string TestName(const ::testing::TestParamInfo<fs::path>& info) {
    std::string name =
        info.param.parent_path().filename().string() + "_" + info.param.stem().string();
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            c = '_';
        }
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Fuzz, CorpusInput, ::testing::ValuesIn(AllInputs()), TestName);

// The seeds between them reach every waiting phase and every event of play, so the fuzzer
// starts from all of the game.
TEST(Corpus, ReachesEveryPhaseAndEvent) {
    selvarn::check::Tally total;
    const auto seeds = InputsIn(SELVARN_FUZZ_CORPUS_DIR);
    ASSERT_GE(seeds.size(), 3U);
    for (const auto& path : seeds) {
        const auto result = Play(ReadBytes(path));
        for (std::size_t p = 0; p < total.phases.size(); ++p) {
            total.phases[p] += result.tally.phases[p];
        }
        for (std::size_t e = 0; e < total.events.size(); ++e) {
            total.events[e] += result.tally.events[e];
        }
    }
    for (std::size_t p = 0; p < total.phases.size(); ++p) {
        EXPECT_GT(total.phases[p], 0) << "phase " << p;
    }
    for (std::size_t e = 0; e < total.events.size(); ++e) {
        EXPECT_GT(total.events[e], 0) << selvarn::check::kEventNames[e];
    }
}

TEST(Harness, TakesRandomValuesAfterTheNul) {
    // Two players; the first turn's meteorites draw 0 from the bytes (both greenhouses lost
    // would need more: with r = 0, D = 5 - 0 - 0.5 = 4.5, rounded to 4).
    const std::string entries = "2\nA\nB\n\n";
    std::string bytes = entries;
    bytes += '\0';
    bytes += std::string("\x00\x00", 2);
    selvarn::ScriptedRandom random(
        selvarn::fuzz::RandomValues(
            reinterpret_cast<const std::uint8_t*>(bytes.data()) + entries.size() + 1, 2),
        selvarn::fuzz::kRunOutValue);
    EXPECT_EQ(random.next(), 0.0f);
    EXPECT_EQ(random.next(), 0.5f);  // run out
    const std::string high("\xff\xff", 2);
    selvarn::ScriptedRandom top(
        selvarn::fuzz::RandomValues(reinterpret_cast<const std::uint8_t*>(high.data()), 2));
    EXPECT_LT(top.next(), 1.0f);
}

std::string FromSave(std::uint8_t save, const std::string& rest) {
    std::string bytes;
    bytes += static_cast<char>(selvarn::fuzz::kSavedGameMark);
    bytes += static_cast<char>(save);
    return bytes + rest;
}

// An input that goes on from a save plays exactly as the whole game written out: the seed's
// entries and random values up to the save, then the input's.
TEST(SavedGames, PlayAsTheWholeGameWouldFromTheStart) {
    const std::size_t count = selvarn::fuzz::SavedGameCount();
    ASSERT_GE(count, 20U);
    struct Continuation {
        std::string input;
        std::int64_t entries;
    };
    const std::vector<Continuation> continuations = {
        {"", 0},
        {"0\n9\n2\n0\n0\n", 5},
        {std::string("0\n0\n1\n3\n0\n8\nJ\n2\n\n\0\xff\xff\x00\x00\x40\x12", 22), 9},
        {"1\n-30000\n2\n-30000\n0\n7\n9\n1\n5\n0\n\n\n0\n", 13},
    };
    for (std::size_t save = 0; save < count; ++save) {
        for (const auto& [rest, entries] : continuations) {
            SCOPED_TRACE("save " + std::to_string(save) + ", then \"" +
                         selvarn::check::Printable(rest) + "\"");
            const std::string input = FromSave(static_cast<std::uint8_t>(save), rest);
            const std::string plain = selvarn::fuzz::PlainInput(input);
            ASSERT_NE(plain, input);
            selvarn::fuzz::FinalState fromSave;
            selvarn::fuzz::FinalState whole;
            const auto saved = selvarn::fuzz::RunInput(
                reinterpret_cast<const std::uint8_t*>(input.data()), input.size(), fromSave);
            const auto played = selvarn::fuzz::RunInput(
                reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size(), whole);
            EXPECT_FALSE(saved.violation) << saved.violation.value_or("");
            EXPECT_FALSE(played.violation) << played.violation.value_or("");
            EXPECT_EQ(fromSave.phase, whole.phase);
            EXPECT_EQ(fromSave.currentPlayer, whole.currentPlayer);
            EXPECT_EQ(fromSave.year, whole.year);
            ASSERT_EQ(fromSave.players.size(), whole.players.size());
            for (std::size_t i = 0; i < whole.players.size(); ++i) {
                const selvarn::Player& a = fromSave.players[i];
                const selvarn::Player& b = whole.players[i];
                EXPECT_TRUE(
                    a.Name == b.Name && a.Credits == b.Credits && a.DrillTowers == b.DrillTowers &&
                    a.Workers == b.Workers && a.Greenhouses == b.Greenhouses && a.Rank == b.Rank &&
                    a.StationModules == b.StationModules && a.Restaurants == b.Restaurants &&
                    a.Lasers == b.Lasers && a.SmelterModules == b.SmelterModules &&
                    a.Land == b.Land && a.NewWorkers == b.NewWorkers && a.Quitters == b.Quitters &&
                    a.GoldFound == b.GoldFound && a.MineralsFound == b.MineralsFound &&
                    a.Water == b.Water && a.Jedi == b.Jedi && a.Transports == b.Transports)
                    << "player " << i;
            }
            // Only the entries typed after the save are counted.
            EXPECT_EQ(saved.tally.entries, entries);
        }
    }
}

TEST(SavedGames, TheSecondByteWrapsAroundTheSaves) {
    const std::size_t count = selvarn::fuzz::SavedGameCount();
    ASSERT_LT(count, 256U);
    const std::string rest = "0\n9\n";
    EXPECT_EQ(selvarn::fuzz::PlainInput(FromSave(1, rest)),
              selvarn::fuzz::PlainInput(FromSave(static_cast<std::uint8_t>(1 + count), rest)));
    EXPECT_NE(selvarn::fuzz::PlainInput(FromSave(1, rest)),
              selvarn::fuzz::PlainInput(FromSave(2, rest)));
    // Without the mark, or with the mark alone, the game starts afresh.
    EXPECT_EQ(selvarn::fuzz::PlainInput("2\nA\nB\n"), "2\nA\nB\n");
    EXPECT_EQ(selvarn::fuzz::PlainInput("\x01"), "\x01");
}

// A short input from a save reaches what a fresh game needs a hundred entries for.
TEST(SavedGames, ReachDeepPlayInAFewEntries) {
    for (const char* seed : {"from-a-save-take-over", "from-a-save-victory"}) {
        const auto result = Play(ReadBytes(fs::path(SELVARN_FUZZ_CORPUS_DIR) / seed));
        EXPECT_FALSE(result.violation) << result.violation.value_or("");
        EXPECT_LE(result.tally.entries, 16);
        EXPECT_TRUE(result.tally.events[static_cast<std::size_t>(Event::Takeover)] > 0 ||
                    result.tally.events[static_cast<std::size_t>(Event::Victory)] > 0)
            << seed;
    }
}

// A two-player game at its first trade menu, with a checker that has followed it.
struct Table {
    CountingConsole console;
    selvarn::SplitMixRandom random{7};
    Game game{console, random};
    InvariantChecker checker{console};

    Table() {
        checker.Before(game);
        game.PauseMs = 0;
        game.Game_Start();
        EXPECT_FALSE(checker.AfterStart(game));
        for (const char* entry : {"2", "Ola", "Kari", ""}) {
            checker.Before(game);
            game.OK(entry, true);
            EXPECT_FALSE(checker.AfterEntry(game, entry)) << entry;
        }
        EXPECT_EQ(game.Phase, selvarn::Phase::Trade);
    }

    // Types an entry after the state was tampered with, as a broken rule would leave it.
    std::optional<std::string> TypeAfter(auto&& tamper, const char* entry = "7") {
        checker.Before(game);
        game.OK(entry, true);
        tamper(game);
        return checker.AfterEntry(game, entry);
    }
};

TEST(Checker, PassesAPlainEntry) {
    Table table;
    EXPECT_FALSE(table.TypeAfter([](Game&) {}));
}

TEST(Checker, CatchesABrokenGame) {
    const std::vector<std::function<void(Game&)>> faults = {
        [](Game& g) { g.Phase = selvarn::Phase::YearEnd; },
        [](Game& g) { g.Phase = selvarn::Phase::YearStart; },
        [](Game& g) { g.Phase = static_cast<selvarn::Phase>(15); },
        [](Game& g) { g.Phase = selvarn::Phase::Build; },
        [](Game& g) { g.CurrentPlayer = 3; },
        [](Game& g) { g.NamingPlayer = 1; },
        [](Game& g) { g.Players[2].Rank = 15; },
        [](Game& g) { g.Players[1].Rank = 0; },
        [](Game& g) { g.Players[1].Restaurants = 5; },
        [](Game& g) { g.Players[1].StationModules = 6; },
        [](Game& g) { g.Players[2].SmelterModules = -1; },
        [](Game& g) { g.Players[1].Credits = std::numeric_limits<double>::quiet_NaN(); },
        [](Game& g) { g.Players[2].Water = std::numeric_limits<double>::infinity(); },
        [](Game& g) { g.Amount = std::numeric_limits<double>::infinity(); },
        [](Game& g) { g.Players[1].Land = 99; },
        [](Game& g) { g.Players[0].Workers = 1; },
        [](Game& g) { g.Players.pop_back(); },
        [](Game& g) { g.Year += 1; },
        [](Game& g) { g.FuelPrice = 9.9; },
        [](Game& g) { g.Players[2].Credits += 1; },
        [](Game& g) { g.Players[2].Name = "Per"; },
        [](Game& g) { g.Players[1].Workers = -1; },
    };
    for (std::size_t i = 0; i < faults.size(); ++i) {
        Table table;
        EXPECT_TRUE(table.TypeAfter(faults[i])) << "fault " << i << " went unnoticed";
    }
}

TEST(Checker, CatchesAMissingOrWrongEcho) {
    Table table;
    table.checker.Before(table.game);
    table.console.printLine("Hvor mangen drivhus vil du kjøpe?");
    EXPECT_TRUE(table.checker.AfterEntry(table.game, "1"));

    Table other;
    other.checker.Before(other.game);
    other.game.OK("3", true);
    EXPECT_TRUE(other.checker.AfterEntry(other.game, "4"));
}

TEST(Checker, CatchesABadPauseAndAStrayClear) {
    Table table;
    EXPECT_TRUE(table.TypeAfter([&table](Game&) { table.console.pause(250); }));
    Table other;
    EXPECT_TRUE(other.TypeAfter([&other](Game&) { other.console.clearLog(); }));
}

TEST(Checker, CatchesAMissingOrStrayButton) {
    Table table;
    EXPECT_TRUE(table.TypeAfter([&table](Game&) { table.console.setMapButtonEnabled(true); }));
    Table other;  // the trade of 3 greenhouses shows the market again, as a year start would
    other.checker.Before(other.game);
    other.game.OK("1", true);
    EXPECT_FALSE(other.checker.AfterEntry(other.game, "1"));
    other.checker.Before(other.game);
    other.game.OK("3", true);
    other.console.Reset();  // as if the year start had not run
    other.console.echo("3");
    other.console.printLine(
        "1.Kjøp drivhus  2.Selg drivhus  3.Kjøp vann  4.Selg vann (Skriv 0 for neste)");
    EXPECT_TRUE(other.checker.AfterEntry(other.game, "3"));
}

TEST(Checker, CatchesAFallInRank) {
    Table table;
    table.game.Players[2].Rank = 5;
    EXPECT_TRUE(table.TypeAfter([](Game& g) { g.Players[2].Rank = 4; }));
}

}  // namespace

namespace {

selvarn::fuzz::FinalState PlayToTheEnd(const std::string& entries) {
    selvarn::fuzz::FinalState state;
    const auto result = selvarn::fuzz::RunInput(
        reinterpret_cast<const std::uint8_t*>(entries.data()), entries.size(), state);
    EXPECT_FALSE(result.violation) << result.violation.value_or("");
    return state;
}

TEST(ComputerSeats, ACheckedSeatIsPlayedUntilAPersonsPrompt) {
    // Seat 2 checked: after player 1's turn the computer plays seat 2's whole turn, and the game
    // waits at player 1's next trade menu.
    const auto played = PlayToTheEnd(
        "2\nA\nB\n\x02"
        "2\n\n0\n0\n");
    EXPECT_EQ(played.phase, selvarn::Phase::Trade);
    EXPECT_EQ(played.currentPlayer, 1);
    EXPECT_EQ(played.year, 2138);
    // Unchecked again during player 1's turn: seat 2's turn waits for a person.
    const auto handedBack = PlayToTheEnd(
        "2\nA\nB\n\x02"
        "2\n\n0\n\x02"
        "2\n0\n");
    EXPECT_EQ(handedBack.phase, selvarn::Phase::Trade);
    EXPECT_EQ(handedBack.currentPlayer, 2);
    EXPECT_EQ(handedBack.year, 2137);
    // Every seat checked from the first turn: the computer plays on, up to its share of the
    // input's entries, and then waits for the input.
    const auto all = PlayToTheEnd(
        "2\nA\nB\n\x02"
        "1\n\x02"
        "2\n\n");
    EXPECT_TRUE(all.currentPlayer == 2 || all.year > 2137);
    EXPECT_NE(all.phase, selvarn::Phase::NewGame);
}

}  // namespace
