// The computer's player. It plans a turn at a time from what the year is likely to bring and from
// the worst it can bring, working both out with the year end's own formulas (year.h):
//
// - Trade: sell the water the base made (the year end replaces it anyway), buy the greenhouses
//   that feed the workers and draw new ones, and sell greenhouses the workers can do without only
//   when the year end would otherwise end in the debt relief.
// - Build: never below a floor that keeps the next turn clear of the debt relief even in the
//   worst year (the water in store counts in full only while no other base could take it). Above
//   the floor, in this order: the win; a take-over that carries off more than the ship costs;
//   an attack, with the jedi it must buy first, when the plunder and the harm pay for the jedi it
//   buys and the weapons, again while each pays; then the defence (more jedi than the others
//   could buy, while that costs no more than an attack would take, else one jedi more than any
//   of them holds); the last of what the top rank asks for; then, once the credits are there, a
//   transport ship while the ships bring fewer than the top rank's workers, else the purchase
//   that pays back soonest.
#include "computer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "build_menu.h"
#include "ladder.h"
#include "numbers.h"
#include "rules.h"
#include "year.h"

namespace selvarn {
namespace {

// ---- The rules' figures --------------------------------------------------------------------

// A typed amount is a 16-bit number.
constexpr double kLargestAmount = 32767;

// The market's prices, from the year start's own constants: the dearest greenhouse, the cheapest
// and the mean litre of water, the mean greenhouse.
const double kDearestGreenhouse = Round1(kFuelPriceTop * kGreenhousePerFuel);
const double kCheapestWater = Round1(kWaterPriceLeast) * kWaterPriceFactor;
constexpr double kMeanWater = (kWaterPriceLeast + kWaterPriceSpan / 2) * kWaterPriceFactor;
constexpr double kMeanGreenhouse = (kFuelPriceTop - kFuelPriceSpan / 2) * kGreenhousePerFuel;

// What the top rank asks for, from the ladder's last step (which asks for more than its
// restaurants and drill towers).
constexpr double kWorkersToWin = kTopStep.workers;
constexpr std::int16_t kRestaurantsToWin = kTopStep.restaurants + 1;
constexpr double kTowersToWin = kTopStep.drillTowers + 1;

// The fewest station modules whose room lets the workers grow to the top rank's number.
constexpr std::int16_t StationModulesToWin() {
    std::int16_t modules = 0;
    while (StationLimit(modules) < kWorkersToWin && StationLimit(modules + 1) > 0) {
        ++modules;
    }
    return modules;
}
constexpr std::int16_t kStationModulesToWin = StationModulesToWin();

// The choices of the trade menu.
constexpr int kBuyGreenhouses = 1;
constexpr int kSellGreenhouses = 2;
constexpr int kSellWater = 4;
constexpr int kEndTrading = 0;

// The choices of the build menu, and what their rows say.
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

constexpr const BuildMenuItem& Row(int choice) {
    return kBuildMenu[static_cast<std::size_t>(choice) - 1];
}
constexpr double Price(int choice) {
    return Row(choice).price;
}
constexpr std::int16_t kAttackRank = Row(kAttack).rank;
constexpr std::int16_t kTakeoverRank = Row(kTakeover).rank;
constexpr std::int16_t kSmelterLimit = Row(kSmelterModule).limit;
// The weapons for one jedi sent into battle.
constexpr double kWeaponsPerJedi = static_cast<double>(kJediCost);

// ---- The computer's own margins ------------------------------------------------------------

// What the plans keep above the debt limit for what they cannot foresee: a bad price and a
// thief more than the worst case counts.
constexpr double kSafety = 60;
// A purchase is made while it pays back at least this share of its price in a year.
constexpr double kLeastYield = 0.1;
// Years over which a transport ship's yearly newcomers are counted. The newcomers pay for years,
// but a drill tower multiplies the water of every worker at once, and the water is what the
// attacks take and what the defence is paid with: counted over 2 years, the computer won 0.92 of
// the games against the careful player, over 10 years 0.57 (400 games each).
constexpr double kGrowthYears = 2;
// An attack or a take-over is made when it gains at least this much.
constexpr double kLeastGain = 100;
// The share of what an attack would take that a defence against every jedi the others could buy
// may cost. The more it may cost, the more games against the careful player, who buys what an
// attack needs, and the fewer against the builder, who never attacks (the jedi starve the
// growth); the computer cannot tell the two apart. With the ships first (kShipsFirst), 1.1 won
// 0.87 and 0.84 of 400 games, 1.05 0.82 and 0.89, 1.25 0.91 and 0.77.
constexpr double kFullDefenceShare = 1.1;
// The share of the mean year's income that the jedi's wages, less what they spend in the
// restaurants, may take.
constexpr double kDefenceShare = 0.5;
// Above the floor by a ship's price and this much, a transport ship comes before any other growth
// while the ships bring fewer than the top rank's workers: the credits no longer hold the win
// back, the newcomers do (at most kWorkersPerTransport a ship and year). Without it the computer
// won 0.83 of 400 games against the careful player and 0.82 against the builder; with it, from
// 1 000 credits, 0.82 and 0.89, from 500 0.77 and 0.93, from 2 000 0.83 and 0.88.
constexpr double kShipsFirst = 1000;
// The transport ships beyond those that bring the top rank's workers: newcomers lost to a full
// station or to quitting.
constexpr double kSpareWorkers = 50;

// ---- What a year brings --------------------------------------------------------------------

// The draws of a year end that the computer counts with: the finds, the thieves' reward and the
// gold they steal.
struct Draws {
    double finds;
    double reward;
    double theft;
};
// The worst year: the smallest finds, the smallest reward, the most gold stolen.
constexpr Draws kWorstYear{0, 1, 1};
constexpr Draws kMeanYear{0.5, 0.5, 0.5};

// The credits one year end brings the base: gold and minerals sold, the caught thieves' reward
// and the restaurants, less the wages.
double YearsCredits(const Player& player, const Draws& draws) {
    const double jedi = static_cast<double>(player.Jedi);
    double gold = GoldFound(player, draws.finds);
    if (ThievesComing(player, jedi) >= 1) {
        gold -= GoldStolen(gold, draws.theft);
    }
    const std::int64_t caught = std::max<std::int64_t>(0, ThievesCaughtBy(player));
    double credits = gold * kGoldPrice + MineralsFound(player, draws.finds) * kMineralPrice +
                     static_cast<double>(RewardFor(caught, draws.reward));
    const double takings = RestaurantTakings(player, jedi);
    if (takings > 0) {
        credits += takings;
    }
    return credits - WorkersWages(player) - JediWages(player);
}

// What one more of something brings in a mean year: `change` adds it to a copy of the base.
template <typename Change>
double MoreOf(const Player& player, Change change) {
    Player more = player;
    change(more);
    return YearsCredits(more, kMeanYear) - YearsCredits(player, kMeanYear);
}

// The greenhouses the meteorites destroy at the start of a turn: on average over the draw, or
// at the worst draw.
double MeteoriteLoss(double greenhouses, double lasers, bool worst) {
    if (greenhouses <= 0) {
        return 0;
    }
    const auto loss = [greenhouses, lasers](double r, double second) {
        return static_cast<double>(
            MeteoriteHits(greenhouses, lasers, r, [second] { return second; }));
    };
    if (worst) {
        return std::max(loss(0, 0), loss(0, 1));
    }
    constexpr int kSteps = 32;
    double sum = 0;
    for (int i = 0; i < kSteps; ++i) {
        const double r = (i + 0.5) / kSteps;
        sum += (loss(r, 0) + loss(r, 1)) / 2;
    }
    return sum / kSteps;
}

// ---- What the computer reads ---------------------------------------------------------------

std::string Whole(double value) {
    return WholeText(static_cast<std::int64_t>(value));
}

// An amount to type: a whole number the 16-bit entry can hold.
double Amount(double value) {
    return std::clamp(std::floor(value), -kLargestAmount - 1, kLargestAmount);
}

bool HasRoom(const Player& player) {
    return player.Workers < StationLimit(player.StationModules);
}

double Arriving(const Player& player) {
    return static_cast<double>(kWorkersPerTransport * player.Transports);
}

// Whether the base has the workers and restaurants the top rank asks for (or the workers arrive
// at the next year end), so that only drill towers and credits can be missing.
bool ReadyToWin(const Player& player) {
    const double arriving = HasRoom(player) ? Arriving(player) : 0;
    return player.Workers + arriving >= kWorkersToWin && player.Restaurants >= kRestaurantsToWin;
}

bool WinsNow(const Player& player) {
    return ReadyToWin(player) && player.Workers >= kWorkersToWin &&
           player.DrillTowers >= kTowersToWin && player.Credits >= kWinningCredits;
}

// The greenhouses the workers can go short of and none quits: the year end forgives each short
// greenhouse twice over against the year's thirst (the water falls 5 litres and a little more
// short of it), so up to two and a half; two leave half a greenhouse to spare.
constexpr double kGreenhousesShort = 2;
// A twentieth of a greenhouse above the count that draws the last newcomer, against rounding.
constexpr double kGreenhouseMargin = 0.05;

// The greenhouses to hold at the year end: those the workers need and, while the station has
// room, those that draw as many newcomers as the transport ships carry (a greenhouse beyond the
// need draws 1 / kGreenhousesPerWorker of them). When no one can come, kGreenhousesShort fewer
// than needed keep every worker.
double GreenhouseTarget(const Player& player, double needed) {
    if (!HasRoom(player) || (ReadyToWin(player) && player.Workers >= kWorkersToWin)) {
        return needed - kGreenhousesShort;
    }
    const double arriving = Arriving(player) * kGreenhousesPerWorker;
    // The year's water falls short of what the workers drink, at worst by the most the year
    // end's draw takes off, and each litre short costs a newcomer at every restaurant.
    const double shortfall = player.Workers * player.DrillTowers - WaterFound(player, 1);
    const double thirst = shortfall * player.Restaurants * kGreenhousesPerWorker;
    return needed + arriving + thirst + kGreenhouseMargin;
}

// One seat's view of the table: its own base and the others'.
struct View {
    const Game& game;
    int seat;
    const Player& me;

