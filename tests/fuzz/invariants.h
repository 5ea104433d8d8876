// What must hold between any two entries of a game, whatever was typed: checked from outside the
// rules after every entry by the fuzz target, its corpus check and the soak run.
//
// CountingConsole stands in for the window: it keeps no log, only what one entry did to it (the
// echoes, the last line written, the pauses, the story lines that mark a bankruptcy, a victory and
// the like). InvariantChecker compares the game after an entry with the game before it and with
// what the console saw, and returns a description of the first broken rule, or nothing.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console.h"
#include "game.h"
#include "numbers.h"

namespace selvarn::check {

// Things that happen in play, recognised by the lines the rules write for them.
enum class Event : std::size_t {
    Greeting,         // a new game greets
    Instructions,     // registration is over
    Bankruptcy,       // a base lost all its workers
    DebtRelief,       // a base passed 1000 credits of debt
    Victory,          // a player won
    AttackWon,        // the attacker's jedi won the battle
    AttackLost,       // the attacker's jedi all died
    Takeover,         // a take-over was carried out
    TakeoverNoMoney,  // a take-over was refused for lack of money
    WorkersMoved,     // a take-over's workers accepted the offer
    WorkersRefused,   // a take-over's workers refused
    Count,
};

inline constexpr std::size_t kEventCount = static_cast<std::size_t>(Event::Count);

inline constexpr std::array<std::string_view, kEventCount> kEventNames = {
    "greeting",      "instructions",    "bankruptcy",
    "debt relief",   "victory",         "attack won",
    "attack lost",   "take-over",       "take-over refused (money)",
    "workers moved", "workers refused",
};

inline constexpr std::int16_t kPhaseCount = 15;

// A console that keeps no text, only what the checker needs about the current entry.
class CountingConsole final : public Console {
  public:
    void printLine(std::string_view text) override {
        ++calls_;
        ++lines_;
        lastLine_.assign(text);
        Classify(text);
    }
    void echo(std::string_view text) override {
        if (calls_ == 0) {
            firstCallIsEcho_ = true;
            firstEcho_.assign(text);
        } else if (echoes_ == 1) {
            secondEcho_.assign(text);
        }
        ++calls_;
        ++echoes_;
    }
    void clearLog() override {
        if (lines_ > 0) {
            clearAfterLines_ = true;
        }
        ++calls_;
        ++clears_;
    }
    void beep() override {
        ++calls_;
        ++beeps_;
    }
    void pause(int ms) override {
        ++calls_;
        // The rules pause for the switchable 500 (or 0) or a fixed 500, 1000, 2000 or 3000 ms.
        if (ms != 0 && ms != 500 && ms != 1000 && ms != 2000 && ms != 3000) {
            badPause_ = true;
            badPauseMs_ = ms;
        }
    }
    void setMapButtonEnabled(bool enabled) override {
        ++calls_;
        if (enabled) {
            ++buttonOn_;
        } else {
            ++buttonOff_;
        }
    }

    // Forgets the previous entry.
    void Reset() {
        calls_ = lines_ = echoes_ = clears_ = beeps_ = buttonOn_ = buttonOff_ = 0;
        firstCallIsEcho_ = clearAfterLines_ = badPause_ = false;
        badPauseMs_ = 0;
        firstEcho_.clear();
        secondEcho_.clear();
        lastLine_.clear();
        events_.fill(0);
    }

    std::int64_t calls() const { return calls_; }
    std::int64_t lines() const { return lines_; }
    std::int64_t echoes() const { return echoes_; }
    std::int64_t clears() const { return clears_; }
    std::int64_t beeps() const { return beeps_; }
    std::int64_t buttonOn() const { return buttonOn_; }
    std::int64_t buttonOff() const { return buttonOff_; }
    bool firstCallIsEcho() const { return firstCallIsEcho_; }
    bool clearAfterLines() const { return clearAfterLines_; }
    bool badPause() const { return badPause_; }
    int badPauseMs() const { return badPauseMs_; }
    const std::string& firstEcho() const { return firstEcho_; }
    const std::string& secondEcho() const { return secondEcho_; }
    const std::string& lastLine() const { return lastLine_; }
    std::int64_t events(Event event) const { return events_[static_cast<std::size_t>(event)]; }
    bool saw(Event event) const { return events(event) > 0; }

