// The build menu: buildings, jedi, transport ships, and the way to the attack and the take-over.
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

    struct Row {
        std::string_view label;
        std::string_view price;
    };
    static constexpr Row kRows[] = {
        {"1 Resturanger", "100 kreditter."},
        {"2 Nye boretårn", "200 kreditter."},
        {"3 Romstasjon (Påbygging)", "300 kreditter."},
        {"4 Gullsmelteverk (Påbygging)", "400 kreditter."},
        {"5 Mer lasere", "150 kreditter."},
        {"6 Mer jedier", "75 kreditter for 5"},
        {"7 Transport-romskip", "500 kreditter"},
        {"8 Angrip base", "Alle jedier"},
        {"9 Mega-take-over", "5 000 kreditter"},
    };
    const std::size_t rows = player.Rank > 7 ? 9 : player.Rank > 1 ? 8 : 7;
    for (std::size_t i = 0; i < rows; ++i) {
        std::string row(kRows[i].label);
        row += ColumnSeparator;
        row += kRows[i].price;
        PrintLine(FormatColumns(row, 30));
    }

    PrintLine("");
    PrintLine("Du har " + WholeText(RoundToWhole(player.Credits)) + " kreditter");
    PrintLine("Hva vil du gjøre? (0 for neste) ");
    Phase = PhaseBuild;
    if (player.Credits < -1000) {
        DebtRelief(CurrentPlayer);
    }
}

void Game::HandleBuild(std::string_view text) {
    const double choice = NumericValue(text);
    Player& player = Current();
    if (choice == 0) {
        CheckPromotion();
        if (Phase == PhaseNewGame) {
            return;  // the game is won
        }
        EndOfTurn();
    } else if (choice == 1) {
        BuildRestaurant();
    } else if (choice == 2) {
        BuildDrillTower();
    } else if (choice == 3) {
        BuildStationModule();
    } else if (choice == 4) {
        BuildSmelterModule();
    } else if (choice == 5) {
        BuildLaser();
    } else if (choice == 6) {
        player.Jedi += 5;
        player.Credits -= 75;
        BackToMenu();
    } else if (choice == 7) {
        PrintLine("Du har nå kjøp et transport-romskip, du har nå " +
                  WholeText(player.Transports + 1) + " stykk.");
        player.Transports += 1;
        player.Credits -= 500;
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

void Game::FinishBuilding(bool full, std::string_view fullMessage, std::string_view builtMessage) {
    PrintLine(full ? fullMessage : builtMessage);
    if (full) {
        console_.beep();
    }
    console_.pause(PauseMs);
    BackToMenu();
}

void Game::BuildRestaurant() {
    Player& player = Current();
    const bool full = player.Restaurants == 4;
    if (!full) {
        player.Restaurants += 1;
        player.Credits -= 100;
    }
    FinishBuilding(full, "Det går ikke ann å kjøpe mer en 4 resturanger", "En resturang ble laget");
}

void Game::BuildDrillTower() {
    Player& player = Current();
    player.DrillTowers += 1;
    player.Credits -= 200;
    FinishBuilding(false, "", "Et nytt boretårn ble laget");
}

void Game::BuildStationModule() {
    Player& player = Current();
    const bool full = player.StationModules == 5;
    if (!full) {
        player.StationModules += 1;
        player.Credits -= 300;
    }
    FinishBuilding(full, "Du har en helt ferdig romstasjon. Du kan ikke bygge på mer.",
                   "En ny romstasjon ble laget");
}

void Game::BuildSmelterModule() {
    Player& player = Current();
    const bool full = player.SmelterModules == 5;
    if (!full) {
        player.SmelterModules += 1;
        player.Credits -= 400;
    }
    FinishBuilding(full, "Du har et helt ferdig gullsmelteverk. Du kan ikke bygge på mer.",
                   "Et nytt gullsmelteverk ble laget");
}

void Game::BuildLaser() {
    Player& player = Current();
    player.Lasers += 1;
    player.Credits -= 150;
    FinishBuilding(false, "", "En ny laser ble laget");
}

}  // namespace selvarn
