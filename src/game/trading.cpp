// Trading greenhouses and water at the turn's prices.
#include "game.h"
#include "numbers.h"

namespace selvarn {
namespace {

std::string_view AmountQuestion(std::int16_t phase) {
    switch (phase) {
        case PhaseBuyGreenhouses:
            return "Hvor mangen drivhus vil du kjøpe?";
        case PhaseSellGreenhouses:
            return "Hvor mangen drivhus vil du selge?";
        case PhaseBuyWater:
            return "Hvor mangen liter vann vil du kjøpe?";
        default:
            return "Hvor mangen liter vann vil du selge?";
    }
}

// A stock below the smallest amount a player can type can never be sold from: asking again would
// hold the player at the question for good.
bool NoAmountFits(double stock) {
    return stock < -32768;
}

}  // namespace

void Game::BackToMarket() {
    Phase = PhaseYearStart;
    OK("", false);
}

void Game::HandleTrade(std::string_view text) {
    const double choice = NumericValue(text);
    if (choice == 0) {
        Phase = PhaseYearEnd;
        OK("", true);
        return;
    }
    std::int16_t next = 0;
    if (choice == 1) {
        next = PhaseBuyGreenhouses;
    } else if (choice == 2) {
        next = PhaseSellGreenhouses;
    } else if (choice == 3) {
        next = PhaseBuyWater;
    } else if (choice == 4) {
        next = PhaseSellWater;
    } else {
        return;  // not a choice: the menu stands
    }
    Phase = next;
    PrintLine(AmountQuestion(next));
}

void Game::HandleTradeAmount(std::string_view text) {
    const auto amount = RoundToInt16(NumericValue(text));
    if (!amount) {
        PrintLine(AmountQuestion(Phase));  // an amount out of any range: ask again
        return;
    }
    const double n = *amount;
    switch (Phase) {
        case PhaseBuyGreenhouses:
            BuyGreenhouses(n);
            break;
        case PhaseSellGreenhouses:
            SellGreenhouses(n);
            break;
        case PhaseBuyWater:
            BuyWater(n);
            break;
        default:
            SellWater(n);
            break;
    }
}

void Game::BuyGreenhouses(double n) {
    Player& player = Current();
    player.Credits -= GreenhousePrice * n;
    player.Greenhouses += n;
    BackToMarket();
}

void Game::SellGreenhouses(double n) {
    Player& player = Current();
    if (n > player.Greenhouses) {
        PrintLine("Du har ikke så mangen drivhus");
        if (NoAmountFits(player.Greenhouses)) {
            BackToMarket();
            return;
        }
        PrintLine("Hvor mangen drivhus vil du selge?");
        return;
    }
    player.Credits += GreenhousePrice * n;
    player.Greenhouses -= n;
    BackToMarket();
}

void Game::BuyWater(double n) {
    Player& player = Current();
    player.Credits -= WaterPrice * n;
    player.Water += n;
    BackToMarket();
}

void Game::SellWater(double n) {
    Player& player = Current();
    if (n > player.Water) {
        PrintLine("Du har ikke så mye vann");
        if (NoAmountFits(player.Water)) {
            BackToMarket();
            return;
        }
        PrintLine("Hvor mangen liter vann vil du selge?");
        return;
    }
    player.Credits += WaterPrice * n;
    player.Water -= n;
    BackToMarket();
}

}  // namespace selvarn
