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

    bool IsBuilding() const { return !built.empty(); }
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
    {"6 Mer jedier", "75 kreditter for 5", 75},
    {"7 Transport-romskip", "500 kreditter", 500},
    {"8 Angrip base", "Alle jedier", 0},
    {"9 Mega-take-over", "5 000 kreditter", 5000},
};

inline constexpr std::size_t kJediRow = 5;
inline constexpr std::size_t kTransportRow = 6;
inline constexpr std::size_t kTakeoverRow = 8;

}  // namespace selvarn
