// The status panel's texts.
#include "status.h"

#include "numbers.h"
#include "text.h"

namespace selvarn {

// Builds the status panel's fifteen lines from the game state without changing it. It looks up the
// current player's record, or takes a blank one when the number has no slot, and puts the values
// behind fixed labels: counts as whole numbers, amounts that can carry a fraction with the game's
// decimal separator.
std::vector<std::string> StatusLines(const Game& game) {
    // Before the first table of players there is no record to show: an empty one stands in.
    static const Player kNoPlayer;
    // A negative number would turn into a huge index here, so the single size check below covers
    // it too.
    const auto index = static_cast<std::size_t>(game.CurrentPlayer);
    const Player& player = index < game.Players.size() ? game.Players[index] : kNoPlayer;
    const auto decimal = [&game](double value) {
        return DecimalText(value, game.DecimalSeparator);
    };
    // Labels are padded to 20 characters, not bytes, so that the values line up.
    return {
        " Spiller:           " + WholeText(game.CurrentPlayer),
        " Navn:              " + player.Name + ", " + std::string(RankTitle(player.Rank)),
        " Arbeidere:         " + decimal(player.Workers),
        " Boretårn:          " + decimal(player.DrillTowers),
        " Drivhus:           " + decimal(player.Greenhouses),
        " Gullsmelteverk:    " + WholeText(player.SmelterModules),
        " Kredritter:        " + decimal(player.Credits),
        " Lasere:            " + WholeText(player.Lasers),
        " Resturanger:       " + WholeText(player.Restaurants),
        " Romstasjon:        " + WholeText(player.StationModules),
        " Jedier:            " + WholeText(player.Jedi),
        " Transport-romskip: " + WholeText(player.Transports),
        "",
        " Vann:              " + decimal(player.Water),
        " Land:              " + decimal(player.Land),
    };
}

}  // namespace selvarn
