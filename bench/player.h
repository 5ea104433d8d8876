// A scripted hot-seat table for the benchmarks: four players who trade, build, attack and take
// over the way people do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console.h"
#include "game.h"

namespace selvarn::bench {

enum class Style {
    // Everything the game offers, attacks and take-overs included.
    Mixed,
    // No attacks, no take-overs and no spending into debt, so the game never asks for one of its
    // fixed pauses (the attack's drums, the take-over's flight, the debt relief); the switchable
    // pauses are off in the benchmarks anyway.
    Calm,
};

// Decides the next entry from what the game shows now, like a player reading the screen.
class ScriptedPlayer {
  public:
    explicit ScriptedPlayer(Style style) : style_(style) {}

    std::string Next(const Game& game);

  private:
    std::string Trade(const Game& game);
    std::string Build(const Game& game);
    std::string OtherBase(const Game& game);

    Style style_;
    std::uint64_t turn_ = 0;      // turns begun so far, for varying the plans
    std::int64_t seenYear_ = -1;  // the turn in progress, to notice a new one
    std::int16_t seenPlayer_ = -1;
    std::vector<std::int16_t> tradePlan_;  // this turn's trade choices
    std::size_t tradeStep_ = 0;
    std::size_t buildStep_ = 0;
};

// Whether the entry ends trading (on to the year end and the build menu) or ends a turn (on to
// the next market): the Enters whose latency the turn benchmarks time.
bool EndsTradingOrTurn(const Game& game, std::string_view entry);

// The entries of a game played by ScriptedPlayer against SplitMixRandom(seed): the same entries
// and the same seed replay the same game. turnEnds, when given, receives the indices of the
// entries that end trading or a turn.
std::vector<std::string> MakeEntries(std::uint64_t seed, std::size_t count, Style style,
                                     std::vector<std::size_t>* turnEnds = nullptr);

// The entries one per line, as selvarn-replay reads them.
std::string JoinEntries(const std::vector<std::string>& entries);

// What the process holds now: resident memory and the heap in use, in KiB.
std::int64_t ResidentKiB();
std::int64_t HeapInUseKiB();

}  // namespace selvarn::bench