  private:
    void Count(Event event) { ++events_[static_cast<std::size_t>(event)]; }

    // Told apart by their first byte, so that most lines are passed over after one comparison.
    void Classify(std::string_view text) {
        if (text.empty()) {
            return;
        }
        switch (text.front()) {
            case 'V':
                if (text == "Velkommen til Selvarn v.1.0") {
                    Count(Event::Greeting);
                } else if (text == "Viktig melding!") {
                    Count(Event::Bankruptcy);
                } else if (text == "Viktig melding") {
                    Count(Event::DebtRelief);
                }
                return;
            case 'O':
                if (text == "OBS: Prospectorer kan ikke angripe baser!") {
                    Count(Event::Instructions);
                }
                return;
            case 'o':
                if (text == "og er Ruler of the Universe!!!!. Han er dermed vinner!") {
                    Count(Event::Victory);
                }
                return;
            case 'G':
                if (text == "Gratulerer, du slo dem! Du fikk sprengt alle drivhusene deres") {
                    Count(Event::AttackWon);
                }
                return;
            case 'B':
                if (text == "Beklager, men alle jediene dine døde i slaget") {
                    Count(Event::AttackLost);
                } else if (text == "Beklager, du har ikke nok penger til dette") {
                    Count(Event::TakeoverNoMoney);
                }
                return;
            case 'T':
                if (text == "Takk for at du benyttet vårt tilbud") {
                    Count(Event::Takeover);
                }
                return;
            case 'A':
                if (text == "Arbeidere nekter, prøver å kidnappe dem") {
                    Count(Event::WorkersRefused);
                }
                return;
            default:
                // The workers' answer begins with their number.
                if ((text.front() == '-' || (text.front() >= '0' && text.front() <= '9')) &&
                    text.ends_with(" arbeidere takker ja til tilbudet")) {
                    Count(Event::WorkersMoved);
                }
                return;
        }
    }

    std::int64_t calls_ = 0;
    std::int64_t lines_ = 0;
    std::int64_t echoes_ = 0;
    std::int64_t clears_ = 0;
    std::int64_t beeps_ = 0;
    std::int64_t buttonOn_ = 0;
    std::int64_t buttonOff_ = 0;
    bool firstCallIsEcho_ = false;
    bool clearAfterLines_ = false;
    bool badPause_ = false;
    int badPauseMs_ = 0;
    std::string firstEcho_;
    std::string secondEcho_;
    std::string lastLine_;
    std::array<std::int64_t, kEventCount> events_{};
};

// An entry as it can be read in a report: printable ASCII as it is, other bytes as \xNN.
inline std::string Printable(std::string_view entry) {
    constexpr std::size_t kShown = 80;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < entry.size() && i < kShown; ++i) {
        const auto c = static_cast<unsigned char>(entry[i]);
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            text += static_cast<char>(c);
        } else {
            text += "\\x";
            text += kHex[c >> 4];
            text += kHex[c & 0xF];
        }
    }
    if (entry.size() > kShown) {
        text += "... (" + std::to_string(entry.size()) + " bytes)";
    }
    return text;
}

// How often each waiting phase and each event was reached.
struct Tally {
    std::array<std::int64_t, kPhaseCount> phases{};
    std::array<std::int64_t, kEventCount> events{};
    std::int64_t entries = 0;
    std::int64_t starts = 0;
    std::int64_t checks = 0;
};

// The starting holdings, with the given credits.
inline bool HasStartingKit(const Player& p, double credits) {
    return p.Workers == 10 && p.DrillTowers == 3 && p.Lasers == 1 && p.Greenhouses == 5 &&
           p.Rank == 1 && p.Credits == credits && p.Water == 30 && p.Land == 100 &&
           p.SmelterModules == 0 && p.Restaurants == 0 && p.StationModules == 0 && p.Jedi == 5 &&
           p.Transports == 1;
}

