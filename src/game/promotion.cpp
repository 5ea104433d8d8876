// Promotion up the fourteen ranks and the victory, judged at the end of a turn.
#include "game.h"
#include "rules.h"
#include "text.h"

namespace selvarn {
namespace {

struct Step {
    double workers;            // at least
    std::int16_t restaurants;  // more than
    double drillTowers;        // more than (at least, for the first step)
    double credits;            // at least
};

// One step per rank, from rank 1 up to the one below the top.
constexpr Step kLadder[kTopRank - 1] = {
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

}  // namespace

void Game::CheckPromotion() {
    Player& player = Current();
    for (std::int16_t rank = 1; rank < kTopRank; ++rank) {
        const Step& step = kLadder[rank - 1];
        const bool towers = rank == 1 ? player.DrillTowers >= step.drillTowers
                                      : player.DrillTowers > step.drillTowers;
        const bool credits = step.credits == 0 || player.Credits >= step.credits;
        if (player.Rank == rank && player.Workers >= step.workers &&
            player.Restaurants > step.restaurants && towers && credits) {
            player.Rank = static_cast<std::int16_t>(rank + 1);
        }
    }

    if (player.Rank == kTopRank && player.Credits >= kWinningCredits) {
        PrintLine("");
        PrintLine("Gratulerer, " + player.Name + " har fått over 10 000 kreditter");
        PrintLine("og er " + std::string(RankTitle(kTopRank)) + ". Han er dermed vinner!");
        PrintLine("");
        PrintLine("(Press Enter to play again)");
        Phase = Phase::NewGame;
    }
}

}  // namespace selvarn
