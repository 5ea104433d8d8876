// The scripted table: what four players type, turn after turn.
#include "player.h"

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <iterator>

#include "build_menu.h"
#include "session.h"
#include "split_mix_random.h"

namespace selvarn::bench {
namespace {

// A turn's trades: a choice of the trade menu, each but the last followed by its amount.
constexpr std::array<std::array<std::int16_t, 4>, 5> kTradePlans = {{
    {1, 3, 0, -1},
    {3, 0, -1, -1},
    {0, -1, -1, -1},
    {1, 2, 4, 0},
    {3, 1, 0, -1},
}};

// A turn's purchases in the build menu, ending with 0 (end of turn).
constexpr std::array<std::array<std::int16_t, 5>, 6> kBuildPlans = {{
    {2, 6, 7, 0, -1},
    {1, 5, 0, -1, -1},
    {3, 0, -1, -1, -1},
    {4, 6, 0, -1, -1},
    {0, -1, -1, -1, -1},
    {8, 1, 2, 9, 0},
}};

// What a choice of the build menu costs; nothing for 0, the end of the turn.
double BuildCost(std::int16_t choice) {
    // Choices count from 1 and the table from 0, so choice 1 reads kBuildMenu[0]; the range check
    // keeps 0 and the -1 padding from indexing outside it.
    return choice >= 1 && choice <= static_cast<std::int16_t>(std::size(kBuildMenu))
               ? kBuildMenu[static_cast<std::size_t>(choice) - 1].price
               : 0;
}

constexpr std::array<std::string_view, 6> kNames = {"Astrid", "Bjørn",  "Kari",
                                                    "Ola",    "Sigrid", "Trond"};

std::string Whole(double value) {
    return std::to_string(static_cast<long long>(std::llround(value)));
}

}  // namespace

// Call it once for each entry the game takes: in the trade and build phases each call moves on
// through the turn's plan, so a second call for the same prompt would skip an item.
std::string ScriptedPlayer::Next(const Game& game) {
    switch (game.Phase) {
        case Phase::PlayerCount:
            return "4";
        case Phase::Names:
            return std::string(
                kNames[static_cast<std::size_t>(game.NamingPlayer - 1) % kNames.size()]);
        case Phase::Trade:
            return Trade(game);
        case Phase::BuyGreenhouses:
        case Phase::SellGreenhouses:
        case Phase::BuyWater:
        case Phase::SellWater: {
            const Player& player = game.Players[static_cast<std::size_t>(game.CurrentPlayer)];
            double amount = 0;
            double price = 0;
            double reserve = 200;
            if (game.Phase == Phase::BuyGreenhouses) {
                // Aims at three more than needed: with 10 needed and 8 owned it asks for 5. With
                // plenty in hand it still asks for 1.
                amount = std::clamp(game.GreenhousesNeeded - player.Greenhouses + 3, 1.0, 200.0);
                price = game.GreenhousePrice;
                reserve = -500;  // food comes first, on credit if need be
            } else if (game.Phase == Phase::BuyWater) {
                amount =
                    std::clamp(player.Workers * player.DrillTowers + 5 - player.Water, 5.0, 400.0);
                price = game.WaterPrice;
            } else if (game.Phase == Phase::SellGreenhouses) {
                // Sells only from a surplus: with 10 needed, 14 owned sells 2 and leaves 12, which
                // is just enough for Trade not to put a purchase first.
                amount = player.Greenhouses > game.GreenhousesNeeded + 3 ? 2 : 0;
            } else {
                amount = player.Water > 40 ? 10 : 0;
            }
            // Cuts a purchase to what keeps the reserve: with 500 credits, a price of 30 and a
            // reserve of 200, 15 units become 10. The floor at 0 covers credits already below the
            // reserve.
            if (style_ == Style::Calm && price * amount > player.Credits - reserve) {
                amount = std::max(0.0, std::floor((player.Credits - reserve) / price));
            }
            return Whole(amount);
        }
        case Phase::Build:
            return Build(game);
        case Phase::ConfirmAttack:
            return "J";
        case Phase::AttackTarget:
        case Phase::TakeoverTarget:
            return OtherBase(game);
        case Phase::AfterAttack:
        case Phase::YearStart:
        case Phase::YearEnd:
        case Phase::NewGame:
            return "";
    }
    return "";  // no phase
}

std::string ScriptedPlayer::Trade(const Game& game) {
    // Trade runs once for each trade choice, so a changed year or player marks a new turn. The
    // build plan is rewound here too, so Build relies on Trade having been called earlier in the
    // turn.
    if (game.Year != seenYear_ || game.CurrentPlayer != seenPlayer_) {
        seenYear_ = game.Year;
        seenPlayer_ = game.CurrentPlayer;
        ++turn_;
        buildStep_ = 0;
        // Feed the workers first: short of greenhouses, they quit.
        const Player& player = game.Players[static_cast<std::size_t>(game.CurrentPlayer)];
        tradePlan_.clear();
        if (player.Greenhouses < game.GreenhousesNeeded + 2) {
            tradePlan_.push_back(1);
        }
        // The closing 0 and the padding are left out, and a 1 is taken only as the first item, so
        // a purchase put in front is not repeated: {1, 3, 0, -1} still gives 1, 3.
        for (const std::int16_t choice : kTradePlans[turn_ % kTradePlans.size()]) {
            if (choice > 0 && !(choice == 1 && !tradePlan_.empty())) {
                tradePlan_.push_back(choice);
            }
        }
        tradeStep_ = 0;
    }
    // Once the plan is used up the answer is 0, which ends trading.
    const std::int16_t choice = tradeStep_ < tradePlan_.size() ? tradePlan_[tradeStep_++] : 0;
    return Whole(choice);
}

std::string ScriptedPlayer::Build(const Game& game) {
    const Player& player = game.Players[static_cast<std::size_t>(game.CurrentPlayer)];
    // Halving turn_ changes the build plan every second turn while the trade plan changes every
    // turn, so the two pair up differently: turns 2 and 3 share build plan 1 but trade by plans 2
    // and 3.
    const auto& plan = kBuildPlans[(turn_ / 2) % kBuildPlans.size()];
    std::int16_t choice = 0;
    if (buildStep_ < plan.size() && plan[buildStep_] >= 0) {
        choice = plan[buildStep_++];
    }
    const bool offered = (choice != 8 || player.Rank >= 2) && (choice != 9 || player.Rank >= 8);
    // Mixed ignores the price; Calm buys only if 200 credits remain, so an item costing 300 needs
    // 500.
    const bool wanted = style_ == Style::Mixed ? offered
                                               : choice != 8 && choice != 9 &&
                                                     BuildCost(choice) <= player.Credits - 200;
    if (choice != 0 && !wanted) {
        // The recursion ends because buildStep_ has already moved on and a 0 is never skipped. At
        // rank 1 in Mixed, {8, 1, 2, 9, 0} comes out as 1, 2, 0.
        return Build(game);  // skip it: the next item of the plan, or at last the end of the turn
    }
    return Whole(choice);
}

std::string ScriptedPlayer::OtherBase(const Game& game) {
    // The next seat, wrapping round: with four players, 2 picks 3 and 4 picks 1.
    std::int16_t target = static_cast<std::int16_t>(game.CurrentPlayer % game.PlayerCount + 1);
    return Whole(target);
}

bool EndsTradingOrTurn(const Game& game, std::string_view entry) {
    return entry == "0" && (game.Phase == Phase::Trade || game.Phase == Phase::Build);
}

// Plays a real session alongside, since each entry depends on the state the earlier ones led to.
std::vector<std::string> MakeEntries(std::uint64_t seed, std::size_t count, Style style,
                                     std::vector<std::size_t>* turnEnds) {
    Session session(Session::SeededRandom(seed));
    session.start();
    session.setPauses(false);
    const Game& game = session.game();
    ScriptedPlayer player(style);
    std::vector<std::string> entries;
    entries.reserve(count);
    while (entries.size() < count) {
        entries.push_back(player.Next(game));
        // Must come before the entry is played, because the test reads the phase the entry
        // answers.
        if (turnEnds && EndsTradingOrTurn(game, entries.back())) {
            turnEnds->push_back(entries.size() - 1);
        }
        session.enter(entries.back());
        while (session.waiting()) {
            session.tick();  // the fixed pauses (an attack, a debt relief) end at once here
        }
    }
    return entries;
}

std::string JoinEntries(const std::vector<std::string>& entries) {
    std::string text;
    for (const std::string& entry : entries) {
        text += entry;
        // Empty entries become blank lines, so a bare Enter is kept and line numbers match entry
        // indices.
        text += '\n';
    }
    return text;
}

std::int64_t ResidentKiB() {
    std::ifstream statm("/proc/self/statm");
    std::int64_t size = 0;
    std::int64_t resident = 0;
    // The first two fields count pages: 1500 resident pages of 4096 bytes give 6000 KiB. If the
    // file cannot be read the result is 0.
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

std::int64_t HeapInUseKiB() {
    const struct mallinfo2 info = mallinfo2();
    // Large blocks that malloc maps directly are counted in hblkhd and not in uordblks, so both
    // are needed.
    return static_cast<std::int64_t>((info.uordblks + info.hblkhd) / 1024);
}

}  // namespace selvarn::bench
