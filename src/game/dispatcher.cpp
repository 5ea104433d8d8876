// The dispatcher: every entered line, and every re-entry of the rules, passes through OK.
#include "game.h"
#include "numbers.h"
#include "text.h"

namespace selvarn {

// Routes one line at a time to the handler of the current Phase, and lets the rules run again
// without new input. OK echoes the text first, then picks the handler by Phase. The three re-entry
// methods set Phase and call OK themselves, so that call runs nested inside its caller. The
// console and the random source are held by reference and must outlive the Game.
Game::Game(Console& console, RandomSource& random) : console_(console), random_(random) {}

void Game::OK(std::string_view Text, bool Endre) {
    console_.echo(Text);
    // Before :: only types and namespaces are looked up, so Phase:: means the enum although Phase
    // alone is the member.
    switch (Phase) {
        case Phase::PlayerCount:
            HandlePlayerCount(Text);
            break;
        case Phase::Names:
            HandleNames(Text);
            break;
        case Phase::YearStart:
            HandleYearStart(Endre);
            break;
        case Phase::Trade:
            HandleTrade(Text);
            break;
        case Phase::BuyGreenhouses:
        case Phase::SellGreenhouses:
        case Phase::BuyWater:
        case Phase::SellWater:
            HandleTradeAmount(Text);
            break;
        case Phase::YearEnd:
            HandleYearEnd(Endre);
            break;
        case Phase::Build:
            HandleBuild(Text);
            break;
        case Phase::ConfirmAttack:
            HandleConfirmAttack(Text);
            break;
        case Phase::AttackTarget:
            HandleAttackTarget(Text);
            break;
        case Phase::AfterAttack:
            HandleAfterAttack();
            break;
        case Phase::TakeoverTarget:
            HandleTakeoverTarget(Text);
            break;
        case Phase::NewGame:
            NewGame();
            break;
    }
    // A number outside the phases has no handler: the echo alone.
}

void Game::BackToMarket() {
    // Must come before OK, which would otherwise run the handler of the phase being left.
    Phase = Phase::YearStart;
    OK("", false);
}

void Game::BackToMenu() {
    Phase = Phase::YearEnd;
    OK("", false);
}

void Game::EndOfTurn() {
    Phase = Phase::YearStart;
    OK("", true);
}

std::string Game::Decimal(double value) const {
    return DecimalText(value, DecimalSeparator);
}

std::string Game::Header() const {
    // Current() indexes Players unchecked: while CurrentPlayer is 0, as after Game_Start, this is
    // the unused entry.
    const Player& player = Current();
    std::string line(RankTitle(player.Rank));
    line += ' ';
    line += player.Name;
    line += ", spiller ";
    line += WholeText(CurrentPlayer);
    return line;
}

void Game::ListOtherBases() {
    // With PlayerCount 3 and CurrentPlayer 2, this lists bases 1 and 3.
    for (std::int16_t i = 1; i <= PlayerCount; ++i) {
        if (i != CurrentPlayer) {
            PrintLine(WholeText(i) + " = " + Players[i].Name);
        }
    }
}

}  // namespace selvarn
