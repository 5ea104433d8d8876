// Strong opponents for the computer's benchmarks, written from the rules alone and apart from the
// computer's own code: each plays a whole seat the way a person with a plan would.
//
// They read what a person at the table has seen: their own holdings as the status panel shows
// them, and each other base's credits, jedi, water, greenhouses, drill towers and rank as the Map
// showed them on that base's turn (the values at this moment, which no other base has changed
// since then in a two-player game).
#pragma once

#include <cstdint>
#include <string>

#include "game.h"

namespace selvarn::bench {

enum class Strategy {
    // Feeds the workers, sells the water, builds up the base, strikes first with the jedi an
    // attack needs and attacks again while each attack pays, then holds more jedi than the other
    // bases' cash could buy, and takes a base over from rank 8 when what it carries off is worth
    // the ship.
    Careful,
    // The careful player's play, with a lean defence: one jedi more than any other base able to
    // attack holds, never what its cash could buy.
    Raider,
    // Puts every credit the base can spare into jedi and attacks every turn it outnumbers a base
    // or can with two purchases, again while each attack pays.
    Hoarder,
    // Only builds: feeds the workers, sells the water and climbs, and never attacks nor buys jedi.
    Builder,
};

class StrongPlayer {
  public:
    explicit StrongPlayer(Strategy strategy) : strategy_(strategy) {}

    std::string Next(const Game& game);

  private:
    std::string Trade(const Game& game, const Player& me);
    std::string Build(const Game& game, const Player& me);
    // The base to attack and how many jedi purchases that takes first; 0 for none.
    int AttackTarget(const Game& game, const Player& me, int* purchases) const;
    int TakeoverTarget(const Game& game, const Player& me) const;
    // The most jedi another base that can attack could send at its next build menu.
    std::int64_t Threat(const Game& game, const Player& me) const;
    // The most jedi another base that can attack holds now.
    std::int64_t HeldByOthers(const Game& game, const Player& me) const;
    // The next building the base's growth asks for, or 0.
    int Growth(const Game& game, const Player& me) const;
    // The least the credits may come down to when building, so that next turn's greenhouses can
    // be paid before the year end and the debt relief stays away.
    double Floor(const Game& game, const Player& me) const;
    // The greenhouses to hold at the year end: those the workers need, and those that draw as
    // many newcomers as the ships carry while the station has room.
    double GreenhouseTarget(const Game& game, const Player& me) const;

    Strategy strategy_;
    int pendingTarget_ = 0;  // the base the attack under way names
    int pendingJedi_ = 0;    // jedi purchases still to make before that attack
    int waterSales_ = 0;     // this turn's trade
    bool boughtGreenhouses_ = false;
    bool attacked_ = false;  // this turn
    std::int64_t turnYear_ = -1;
    std::int16_t turnPlayer_ = -1;
};

}  // namespace selvarn::bench
