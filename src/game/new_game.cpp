// A new game: the greeting, the number of players, the names and the instructions.
#include <algorithm>

#include "game.h"
#include "numbers.h"
#include "rules.h"
#include "text.h"

namespace selvarn {
namespace {

// Printed by Game_Start and again when a count is refused. The limits are plain text here, so they
// must change together with kMinPlayers and kMaxPlayers.
constexpr std::string_view kPlayerCountQuestion = "Hvor mangen spillere? (2-6)";

}  // namespace

// Leaves PlayerCount and Players as they were until HandlePlayerCount replaces them, so neither
// describes the new game during this phase.
void Game::Game_Start() {
    Year = 2137;
    CurrentPlayer = 0;
    Phase = Phase::PlayerCount;
    PrintLine("Velkommen til Selvarn v.1.0");
    PrintLine("");
    PrintLine(kPlayerCountQuestion);
}

// Credits are passed in because not every restart gives the same sum. The name is left alone, so a
// base that is given a new kit keeps it.
void Game::GiveStartingKit(Player& player, double credits) {
    player.Workers = 10;
    player.DrillTowers = 3;
    player.Lasers = 1;
    player.Greenhouses = 5;
    player.Rank = 1;
    player.Credits = credits;
    player.Water = 30;
    player.Land = 100;
    player.SmelterModules = 0;
    player.Restaurants = 0;
    player.StationModules = 0;
    player.Jedi = 5;
    player.Transports = 1;
}

void Game::HandlePlayerCount(std::string_view text) {
    const auto count = RoundToInt16(NumericValue(text));
    if (!count) {
        PrintLine(kPlayerCountQuestion);  // a count out of any range: ask again
        return;
    }
    // A count that fits 16 bits is pulled into range, not refused: 9 becomes 6, and text without a
    // number reads as 0 and becomes 2.
    PlayerCount = std::clamp(*count, kMinPlayers, kMaxPlayers);
    // One element more than the players, since seats count from 1 and index directly; assign also
    // drops the previous game's bases.
    Players.assign(static_cast<std::size_t>(PlayerCount) + 1, Player{});
    Phase = Phase::Names;
    NamingPlayer = 1;
    PrintLine("Hva er ditt navn, spiller " + WholeText(NamingPlayer) + "?");
}

void Game::HandleNames(std::string_view text) {
    Player& player = Players[NamingPlayer];
    player.Name = std::string(text);
    GiveStartingKit(player, kStartingCredits);
    // The phase stays Names until the last seat: with three players, the first two names each lead
    // to the next question and the third falls through to the instructions.
    if (NamingPlayer < PlayerCount) {
        ++NamingPlayer;
        PrintLine("Hva er dittt navn, spiller " + WholeText(NamingPlayer) + "?");
        return;
    }
    NamingPlayer = 0;
    Phase = Phase::YearStart;
    Game_Instruksjoner();
}

void Game::Game_Instruksjoner() {
    static constexpr std::string_view kBefore[] = {
        "",
        "I dette spillet skal du styre en",
        "månebase. Du skal kjøpe land, for å",
        "så lete etter mineraler, vann og ikke",
        "minst gull!!! Du må skafte mat til",
        "arbeiderne, få bedre boreutstyr og",
        "unngå meteoritter. Du kan også angripe",
        "de andre basene. Kjøper du bedre romskip",
        "kan du få mat billigere og få returnert",
        "råvarer til jorden biligere. Du må også",
        "skaffe popularitet hos arbeiderne. Da",
        "vil de arbeide mer og du tjener mer.",
        "Dessuten vil da flere arbeidere søke hos",
        "deg og du vil tjener enda mer.",
        "Til mer romskip du kjøper, til mer arbeidere",
        "kan komme til deg. Du kan også kjøpe Mega-take",
        "over og ta over en base totalt, noe du ikke kan",
        "med politier ettersom de ikke kan ta med seg",
        "alle tingene i basen.",
        "Du vil få et større og større og større",
        "selskap etter hvert. Førstemann",
    };
    static constexpr std::string_view kAfter[] = {
        "og har 10 000 kreditter i kreditter",
        "vinner!",
        "",
        "OBS: Prospectorer kan ikke angripe baser!",
        "     Først i small team er dette mulig.",
        "",
        "(Trykk Enter for å forsette)",
        "",
    };
    for (const std::string_view line : kBefore) {
        PrintLine(line);
    }
    // Completes the sentence that kBefore breaks off and kAfter resumes; the title is looked up so
    // that it follows kTopRank.
    PrintLine("som blir kalt " + std::string(RankTitle(kTopRank)));
    for (const std::string_view line : kAfter) {
        PrintLine(line);
    }
}

void Game::NewGame() {
    // Cleared before Game_Start, or the greeting it prints would be wiped too.
    console_.clearLog();
    console_.setMapButtonEnabled(false);
    Game_Start();
}

}  // namespace selvarn
