// What a year brings a base, as the year end works it out: the finds for given draws of the
// random source, the thieves and the jedi's catch, the restaurants' takings and the wages. The year
// end draws the numbers and calls these; the computer calls the same with draws of its choosing.
#pragma once

#include <cstdint>

#include "game.h"
#include "numbers.h"
#include "rules.h"

namespace selvarn {

// The greenhouses the meteorites destroy at the start of a turn, for the first draw r: each laser
// shields a tenth of them, yet at least one falls while there are any. `second` gives the second
// draw, which is taken only when fewer than two would fall.
template <typename SecondDraw>
std::int64_t MeteoriteHits(double greenhouses, double lasers, double r, SecondDraw second) {
    const double g = greenhouses;
    std::int64_t destroyed = RoundToWhole(g - r * (g - 1) - lasers * (g / 10));
    if (destroyed < 2) {
        destroyed = 1 + RoundToWhole(second());
    }
    if (g - static_cast<double>(destroyed) < 0) {
        destroyed = RoundToWhole(g);
    }
    return destroyed;
}

// The gold the drill towers and the workers find, before thieves, for the year's draw r.
inline double GoldFound(const Player& player, double r) {
    const double land = player.Land / 175;
    return player.DrillTowers * (1.5 + r * 1.2) / 7 * land * (player.SmelterModules / 5.0 + 1) +
           player.Workers / 30;
}

// The minerals, for the year's draw r.
inline double MineralsFound(const Player& player, double r) {
    const double land = player.Land / 175;
    return player.DrillTowers * (1.5 + r * 1.2) * 1.4 / 3 * land + player.Workers / 15;
}

// The water the drill towers draw, for the year's draw r: a little short of what the workers
// drink.
inline double WaterFound(const Player& player, double r) {
    return player.Workers * player.DrillTowers - r * (player.Workers / 40) / 10;
}

// The thieves who come (less than 1: none) and those the jedi catch, before they are held at 0.
inline std::int64_t ThievesComing(const Player& player, double jedi) {
    return RoundToWhole((player.Workers - 12) / 5 - jedi);
}
inline std::int64_t ThievesCaughtBy(const Player& player) {
    return RoundToWhole((player.Workers - 12) / 5);
}

// The credits the caught thieves bring, for the draw r.
inline std::int64_t RewardFor(std::int64_t caught, double r) {
    return RoundToWhole(static_cast<double>(caught) * (60 - r * 50));
}

// The gold thieves take of what was found, for the draw r.
inline double GoldStolen(double gold, double r) {
    return gold / (6 - r * 3);
}

// The restaurants' takings: every worker and jedi eats there.
inline double RestaurantTakings(const Player& player, double jedi) {
    return (player.Workers + jedi) * 1.9 * player.Restaurants;
}

// The wages of the workers and of the jedi.
inline double WorkersWages(const Player& player) {
    return player.Workers * 5;
}
inline double JediWages(const Player& player) {
    return static_cast<double>(player.Jedi * kJediCost);
}

}  // namespace selvarn
