// The computer's player. It plans a turn at a time from what the year is likely to bring, and
// from the worst it can bring: sell the water the base made (the year end replaces it anyway),
// buy the greenhouses that feed the workers and draw new ones, then spend what is left above a
// floor that keeps next turn clear of the debt relief, on what pays back soonest: restaurants,
// drill towers, transport ships, lasers, station modules. It keeps more jedi than any base that
// can attack it, attacks a base whose jedi it beats when the spoils pay for the weapons, takes
// a base over when what it carries off is worth more than the ship, and once it has the workers,
// restaurants and drill towers the top rank asks for, saves the credits that win.
#include "computer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "build_menu.h"
#include "numbers.h"
#include "rules.h"

namespace selvarn {
namespace {

// The rules' figures that the plans lean on.
constexpr double kLargestAmount = 32767;  // a typed amount is a 16-bit number
constexpr double kDearestGreenhouse = 25.5;
constexpr double kMeanGreenhouse = 20.25;
constexpr double kCheapestWater = 2.0;
constexpr double kMeanWater = 3.0;
constexpr double kWorkersPerTransport = 5;
constexpr double kWorkersToWin = 1000;
constexpr double kTowersToWin = 8;
constexpr std::int16_t kRestaurantsToWin = 4;
constexpr std::int16_t kStationModulesToWin = 3;  // room up to 1000 workers

// Choices of the two menus.
constexpr int kBuyGreenhouses = 1;
constexpr int kSellGreenhouses = 2;
constexpr int kSellWater = 4;
constexpr int kEndTrading = 0;
constexpr int kEndTurn = 0;
constexpr int kRestaurant = 1;
constexpr int kDrillTower = 2;
constexpr int kStationModule = 3;
constexpr int kSmelterModule = 4;
constexpr int kLaser = 5;
constexpr int kJedi = 6;
constexpr int kTransport = 7;
constexpr int kAttack = 8;
constexpr int kTakeover = 9;

// The ranks that open the attack and the take-over, and the take-over's price, as the menu has
// them.
constexpr std::int16_t kAttackRank = kBuildMenu[kAttack - 1].rank;
constexpr std::int16_t kTakeoverRank = kBuildMenu[kTakeover - 1].rank;
constexpr double kTakeoverPrice = kBuildMenu[kTakeover - 1].price;

// What the plans keep above the debt limit for what they cannot foresee.
constexpr double kSafety = 60;
// The jedi kept beyond the most that a base which can attack holds: one purchase more, and one.
constexpr std::int64_t kDefenceMargin = 6;
// A purchase is made while it pays back at least this share of its price in a year.
constexpr double kLeastYield = 0.1;
// Years over which a transport ship's yearly newcomers are counted: the workers are what the
// top rank waits for longest.
constexpr double kGrowthYears = 10;
// What a greenhouse of another base that an attack destroys is worth to us.
constexpr double kHarmPerGreenhouse = 10;
// An attack or a take-over is made when it gains at least this much.
constexpr double kLeastGain = 100;

bool HasRoom(const Player& player) {
    return player.Workers < StationLimit(player.StationModules);
}

std::string Whole(double value) {
    return WholeText(static_cast<std::int64_t>(value));
}

// An amount to type: a whole number the 16-bit entry can hold.
double Amount(double value) {
    return std::clamp(std::floor(value), -kLargestAmount - 1, kLargestAmount);
}

// Whether thieves come to the base this year (they take a share of the gold).
bool ThievesCome(const Player& player) {
    return RoundToWhole((player.Workers - 12) / 5 - static_cast<double>(player.Jedi)) >= 1;
}

// The gold the year finds, before thieves.
double Gold(const Player& player, double finds) {
    return player.DrillTowers * (1.5 + finds * 1.2) / 7 * (player.Land / 175) *
               (player.SmelterModules / 5.0 + 1) +
           player.Workers / 30;
}

// The credits one year end brings the base: the gold and minerals sold, the thieves' reward,
// the restaurants, less the wages. `finds` stands for the draws of the finds, `theft` for the
// share of the gold thieves take, `reward` for the credits a caught thief brings.
double YearsCredits(const Player& player, double finds, double theft, double reward) {
    const double jedi = static_cast<double>(player.Jedi);
    double gold = Gold(player, finds);
    if (ThievesCome(player)) {
        gold -= gold * theft;
    }
    const double minerals =
        player.DrillTowers * (1.5 + finds * 1.2) * 1.4 / 3 * (player.Land / 175) +
        player.Workers / 15;
    const double caught =
        static_cast<double>(std::max<std::int64_t>(0, RoundToWhole((player.Workers - 12) / 5)));
    double credits = gold * kGoldPrice + minerals * kMineralPrice + caught * reward -
                     player.Workers * 5 - jedi * 10;
    const double restaurants = (player.Workers + jedi) * 1.9 * player.Restaurants;
    if (restaurants > 0) {
        credits += restaurants;
    }
    return credits;
}

// The mean share of the gold that thieves take: the mean of 1 / (6 - 3r).
const double kMeanTheft = std::log(2.0) / 3;

double WorstYear(const Player& player) {
    return YearsCredits(player, 0, 1.0 / 3, 10);
}

// The greenhouses that meteorites destroy at the start of a turn: on average over the draw, or
// at the worst draw.
double MeteoriteLoss(double greenhouses, double lasers, bool worst) {
    if (greenhouses <= 0) {
        return 0;
    }
    const auto loss = [greenhouses, lasers, worst](double r) {
        double destroyed = static_cast<double>(
            RoundToWhole(greenhouses - r * (greenhouses - 1) - lasers * (greenhouses / 10)));
        if (destroyed < 2) {
            destroyed = worst ? 2 : 1.5;
        }
        return std::min(destroyed, RoundHalfEven(greenhouses));
    };
    if (worst) {
        return loss(0);
    }
    constexpr int kSteps = 32;
    double sum = 0;
    for (int i = 0; i < kSteps; ++i) {
        sum += loss((i + 0.5) / kSteps);
    }
    return sum / kSteps;
}

// Whether the base has the workers, restaurants and drill towers the top rank asks for (or the
// workers arrive at the next year end), so that only the credits are missing.
bool ReadyToWin(const Player& player) {
    const double arriving =
        HasRoom(player) ? kWorkersPerTransport * static_cast<double>(player.Transports) : 0;
    return player.Workers + arriving >= kWorkersToWin && player.Restaurants >= kRestaurantsToWin;
}

// The greenhouses to hold at the year end: those the workers need and, while the station has
// room, those that draw as many newcomers as the transport ships carry. When no one can come,
// two and a half fewer than needed keep every worker.
double GreenhouseTarget(const Player& player, double needed) {
    if (!HasRoom(player) || (ReadyToWin(player) && player.Workers >= kWorkersToWin)) {
        return needed - 2;
    }
    const double arriving = kWorkersPerTransport * static_cast<double>(player.Transports);
    // The year's water falls a little short of what the workers drink, which costs newcomers
    // at every restaurant.
    const double thirst = player.Workers * player.Restaurants / 800;
    return needed + arriving / 2 + thirst + 0.05;
}

// The credits the base may spend in the trade: the year end must leave it clear of the debt
// relief even in a bad year.
double TradeRoom(const Player& player) {
    return player.Credits + WorstYear(player) - kDebtLimit - kSafety;
}

double GreenhousesToBuy(const Game& game, const Player& player) {
    const double wanted =
        std::ceil(GreenhouseTarget(player, game.GreenhousesNeeded) - player.Greenhouses);
    if (!(wanted >= 1)) {
        return 0;
    }
    const double price = game.GreenhousePrice;
    const double affordable = price > 0 ? std::floor(TradeRoom(player) / price) : kLargestAmount;
    return std::clamp(std::min(wanted, affordable), 0.0, kLargestAmount);
}

// Greenhouses sold when the year end would otherwise end in the debt relief: only those the
// workers can do without.
double GreenhousesToSell(const Game& game, const Player& player) {
    const double shortfall = -TradeRoom(player);
    const double price = game.GreenhousePrice;
    if (shortfall <= 0 || price <= 0) {
        return 0;
    }
    const double spare = std::floor(player.Greenhouses - (game.GreenhousesNeeded - 2));
    return std::clamp(std::min(spare, std::ceil(shortfall / price)), 0.0, kLargestAmount);
}

std::string TradeChoice(const Game& game, const Player& player) {
    if (player.Water >= 1) {
        return Whole(kSellWater);
    }
    if (GreenhousesToBuy(game, player) >= 1) {
        return Whole(kBuyGreenhouses);
    }
    if (GreenhousesToSell(game, player) >= 1) {
        return Whole(kSellGreenhouses);
    }
    return Whole(kEndTrading);
}

// An amount to sell that the stock covers: at most the stock, and a stock below 0 only its own
// size.
std::string SaleOf(double wanted, double stock) {
    if (stock < 0) {
        return Whole(Amount(stock));
    }
    return Whole(Amount(std::clamp(wanted, 0.0, stock)));
}

// ---- The build menu ---------------------------------------------------------------------------

struct Plan {
    const Game& game;
    int seat;
    const Player& me;

