// Figures that more than one rule of the game stands on.
#pragma once

#include <cstdint>

namespace selvarn {

// The most a base may owe: below it the workers quit and the base starts over, and a take-over
// that would take the buyer below it is refused.
inline constexpr double kDebtLimit = -1000;

// What the year's end pays for a kilo of gold and for a kilo of minerals.
inline constexpr double kGoldPrice = 150;
inline constexpr double kMineralPrice = 45;

// The highest rank, and the credits that take a base up to it and then win the game.
inline constexpr std::int16_t kTopRank = 14;
inline constexpr double kWinningCredits = 10000;

}  // namespace selvarn
