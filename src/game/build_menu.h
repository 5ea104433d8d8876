// The build menu's offer, as one table: what each row shows and costs, and for the buildings what
// one more of them adds to the base.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

#include "game.h"

namespace selvarn {

// A count of the base that one more building adds one to.
using BuildingCounter =
    std::variant<std::int16_t Player::*, std::int64_t Player::*, double Player::*>;

// What choosing a row of the build menu does.
enum class BuildAction : std::uint8_t {
    Building,   // one more of a building, rows 1 to 5
    Jedi,       // kJediPerPurchase more jedi
    Transport,  // one more transport ship
    Attack,     // on to the attack
    Takeover,   // on to the Mega-take-over
};

// A row chosen before the player's rank opens it: the menu is shown again, or the turn ends as it
// does for a choice the menu does not have.
enum class BelowRank : std::uint8_t { EndsTurn, ShowsMenu };

struct BuildMenuItem {
    std::string_view caption;    // "1 Resturanger"
    std::string_view priceText;  // the price as the row shows it
    double price;                // the credits one purchase costs (the attack pays by the jedi)
    // Rows 1 to 5 only: the counter, its limit (0 for none), and what is said when one more is
    // built or when the limit is reached.
    BuildingCounter counter = {};
    std::int16_t limit = 0;
    std::string_view built = {};
    std::string_view full = {};
    BuildAction action = BuildAction::Building;
    // The rank from which the row is shown and can be chosen, and what choosing it before then
    // does.
    std::int16_t rank = 0;
    BelowRank belowRank = BelowRank::EndsTurn;

    bool OpenAt(std::int16_t playerRank) const { return playerRank >= rank; }
};

// The rows of the build menu: choice n is entry n - 1.
inline constexpr BuildMenuItem kBuildMenu[] = {
    {"1 Resturanger", "100 kreditter.", 100, &Player::Restaurants, 4, "En resturang ble laget",
     "Det går ikke ann å kjøpe mer en 4 resturanger"},
    {"2 Nye boretårn", "200 kreditter.", 200, &Player::DrillTowers, 0,
     "Et nytt boretårn ble laget"},
    {"3 Romstasjon (Påbygging)", "300 kreditter.", 300, &Player::StationModules, 5,
     "En ny romstasjon ble laget", "Du har en helt ferdig romstasjon. Du kan ikke bygge på mer."},
    {"4 Gullsmelteverk (Påbygging)", "400 kreditter.", 400, &Player::SmelterModules, 5,
     "Et nytt gullsmelteverk ble laget",
     "Du har et helt ferdig gullsmelteverk. Du kan ikke bygge på mer."},
    {"5 Mer lasere", "150 kreditter.", 150, &Player::Lasers, 0, "En ny laser ble laget"},
    {.caption = "6 Mer jedier",
     .priceText = "75 kreditter for 5",
     .price = 75,
     .action = BuildAction::Jedi},
    {.caption = "7 Transport-romskip",
     .priceText = "500 kreditter",
     .price = 500,
     .action = BuildAction::Transport},
    {.caption = "8 Angrip base",
     .priceText = "Alle jedier",
     .price = 0,
     .action = BuildAction::Attack,
     .rank = 2,
     .belowRank = BelowRank::ShowsMenu},
    {.caption = "9 Mega-take-over",
     .priceText = "5 000 kreditter",
     .price = 5000,
     .action = BuildAction::Takeover,
     .rank = 8},
};

// The jedi one purchase of row 6 brings.
inline constexpr std::int64_t kJediPerPurchase = 5;

inline constexpr std::size_t kTakeoverRow = 8;

}  // namespace selvarn
