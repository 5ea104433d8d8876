// The promotion ladder: what a base must have to climb from each rank to the next.
#pragma once

#include <cstdint>

#include "rules.h"

namespace selvarn {

struct Step {
    double workers;            // at least
    std::int16_t restaurants;  // more than
    double drillTowers;        // more than (at least, for the first step)
    double credits;            // at least
};

// One step per rank, from rank 1 up to the one below the top.
inline constexpr Step kLadder[kTopRank - 1] = {
    {50, 1, 2, 0},
    {100, 2, 2, 0},
    {150, 2, 2, 0},
    {205, 2, 3, 0},
    {350, 2, 3, 0},
    {400, 2, 4, 0},
    {550, 3, 4, 0},
    {600, 3, 5, 0},
    {675, 3, 5, 0},
    {780, 3, 6, 0},
    {850, 3, 6, 1000},
    {928, 3, 6, 3000},
    {1000, 3, 7, kWinningCredits},
};

// The last step, to the top rank.
inline constexpr const Step& kTopStep = kLadder[kTopRank - 2];

}  // namespace selvarn
