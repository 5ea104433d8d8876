// The attack on another base with all the base's jedi.
#include "game.h"
#include "numbers.h"
#include "rules.h"

namespace selvarn {

// Carries an attack from the price question to its outcome, one entry at a time, with Phase
// choosing the step that the next entry meets. Confirmation leads to the choice of a target, and
// an accepted target is paid for and fought out at once. Both outcomes then wait in
// Phase::AfterAttack before the menu returns.
void Game::StartAttack() {
    PrintLine("Dette vil også koste deg kr. 10 pr. jedi for våpen, dvs " +
              WholeText(Current().Jedi * kJediCost) +
              " kreditter. Vil du virkelig angrpe? (J eller N)");
    Phase = Phase::ConfirmAttack;
}

void Game::HandleConfirmAttack(std::string_view text) {
    if (text != "J" && text != "j") {
        BackToMenu();  // called off; nothing is paid
        return;
    }
    PrintLine("");
    PrintLine("");
    ListOtherBases();
    PrintLine("");
    PrintLine("Hvem vil du angripe? Skriv nummer");
    Phase = Phase::AttackTarget;
}

// The refusal check comes first because target is used directly as an index into Players, and a
// refused choice must cost nothing.
void Game::HandleAttackTarget(std::string_view text) {
    const double target = NumericValue(text);
    if (RefusedAttackTarget(target)) {
        return;
    }
    Player& attacker = Current();
    Player& victim = Players[static_cast<std::size_t>(target)];
    attacker.Credits -= static_cast<double>(attacker.Jedi * kJediCost);
    PrintLine("Sender alle jedier til base " + std::string(text));
    console_.beep();
    console_.pause(1000);
    PrintLine("ANGRIPER!");
    console_.beep();
    console_.pause(2000);
    // A tie goes to the attacker: 5 against 5 wins with 5 - 5 + 1 = 1 survivor.
    if (attacker.Jedi < victim.Jedi) {
        LoseBattle(attacker);
    } else {
        WinBattle(attacker, victim);
    }
}

bool Game::RefusedAttackTarget(double target) {
    if (!IsWholeInRange(target, 1, PlayerCount)) {
        PrintLine("Ops, dette nummere finnes ikke! Skriv på ny!");
        console_.beep();
        console_.pause(PauseMs);
    } else if (target == CurrentPlayer) {
        PrintLine(
            "IDIOT! Tror du at du kan angrpe deg selv? Hahah, den var god, velg ikke deg selv "
            "neste gang!");
    } else {
        return false;
    }
    // Phase must be set back before OK, so that the "J" answers the confirmation again and not the
    // choice of target.
    Phase = Phase::ConfirmAttack;
    OK("J", false);
    return true;
}

void Game::LoseBattle(Player& attacker) {
    attacker.Jedi = 0;
    PrintLine("Beklager, men alle jediene dine døde i slaget");
    PrintLine("Ingen vente hjem");
    console_.beep();
    Phase = Phase::AfterAttack;
    PrintLine("(Trykk Enter)");
}

// The messages and the survivor count need the victim's old values, so they come before the
// changes. Halving first leaves the victim's remainder equal to the loot: of 300 credits, 150 stay
// and 150 are added to the attacker.
void Game::WinBattle(Player& attacker, Player& victim) {
    PrintLine("Gratulerer, du slo dem! Du fikk sprengt alle drivhusene deres");
    PrintLine("du stjal " + Decimal(victim.Credits / 2) + " kreditter av dem, og du fikk tatt");
    PrintLine(Decimal(victim.Water / 2) + " liter vann");
    PrintLine("");
    attacker.Jedi = attacker.Jedi - victim.Jedi + 1;
    PrintLine(WholeText(attacker.Jedi) + " av jediene som du sendte ut overlevde");
    victim.Greenhouses = 0;
    victim.Water /= 2;
    victim.Credits /= 2;
    victim.Jedi = 0;
    attacker.Credits += victim.Credits;
    attacker.Water += victim.Water;
    console_.beep();
    Phase = Phase::AfterAttack;
    PrintLine("(Press Enter)");
}

void Game::HandleAfterAttack() {
    BackToMenu();
}

}  // namespace selvarn