// A record nobody has written: an unregistered player, or the unused index 0.
inline bool IsBlankRecord(const Player& p) {
    return p.Name.empty() && p.Credits == 0 && p.DrillTowers == 0 && p.Workers == 0 &&
           p.Greenhouses == 0 && p.Rank == 0 && p.StationModules == 0 && p.Restaurants == 0 &&
           p.Lasers == 0 && p.SmelterModules == 0 && p.Land == 0 && p.NewWorkers == 0 &&
           p.Quitters == 0 && p.GoldFound == 0 && p.MineralsFound == 0 && p.Water == 0 &&
           p.Jedi == 0 && p.Transports == 0;
}

// Whether a waiting phase may follow another within one entry.
inline bool MayFollow(Phase before, Phase after) {
    auto any = [after](std::initializer_list<Phase> phases) {
        for (const Phase p : phases) {
            if (p == after) {
                return true;
            }
        }
        return false;
    };
    switch (before) {
        case Phase::PlayerCount:
            return any({Phase::PlayerCount, Phase::Names});
        case Phase::Names:
            return any({Phase::Names, Phase::YearStart});
        case Phase::YearStart:
            return any({Phase::Trade});
        case Phase::Trade:
            // A choice of 0 runs the year end: the build menu, or a bankruptcy.
            return any({Phase::Trade, Phase::BuyGreenhouses, Phase::SellGreenhouses,
                        Phase::BuyWater, Phase::SellWater, Phase::YearEnd, Phase::Build});
        case Phase::BuyGreenhouses:
        case Phase::SellGreenhouses:
        case Phase::BuyWater:
        case Phase::SellWater:
            // The same question again: an amount out of range, or more than the stock to sell.
            return any({Phase::Trade, before});
        case Phase::YearEnd:
            return any({Phase::YearEnd, Phase::Build});
        case Phase::Build:
            return any({Phase::Trade, Phase::Build, Phase::ConfirmAttack, Phase::TakeoverTarget,
                        Phase::NewGame});
        case Phase::ConfirmAttack:
            return any({Phase::AttackTarget, Phase::Build});
        case Phase::AttackTarget:
            return any({Phase::AttackTarget, Phase::AfterAttack});
        case Phase::AfterAttack:
            return any({Phase::Build});
        case Phase::TakeoverTarget:
            return any({Phase::TakeoverTarget, Phase::Build});
        case Phase::NewGame:
            return any({Phase::PlayerCount});
    }
    return false;  // no phase
}

// Whether the last line written is the question the phase waits for.
inline bool IsPromptOf(Phase phase, std::string_view line) {
    switch (phase) {
        case Phase::PlayerCount:
            return line == "Hvor mangen spillere? (2-6)";
        case Phase::Names:
            return line.starts_with("Hva er ditt navn, spiller ") ||
                   line.starts_with("Hva er dittt navn, spiller ");
        case Phase::YearStart:
            return line.empty();  // the instructions end with an empty line
        case Phase::Trade:
            return line ==
                   "1.Kjøp drivhus  2.Selg drivhus  3.Kjøp vann  4.Selg vann (Skriv 0 for neste)";
        case Phase::BuyGreenhouses:
            return line == "Hvor mangen drivhus vil du kjøpe?";
        case Phase::SellGreenhouses:
            return line == "Hvor mangen drivhus vil du selge?";
        case Phase::BuyWater:
            return line == "Hvor mangen liter vann vil du kjøpe?";
        case Phase::SellWater:
            return line == "Hvor mangen liter vann vil du selge?";
        case Phase::YearEnd:
            return line == "(Trykk Enter for å forsette)";
        case Phase::Build:
            return line == "Hva vil du gjøre? (0 for neste) ";
        case Phase::ConfirmAttack:
            return line.ends_with(" kreditter. Vil du virkelig angrpe? (J eller N)");
        case Phase::AttackTarget:
            return line == "Hvem vil du angripe? Skriv nummer";
        case Phase::AfterAttack:
            return line == "(Trykk Enter)" || line == "(Press Enter)";
        case Phase::TakeoverTarget:
            return line == "Hvem vil du angripe? Skriv inn nummeret!";
        case Phase::NewGame:
            return line == "(Press Enter to play again)";
    }
    return false;  // no phase
}

class InvariantChecker {
  public:
    explicit InvariantChecker(CountingConsole& console) : console_(console) {}

