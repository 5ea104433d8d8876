// The soak run: a long stream of random but plausible play through the rules, with the fuzz
// target's invariants checked after every entry.
//
// Two seeded SplitMix streams drive it, one for the game's own draws and one for the entries, so
// every run with the same arguments plays the same games. The driver reads the phase and types
// what a player might: trade choices and amounts, build choices (attacks and take-overs when the
// rank allows), J or N, target numbers good and bad, and now and then junk. Between entries it
// sometimes pushes a player (rank and money for attacks and take-overs, the conditions of all
// thirteen promotions, debt, a base about to lose its workers) so that every rare road of the
// game is travelled many times, and it sometimes starts a new game or flips the pause switch as
// the window's menus do.
//
// Usage: selvarn_soak [entries [seed]]   (default: 1000000 entries, seed 2137)
// Fails (exit status 1) on a broken invariant, on a phase or event never reached, and on peak
// memory that grew by 1 MiB or more between the 10 000th entry and the last.
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console.h"
#include "game.h"
#include "invariants.h"
#include "random_player.h"
#include "session.h"
#include "split_mix_random.h"

namespace {

using namespace selvarn;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

constexpr std::int64_t kEarlyMark = 10000;
constexpr long kGrowthLimitKiB = 1024;
// Entries in one phase that count as stuck; the driver's answers leave every phase far sooner.
constexpr std::int64_t kStuckLimit = 200;

long PeakRssKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;  // kilobytes on Linux
}

struct Pushes {
    std::int64_t rank = 0;
    std::int64_t promotion = 0;
    std::int64_t debt = 0;
    std::int64_t workers = 0;
    std::int64_t newGames = 0;
    std::int64_t pauseSwitch = 0;
};

