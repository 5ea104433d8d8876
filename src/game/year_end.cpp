// The year end of a turn: thieves and jedi, the year's gold, minerals and water, the workers who
// come and go, the restaurants' income and the wages.
#include "game.h"
#include "numbers.h"
#include "rules.h"
#include "year.h"

namespace selvarn {

// With endre false the test stops before YearEndProduction: nothing is drawn, paid or reported,
// and only the build menu is shown.
void Game::HandleYearEnd(bool endre) {
    if (endre && !YearEndProduction()) {
        return;  // bankrupt: the year end waits for Enter to run again
    }
    ShowBuildMenu();
}

// Gives the newcomers the transports can carry, and leaves the uncapped number in WorkerDemand for
// ReportWorkers to tell how many were left behind. Both GreenhousesNeeded, set at the start of the
// turn, and this year's Water must be in place before the call.
double Game::NewWorkerCount() {
    const Player& player = Current();
    WorkerDemand = 0;
    // Ten greenhouses above the need bring 20 workers. WaterFound leaves the water slightly under
    // Workers * DrillTowers, so each restaurant takes a little off: 80 workers and a draw of 0.5
    // fall 0.1 short, which with 3 restaurants makes 19.7.
    const double x = (player.Greenhouses - GreenhousesNeeded) * 2 +
                     (player.Water - player.Workers * player.DrillTowers) * player.Restaurants;
    if (x < 0) {
        return 0;
    }
    WorkerDemand = x;
    const double capacity = static_cast<double>(player.Transports * kWorkersPerTransport);
    return x > capacity ? capacity : x;
}

double Game::QuitterCount() const {
    const Player& player = Current();
    double c = (player.Greenhouses - GreenhousesNeeded) * 2;
    const double thirst = player.Workers * player.DrillTowers + 5;
    if (player.Water < thirst) {
        c = c + thirst - player.Water;
    }
    if (c > 0) {
        return 0;
    }
    // c is zero or below here, so -6 gives 12. The result is never negative and may hold a
    // fraction.
    return -c * 2;
}

// The limit is tested before anyone moves in: a base just below it takes the whole group, even
// past the limit, and a base exactly at it takes nobody.
bool Game::HasRoom() const {
    const Player& player = Current();
    return player.Workers < StationLimit(player.StationModules);
}

// Draws first, then reports, then moves the workers. Wages and takings are thus reckoned on the
// workers who were there during the year, not on newcomers or after quitters have left. Returns
// false when the base has no workers left.
bool Game::YearEndProduction() {
    random_.reseed();
    Player& player = Current();
    const double jedi = static_cast<double>(player.Jedi);
    DrawYearsFinds(player, jedi);
    PrintLine("");
    PrintLine("");
    ReportThieves(player);
    ReportWorkers(player);
    ReportIncomeAndWages(player, jedi);

    // Workers has not changed since ReportWorkers asked HasRoom, so the count follows what the
    // player was told.
    if (player.NewWorkers > 0 && HasRoom()) {
        player.Workers += static_cast<double>(player.NewWorkers);
    }
    if (player.Quitters > 0) {
        player.Workers -= player.Quitters;
    }
    if (player.Workers <= 0) {
        Bankrupt(CurrentPlayer);
        return false;
    }
    // The sum was already printed by ReportIncomeAndWages, but it is credited only here, after the
    // bankruptcy test.
    player.Credits += player.MineralsFound * kMineralPrice;
    return true;
}

// The draws are taken in separate statements for gold, minerals and water, in that order; swapping
// two would give other finds from the same generator state. NewWorkerCount and QuitterCount read
// player.Water and so must follow its line. With 42 workers and 2 jedi, 4 thieves come and 6 are
// caught.
void Game::DrawYearsFinds(Player& player, double jedi) {
    Thieves = ThievesComing(player, jedi);
    ThievesCaught = ThievesCaughtBy(player);
    player.GoldFound = GoldFound(player, double{random_.next()});
    player.MineralsFound = MineralsFound(player, double{random_.next()});
    player.Water = WaterFound(player, double{random_.next()});
    player.NewWorkers = RoundToWhole(NewWorkerCount());
    player.Quitters = QuitterCount();
}

void Game::ReportThieves(Player& player) {
    if (Thieves < 0) {
        Thieves = 0;
    }
    if (ThievesCaught < 0) {
        ThievesCaught = 0;
    }
    // Both draws are taken even when no thief comes or is caught, so the generator moves on
    // equally in either case. Six caught at a draw of 0.5 bring 6 * 35 = 210 credits.
    ThiefReward = RewardFor(ThievesCaught, double{random_.next()});
    StolenGold = GoldStolen(player.GoldFound, double{random_.next()});

    if (Thieves >= 1) {
        if (Thieves > 1) {
            PrintLine(WholeText(Thieves) + " tyver kom og stjal " + Decimal(StolenGold) +
                      " kilo gull");
        } else {
            PrintLine("1 tyv kom og stjal " + Decimal(StolenGold) + " kilo gull");
        }
        // This must happen before ReportIncomeAndWages, which prices whatever GoldFound then
        // holds.
        player.GoldFound -= StolenGold;  // what the thieves took is not sold
    }
    if (ThievesCaught >= 1) {
        if (ThievesCaught > 1) {
            PrintLine(WholeText(ThievesCaught) + " tyver ble tatt av jediene. Det gav deg " +
                      WholeText(ThiefReward) + " kreditter");
        } else {
            PrintLine("1 tyv ble tatt av jediene. Det gav deg " + WholeText(ThiefReward) +
                      " kreditter");
        }
        player.Credits += static_cast<double>(ThiefReward);
    }
}

void Game::ReportWorkers(const Player& player) {
    const double newWorkers = static_cast<double>(player.NewWorkers);
    if (player.NewWorkers > 0) {
        if (HasRoom()) {
            PrintLine("Det kom " + WholeText(player.NewWorkers) + " nye arbeidere til basen");
            // A demand of 120 with transports for 100 brings 100 workers and reports 20 without a
            // job.
            if (WorkerDemand > newWorkers) {
                PrintLine(Decimal(WorkerDemand - newWorkers) +
                          " arbeidere fikk ikke jobb pga for lite transportromskiper. Kjøp flere!");
            }
        } else {
            PrintLine(Decimal(WorkerDemand) +
                      " arbeidere kom ikke inn i basen pga. for liten plass.");
            PrintLine("Kjøp flere romstasjoner!");
        }
    }
    if (player.Quitters > 0) {
        PrintLine(WholeText(RoundToWhole(player.Quitters)) + " sa opp.");
    }
}

// Rounding is for the printed text only; the credits move by the unrounded amounts. Credits are
// not checked against zero, so wages can take them below it.
void Game::ReportIncomeAndWages(Player& player, double jedi) {
    PrintLine("Det ble funnet " + Decimal(Round1(player.GoldFound)) + " kilo gull. " +
              "Da fikk du " + Decimal(Round1(player.GoldFound * kGoldPrice)) + " kreditter");
    player.Credits += player.GoldFound * kGoldPrice;
    PrintLine("Det ble funnet " + Decimal(Round1(player.Water)) + " liter vann. ");
    PrintLine("Det ble funnet " + Decimal(Round1(player.MineralsFound)) + " kilo mineraler. " +
              "Da fikk du " + Decimal(Round1(player.MineralsFound * kMineralPrice)) + " kreditter");

    Amount = RestaurantTakings(player, jedi);
    if (Amount > 0) {
        PrintLine("Resturangene gav deg " + WholeText(RoundToWhole(Amount)) + " kreditter");
        player.Credits += Amount;
    }
    Amount = WorkersWages(player);
    PrintLine("Du betalte til arbeiderene " + Decimal(Amount) + " kreditter");
    player.Credits -= Amount;
    // Amount still holds the jedi wages when the method returns, and StateBytes writes that field
    // into the digest.
    Amount = JediWages(player);
    PrintLine("Du betalte til jediene " + Decimal(Amount) + " kreditter");
    player.Credits -= Amount;
}

}  // namespace selvarn
