// The build menu: buildings, jedi, transport ships, and the way to the attack and the take-over.
#include "build_menu.h"

#include "game.h"
#include "numbers.h"
#include "text.h"

namespace selvarn {

void Game::ShowBuildMenu() {
    const Player& player = Current();
    PrintLine("");
    PrintLine("");
    PrintLine(Header());
    PrintLine("Månebase nr. " + Decimal(CurrentPlayer * 3.193625));
    PrintLine("");

    const std::size_t rows = player.Rank > 7 ? 9 : player.Rank > 1 ? 8 : 7;
    for (std::size_t i = 0; i < rows; ++i) {
        std::string row(kBuildMenu[i].caption);
        row += ColumnSeparator;
        row += kBuildMenu[i].priceText;
        PrintLine(FormatColumns(row, 30));
    }

    PrintLine("");
    PrintLine("Du har " + WholeText(RoundToWhole(player.Credits)) + " kreditter");
    PrintLine("Hva vil du gjøre? (0 for neste) ");
    Phase = Phase::Build;
    if (player.Credits < -1000) {
        DebtRelief(CurrentPlayer);
    }
}

void Game::HandleBuild(std::string_view text) {
    const double choice = NumericValue(text);
    Player& player = Current();
    if (choice == 0) {
        CheckPromotion();
        if (Phase == Phase::NewGame) {
            return;  // the game is won
        }
        EndOfTurn();
    } else if (IsWholeInRange(choice, 1, 5)) {
        Build(kBuildMenu[static_cast<std::size_t>(choice) - 1]);
    } else if (choice == 6) {
        player.Jedi += 5;
        player.Credits -= kBuildMenu[kJediRow].price;
        BackToMenu();
    } else if (choice == 7) {
        PrintLine("Du har nå kjøp et transport-romskip, du har nå " +
                  WholeText(player.Transports + 1) + " stykk.");
        player.Transports += 1;
        player.Credits -= kBuildMenu[kTransportRow].price;
        BackToMenu();
    } else if (choice == 8) {
        if (player.Rank < 2) {
            BackToMenu();
        } else {
            StartAttack();
        }
    } else if (choice == 9 && player.Rank >= 8) {
        StartTakeover();
    } else {
        EndOfTurn();  // no such choice: the turn ends without the promotion check
    }
}

void Game::Build(const BuildMenuItem& building) {
    Player& player = Current();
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
