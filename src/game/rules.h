// Figures that more than one rule of the game stands on.
#pragma once

#include <cstdint>
#include <limits>

namespace selvarn {

// The most a base may owe: below it the workers quit and the base starts over, and a take-over
// that would take the buyer below it is refused.
inline constexpr double kDebtLimit = -1000;

// What the year's end pays for a kilo of gold and for a kilo of minerals.
inline constexpr double kGoldPrice = 150;
inline constexpr double kMineralPrice = 45;

// The fewest and the most players a game takes: seats 1 to kMaxPlayers.
inline constexpr std::int16_t kMinPlayers = 2;
inline constexpr std::int16_t kMaxPlayers = 6;

// The highest rank, and the credits that take a base up to it and then win the game.
inline constexpr std::int16_t kTopRank = 14;
inline constexpr double kWinningCredits = 10000;

// The credits of the starting kit, for a new base and one restarted after bankruptcy, and the
// credits of a base restarted for its debt.
inline constexpr double kStartingCredits = 200;
inline constexpr double kDebtReliefCredits = 100;

// The greenhouses one worker needs to be fed.
inline constexpr double kGreenhousesPerWorker = 0.5;

// What a jedi costs, in credits: the year's pay, and the weapons for an attack.
inline constexpr std::int64_t kJediCost = 10;

// The smallest 16-bit whole number, the least count or amount a player can type.
inline constexpr std::int16_t kInt16Min = std::numeric_limits<std::int16_t>::min();

// Room for newcomers while the workers are fewer than this, by space-station modules built.
constexpr double StationLimit(std::int16_t modules) {
    switch (modules) {
        case 0:
            return 200;
        case 1:
            return 500;
        case 2:
            return 850;
        case 3:
            return 1000;
        case 4:
            return 1450;
        case 5:
            return 2000;
        default:
            return 0;
    }
}

}  // namespace selvarn
