// The start of a turn: the turn passes on, meteorites strike, the year's prices are drawn, and the
// report, the market table and the trade menu are shown.
#include "game.h"
#include "numbers.h"
#include "rules.h"
#include "text.h"
#include "year.h"

namespace selvarn {

// With endre false the market is shown again from the stored prices and losses: the turn does not
// pass on and nothing is drawn. The phase becomes Trade either way.
void Game::HandleYearStart(bool endre) {
    console_.setMapButtonEnabled(true);
    if (endre) {
        StartNewTurn();
    }
    ShowMarket();
    Phase = Phase::Trade;
}

void Game::StartNewTurn() {
    ++CurrentPlayer;
    // Players count from 1: with three players, 3 becomes 4, wraps to 1, and the year goes up once
    // per round.
    if (CurrentPlayer > PlayerCount) {
        CurrentPlayer = 1;
        ++Year;
    }
    random_.reseed();
    Player& player = Current();
    // Fixed here from the workers at the start of the turn; the year end measures the greenhouses
    // against this same figure.
    GreenhousesNeeded = player.Workers * kGreenhousesPerWorker;

    // Meteorites.
    const double g = player.Greenhouses;
    // The second draw is passed as a function because taking it moves the generator and so changes
    // the prices below. Thirty greenhouses, 4 lasers and a first draw of 0 lose 30 - 0 - 12 = 18;
    // a base with none loses none.
    const std::int64_t destroyed =
        MeteoriteHits(g, static_cast<double>(player.Lasers), double{random_.next()},
                      [this] { return double{random_.next()}; });
    DestroyedGreenhouses = destroyed;

    FuelPrice = Round1(kFuelPriceTop - double{random_.next()} * kFuelPriceSpan);
    // Follows the already rounded fuel price and takes no draw of its own.
    GreenhousePrice = Round1(FuelPrice * kGreenhousePerFuel);
    WaterPrice =
        Round1(kWaterPriceLeast + double{random_.next()} * kWaterPriceSpan) * kWaterPriceFactor;
    player.Greenhouses = g - static_cast<double>(destroyed);
}

// Changes no game value, so it can be repeated freely. The table rounds prices and stocks to whole
// numbers, while HandleTradeAmount charges the unrounded price.
void Game::ShowMarket() {
    const Player& player = Current();
    PrintLine("");
    PrintLine("");
    PrintLine(Header());
    PrintLine("");
    PrintLine("År " + WholeText(Year));
    PrintLine("Arbeiderene trenger minst " + WholeText(RoundToWhole(GreenhousesNeeded)) +
              " drivhus");
    if (DestroyedGreenhouses != 0) {
        PrintLine(WholeText(DestroyedGreenhouses) + " drivhus ble ødelagt av meteoritter");
    }
    PrintLine("Drivstoff kurs: " + Decimal(FuelPrice));
    PrintLine("");
    PrintLine("");

    constexpr std::int16_t kWidth = 12;
    const std::string sep(1, ColumnSeparator);
    PrintLine(FormatColumns(
        "Drivhus" + sep + "Pris pr" + sep + "Pris av" + sep + "Antall" + sep + "Penger", kWidth));
    PrintLine(FormatColumns("Antall" + sep + "Drivhus" + sep + "vann" + sep + "vann", kWidth));
    PrintLine(FormatColumns(WholeText(RoundToWhole(player.Greenhouses)) + sep +
                                WholeText(RoundToWhole(GreenhousePrice)) + sep +
                                WholeText(RoundToWhole(WaterPrice)) + sep +
                                WholeText(RoundToWhole(player.Water)) + sep +
                                WholeText(RoundToWhole(player.Credits)),
                            kWidth));
    PrintLine(FormatColumns(
        "Kredritter" + sep + "Kredritter" + sep + "Liter" + sep + "Liter" + sep + "Kredritter",
        kWidth));
    PrintLine("");
    PrintLine("1.Kjøp drivhus  2.Selg drivhus  3.Kjøp vann  4.Selg vann (Skriv 0 for neste)");
}

}  // namespace selvarn
