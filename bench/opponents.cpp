// The strong opponents: a careful player, a jedi hoarder and a builder.
#include "opponents.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "build_menu.h"
#include "rules.h"

namespace selvarn::bench {
namespace {

// The menus' choices.
constexpr int kRestaurant = 1;
constexpr int kTower = 2;
constexpr int kStation = 3;
constexpr int kLaser = 5;
constexpr int kJediRow = 6;
constexpr int kTransport = 7;
constexpr int kAttackRow = 8;
constexpr int kTakeoverChoice = 9;

double Price(int choice) {
    return kBuildMenu[static_cast<std::size_t>(choice) - 1].price;
}

std::int16_t RankFor(int choice) {
    return kBuildMenu[static_cast<std::size_t>(choice) - 1].rank;
}

// The most a typed amount can be.
constexpr double kLargestAmount = 32767;
// What a player expects a litre of water to fetch: the middle of the market's range.
constexpr double kWaterWorth = 3;
// A player's rough idea of what a greenhouse costs, and the market's extremes.
constexpr double kGreenhouseWorth = 20;
constexpr double kDearestGreenhouse = 25.5;
constexpr double kCheapestWater = 2;
// The workers, restaurants and drill towers the top rank wants.
constexpr double kWorkersAtTheTop = 1000;
constexpr std::int16_t kRestaurantsAtTheTop = 4;
constexpr double kTowersAtTheTop = 8;
// The station modules that let the workers grow to the top rank's number.
constexpr std::int16_t kStationsWanted = 3;
// Lasers that shield every greenhouse but one or two from the meteorites.
constexpr std::int64_t kLasersWanted = 10;
// What a player keeps in hand after building, for next turn's greenhouses.
constexpr double kReserve = 100;
// How far into debt a player goes for jedi: never near the debt relief.
constexpr double kDebtMargin = 150;
// How far the careful player goes into debt for its defence: the water it took, sold at its next
// trade, pays next turn's greenhouses.
constexpr double kDefenceFloor = -850;
// An attack is made while it gains at least this much.
constexpr double kLeastGain = 20;
// The jedi purchases the hoarder makes at most to win an attack.
constexpr std::int64_t kHoarderPurchases = 2;

const Player& Base(const Game& game, int i) {
    return game.Players[static_cast<std::size_t>(i)];
}

std::string Text(double value) {
    return std::to_string(static_cast<long long>(value));
}

bool Ready(const Player& me) {
    return me.Workers >= kWorkersAtTheTop && me.Restaurants >= kRestaurantsAtTheTop &&
           me.DrillTowers >= kTowersAtTheTop;
}

// The jedi purchases that credits buy together with the weapons for the jedi they bring.
std::int64_t PurchasesFor(double credits, std::int64_t jedi) {
    const double each = Price(kJediRow) + static_cast<double>(kJediPerPurchase * kJediCost);
    const double left = credits - static_cast<double>(jedi * kJediCost);
    return left > 0 ? static_cast<std::int64_t>(std::floor(left / each)) : 0;
}

// What a year end brings the base, as a player reckons it from the year end's lines: the finds at
// the draw r (0 the least, 0.5 the middle), the restaurants, less the wages, and a quarter of the
// gold lost to thieves while the jedi are too few to stop them.
double YearsCredits(const Player& base, double r) {
    const double workers = std::max(0.0, base.Workers);
    const double towers = std::max(0.0, base.DrillTowers);
    const double land = base.Land / 175;
    double gold =
        towers * (1.5 + r * 1.2) / 7 * land * (base.SmelterModules / 5.0 + 1) + workers / 30;
    if ((workers - 12) / 5 - static_cast<double>(base.Jedi) >= 0.5) {
        gold *= 0.75;
    }
    const double minerals = towers * (1.5 + r * 1.2) * 1.4 / 3 * land + workers / 15;
    const double jedi = static_cast<double>(base.Jedi);
    return gold * 150 + minerals * 45 + (workers + jedi) * 1.9 * base.Restaurants - workers * 5 -
           jedi * static_cast<double>(kJediCost);
}

}  // namespace

std::string StrongPlayer::Next(const Game& game) {
    if (game.CurrentPlayer < 1 || game.CurrentPlayer > game.PlayerCount) {
        return "";
    }
    const Player& me = Base(game, game.CurrentPlayer);
    if (game.Year != turnYear_ || game.CurrentPlayer != turnPlayer_) {
        turnYear_ = game.Year;
        turnPlayer_ = game.CurrentPlayer;
        waterSales_ = 0;
        pendingTarget_ = 0;
        pendingJedi_ = 0;
        attacked_ = false;
        boughtGreenhouses_ = false;
    }
    switch (game.Phase) {
        case Phase::Trade:
            return Trade(game, me);
        case Phase::SellWater:
            ++waterSales_;
            return Text(std::clamp(std::floor(me.Water), 0.0, kLargestAmount));
        case Phase::BuyGreenhouses: {
            boughtGreenhouses_ = true;
            const double want = std::ceil(GreenhouseTarget(game, me) - me.Greenhouses);
            // Food first, on credit if need be, but never so far that the debt relief follows.
            const double affordable =
                std::floor((me.Credits - kDebtLimit - 2 * kDebtMargin) / game.GreenhousePrice);
            const double least = std::ceil(game.GreenhousesNeeded - 2 - me.Greenhouses);
            return Text(
                std::clamp(std::max(std::min(want, affordable), least), 0.0, kLargestAmount));
        }
        case Phase::SellGreenhouses:
        case Phase::BuyWater:
            return "0";
        case Phase::Build:
            return Build(game, me);
        case Phase::ConfirmAttack:
            return pendingTarget_ != 0 ? "J" : "N";
        case Phase::AttackTarget: {
            const int target =
                pendingTarget_ != 0 ? pendingTarget_ : game.CurrentPlayer % game.PlayerCount + 1;
            pendingTarget_ = 0;
            attacked_ = true;
            return Text(target);
        }
        case Phase::TakeoverTarget: {
            const int target = TakeoverTarget(game, me);
            return Text(target != 0 ? target : game.CurrentPlayer % game.PlayerCount + 1);
        }
        default:
            return "";
    }
}

double StrongPlayer::GreenhouseTarget(const Game& game, const Player& me) const {
    const bool room = me.Workers < StationLimit(me.StationModules);
    if (!room || me.Workers >= kWorkersAtTheTop) {
        return game.GreenhousesNeeded - 1;  // enough that nobody quits
    }
    // Two newcomers for every greenhouse beyond the need, as many as the ships carry, and a
    // little for the water the restaurants' guests miss.
    return game.GreenhousesNeeded + 2.5 * static_cast<double>(me.Transports) +
           me.Workers * me.Restaurants / 800 + 0.5;
}

std::string StrongPlayer::Trade(const Game& game, const Player& me) {
    if (waterSales_ < 3 && me.Water >= 1) {
        return "4";
    }
    if (!boughtGreenhouses_ && me.Greenhouses < GreenhouseTarget(game, me) - 0.5) {
        return "1";
    }
    return "0";
}

std::int64_t StrongPlayer::Threat(const Game& game, const Player& me) const {
    std::int64_t most = 0;
    for (int i = 1; i <= game.PlayerCount; ++i) {
        const Player& other = Base(game, i);
        if (i == game.CurrentPlayer || other.Rank < RankFor(kAttackRow)) {
            continue;
        }
        // At its next build menu: its cash, its water sold and a middling year end, down to the
        // debt limit, and half of ours that a won battle brings back for the weapons.
        // It must first buy back the greenhouses its workers need.
        const double rebuy =
            std::max(0.0, other.Workers / 2 - std::max(0.0, other.Greenhouses)) * kGreenhouseWorth;
        const double cash = other.Credits + std::max(0.0, other.Water) * kCheapestWater +
                            std::max(0.0, YearsCredits(other, 0.5)) - rebuy - kDebtLimit +
                            std::max(0.0, me.Credits) / 2;
        most = std::max(most, other.Jedi + kJediPerPurchase * PurchasesFor(cash, other.Jedi));
    }
    return most;
}

std::int64_t StrongPlayer::HeldByOthers(const Game& game, const Player& me) const {
    std::int64_t most = 0;
    for (int i = 1; i <= game.PlayerCount; ++i) {
        const Player& other = Base(game, i);
        if (&other != &me && other.Rank >= RankFor(kAttackRow)) {
            most = std::max(most, other.Jedi);
        }
    }
    return most;
}

int StrongPlayer::AttackTarget(const Game& game, const Player& me, int* purchases) const {
    if (me.Rank < RankFor(kAttackRow)) {
        return 0;
    }
    int best = 0;
    double bestGain = strategy_ == Strategy::Hoarder ? 0 : kLeastGain;
    for (int i = 1; i <= game.PlayerCount; ++i) {
        const Player& victim = Base(game, i);
        if (i == game.CurrentPlayer) {
            continue;
        }
        const std::int64_t short_ = std::max<std::int64_t>(0, victim.Jedi - me.Jedi);
        const std::int64_t k = (short_ + kJediPerPurchase - 1) / kJediPerPurchase;
        if (strategy_ == Strategy::Hoarder && k > kHoarderPurchases) {
            continue;  // the hoarder attacks with what it holds, or nearly
        }
        const double jedi = static_cast<double>(me.Jedi + k * kJediPerPurchase);
        const double weapons = jedi * static_cast<double>(kJediCost);
        const double cost = static_cast<double>(k) * Price(kJediRow) + weapons;
        const double spoils = victim.Credits / 2;
        const double water = std::max(0.0, victim.Water) / 2 * kWaterWorth;
        // Every greenhouse burns, and the victim must buy them all back before its year end or
        // lose four workers for each one short: in a race that is as good as credits of ours.
        const double harm = std::max(0.0, victim.Greenhouses) * kGreenhouseWorth;
        // The jedi that fall are not counted: after the battle the defence buys back only what
        // the beaten base's cash could match, and that is little.
        const double gain = spoils + water + harm - cost;
        // Every purchase keeps the credits clear of the debt relief, and so does the battle.
        const double afterBuying = me.Credits - static_cast<double>(k) * Price(kJediRow);
        const double afterBattle = afterBuying - weapons + spoils;
        if (afterBuying < kDebtLimit + kDebtMargin || afterBattle < kDebtLimit + kDebtMargin) {
            continue;
        }
        if (gain > bestGain) {
            bestGain = gain;
            best = i;
            *purchases = static_cast<int>(k);
        }
    }
    return best;
}

int StrongPlayer::TakeoverTarget(const Game& game, const Player& me) const {
    const double price = Price(kTakeoverChoice);
    if (me.Rank < RankFor(kTakeoverChoice) || me.Credits - price < kDebtLimit + 500) {
        return 0;
    }
    int best = 0;
    double bestWorth = price + 1000;
    for (int i = 1; i <= game.PlayerCount; ++i) {
        const Player& victim = Base(game, i);
        if (i == game.CurrentPlayer) {
            continue;
        }
        const double worth =
            victim.Credits + std::max(0.0, victim.Water) * kWaterWorth +
            std::max(0.0, victim.DrillTowers) * Price(kTower) +
            static_cast<double>(std::max<std::int64_t>(0, victim.Lasers)) * Price(kLaser);
        if (worth > bestWorth) {
            bestWorth = worth;
            best = i;
        }
    }
    return best;
}

double StrongPlayer::Floor(const Game& game, const Player& me) const {
    // Next turn the meteorites may leave only the greenhouses the lasers shield, and the
    // greenhouses must be bought back before the year end pays; the water sells first, at the
    // market's lowest price, half of it counted lost to an attack unless the jedi hold off
    // every base that could attack.
    const double exposure = me.Jedi > Threat(game, me) ? 1.0 : 0.5;
    const double shielded =
        me.Greenhouses * std::min(1.0, static_cast<double>(me.Lasers) / kLasersWanted);
    const double wanted = me.Workers / 2 + 2.5 * static_cast<double>(me.Transports) + 1;
    const double greenhouses = std::max(0.0, wanted - shielded) * kDearestGreenhouse;
    const double water = std::max(0.0, std::floor(me.Water)) * kCheapestWater * exposure;
    return std::max(kDebtLimit, kDebtLimit + greenhouses - water) + kDebtMargin;
}

int StrongPlayer::Growth(const Game& game, const Player& me) const {
    const double spare = me.Credits - Floor(game, me);
    const double workers = std::max(0.0, me.Workers);
    const double arriving = 5 * static_cast<double>(me.Transports);
    if (me.StationModules < kStationsWanted &&
        workers + arriving >= StationLimit(me.StationModules)) {
        return Price(kStation) <= spare ? kStation : 0;
    }
    // What one more of each brings in a year, for each credit it costs.
    struct Offer {
        int choice;
        double yield;
    };
    const double towers = std::max(0.0, me.DrillTowers);
    const double newcomer = 10 + kWaterWorth * towers;  // a worker's year, water included
    const Offer offers[] = {
        {kRestaurant, me.Restaurants < kRestaurantsAtTheTop
                          ? 1.9 * (workers + static_cast<double>(me.Jedi) + 20) / Price(kRestaurant)
                          : 0},
        {kTower, (kWaterWorth * workers + 60) / Price(kTower)},
        {kTransport,
         workers + arriving < kWorkersAtTheTop + 50 ? 5 * newcomer * 3 / Price(kTransport) : 0},
        {kLaser,
         me.Lasers < kLasersWanted ? me.Greenhouses / 10 * kGreenhouseWorth / Price(kLaser) : 0},
    };
    const Offer* best = nullptr;
    for (const Offer& offer : offers) {
        if (Price(offer.choice) <= spare && offer.yield >= 0.25 &&
            (best == nullptr || offer.yield > best->yield)) {
            best = &offer;
        }
    }
    return best != nullptr ? best->choice : 0;
}

std::string StrongPlayer::Build(const Game& game, const Player& me) {
    if (Ready(me) && me.Credits >= kWinningCredits) {
        return "0";  // the promotion check makes the top rank and the win
    }
    const double jediPrice = Price(kJediRow);
    const bool canBuyJedi = me.Credits - jediPrice >= kDebtLimit + kDebtMargin;
    if (strategy_ != Strategy::Builder) {
        if (pendingTarget_ != 0) {
            if (pendingJedi_ == 0) {
                return Text(kAttackRow);
            }
            if (canBuyJedi) {
                --pendingJedi_;
                return Text(kJediRow);
            }
            pendingTarget_ = 0;  // the jedi cannot be paid: no attack
            pendingJedi_ = 0;
        }
    }
    if (strategy_ == Strategy::Careful || strategy_ == Strategy::Raider) {
        // Strike first, and again while each attack pays: a beaten base has no jedi left, and
        // every further attack takes half of what it still holds for the weapons alone.
        int purchases = 0;
        if (const int target = AttackTarget(game, me, &purchases)) {
            pendingTarget_ = target;
            pendingJedi_ = purchases;
            return Build(game, me);
        }
        if (TakeoverTarget(game, me) != 0) {
            return Text(kTakeoverChoice);
        }
        // Then the defence, from what is left.
        const std::int64_t guard =
            strategy_ == Strategy::Careful ? Threat(game, me) : HeldByOthers(game, me);
        if (me.Jedi <= guard &&
            me.Credits - jediPrice >= std::max(kDefenceFloor, Floor(game, me))) {
            return Text(kJediRow);
        }
    }
    if (strategy_ == Strategy::Hoarder) {
        int purchases = 0;
        if (const int target = AttackTarget(game, me, &purchases)) {
            pendingTarget_ = target;
            pendingJedi_ = purchases;
            return Build(game, me);
        }
        // Always more jedi than any other base, by half again.
        std::int64_t most = 0;
        for (int i = 1; i <= game.PlayerCount; ++i) {
            if (i != game.CurrentPlayer) {
                most = std::max(most, Base(game, i).Jedi);
            }
        }
        if (me.Jedi < most + most / 2 + 10 && me.Credits - jediPrice >= 0) {
            return Text(kJediRow);
        }
    }
    if (Ready(me)) {
        return "0";  // save for the win
    }
    if (const int choice = Growth(game, me)) {
        return Text(choice);
    }
    if (strategy_ == Strategy::Hoarder && me.Credits - jediPrice >= 2 * kReserve) {
        return Text(kJediRow);  // every credit to spare
    }
    return "0";
}

}  // namespace selvarn::bench
