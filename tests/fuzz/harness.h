// The fuzz harness: plays one game from a byte string and checks the invariants after every
// entry. Shared by the libFuzzer target and the corpus check of the normal test run.
//
// Input format:
//   - Optionally, first the byte 0x01 and one byte more: the game then goes on from one of the
//     saved games (see kSavedGames; the byte's value modulo their number picks one) instead of
//     starting afresh. The entries and random values below continue that game.
//   - Up to the first NUL byte (or the end): the entries, one per line. A line ends at LF, which
//     is not part of the entry; every other byte, CR included, is typed as it is. A last line
//     without LF is an entry too. In a fresh game the first entries answer the number of players
//     and the names, as at the keyboard. A line that begins with the byte 0x02 is no entry: it
//     checks or unchecks a seat in the Datamaskin menu (the byte after it, '1' to '6', and any
//     other byte counted round from there; none is seat 1), and whenever the game waits at a
//     prompt of a checked seat, the computer's entry is played, checked as a typed one.
//   - After the NUL byte: the random values the rules draw, two bytes each (low byte first),
//     v / 65536. When they run out, every further draw is 0.5.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "invariants.h"
#include "rules.h"
#include "scripted_random.h"

namespace selvarn::fuzz {

// Entries beyond this many are ignored, so that no input runs for long.
inline constexpr std::int64_t kMaxEntries = 20000;

// The first byte of an input that goes on from a saved game.
inline constexpr std::uint8_t kSavedGameMark = 0x01;

// The seeds and regressions (paths under tests/fuzz/) whose games are saved every kSaveEvery
// entries, in this order. A short input can so go on from deep in a game (a rank-8 base with
// money for a take-over, a victory a few entries away, a victim with a fraction of a worker)
// without playing its way there each time. Inputs that start from a save depend on these files:
// change one and such an input continues another game; add new ones at the end.
inline constexpr std::array<std::string_view, 7> kSavedGames = {
    "corpus/takeover-and-victory",
    "corpus/takeover",
    "corpus/attack",
    "corpus/trade-and-build",
    "corpus/bankruptcy-and-debt",
    "corpus/opening",
    "regressions/take-over-moves-only-whole-workers",
};
inline constexpr std::int64_t kSaveEvery = 8;

// The random values of an input's bytes after the NUL, two bytes each (an odd last byte is none).
std::vector<float> RandomValues(const std::uint8_t* data, std::size_t size);
// What every draw gives once they run out.
inline constexpr float kRunOutValue = 0.5F;

// The computer's entries beyond this many in one input are not played (its seats then wait for
// the input's entries), so that a game the computer plays alone stays short; deep play is the
// saved games' to reach.
inline constexpr std::int64_t kMaxComputerEntries = 16;

// The first byte of a line that checks or unchecks a computer seat, and the seat it names.
inline constexpr std::uint8_t kComputerMark = 0x02;
inline std::size_t ComputerSeat(std::string_view line) {
    const int byte = line.size() < 2 ? '1' : static_cast<unsigned char>(line[1]);
    return static_cast<std::size_t>(((byte - '1') % kMaxPlayers + kMaxPlayers) % kMaxPlayers + 1);
}

struct RunResult {
    // The first broken invariant, with the entry that broke it; nothing when all held.
    std::optional<std::string> violation;
    check::Tally tally;
};

// Starts a game as the window does (pauses on, Game_Start), or takes up the saved game the input
// names, then types every entry of the input. Not reentrant: every game it plays shares one
// console and one random source.
RunResult RunInput(const std::uint8_t* data, std::size_t size);

// Where a game ended: what RunInput leaves, for comparing two inputs.
struct FinalState {
    Phase phase = Phase::PlayerCount;
    std::int16_t currentPlayer = 0;
    std::int64_t year = 0;
    std::vector<Player> players;
};
RunResult RunInput(const std::uint8_t* data, std::size_t size, FinalState& state);

// How many saved games there are (built on first use from the seeds of kSavedGames).
std::size_t SavedGameCount();

// The same game as a plain input, without the save: the seed's entries up to the save, then the
// input's; the random values the seed drew up to the save (0.5 where its bytes had run out), then
// the input's. An input that does not start from a save is returned as it is.
std::string PlainInput(std::string_view input);

}  // namespace selvarn::fuzz