    const Player& other(int i) const { return game.Players[static_cast<std::size_t>(i)]; }
    bool isOther(int i) const { return i != seat; }

    // What the next turn's trade and year end take from the credits at worst, before any
    // purchase now: the greenhouses it must buy at the dearest price, less the water sold at
    // the cheapest, less the worst year end.
    double nextTurnCost() const {
        const double needed = me.Workers * 0.5;
        const double left =
            me.Greenhouses - MeteoriteLoss(me.Greenhouses, static_cast<double>(me.Lasers), true);
        const double toBuy = std::max(0.0, GreenhouseTarget(me, needed) - left);
        const double water = std::max(0.0, std::floor(me.Water));
        return toBuy * kDearestGreenhouse - water * kCheapestWater - WorstYear(me);
    }

    // The least the credits may come down to now.
    double floor() const {
        double least = std::max(kDebtLimit, kDebtLimit + kSafety + nextTurnCost());
        if (ReadyToWin(me) && me.DrillTowers >= kTowersToWin) {
            // Keep what wins at the end of the next turn.
            least = std::max(least, kWinningCredits + kSafety + nextTurnCost());
        }
        return least;
    }

    // The jedi that keep every base that can attack from winning a battle against us.
    std::int64_t defence() const {
        std::int64_t most = -1;
        for (int i = 1; i <= game.PlayerCount; ++i) {
            if (isOther(i) && other(i).Rank >= kAttackRank) {
                most = std::max(most, other(i).Jedi);
            }
        }
        return most < 0 ? 0 : most + kDefenceMargin;
    }

