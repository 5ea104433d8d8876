// The state of one game of Selvarn and every rule that acts on it: the player table, the globals,
// the dispatcher OK that receives each entered line, and the handlers of the phases.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console.h"

namespace selvarn {

// One base. Counts that play can push past 16 bits (lasers, jedi, transports, newcomers) are held
// in 64 bits; within the 16-bit range they behave exactly as 16-bit values.
struct Player {
    std::string Name;
    double Credits = 0;
    double DrillTowers = 0;
    double Workers = 0;
    double Greenhouses = 0;
    std::int16_t Rank = 0;
    std::int16_t StationModules = 0;
    std::int16_t Restaurants = 0;
    std::int64_t Lasers = 0;
    std::int16_t SmelterModules = 0;
    double Land = 0;
    std::int64_t NewWorkers = 0;
    double Quitters = 0;
    double GoldFound = 0;
    double MineralsFound = 0;
    double Water = 0;
    std::int64_t Jedi = 0;
    std::int64_t Transports = 0;
};

// The dispatcher's states; a state dump writes their numbers.
enum class Phase : std::int16_t {
    PlayerCount = 0,
    Names = 1,
    YearStart = 2,
    Trade = 3,
    BuyGreenhouses = 4,
    SellGreenhouses = 5,
    BuyWater = 6,
    SellWater = 7,
    YearEnd = 8,
    Build = 9,
    ConfirmAttack = 10,
    AttackTarget = 11,
    AfterAttack = 12,
    TakeoverTarget = 13,
    NewGame = 14,
};

struct BuildMenuItem;

// The number of a phase, as a state dump writes it.
constexpr int PhaseNumber(Phase phase) {
    return static_cast<int>(phase);
}

class Game {
  public:
    Game(Console& console, RandomSource& random);

    // The globals, in their declaration order. Players holds index 0 unused, so Players[i] is
    // player i for i in 1..PlayerCount.
    std::int16_t PauseMs = 0;
    double WorkerDemand = 0;
    std::int64_t Year = 0;
    std::int64_t Thieves = 0;
    double StolenGold = 0;
    std::int64_t ThievesCaught = 0;
    std::int64_t ThiefReward = 0;
    double GreenhousePrice = 0;
    double WaterPrice = 0;
    std::int64_t DestroyedGreenhouses = 0;
    double FuelPrice = 0;
    double GreenhousesNeeded = 0;
    std::vector<Player> Players;
    std::int16_t PlayerCount = 0;
    std::int16_t CurrentPlayer = 0;
    selvarn::Phase Phase = selvarn::Phase::PlayerCount;
    std::int16_t NamingPlayer = 0;
    double Amount = 0;

    // The decimal separator of the player's locale, used by every decimal text.
    std::string DecimalSeparator = ".";

    // Starts a new game: greeting and the question for the number of players.
    void Game_Start();
    // What New in the menu, and Enter after a victory, do: empties the log, disables the Map
    // button and starts again.
    void NewGame();
    // Prints the instructions.
    void Game_Instruksjoner();
    // The single entry point of all input: echoes Text behind the prompt and runs the handler of
    // the current Phase. Endre asks the year start and year end for their entry work.
    void OK(std::string_view Text, bool Endre);

    // The player whose turn it is.
    Player& Current() { return Players[CurrentPlayer]; }
    const Player& Current() const { return Players[CurrentPlayer]; }

    // Gives a player the starting holdings (with the given credits).
    static void GiveStartingKit(Player& player, double credits);

    // Year-end helpers for the current player.
    double NewWorkerCount();
    double QuitterCount() const;
    bool HasRoom() const;

    // Promotion and victory at the end of a turn.
    void CheckPromotion();

    // Restarts.
    void Bankrupt(std::int16_t player);
    void DebtRelief(std::int16_t player);

    // Writes one line to the log.
    void PrintLine(std::string_view text) { console_.printLine(text); }

  private:
    // Phase handlers, one per area of the rules.
    void HandlePlayerCount(std::string_view text);
    void HandleNames(std::string_view text);
    void HandleYearStart(bool endre);
    void HandleTrade(std::string_view text);
    void HandleTradeAmount(std::string_view text);
    void HandleYearEnd(bool endre);
    void HandleBuild(std::string_view text);
    void HandleConfirmAttack(std::string_view text);
    void HandleAttackTarget(std::string_view text);
    void HandleAfterAttack();
    void HandleTakeoverTarget(std::string_view text);

    void StartNewTurn();
    void ShowMarket();
    void ShowBuildMenu();
    void StartAttack();
    void StartTakeover();

    // The year's production of the current player, step by step; false when the base went
    // bankrupt.
    bool YearEndProduction();
    void DrawYearsFinds(Player& player, double jedi);
    void ReportThieves(Player& player);
    void ReportWorkers(const Player& player);
    void ReportIncomeAndWages(Player& player, double jedi);

    // The attack's target and the battle's two ends. A target that is not another base is
    // refused and asked for again (true).
    bool RefusedAttackTarget(double target);
    void LoseBattle(Player& attacker);
    void WinBattle(Player& attacker, Player& victim);

    // The take-over, step by step. A target that is not another base is refused and asked for
    // again (true).
    bool RefusedTakeoverTarget(double target);
    void StripBase(Player& buyer, Player& victim);
    void InviteWorkers(Player& buyer, Player& victim);
    void TakeoverFarewell();

    // One more of a building of the build menu, unless its limit is reached.
    void Build(const BuildMenuItem& building);

    // The re-entries: after a trade, the report and the market again with the same prices;
    // after an action of the build menu, the menu again or the end of the turn.
    void BackToMarket();
    void BackToMenu();
    void EndOfTurn();

    // Texts more than one phase writes.
    std::string Decimal(double value) const;
    std::string Header() const;
    // "n = name" for every base but the current player's, the choice of a target.
    void ListOtherBases();

    Console& console_;
    RandomSource& random_;
};

}  // namespace selvarn
