// The build menu: buildings, jedi, transport ships, and the way to the attack and the take-over.
#include "build_menu.h"

#include "game.h"
#include "numbers.h"
#include "rules.h"
#include "text.h"

namespace selvarn {

// Prints the build menu for the current player and carries out the entry typed at it. The table
// kBuildMenu drives both halves, so the rank that hides a row also blocks its number. Purchases
// change the player's record directly and go on through BackToMenu, while 0 or an unknown number
// ends the turn.
void Game::ShowBuildMenu() {
    const Player& player = Current();
    PrintLine("");
    PrintLine("");
    PrintLine(Header());
    PrintLine("Månebase nr. " + Decimal(CurrentPlayer * 3.193625));
    PrintLine("");

    for (const BuildMenuItem& item : kBuildMenu) {
        if (item.OpenAt(player.Rank)) {
            std::string row(item.caption);
            row += ColumnSeparator;
            row += item.priceText;
            PrintLine(FormatColumns(row, 30));
        }
    }

    PrintLine("");
    PrintLine("Du har " + WholeText(RoundToWhole(player.Credits)) + " kreditter");
    PrintLine("Hva vil du gjøre? (0 for neste) ");
    Phase = Phase::Build;
    // Tested after the menu is printed, so the credits shown above are those from before the
    // relief.
    if (player.Credits < kDebtLimit) {
        DebtRelief(CurrentPlayer);
    }
}

void Game::HandleBuild(std::string_view text) {
    const double choice = NumericValue(text);
    if (choice == 0) {
        CheckPromotion();
        // CheckPromotion may have ended the game, and EndOfTurn must not run after that.
        if (Phase == Phase::NewGame) {
            return;  // the game is won
        }
        EndOfTurn();
        return;
    }
    // Must come before the cast below, which needs a whole number from 1 to 9 to index the table.
    if (!IsWholeInRange(choice, 1, static_cast<std::int64_t>(std::size(kBuildMenu)))) {
        EndOfTurn();  // no such choice: the turn ends without the promotion check
        return;
    }
    const BuildMenuItem& item = kBuildMenu[static_cast<std::size_t>(choice) - 1];
    Player& player = Current();
    if (!item.OpenAt(player.Rank)) {
        // Below its rank, row 8 shows the menu again, while row 9 costs the player the rest of the
        // turn.
        if (item.belowRank == BelowRank::ShowsMenu) {
            BackToMenu();
        } else {
            EndOfTurn();
        }
        return;
    }
    switch (item.action) {
        case BuildAction::Building:
            Build(item);
            break;
        case BuildAction::Jedi:
            player.Jedi += kJediPerPurchase;
            player.Credits -= item.price;
            BackToMenu();
            break;
        case BuildAction::Transport:
            PrintLine("Du har nå kjøp et transport-romskip, du har nå " +
                      WholeText(player.Transports + 1) + " stykk.");
            player.Transports += 1;
            player.Credits -= item.price;
            BackToMenu();
            break;
        case BuildAction::Attack:
            StartAttack();
            break;
        case BuildAction::Takeover:
            StartTakeover();
            break;
    }
}

void Game::Build(const BuildMenuItem& building) {
    Player& player = Current();
    // Decided before the count changes: the fourth restaurant is still built and paid for, and a
    // fifth try costs nothing. A limit of 0 means no limit.
    const bool full =
        building.limit != 0 &&
        std::visit([&player](auto counter) { return static_cast<double>(player.*counter); },
                   building.counter) == building.limit;
    if (!full) {
        std::visit([&player](auto counter) { player.*counter += 1; }, building.counter);
        player.Credits -= building.price;
    }
    PrintLine(full ? building.full : building.built);
    if (full) {
        console_.beep();
    }
    console_.pause(PauseMs);
    BackToMenu();
}

}  // namespace selvarn