    // Call before every entry (and before a new game is started): remembers the game as it is.
    void Before(const Game& game) {
        console_.Reset();
        phase_ = game.Phase;
        currentPlayer_ = game.CurrentPlayer;
        year_ = game.Year;
        namingPlayer_ = game.NamingPlayer;
        players_ = game.Players;  // reuses its storage from entry to entry
    }

    // After Game_Start: at program start, or New from the menu.
    std::optional<std::string> AfterStart(const Game& game) {
        ++tally_.starts;
        if (console_.echoes() != 0) {
            return "a new game echoed an entry";
        }
        if (!console_.saw(Event::Greeting) ||
            console_.lastLine() != "Hvor mangen spillere? (2-6)") {
            return "a new game did not greet and ask for the number of players";
        }
        if (game.Phase != Phase::PlayerCount || game.CurrentPlayer != 0 || game.Year != 2137) {
            return "a new game did not begin at the number of players, with no player, in 2137";
        }
        return Finish(game);
    }

    // After game.OK(entry, true), the one call the input line makes.
    std::optional<std::string> AfterEntry(const Game& game, std::string_view entry) {
        ++tally_.entries;
        const Phase phase = game.Phase;

        // The dispatcher echoes first, exactly what was typed; at most one nested call follows,
        // with an empty text or the pre-set J or 9.
        if (!console_.firstCallIsEcho() || console_.firstEcho() != entry) {
            return std::string("the entry was not echoed first and as typed");
        }
        if (console_.echoes() > 2) {
            return "a re-entry chain ran past one nested call (" +
                   std::to_string(console_.echoes()) + " echoes)";
        }
        if (console_.echoes() == 2) {
            const std::string& nested = console_.secondEcho();
            const bool ok =
                nested.empty() ||
                (nested == "J" && phase_ == Phase::AttackTarget && phase == Phase::AttackTarget) ||
                (nested == "9" && phase_ == Phase::TakeoverTarget &&
                 phase == Phase::TakeoverTarget);
            if (!ok) {
                return "unexpected re-entry text \"" + nested + "\"";
            }
        }

        // After a bankruptcy the next Enter runs the restarted base's year end, which the
        // starting holdings survive (judged on their own need), and shows the build menu.
        if (phase_ == Phase::YearEnd && phase == Phase::YearEnd) {
            return std::string("a restarted base went bankrupt again");
        }
        // A question stands only while some amount could still answer it: from a stock below
        // -32768 nothing typed can be sold, so a typed amount ends the question. An entry out of
        // any amount's range is asked again, whatever the stock.
        if ((phase == Phase::SellGreenhouses || phase == Phase::SellWater) && phase == phase_ &&
            RoundToInt16(NumericValue(entry))) {
            const Player& current = game.Players[static_cast<std::size_t>(game.CurrentPlayer)];
            const double stock =
                phase == Phase::SellGreenhouses ? current.Greenhouses : current.Water;
            if (stock < -32768) {
                return "held at a question no amount can answer, with a stock of " +
                       std::to_string(stock);
            }
        }

        if (!MayFollow(phase_, phase)) {
            return "phase " + std::to_string(PhaseNumber(phase_)) + " led to phase " +
                   std::to_string(PhaseNumber(phase));
        }

        // Only the Enter after a victory empties the log, before anything else, and it disables
        // the button and greets.
        if (phase_ == Phase::NewGame) {
            if (console_.clears() != 1 || console_.clearAfterLines() || console_.buttonOff() == 0 ||
                !console_.saw(Event::Greeting)) {
                return std::string("the Enter after a victory did not clear, disable and greet");
            }
        } else if (console_.clears() != 0 || console_.saw(Event::Greeting)) {
            return std::string("the log was cleared or a game greeted outside a new game");
        }

        // The Map button is enabled by the year start, and by nothing else.
        const bool yearStart = phase == Phase::Trade && phase_ != Phase::Trade;
        if (yearStart != (console_.buttonOn() > 0)) {
            return std::string(yearStart ? "a turn began without enabling the Map button"
                                         : "the Map button was enabled outside a year start");
        }

        // Every question is asked again after an entry that changed something on screen.
        if (console_.lines() > 0) {
            const bool afterRelief = phase == Phase::Build && console_.saw(Event::DebtRelief) &&
                                     console_.lastLine().empty();
            if (!IsPromptOf(phase, console_.lastLine()) && !afterRelief) {
                return "phase " + std::to_string(PhaseNumber(phase)) + " waits after the line \"" +
                       console_.lastLine() + "\"";
            }
        } else if (phase != phase_) {
            return std::string("the phase changed without a line written");
        }

        // Ranks only rise, except for a restart and a fresh table.
        const bool freshTable = phase_ == Phase::PlayerCount && phase == Phase::Names;
        const bool restarted = console_.saw(Event::Bankruptcy) || console_.saw(Event::DebtRelief);
        if (!freshTable) {
            for (std::size_t i = 1; i < game.Players.size() && i < players_.size(); ++i) {
                const bool own = static_cast<std::int16_t>(i) == game.CurrentPlayer;
                if (game.Players[i].Rank < players_[i].Rank && !(own && restarted)) {
                    return "player " + std::to_string(i) + " fell from rank " +
                           std::to_string(players_[i].Rank) + " to " +
                           std::to_string(game.Players[i].Rank);
                }
            }
            if (auto problem = CheckOthers(game)) {
                return problem;
            }
        }

        // The turn passes on only to the next player, and the year turns with the round.
        if (game.CurrentPlayer != currentPlayer_ && phase != Phase::PlayerCount) {
            const bool wrap = currentPlayer_ >= game.PlayerCount;
            const std::int16_t next =
                wrap ? std::int16_t{1} : static_cast<std::int16_t>(currentPlayer_ + 1);
            const std::int64_t year = wrap && currentPlayer_ != 0 ? year_ + 1 : year_;
            if (game.CurrentPlayer != next || game.Year != year) {
                return "the turn passed from player " + std::to_string(currentPlayer_) + " in " +
                       std::to_string(year_) + " to player " + std::to_string(game.CurrentPlayer) +
                       " in " + std::to_string(game.Year);
            }
        } else if (game.Year != year_ && phase != Phase::PlayerCount) {
            return std::string("the year changed within a turn");
        }

        if (freshTable) {
            registered_ = 0;
        } else if (phase_ == Phase::Names) {
            ++registered_;
        }

        // No base has fewer than no workers: a take-over moves at most the victim's whole ones.
        for (int i = 1; i <= registered_ && i < static_cast<int>(game.Players.size()); ++i) {
            const double workers = game.Players[static_cast<std::size_t>(i)].Workers;
            if (!(workers >= 0)) {
                return "player " + std::to_string(i) + " has " + std::to_string(workers) +
                       " workers";
            }
        }
        return Finish(game);
    }