    const Player& base(int i) const { return game.Players[static_cast<std::size_t>(i)]; }
    bool other(int i) const { return i != seat; }
};

// ---- The trade -----------------------------------------------------------------------------

// The credits the base may spend in the trade: the year end must leave it clear of the debt
// relief even in the worst year.
double TradeRoom(const Player& player) {
    return player.Credits + YearsCredits(player, kWorstYear) - kDebtLimit - kSafety;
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
// workers can do without. A sale leaves the trade room short of one greenhouse's price, so no
// purchase follows it, and a purchase leaves the room at 0 or above, so no sale follows it: the
// trade never goes back and forth.
double GreenhousesToSell(const Game& game, const Player& player) {
    const double shortfall = -TradeRoom(player);
    const double price = game.GreenhousePrice;
    if (shortfall < 1 || price <= 0) {
        return 0;
    }
    const double spare =
        std::floor(player.Greenhouses - (game.GreenhousesNeeded - kGreenhousesShort));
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

// ---- Threats and the floor -----------------------------------------------------------------

// The jedi purchases a base can make before a battle with `credits`: every purchase must leave it
// clear of the debt relief at the menu that follows, and the weapons for every jedi sent must be
// paid, with the plunder, before the menu after the battle.
std::int64_t PurchasesBefore(double credits, std::int64_t jedi, double plunder) {
    const double perPurchase = Price(kJedi);
    const double withWeapons =
        perPurchase + static_cast<double>(kJediPerPurchase) * kWeaponsPerJedi;
    const double byPurchases = std::floor((credits - kDebtLimit) / perPurchase);
    const double byWeapons =
        std::floor((credits - kDebtLimit + plunder - static_cast<double>(jedi) * kWeaponsPerJedi) /
                   withWeapons);
    return static_cast<std::int64_t>(std::max(0.0, std::min(byPurchases, byWeapons)));
}

// The most jedi another base that can attack could send against us at its next build menu: its
// own, and those its credits, its water and a mean year end can buy.
std::int64_t Threat(const View& v) {
    std::int64_t most = -1;
    for (int i = 1; i <= v.game.PlayerCount; ++i) {
        const Player& other = v.base(i);
        if (!v.other(i) || other.Rank < kAttackRank) {
            continue;
        }
        const double credits = other.Credits + std::max(0.0, std::floor(other.Water)) * kMeanWater +
                               YearsCredits(other, kMeanYear);
        const double plunder = std::max(0.0, v.me.Credits) / 2;
        most = std::max(
            most, other.Jedi + kJediPerPurchase * PurchasesBefore(credits, other.Jedi, plunder));
    }
    return most;
}

// Whether a base could beat our jedi before our next turn: then the water in store may be gone
// by then (each won attack takes half of it).
bool Exposed(const View& v, std::int64_t jedi) {
    return Threat(v) >= jedi;
}

// What the next turn's trade and year end take from the credits at worst, before any purchase
// now: the greenhouses it must buy at the dearest price after the worst meteorites, less the
// water sold at the cheapest price, less the worst year end. While a base could beat our jedi
// the water counts at the half that a won attack leaves. (k attacks would leave 2^-k of it; the
// worst year and the dearest greenhouses leave room for more: in the benchmarks' 6 000
// two-player games the computer never fell into its debt relief, and counting no water at all
// while exposed cost it 6 of every 100 games against the raider.)
double NextTurnCost(const View& v, std::int64_t jedi) {
    const Player& me = v.me;
    const double needed = me.Workers * kGreenhousesPerWorker;
    const double left =
        me.Greenhouses - MeteoriteLoss(me.Greenhouses, static_cast<double>(me.Lasers), true);
    const double toBuy = std::max(0.0, GreenhouseTarget(me, needed) - left);
    const double water = (Exposed(v, jedi) ? 0.5 : 1.0) * std::max(0.0, std::floor(me.Water));
    return toBuy * kDearestGreenhouse - water * kCheapestWater - YearsCredits(me, kWorstYear);
}

// The least the credits may come down to now, holding `jedi`: never below the debt limit, and
// above it by what the next turn may take.
double Floor(const View& v, std::int64_t jedi) {
    const double next = NextTurnCost(v, jedi);
    double least = std::max(kDebtLimit, kDebtLimit + next) + kSafety;
    if (ReadyToWin(v.me) && v.me.DrillTowers >= kTowersToWin) {
        // Keep what wins at the end of the next turn.
        least = std::max(least, kWinningCredits + kSafety + next);
    }
    return least;
}

double Spendable(const View& v) {
    return v.me.Credits - Floor(v, v.me.Jedi);
}

// ---- Defence -------------------------------------------------------------------------------

// What a battle lost at home would take: half the credits and the water, and every greenhouse.
// (The jedi who fall are not counted: counting them would make more jedi ask for more still.)
double LossToAnAttack(const Player& me) {
    return std::max(0.0, me.Credits) / 2 + std::max(0.0, std::floor(me.Water)) / 2 * kMeanWater +
           std::max(0.0, me.Greenhouses) * kMeanGreenhouse;
}

// The most jedi another base able to attack holds now; -1 when no base can attack.
std::int64_t HeldByRivals(const View& v) {
    std::int64_t held = -1;
    for (int i = 1; i <= v.game.PlayerCount; ++i) {
        if (v.other(i) && v.base(i).Rank >= kAttackRank) {
            held = std::max(held, v.base(i).Jedi);
        }
    }
    return held;
}

// Whether holding `wanted` jedi is worth its price: the purchases can all be paid above the
// floor, cost no more than `share` of what an attack would take, and leave the jedi's wages,
// less what they spend in the restaurants, within half of a mean year's income.
bool DefenceWorth(const View& v, std::int64_t wanted, double share) {
    const std::int64_t purchases = (wanted - v.me.Jedi + kJediPerPurchase - 1) / kJediPerPurchase;
    const std::int64_t defended = v.me.Jedi + purchases * kJediPerPurchase;
    const double cost = static_cast<double>(purchases) * Price(kJedi);
    if (v.me.Credits - cost < Floor(v, defended) || cost > share * LossToAnAttack(v.me)) {
        return false;
    }
    Player guarded = v.me;
    guarded.Jedi = defended;
    const double upkeep = YearsCredits(v.me, kMeanYear) - YearsCredits(guarded, kMeanYear);
    return upkeep <= kDefenceShare * std::max(0.0, YearsCredits(v.me, kMeanYear));
}

// Whether holding `wanted` jedi against everything the others could buy is worth it: the
// purchases cost no more than kFullDefenceShare of what an attack would take, and each leaves the
// credits kSafety above the debt limit. The floor is not kept: the water in store and the next
// year end pay the next turn's greenhouses, and without the defence an attack would take half of
// both.
bool FullDefenceWorth(const View& v, std::int64_t wanted) {
    const std::int64_t purchases = (wanted - v.me.Jedi + kJediPerPurchase - 1) / kJediPerPurchase;
    const double cost = static_cast<double>(purchases) * Price(kJedi);
    return v.me.Credits - Price(kJedi) >= kDebtLimit + kSafety &&
           cost <= kFullDefenceShare * LossToAnAttack(v.me);
}

// One more purchase of jedi for defence. When what an attack would take is worth several times
// the price, more jedi than any base able to attack could buy before our next turn; else one
// more than any of them holds, so that it must hire jedi before it can win a battle. (Holding off
// what the others' cash could buy at any price costs more than it saves: every jedi held draws
// wages and must be armed for every attack the computer makes itself.)
bool WantsDefence(const View& v) {
    const std::int64_t held = HeldByRivals(v);
    if (held < 0) {
        return false;
    }
    const std::int64_t full = Threat(v) + 1;
    if (v.me.Jedi < full && FullDefenceWorth(v, full)) {
        return true;
    }
    return v.me.Jedi <= held && DefenceWorth(v, held + 1, 1);
}

// ---- Attack --------------------------------------------------------------------------------

struct AttackPlan {
    int target = 0;
    std::int64_t purchases = 0;  // jedi purchases still to make before the battle
    double gain = 0;
};

// The attack that gains most, with the jedi it must buy first so that the battle cannot be lost:
// half the victim's credits (half its debt, when it owes), half its water at the cheapest price,
// and the greenhouses it must buy again, shared among the other bases it races; less the jedi
// bought and the weapons. (The jedi that fall are not counted again: they were paid for, and the
// defence buys back what is worth holding.) The credits must stay above the floor.
std::optional<AttackPlan> BestAttack(const View& v) {
    const Player& me = v.me;
    if (me.Rank < kAttackRank) {
        return std::nullopt;
    }
    const double rivals = std::max(1, v.game.PlayerCount - 1);
    std::optional<AttackPlan> best;
    for (int i = 1; i <= v.game.PlayerCount; ++i) {
        const Player& victim = v.base(i);
        if (!v.other(i)) {
            continue;
        }
        const std::int64_t missing = std::max<std::int64_t>(0, victim.Jedi - me.Jedi);
        const std::int64_t purchases = (missing + kJediPerPurchase - 1) / kJediPerPurchase;
        const std::int64_t sent = me.Jedi + purchases * kJediPerPurchase;
        const double bought = static_cast<double>(purchases) * Price(kJedi);
        const double weapons = static_cast<double>(sent) * kWeaponsPerJedi;
        const double plunder = victim.Credits / 2;
        const double water = std::max(0.0, std::floor(victim.Water / 2)) * kMeanWater;
        const double harm = std::max(0.0, victim.Greenhouses) * kMeanGreenhouse / rivals;
        const double gain = plunder + water + harm - bought - weapons;
        const double afterBattle = me.Credits - bought - weapons + plunder;
        if (purchases > PurchasesBefore(me.Credits, me.Jedi, plunder) ||
            afterBattle < Floor(v, sent - std::max<std::int64_t>(0, victim.Jedi) + 1)) {
            continue;
        }
        if (gain > kLeastGain && (!best || gain > best->gain)) {
            best = AttackPlan{i, purchases, gain};
        }
    }
    return best;
}

double TowerYield(const Player& me);
double WorkerYear(const Player& me);

// ---- Take-over -----------------------------------------------------------------------------

// What a take-over of base i brings us, less the ship: its credits (its debt too), its water,
// and, while we still grow, its drill towers and the workers who may come at a year of what they
// would earn us, and its lasers at their price. About a quarter of the workers come: a little
// less than half the time they accept, and then a uniform share of them.
double TakeoverGain(const View& v, int i) {
    const Player& victim = v.base(i);
    double gain = victim.Credits + std::max(0.0, victim.Water) * kCheapestWater;
    if (!ReadyToWin(v.me)) {
        constexpr double kWorkersWhoCome = 0.25;
        gain += std::max(0.0, victim.DrillTowers) * std::max(0.0, TowerYield(v.me)) *
                    Price(kDrillTower) +
                static_cast<double>(std::max<std::int64_t>(0, victim.Lasers)) * Price(kLaser) +
                std::max(0.0, victim.Workers) * kWorkersWhoCome * std::max(0.0, WorkerYear(v.me));
    }
    return gain - Price(kTakeover);
}

std::optional<int> BestTakeover(const View& v) {
    if (v.me.Rank < kTakeoverRank || v.me.Credits - Price(kTakeover) < kDebtLimit) {
        return std::nullopt;
    }
    std::optional<int> best;
    double bestGain = kLeastGain;
    for (int i = 1; i <= v.game.PlayerCount; ++i) {
        if (!v.other(i)) {
            continue;
        }
        const double after = v.me.Credits - Price(kTakeover) + v.base(i).Credits;
        const double gain = TakeoverGain(v, i);
        if (after >= Floor(v, v.me.Jedi) && gain > bestGain) {
            bestGain = gain;
            best = i;
        }
    }
    return best;
}

// ---- Growth --------------------------------------------------------------------------------

// What one more of each purchase brings in a year, as a share of its price; 0 for what brings
// nothing or cannot be built.
double TowerYield(const Player& me) {
    const double water = std::max(0.0, me.Workers) * kMeanWater;
    return (MoreOf(me, [](Player& p) { p.DrillTowers += 1; }) + water) / Price(kDrillTower);
}

// A newcomer's year: what the year end makes of one more worker, and the water the drill towers
// draw with the worker's hands.
double WorkerYear(const Player& me) {
    return MoreOf(me, [](Player& p) { p.Workers += 1; }) +
           kMeanWater * std::max(0.0, me.DrillTowers);
}

double TransportYield(const Player& me) {
    if (me.Workers >= kWorkersToWin || me.Workers + Arriving(me) >= kWorkersToWin + kSpareWorkers) {
        return 0;  // enough ships for the workers the top rank asks for
    }
    const double arriving = static_cast<double>(kWorkersPerTransport);
    const double price = Price(kTransport) + arriving * kGreenhousesPerWorker * kMeanGreenhouse;
    return arriving * WorkerYear(me) * kGrowthYears / price;
}

double LaserYield(const Player& me) {
    const double stock = me.Workers * kGreenhousesPerWorker + Arriving(me) * kGreenhousesPerWorker;
    const double lasers = static_cast<double>(me.Lasers);
    const double saved =
        MeteoriteLoss(stock, lasers, false) - MeteoriteLoss(stock, lasers + 1, false);
    return saved * kMeanGreenhouse / Price(kLaser);
}

double SmelterYield(const Player& me) {
    if (me.SmelterModules >= kSmelterLimit) {
        return 0;
    }
    return MoreOf(me, [](Player& p) { p.SmelterModules += 1; }) / Price(kSmelterModule);
}

// More jedi so that no thieves come: what the gold kept and the caught thieves bring, less the
// wages.
double TheftJediYield(const Player& me) {
    if (ThievesComing(me, static_cast<double>(me.Jedi)) < 1) {
        return 0;
    }
    return MoreOf(me, [](Player& p) { p.Jedi += kJediPerPurchase; }) / Price(kJedi);
}

// A station module when the workers would otherwise find no room at the next year end.
bool WantsStationModule(const Player& me) {
    if (me.StationModules >= kStationModulesToWin || me.Workers >= kWorkersToWin) {
        return false;
    }
    return me.Workers + Arriving(me) >= StationLimit(me.StationModules);
}

int GrowthChoice(const Player& me, double spendable) {
    if (me.Restaurants < kRestaurantsToWin && spendable >= Price(kRestaurant)) {
        return kRestaurant;
    }
    if (WantsStationModule(me) && spendable >= Price(kStationModule)) {
        return kStationModule;
    }
    if (spendable - Price(kTransport) >= kShipsFirst && TransportYield(me) > 0) {
        return kTransport;  // the credits are there: the workers are what the top rank waits for
    }
    struct Offer {
        int choice;
        double yield;
    };
    const Offer offers[] = {
        {kDrillTower, TowerYield(me)}, {kTransport, TransportYield(me)},
        {kLaser, LaserYield(me)},      {kSmelterModule, SmelterYield(me)},
        {kJedi, TheftJediYield(me)},
    };
    const Offer* best = nullptr;
    for (const Offer& offer : offers) {
        if (Price(offer.choice) <= spendable && offer.yield >= kLeastYield &&
            (best == nullptr || offer.yield > best->yield)) {
            best = &offer;
        }
    }
    return best != nullptr ? best->choice : kEndTurn;
}

// ---- The build menu ------------------------------------------------------------------------

int BuildChoice(const View& v) {
    const Player& me = v.me;
    if (WinsNow(me)) {
        return kEndTurn;  // the promotion check gives the top rank and the win
    }
    // Strike first: a beaten base has no jedi and half its cash, so the defence bought after the
    // battles holds off less, for less.
    if (BestTakeover(v)) {
        return kTakeover;
    }
    if (const std::optional<AttackPlan> attack = BestAttack(v)) {
        return attack->purchases > 0 ? kJedi : kAttack;
    }
    if (WantsDefence(v)) {
        return kJedi;
    }
    const double spendable = Spendable(v);
    if (ReadyToWin(me) && me.DrillTowers < kTowersToWin) {
        // The last the top rank asks for.
        return spendable >= Price(kDrillTower) ? kDrillTower : kEndTurn;
    }
    return GrowthChoice(me, spendable);
}

// The base to name at the attack's question: the planned victim, else, when a person asked for
// the attack, the base with the fewest jedi.
int AttackNaming(const View& v) {
    if (const std::optional<AttackPlan> attack = BestAttack(v); attack && attack->purchases == 0) {
        return attack->target;
    }
    int pick = 0;
    for (int i = 1; i <= v.game.PlayerCount; ++i) {
        if (v.other(i) && (pick == 0 || v.base(i).Jedi < v.base(pick).Jedi)) {
            pick = i;
        }
    }
    return pick;
}

// The base to name at the take-over's question: the planned one, else the one worth most.
int TakeoverNaming(const View& v) {
    if (const std::optional<int> target = BestTakeover(v)) {
        return *target;
    }
    int pick = 0;
    for (int i = 1; i <= v.game.PlayerCount; ++i) {
        if (v.other(i) && (pick == 0 || TakeoverGain(v, i) > TakeoverGain(v, pick))) {
            pick = i;
        }
    }
    return pick;
}

bool ConfirmsAttack(const View& v) {
    const std::optional<AttackPlan> attack = BestAttack(v);
    return attack && attack->purchases == 0;
}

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
    const View view{game, *seat, me};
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
            return Whole(BuildChoice(view));
        case Phase::ConfirmAttack:
            return ConfirmsAttack(view) ? "J" : "N";
        case Phase::AttackTarget:
            return Whole(AttackNaming(view));
        case Phase::TakeoverTarget:
            return Whole(TakeoverNaming(view));
        default:
            return "";  // an Enter
    }
}

}  // namespace selvarn