int Run(std::int64_t entryCount, std::uint64_t seed) {
    check::CountingConsole console;
    SplitMixRandom gameRandom(seed);
    testing::RandomPlayer driver(seed ^ 0x5EEDF00DULL);
    Game game(console, gameRandom);
    check::InvariantChecker checker(console);
    Pushes pushes;

    const auto started = std::chrono::steady_clock::now();
    checker.Before(game);
    game.PauseMs = Session::SwitchedPauseMs;
    game.Game_Start();
    if (auto problem = checker.AfterStart(game)) {
        std::printf("FAIL at the start: %s\n", problem->c_str());
        return 1;
    }

    long rssEarly = 0;
    std::optional<Phase> lastPhase;
    std::int64_t samePhase = 0;
    std::optional<std::string> forced;
    for (std::int64_t n = 1; n <= entryCount; ++n) {
        // The window's menus: a new game, the pause switch.
        if (driver.Chance(0.0002)) {
            ++pushes.newGames;
            forced.reset();
            checker.Before(game);
            game.NewGame();
            if (auto problem = checker.AfterStart(game)) {
                std::printf("FAIL at new game before entry %lld: %s\n", static_cast<long long>(n),
                            problem->c_str());
                return 1;
            }
        }
        if (driver.Chance(0.0005)) {
            ++pushes.pauseSwitch;
            game.PauseMs = game.PauseMs == 0 ? std::int16_t{500} : std::int16_t{0};
        }

        // Pushes, between entries, into the rare corners of the game.
        if (!forced && game.CurrentPlayer >= 1 && game.Phase == Phase::Build) {
            Player& p = game.Current();
            if (driver.Chance(0.004)) {
                ++pushes.rank;  // attacks and take-overs
                if (p.Rank < 8) {
                    p.Rank = 8;
                }
                p.Credits += 6000;
            } else if (driver.Chance(0.001)) {
                ++pushes.promotion;  // every row of the ladder at once, and the money to win
                p.Workers = 1000 + driver.Below(50);
                p.Restaurants = 4;
                p.DrillTowers = 8 + driver.Below(3);
                if (p.Credits < 12000) {
                    p.Credits = 12000;
                }
                forced = "0";
            } else if (driver.Chance(0.001)) {
                ++pushes.debt;
                p.Credits = -2000 - driver.Below(50000);
                forced = "5";  // a purchase shows the menu again, with its debt test
            }
        } else if (!forced && game.CurrentPlayer >= 1 && game.Phase == Phase::Trade &&
                   driver.Chance(0.0015)) {
            ++pushes.workers;  // no food and one worker: the year end loses them all
            Player& p = game.Current();
            p.Workers = 1;
            p.Greenhouses = 0;
            forced = "0";
        }

        // Liveness: a player who types sensible answers moves on.
        if (game.Phase == lastPhase) {
            if (++samePhase > kStuckLimit) {
                std::printf("FAIL: stuck in phase %d for %lld entries, up to entry %lld\n",
                            PhaseNumber(game.Phase), static_cast<long long>(samePhase),
                            static_cast<long long>(n));
                return 1;
            }
        } else {
            lastPhase = game.Phase;
            samePhase = 0;
        }

        const std::string entry = forced ? *forced : driver.Entry(game);
        forced.reset();
        const int phase = PhaseNumber(game.Phase);
        checker.Before(game);
        game.OK(entry, true);
        if (auto problem = checker.AfterEntry(game, entry)) {
            std::printf("FAIL at entry %lld \"%s\" in phase %d: %s\n", static_cast<long long>(n),
                        check::Printable(entry).c_str(), phase, problem->c_str());
            return 1;
        }
        if (n == kEarlyMark) {
            rssEarly = PeakRssKiB();
        }
    }
    const long rssLate = PeakRssKiB();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    const check::Tally& tally = checker.tally();
    std::printf("entries           %lld\n", static_cast<long long>(tally.entries));
    std::printf("invariant checks  %lld\n", static_cast<long long>(tally.checks));
    std::printf("new games         %lld (%lld from the menu)\n",
                static_cast<long long>(tally.starts), static_cast<long long>(pushes.newGames));
    std::printf(
        "pushes            rank %lld, promotion %lld, debt %lld, workers %lld, pause "
        "switch %lld\n",
        static_cast<long long>(pushes.rank), static_cast<long long>(pushes.promotion),
        static_cast<long long>(pushes.debt), static_cast<long long>(pushes.workers),
        static_cast<long long>(pushes.pauseSwitch));
    bool ok = true;
    for (std::size_t p = 0; p < tally.phases.size(); ++p) {
        std::printf("phase %2zu          %lld\n", p, static_cast<long long>(tally.phases[p]));
        if (tally.phases[p] == 0) {
            std::printf("FAIL: phase %zu never reached\n", p);
            ok = false;
        }
    }
    for (std::size_t e = 0; e < tally.events.size(); ++e) {
        std::printf("%-26s %lld\n", std::string(check::kEventNames[e]).c_str(),
                    static_cast<long long>(tally.events[e]));
        if (tally.events[e] == 0) {
            std::printf("FAIL: %s never happened\n", std::string(check::kEventNames[e]).c_str());
            ok = false;
        }
    }
    std::printf("peak RSS          %ld KiB after %lld entries, %ld KiB after %lld\n", rssEarly,
                static_cast<long long>(kEarlyMark), rssLate, static_cast<long long>(entryCount));
    std::printf("seconds           %.2f\n", seconds);

    if (entryCount >= kEarlyMark) {
        if (kAddressSanitizer) {
            std::printf("memory growth not judged: AddressSanitizer holds freed memory back\n");
        } else if (rssLate - rssEarly >= kGrowthLimitKiB) {
            std::printf("FAIL: peak memory grew by %ld KiB\n", rssLate - rssEarly);
            ok = false;
        }
    }
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::int64_t entries = 1000000;
    std::uint64_t seed = 2137;
    if (argc > 1) {
        entries = std::strtoll(argv[1], nullptr, 10);
    }
    if (argc > 2) {
        seed = std::strtoull(argv[2], nullptr, 10);
    }
    if (argc > 3 || entries < 1) {
        std::fprintf(stderr, "usage: selvarn_soak [entries [seed]]\n");
        return 2;
    }
    return Run(entries, seed);
}