    const Tally& tally() const { return tally_; }
    // Starts the counts again, as for a game taken up from a save.
    void ClearTally() { tally_ = Tally{}; }

  private:
    // The players whose turn it is not: untouched, but for the one base that an attack or a
    // take-over of this entry struck, and only where the blow falls.
    std::optional<std::string> CheckOthers(const Game& game) const {
        const bool attack = console_.saw(Event::AttackWon);
        const bool takeover = console_.saw(Event::Takeover);
        int struck = 0;
        for (std::size_t i = 1; i < game.Players.size() && i < players_.size(); ++i) {
            const auto number = static_cast<std::int16_t>(i);
            const Player& was = players_[i];
            const Player& now = game.Players[i];
            auto who = [i] { return "player " + std::to_string(i); };
            if (now.Name != was.Name && !(phase_ == Phase::Names && number == namingPlayer_)) {
                return who() + " was renamed";
            }
            if (number == game.CurrentPlayer || number == currentPlayer_ ||
                (phase_ == Phase::Names && number == namingPlayer_)) {
                continue;
            }
            const bool kept = now.Credits == was.Credits && now.DrillTowers == was.DrillTowers &&
                              now.Workers == was.Workers && now.Greenhouses == was.Greenhouses &&
                              now.Rank == was.Rank && now.StationModules == was.StationModules &&
                              now.Restaurants == was.Restaurants && now.Lasers == was.Lasers &&
                              now.SmelterModules == was.SmelterModules && now.Land == was.Land &&
                              now.NewWorkers == was.NewWorkers && now.Quitters == was.Quitters &&
                              now.GoldFound == was.GoldFound &&
                              now.MineralsFound == was.MineralsFound && now.Water == was.Water &&
                              now.Jedi == was.Jedi && now.Transports == was.Transports;
            if (kept) {
                continue;
            }
            if ((!attack && !takeover) || ++struck > 1) {
                return who() + " changed in another player's turn";
            }
            // Both leave the rank, the buildings, the land, the ships and the year's figures.
            const bool untouched =
                now.Rank == was.Rank && now.StationModules == was.StationModules &&
                now.Restaurants == was.Restaurants && now.SmelterModules == was.SmelterModules &&
                now.Land == was.Land && now.Transports == was.Transports &&
                now.NewWorkers == was.NewWorkers && now.Quitters == was.Quitters &&
                now.GoldFound == was.GoldFound && now.MineralsFound == was.MineralsFound;
            const bool blow =
                attack ? now.Greenhouses == 0 && now.Jedi == 0 && now.Workers == was.Workers &&
                             now.DrillTowers == was.DrillTowers && now.Lasers == was.Lasers &&
                             now.Credits == was.Credits / 2 && now.Water == was.Water / 2
                       : now.Jedi == 0 && now.Lasers == 0 && now.Water == 0 &&
                             now.DrillTowers == 0 && now.Credits == 0 &&
                             now.Greenhouses == was.Greenhouses && now.Workers <= was.Workers;
            if (!untouched || !blow) {
                return who() + " was struck beyond what the " +
                       (attack ? std::string("attack") : std::string("take-over")) + " takes";
            }
        }
        return std::nullopt;
    }