    // The base to attack, when an attack that cannot be lost pays.
    std::optional<int> attackTarget(double budget) const {
        if (me.Rank < kAttackRank) {
            return std::nullopt;
        }
        const double weapons = static_cast<double>(me.Jedi * 10);
        std::optional<int> best;
        double bestGain = kLeastGain;
        for (int i = 1; i <= game.PlayerCount; ++i) {
            const Player& victim = other(i);
            if (!isOther(i) || victim.Jedi > me.Jedi) {
                continue;
            }
            const double spoils = victim.Credits / 2;
            const double rehire =
                static_cast<double>(std::max<std::int64_t>(0, victim.Jedi - 1)) * 15;
            const double gain = spoils + std::max(0.0, victim.Water / 2) * kCheapestWater +
                                std::max(0.0, victim.Greenhouses) * kHarmPerGreenhouse - weapons -
                                rehire;
            if (spoils - weapons - rehire < -budget) {
                continue;  // it would take the credits below the floor
            }
            if (gain > bestGain) {
                bestGain = gain;
                best = i;
            }
        }
        return best;
    }

    // What a take-over of base i brings us, less the ship.
    double takeoverGain(int i) const {
        const Player& victim = other(i);
        double gain = victim.Credits + std::max(0.0, victim.Water) * kCheapestWater;
        if (!ReadyToWin(me)) {
            const double tower = std::min(200 + 3 * me.Workers, 2000.0);
            gain += std::max(0.0, victim.DrillTowers) * tower +
                    static_cast<double>(std::max<std::int64_t>(0, victim.Lasers)) * 50 +
                    std::max(0.0, victim.Workers) * 0.25 * 20;
        }
        return gain - kTakeoverPrice;
    }

