// Promotion up the fourteen ranks and the victory, judged at the end of a turn.
#include "game.h"
#include "ladder.h"
#include "rules.h"
#include "text.h"

namespace selvarn {

void Game::CheckPromotion() {
    Player& player = Current();
    // The rank rises inside the loop, so one call can climb several steps: rank 1 with 120
    // workers, 3 restaurants and 3 drill towers reaches rank 3, then stops for want of 150
    // workers.
    for (std::int16_t rank = 1; rank < kTopRank; ++rank) {
        const Step& step = kLadder[rank - 1];
        const bool towers = rank == 1 ? player.DrillTowers >= step.drillTowers
                                      : player.DrillTowers > step.drillTowers;
        // A step of 0 credits asks for none, so a base in debt can still climb it.
        const bool credits = step.credits == 0 || player.Credits >= step.credits;
        if (player.Rank == rank && player.Workers >= step.workers &&
            player.Restaurants > step.restaurants && towers && credits) {
            player.Rank = static_cast<std::int16_t>(rank + 1);
        }
    }

    // Judged after the climb, so a base that reaches the top rank in this call wins at once.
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
