// The dispatcher: every entered line, and every re-entry of the rules, passes through OK.
#include "game.h"
#include "numbers.h"
#include "text.h"

namespace selvarn {

Game::Game(Console& console, RandomSource& random) : console_(console), random_(random) {}

void Game::OK(std::string_view Text, bool Endre) {
    console_.echo(Text);
    switch (Phase) {
        case PhasePlayerCount:
            HandlePlayerCount(Text);
            break;
        case PhaseNames:
            HandleNames(Text);
            break;
        case PhaseYearStart:
            HandleYearStart(Endre);
            break;
        case PhaseTrade:
            HandleTrade(Text);
            break;
        case PhaseBuyGreenhouses:
        case PhaseSellGreenhouses:
        case PhaseBuyWater:
        case PhaseSellWater:
            HandleTradeAmount(Text);
            break;
        case PhaseYearEnd:
            HandleYearEnd(Endre);
            break;
        case PhaseBuild:
            HandleBuild(Text);
            break;
        case PhaseConfirmAttack:
            HandleConfirmAttack(Text);
            break;
        case PhaseAttackTarget:
            HandleAttackTarget(Text);
            break;
        case PhaseAfterAttack:
            HandleAfterAttack();
            break;
        case PhaseTakeoverTarget:
            HandleTakeoverTarget(Text);
            break;
        case PhaseNewGame:
            NewGame();
            break;
        default:
            break;  // no handler: the echo alone
    }
}

void Game::BackToMenu() {
    Phase = PhaseYearEnd;
    OK("", false);
}

void Game::EndOfTurn() {
    Phase = PhaseYearStart;
    OK("", true);
}

std::string Game::Decimal(double value) const {
    return DecimalText(value, DecimalSeparator);
}

std::string Game::Header() const {
    const Player& player = Players[CurrentPlayer];
    std::string line(RankTitle(player.Rank));
    line += ' ';
    line += player.Name;
    line += ", spiller ";
    line += WholeText(CurrentPlayer);
    return line;
}

}  // namespace selvarn