    std::optional<int> takeoverTarget(double budget) const {
        if (me.Rank < kTakeoverRank || me.Credits - kTakeoverPrice < kDebtLimit) {
            return std::nullopt;
        }
        std::optional<int> best;
        double bestGain = kLeastGain;
        for (int i = 1; i <= game.PlayerCount; ++i) {
            if (!isOther(i)) {
                continue;
            }
            const double cash = other(i).Credits - kTakeoverPrice;
            const double gain = takeoverGain(i);
            if (cash >= -budget && gain > bestGain) {
                bestGain = gain;
                best = i;
            }
        }
        return best;
    }

    // What one more of each purchase brings in a year, as a share of its price; 0 for what
    // brings nothing or cannot be built.
    double towerYield() const {
        double gold = 1.8 / 7 * (me.Land / 175) * (me.SmelterModules / 5.0 + 1) * kGoldPrice;
        if (ThievesCome(me)) {
            gold -= gold * kMeanTheft;
        }
        const double minerals = 1.8 * 1.4 / 3 * (me.Land / 175) * kMineralPrice;
        const double water = std::max(0.0, me.Workers) * kMeanWater;
        return (gold + minerals + water) / 200;
    }

    // A newcomer's year: gold, minerals, the thieves' reward and the restaurants, less the wage,
    // and the water the drill towers draw with the worker's hands.
    double workerYear() const {
        return 5 + 3 + 7 - 5 + 1.9 * me.Restaurants + kMeanWater * std::max(0.0, me.DrillTowers);
    }

    double transportYield() const {
        if (me.Workers >= kWorkersToWin ||
            me.Workers + kWorkersPerTransport * static_cast<double>(me.Transports) >=
                kWorkersToWin + 50) {
            return 0;  // enough ships for the workers the top rank asks for
        }
        const double price = 500 + kWorkersPerTransport / 2 * kMeanGreenhouse;
        return kWorkersPerTransport * workerYear() * kGrowthYears / price;
    }

    double laserYield() const {
        const double stock =
            me.Workers * 0.5 + kWorkersPerTransport / 2 * static_cast<double>(me.Transports);
        const double lasers = static_cast<double>(me.Lasers);
        const double saved =
            MeteoriteLoss(stock, lasers, false) - MeteoriteLoss(stock, lasers + 1, false);
        return saved * kMeanGreenhouse / 150;
    }

    double smelterYield() const {
        if (me.SmelterModules >= 5) {
            return 0;
        }
        return 1.8 / 7 * (me.Land / 175) / 5 * std::max(0.0, me.DrillTowers) * kGoldPrice / 400;
    }

    // More jedi so that no thieves come: worth it when the restaurants pay most of their wages.
    double theftJediYield() const {
        if (!ThievesCome(me)) {
            return 0;
        }
        const double needed = (me.Workers - 12) / 5 - 0.5 - static_cast<double>(me.Jedi);
        const double purchases = std::ceil(std::max(1.0, needed) / 5);
        const double saved = Gold(me, 0.5) * kGoldPrice * kMeanTheft;
        const double wages = purchases * 5 * (10 - 1.9 * me.Restaurants);
        return (saved - wages) / (purchases * 75);
    }

    // A station module when the workers would otherwise find no room at the next year end.
    bool wantsStationModule() const {
        if (me.StationModules >= kStationModulesToWin || me.Workers >= kWorkersToWin) {
            return false;
        }
        const double next = me.Workers + kWorkersPerTransport * static_cast<double>(me.Transports);
        return next >= StationLimit(me.StationModules);
    }

