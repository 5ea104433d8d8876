// The Mega-take-over: a hired mega spaceship strips another base.
#include <algorithm>
#include <cmath>

#include "build_menu.h"
#include "game.h"
#include "numbers.h"
#include "rules.h"

namespace selvarn {

// Runs the purchase of an attack on another base, from the question to the return to the menu.
// StartTakeover lists the bases and sets the phase in which the next input goes to
// HandleTakeoverTarget. That checks the money first and the target second, and only then charges
// the buyer, moves the victim's goods and tries to win over its workers. Buyer and victim are
// references into Players, so the changes take effect at once.
void Game::StartTakeover() {
    PrintLine("");
    PrintLine("");
    ListOtherBases();
    PrintLine("Hvem vil du angripe? Skriv inn nummeret!");
    Phase = Phase::TakeoverTarget;
}

void Game::HandleTakeoverTarget(std::string_view text) {
    Player& buyer = Current();
    const double price = kBuildMenu[kTakeoverRow].price;
    // The price may push the buyer into debt, and a balance of exactly kDebtLimit still passes.
    // The check comes before the number is looked at, so a buyer who can't pay returns to the menu
    // whatever was typed.
    if (buyer.Credits - price < kDebtLimit) {
        PrintLine("Beklager, du har ikke nok penger til dette");
        console_.beep();
        console_.pause(2000);
        BackToMenu();
        return;
    }
    const double target = NumericValue(text);
    if (RefusedTakeoverTarget(target)) {
        return;
    }
    // The refusal above leaves only whole numbers from 1 to PlayerCount, so the cast drops no
    // fraction. It also rules out the buyer: with both references on one record, StripBase would
    // add the lasers to themselves and then zero them.
    Player& victim = Players[static_cast<std::size_t>(target)];
    buyer.Credits -= price;
    StripBase(buyer, victim);
    InviteWorkers(buyer, victim);
    TakeoverFarewell();
}

bool Game::RefusedTakeoverTarget(double target) {
    if (!IsWholeInRange(target, 1, PlayerCount)) {
        PrintLine("Hallo! Ikke skriv inn numrer som ikke fins!");
        PrintLine("Har du hørt om spiller " + Decimal(target) + "?");
        PrintLine("Skriv inn på nytt, men skriv det riktig!!!!!");
    } else if (target == CurrentPlayer) {
        PrintLine("Hæ? Skal du angripe deg selv? Ikke smart!");
        PrintLine("Skriv inn på nytt!");
    } else {
        return false;
    }
    console_.beep();
    console_.pause(3000);
    // Phase goes back to Build before OK gets "9", so the input counts as a menu choice and not as
    // another target. The caller must return at once on true, as the game has already moved on.
    Phase = Phase::Build;
    OK("9", false);
    return true;
}

void Game::StripBase(Player& buyer, Player& victim) {
    PrintLine("Mega-romskip til basen - Angrper!");
    console_.pause(1000);
    PrintLine("Mega-romskip her - Skyter alle politier!");
    console_.pause(500);
    // The jedi are lost to both sides, while lasers, water, drill towers and credits below are
    // added to the buyer before the victim's are zeroed.
    victim.Jedi = 0;
    PrintLine("Mega-romskip - Alle politier er døde");
    console_.pause(1000);
    PrintLine("Mega-romskipet - samler opp verdifulle ting!");
    buyer.Lasers += victim.Lasers;
    victim.Lasers = 0;
    PrintLine("Samler opp lasere");
    console_.pause(500);
    PrintLine("Samler opp vann og boretårn");
    buyer.Water += victim.Water;
    victim.Water = 0;
    buyer.DrillTowers += victim.DrillTowers;
    victim.DrillTowers = 0;
    console_.pause(2000);
    PrintLine("Samler opp kreditter");
    buyer.Credits += victim.Credits;
    victim.Credits = 0;
    console_.pause(2000);
}

void Game::InviteWorkers(Player& buyer, Player& victim) {
    PrintLine("Ber arbeidere om å komme over til vår base");
    // The draw is rounded to 0 or 1, about an even chance: 0.3 gives 0 and the workers refuse, 0.7
    // gives 1 and they listen.
    if (RoundToWhole(double{random_.next()}) == 0) {
        PrintLine("Arbeidere nekter, prøver å kidnappe dem");
        console_.pause(1000);
        PrintLine("Arbeidere kom seg unna, reiser nå tilbake");
        console_.pause(2000);
        return;
    }
    // The share of the victim's workers, rounded, but never more whole workers than it has: a
    // base left with 2.6 workers gives at most 2, whatever the share.
    const std::int64_t offered = RoundToWhole(double{random_.next()} * victim.Workers);
    const std::int64_t movers = std::min(offered, RoundToWhole(std::floor(victim.Workers)));
    PrintLine(WholeText(movers) + " arbeidere takker ja til tilbudet");
    // Movers is whole, so a fraction of a worker stays with the victim: of 2.6 workers, 2 move and
    // 0.6 remain.
    buyer.Workers += static_cast<double>(movers);
    victim.Workers -= static_cast<double>(movers);
    console_.pause(2000);
}

void Game::TakeoverFarewell() {
    PrintLine("");
    PrintLine("Melding - fra Militæret A/S");
    PrintLine("");
    PrintLine("Takk for at du benyttet vårt tilbud");
    PrintLine("Vårt Mega-romskip vil nå vende tilbake til vår");
    PrintLine("base.");
    PrintLine("");
    BackToMenu();
}

}  // namespace selvarn
