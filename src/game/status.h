// The status panel's texts: what the Map button shows of the current player instead of the log.
#pragma once

#include <string>
#include <vector>

#include "game.h"

namespace selvarn {

// The panel's lines 2 to 16 for the current player, in order: " Spiller:" with the player's
// number first, the 13th entry empty. A front end writes each after a CR; the decimal values
// use the game's decimal separator. Before any player is registered the values are all 0.
std::vector<std::string> StatusLines(const Game& game);

}  // namespace selvarn