    int buildChoice() const {
        const double credits = me.Credits;
        if (ReadyToWin(me) && me.Workers >= kWorkersToWin && me.DrillTowers >= kTowersToWin &&
            credits >= kWinningCredits) {
            return kEndTurn;  // the top rank and the win
        }
        const double spendable = this->spendable();
        // Defence first, from anything above the debt limit.
        if (me.Jedi < defence() && credits - 75 >= kDebtLimit + kSafety + nextTurnCost()) {
            return kJedi;
        }
        if (takeoverTarget(spendable)) {
            return kTakeover;
        }
        if (attackTarget(spendable)) {
            return kAttack;
        }
        if (ReadyToWin(me) && me.DrillTowers < kTowersToWin &&
            credits - 200 >= kDebtLimit + kSafety + nextTurnCost()) {
            return kDrillTower;  // the last the top rank asks for
        }
        if (me.Restaurants < kRestaurantsToWin && spendable >= 100) {
            return kRestaurant;
        }
        if (wantsStationModule() && spendable >= 300) {
            return kStationModule;
        }
        struct Offer {
            int choice;
            double price;
            double yield;
        };
        const Offer offers[] = {
            {kDrillTower, 200, towerYield()}, {kTransport, 500, transportYield()},
            {kLaser, 150, laserYield()},      {kSmelterModule, 400, smelterYield()},
            {kJedi, 75, theftJediYield()},
        };
        const Offer* best = nullptr;
        for (const Offer& offer : offers) {
            if (offer.price <= spendable && offer.yield >= kLeastYield &&
                (best == nullptr || offer.yield > best->yield)) {
                best = &offer;
            }
        }
        return best != nullptr ? best->choice : kEndTurn;
    }

    // A base to name when a question must have one: the best to attack, else the one with the
    // fewest jedi.
    double spendable() const { return me.Credits - floor(); }

    int attackNaming() const {
        if (const std::optional<int> target = attackTarget(spendable())) {
            return *target;
        }
        int pick = 0;
        for (int i = 1; i <= game.PlayerCount; ++i) {
            if (isOther(i) && (pick == 0 || other(i).Jedi < other(pick).Jedi)) {
                pick = i;
            }
        }
        return pick;
    }

    int takeoverNaming() const {
        if (const std::optional<int> target = takeoverTarget(spendable())) {
            return *target;
        }
        int pick = 0;
        for (int i = 1; i <= game.PlayerCount; ++i) {
            if (isOther(i) && (pick == 0 || takeoverGain(i) > takeoverGain(pick))) {
                pick = i;
            }
        }
        return pick;
    }
};

}  // namespace

std::optional<int> SeatToMove(const Game& game) {
    if (game.CurrentPlayer < 1 || game.CurrentPlayer > game.PlayerCount ||
        static_cast<std::size_t>(game.CurrentPlayer) >= game.Players.size()) {
        return std::nullopt;
    }
    switch (game.Phase) {
        case Phase::Trade:
        case Phase::BuyGreenhouses:
        case Phase::SellGreenhouses:
        case Phase::BuyWater:
        case Phase::SellWater:
        case Phase::YearEnd:  // waits only after a bankruptcy
        case Phase::Build:
        case Phase::ConfirmAttack:
        case Phase::AttackTarget:
        case Phase::AfterAttack:
        case Phase::TakeoverTarget:
            return game.CurrentPlayer;
        case Phase::PlayerCount:
        case Phase::Names:
        case Phase::YearStart:
        case Phase::NewGame:
            break;
    }
    return std::nullopt;
}

std::string ComputerEntry(const Game& game) {
    const std::optional<int> seat = SeatToMove(game);
    if (!seat) {
        return "";
    }
    const Player& me = game.Players[static_cast<std::size_t>(*seat)];
    const Plan plan{game, *seat, me};
    switch (game.Phase) {
        case Phase::Trade:
            return TradeChoice(game, me);
        case Phase::BuyGreenhouses:
            return Whole(GreenhousesToBuy(game, me));
        case Phase::SellGreenhouses:
            return SaleOf(GreenhousesToSell(game, me), me.Greenhouses);
        case Phase::BuyWater:
            return "0";
        case Phase::SellWater:
            return SaleOf(me.Water, me.Water);
        case Phase::Build:
            return Whole(plan.buildChoice());
        case Phase::ConfirmAttack:
            return plan.attackTarget(plan.spendable()) ? "J" : "N";
        case Phase::AttackTarget:
            return Whole(plan.attackNaming());
        case Phase::TakeoverTarget:
            return Whole(plan.takeoverNaming());
        default:
            return "";  // an Enter
    }
}

}  // namespace selvarn