    // The checks of the state alone, and the tally.
    std::optional<std::string> Finish(const Game& game) {
        ++tally_.checks;
        if (auto problem = CheckState(game)) {
            return problem;
        }
        ++tally_.phases[static_cast<std::size_t>(PhaseNumber(game.Phase))];
        for (std::size_t e = 0; e < kEventCount; ++e) {
            tally_.events[e] += console_.events(static_cast<Event>(e));
        }
        return std::nullopt;
    }

    std::optional<std::string> CheckState(const Game& game) const {
        const Phase phase = game.Phase;
        const std::int16_t count = game.PlayerCount;
        if (console_.badPause()) {
            return "a pause of " + std::to_string(console_.badPauseMs()) + " ms";
        }
        if (const int number = PhaseNumber(phase); number < 0 || number >= kPhaseCount) {
            return "phase " + std::to_string(number) + " is no phase";
        }
        if (phase == Phase::YearEnd && !console_.saw(Event::Bankruptcy)) {
            return std::string("waiting in the year end without a bankruptcy");
        }
        if (phase == Phase::YearStart && !console_.saw(Event::Instructions)) {
            return std::string("waiting at the year start without the instructions");
        }

        // The table: index 0 unused, then PlayerCount players.
        if (game.Players.empty()) {
            if (count != 0 || phase != Phase::PlayerCount) {
                return std::string("no player table outside the first question");
            }
        } else {
            if (count < 2 || count > 6) {
                return "a table of " + std::to_string(count) + " players";
            }
            if (game.Players.size() != static_cast<std::size_t>(count) + 1) {
                return "a table of " + std::to_string(game.Players.size()) + " records for " +
                       std::to_string(count) + " players";
            }
            if (!IsBlankRecord(game.Players[0])) {
                return std::string("the unused record 0 was written");
            }
        }
        if (game.CurrentPlayer < 0 || game.CurrentPlayer > count) {
            return "current player " + std::to_string(game.CurrentPlayer);
        }
        if (game.NamingPlayer < 0 || game.NamingPlayer > count) {
            return "naming player " + std::to_string(game.NamingPlayer);
        }
        if (game.Year < 2137) {
            return "the year " + std::to_string(game.Year);
        }

        // Who is asked: the player being named, or the player whose turn it is.
        if (phase == Phase::Names) {
            if (game.NamingPlayer != registered_ + 1 || game.CurrentPlayer != 0) {
                return "naming player " + std::to_string(game.NamingPlayer) + " after " +
                       std::to_string(registered_) + " names";
            }
        } else if (phase == Phase::YearStart) {
            if (game.CurrentPlayer != 0 || game.NamingPlayer != 0 || registered_ != count) {
                return std::string("the first turn waits with a player or a name pending");
            }
        } else if (phase != Phase::PlayerCount) {
            if (game.CurrentPlayer < 1 || game.NamingPlayer != 0 || registered_ != count) {
                return "a turn of player " + std::to_string(game.CurrentPlayer) +
                       " with naming player " + std::to_string(game.NamingPlayer);
            }
        }

        // Every double of the state is a number.
        for (const double value :
             {game.WorkerDemand, game.StolenGold, game.GreenhousePrice, game.WaterPrice,
              game.FuelPrice, game.GreenhousesNeeded, game.Amount}) {
            if (!std::isfinite(value)) {
                return std::string("a global is not finite");
            }
        }
        // The turn's prices keep to their ranges while a turn is on.
        if (phase >= Phase::Trade && phase <= Phase::NewGame) {
            if (game.FuelPrice < 10 || game.FuelPrice > 17 || game.GreenhousePrice < 15 ||
                game.GreenhousePrice > 25.5 || game.WaterPrice < 2 || game.WaterPrice > 4) {
                return std::string("a price out of its range");
            }
        }

        const int registered = game.Players.empty() ? 0 : registered_;
        for (int i = 1; i < static_cast<int>(game.Players.size()); ++i) {
            const Player& p = game.Players[static_cast<std::size_t>(i)];
            auto who = [i] { return "player " + std::to_string(i) + ": "; };
            if (i > registered) {
                if (!IsBlankRecord(p)) {
                    return who() + "written before registration";
                }
                continue;
            }
            for (const double value : {p.Credits, p.DrillTowers, p.Workers, p.Greenhouses, p.Land,
                                       p.Quitters, p.GoldFound, p.MineralsFound, p.Water}) {
                if (!std::isfinite(value)) {
                    return who() + "a holding is not finite";
                }
            }
            if (p.Rank < 1 || p.Rank > 14) {
                return who() + "rank " + std::to_string(p.Rank);
            }
            if (p.Restaurants < 0 || p.Restaurants > 4) {
                return who() + std::to_string(p.Restaurants) + " restaurants";
            }
            if (p.StationModules < 0 || p.StationModules > 5) {
                return who() + std::to_string(p.StationModules) + " station modules";
            }
            if (p.SmelterModules < 0 || p.SmelterModules > 5) {
                return who() + std::to_string(p.SmelterModules) + " smelter modules";
            }
            if (p.Land != 100) {
                return who() + "the land changed";
            }
            if (p.Jedi < 0 || p.Lasers < 0 || p.Transports < 1 || p.DrillTowers < 0 ||
                p.NewWorkers < 0 || p.Quitters < 0) {
                return who() + "a count below its least value";
            }
        }

        if (phase >= Phase::Trade && phase <= Phase::NewGame) {
            const Player& current = game.Players[static_cast<std::size_t>(game.CurrentPlayer)];
            if (phase == Phase::YearEnd && !HasStartingKit(current, 200)) {
                return std::string("a bankrupt base did not get the starting holdings");
            }
            if (console_.saw(Event::DebtRelief) &&
                (phase != Phase::Build || !HasStartingKit(current, 100))) {
                return std::string("a relieved base did not get the holdings with 100 credits");
            }
            if (phase == Phase::Build && !(current.Credits >= -1000)) {
                return std::string("the build menu waits with more than 1000 credits of debt");
            }
            if (phase == Phase::NewGame &&
                (!console_.saw(Event::Victory) || current.Rank != 14 || current.Credits < 10000)) {
                return std::string("waiting for a new game without a winner");
            }
        }
        return std::nullopt;
    }

    CountingConsole& console_;
    Tally tally_;
    int registered_ = 0;
    Phase phase_ = Phase::PlayerCount;
    std::int16_t currentPlayer_ = 0;
    std::int64_t year_ = 0;
    std::int16_t namingPlayer_ = 0;
    std::vector<Player> players_;
};

}  // namespace selvarn::check
