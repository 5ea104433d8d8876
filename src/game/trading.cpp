// Trading greenhouses and water at the turn's prices.
#include "game.h"
#include "numbers.h"
#include "rules.h"

namespace selvarn {
namespace {

// The four trades of the market: what is traded, at which of the turn's prices.
struct MarketTrade {
    Phase phase;
    bool selling;
    double Player::*stock;
    double Game::*price;
    std::string_view goods;   // as the question names them
    std::string_view tooFew;  // selling more than the base has
};

constexpr MarketTrade kTrades[] = {
    {Phase::BuyGreenhouses, false, &Player::Greenhouses, &Game::GreenhousePrice, "drivhus", ""},
    {Phase::SellGreenhouses, true, &Player::Greenhouses, &Game::GreenhousePrice, "drivhus",
     "Du har ikke så mangen drivhus"},
    {Phase::BuyWater, false, &Player::Water, &Game::WaterPrice, "liter vann", ""},
    {Phase::SellWater, true, &Player::Water, &Game::WaterPrice, "liter vann",
     "Du har ikke så mye vann"},
};

// The question for the amount, asked at the choice and again when an amount does not do.
std::string AmountQuestion(const MarketTrade& trade) {
    return "Hvor mangen " + std::string(trade.goods) + " vil du " +
           (trade.selling ? "selge" : "kjøpe") + "?";
}

// The trade a phase waits for the amount of; nothing outside the four trades.
const MarketTrade* TradeIn(Phase phase) {
    for (const MarketTrade& trade : kTrades) {
        if (trade.phase == phase) {
            return &trade;
        }
    }
    return nullptr;
}

// A stock below the smallest amount a player can type can never be sold from: asking again would
// hold the player at the question for good.
bool NoAmountFits(double stock) {
    return stock < kInt16Min;
}

}  // namespace

void Game::HandleTrade(std::string_view text) {
    const double choice = NumericValue(text);
    if (choice == 0) {
        Phase = Phase::YearEnd;
        OK("", true);
        return;
    }
    if (!IsWholeInRange(choice, 1, 4)) {
        return;  // not a choice: the menu stands
    }
    const MarketTrade& trade = kTrades[static_cast<std::size_t>(choice) - 1];
    Phase = trade.phase;
    PrintLine(AmountQuestion(trade));
}

void Game::HandleTradeAmount(std::string_view text) {
    const MarketTrade* trade = TradeIn(Phase);
    if (trade == nullptr) {
        return;  // only the four trades wait for an amount
    }
    const auto amount = RoundToInt16(NumericValue(text));
    if (!amount) {
        PrintLine(AmountQuestion(*trade));  // an amount out of any range: ask again
        return;
    }
    const double n = *amount;
    Player& player = Current();
    double& stock = player.*(trade->stock);
    const double price = this->*(trade->price);
    if (!trade->selling) {
        player.Credits -= price * n;
        stock += n;
    } else if (n > stock) {
        PrintLine(trade->tooFew);
        if (!NoAmountFits(stock)) {
            PrintLine(AmountQuestion(*trade));
            return;
        }
    } else {
        player.Credits += price * n;
        stock -= n;
    }
    BackToMarket();
}

}  // namespace selvarn
