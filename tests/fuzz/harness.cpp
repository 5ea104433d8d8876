// The fuzz harness: one game per input, fresh or taken up from a saved game, the invariants after
// every entry.
#include "harness.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

#include "computer.h"
#include "game.h"
#include "session.h"

namespace selvarn::fuzz {
namespace {

// Every game of the harness writes to this console and draws from this source: a saved game,
// copied, keeps its references to them.
struct Stage {
    check::CountingConsole console;
    ScriptedRandom random{{}, kRunOutValue};
};

Stage& TheStage() {
    static Stage stage;
    return stage;
}

struct Input {
    std::string_view entries;
    const std::uint8_t* random;
    std::size_t randomSize;
};

Input SplitInput(const std::uint8_t* data, std::size_t size) {
    const auto* end = data + size;
    const auto* split = std::find(data, end, std::uint8_t{0});
    const auto length = static_cast<std::size_t>(split - data);
    const std::size_t randomOffset = split == end ? size : length + 1;
    return {std::string_view(reinterpret_cast<const char*>(data), length), data + randomOffset,
            size - randomOffset};
}

std::optional<std::string> Start(Game& game, check::InvariantChecker& checker) {
    checker.Before(game);
    game.PauseMs = Session::SwitchedPauseMs;
    game.Game_Start();
    if (auto problem = checker.AfterStart(game)) {
        return "at the start: " + *problem;
    }
    return std::nullopt;
}

// Types the entries, the invariants checked after each; `kept` is called with the number of the
// entry after every typed entry that kept them. A line that begins with kComputerMark checks or
// unchecks a seat of the Datamaskin menu instead; whenever the game then waits at a prompt of a
// checked seat, the computer's entry is played, checked as a typed one. Returns the first broken
// invariant.
template <typename Kept>
std::optional<std::string> Play(Game& game, check::InvariantChecker& checker,
                                std::string_view entries, std::int64_t number, Kept&& kept) {
    std::size_t start = 0;
    std::int64_t typed = 0;
    Seats computer = {};
    const auto play = [&](std::string_view entry, const char* who) -> std::optional<std::string> {
        const int phase = PhaseNumber(game.Phase);
        checker.Before(game);
        game.OK(entry, true);
        if (auto problem = checker.AfterEntry(game, entry)) {
            return std::string(who) + std::to_string(number) + " \"" + check::Printable(entry) +
                   "\" in phase " + std::to_string(phase) + ": " + *problem;
        }
        return std::nullopt;
    };
    // The computer's entries while it has the move; they count towards kMaxEntries, and at
    // most kMaxComputerEntries are played.
    std::int64_t played = 0;
    const auto computerPlays = [&]() -> std::optional<std::string> {
        for (std::optional<int> seat = SeatToMove(game);
             seat && computer[static_cast<std::size_t>(*seat)] && typed < kMaxEntries &&
             played < kMaxComputerEntries;
             seat = SeatToMove(game)) {
            ++typed;
            ++played;
            if (auto problem = play(ComputerEntry(game), "the computer's entry after entry ")) {
                return problem;
            }
        }
        return std::nullopt;
    };
    while (start < entries.size() && typed < kMaxEntries) {
        const std::size_t newline = entries.find('\n', start);
        const std::size_t stop = newline == std::string_view::npos ? entries.size() : newline;
        const std::string_view entry = entries.substr(start, stop - start);
        start = stop + 1;
        ++typed;
        ++number;

        if (!entry.empty() && entry.front() == static_cast<char>(kComputerMark)) {
            const std::size_t seat = ComputerSeat(entry);
            computer[seat] = !computer[seat];
        } else if (auto problem = play(entry, "entry ")) {
            return problem;
        }
        kept(number);
        if (auto problem = computerPlays()) {
            return problem;
        }
    }
    return std::nullopt;
}

struct SavedGame {
    Game game;
    check::InvariantChecker checker;
    std::string_view seed;
    std::int64_t entries;
    // The same game as the start of a plain input: the entries so far, each with its LF, and
    // the random values drawn so far.
    std::string plainEntries;
    std::string plainRandom;
};

struct SavedGames {
    std::vector<SavedGame> games;
    std::optional<std::string> problem;  // a seed that could not be read or broke an invariant
};

// Plays the seeds of kSavedGames, checked as any input, and keeps their games every kSaveEvery
// entries.
SavedGames MakeSavedGames() {
    SavedGames saved;
    Stage& stage = TheStage();
    for (const std::string_view seed : kSavedGames) {
        const std::string path = std::string(SELVARN_FUZZ_DIR) + "/" + std::string(seed);
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            saved.problem = "the seed " + path + " of the saved games cannot be read";
            return saved;
        }
        const std::string bytes{std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>()};
        const Input input =
            SplitInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        stage.random.restart(RandomValues(input.random, input.randomSize));
        Game game(stage.console, stage.random);
        check::InvariantChecker checker(stage.console);
        auto problem = Start(game, checker);
        if (!problem) {
            std::size_t typed = 0;  // the length of the entries so far, with their LFs
            problem = Play(game, checker, input.entries, 0, [&](std::int64_t number) {
                const std::size_t newline = input.entries.find('\n', typed);
                typed = newline == std::string_view::npos ? input.entries.size() : newline + 1;
                if (number % kSaveEvery == 0) {
                    const std::size_t fromBytes = stage.random.draws() - stage.random.misses();
                    std::string random(reinterpret_cast<const char*>(input.random), 2 * fromBytes);
                    for (std::size_t i = fromBytes; i < stage.random.draws(); ++i) {
                        random += std::string("\x00\x80", 2);  // 0.5
                    }
                    std::string entries(input.entries.substr(0, typed));
                    if (entries.empty() || entries.back() != '\n') {
                        entries += '\n';
                    }
                    saved.games.push_back(SavedGame{game, checker, seed, number, std::move(entries),
                                                    std::move(random)});
                }
            });
        }
        if (problem) {
            saved.problem = "the seed " + std::string(seed) + " of the saved games, " + *problem;
            return saved;
        }
    }
    if (saved.games.empty()) {
        saved.problem = "no saved games";
    }
    return saved;
}

const SavedGames& TheSavedGames() {
    static const SavedGames saved = MakeSavedGames();
    return saved;
}

const SavedGame* SaveOf(const std::uint8_t* data, std::size_t size) {
    if (size < 2 || data[0] != kSavedGameMark) {
        return nullptr;
    }
    const SavedGames& saved = TheSavedGames();
    return saved.games.empty() ? nullptr : &saved.games[data[1] % saved.games.size()];
}

RunResult Run(const std::uint8_t* data, std::size_t size, FinalState* state) {
    Stage& stage = TheStage();
    RunResult result;
    const SavedGame* save = nullptr;
    if (size >= 2 && data[0] == kSavedGameMark) {
        if (const auto& problem = TheSavedGames().problem) {
            result.violation = *problem;
            return result;
        }
        save = SaveOf(data, size);
        data += 2;
        size -= 2;
    }
    const Input input = SplitInput(data, size);
    stage.random.restart(RandomValues(input.random, input.randomSize));

    Game game = save != nullptr ? Game(save->game) : Game(stage.console, stage.random);
    check::InvariantChecker checker =
        save != nullptr ? save->checker : check::InvariantChecker(stage.console);
    std::int64_t number = 0;
    if (save != nullptr) {
        checker.ClearTally();
        number = save->entries;
    } else if (auto problem = Start(game, checker)) {
        result.violation = *problem;
        result.tally = checker.tally();
        return result;
    }

    if (auto problem = Play(game, checker, input.entries, number, [](std::int64_t) {})) {
        result.violation = save != nullptr
                               ? "in the game of " + std::string(save->seed) + " saved after " +
                                     std::to_string(save->entries) + " entries, " + *problem
                               : *problem;
    }
    result.tally = checker.tally();
    if (state != nullptr) {
        *state = FinalState{game.Phase, game.CurrentPlayer, game.Year, game.Players};
    }
    return result;
}

}  // namespace

std::vector<float> RandomValues(const std::uint8_t* data, std::size_t size) {
    std::vector<float> values;
    values.reserve(size / 2);
    for (std::size_t at = 0; at + 1 < size; at += 2) {
        const unsigned low = data[at];
        const unsigned high = data[at + 1];
        values.push_back(static_cast<float>(low | (high << 8)) * 0x1p-16f);
    }
    return values;
}

std::size_t SavedGameCount() {
    return TheSavedGames().games.size();
}

RunResult RunInput(const std::uint8_t* data, std::size_t size) {
    return Run(data, size, nullptr);
}

RunResult RunInput(const std::uint8_t* data, std::size_t size, FinalState& state) {
    return Run(data, size, &state);
}

std::string PlainInput(std::string_view text) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
    const SavedGame* save = SaveOf(data, text.size());
    if (save == nullptr) {
        return std::string(text);
    }
    const Input input = SplitInput(data + 2, text.size() - 2);
    std::string plain = save->plainEntries;
    plain += input.entries;
    plain += '\0';
    plain += save->plainRandom;
    plain.append(reinterpret_cast<const char*>(input.random), input.randomSize);
    return plain;
}

}  // namespace selvarn::fuzz
