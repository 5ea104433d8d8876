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

// The player at the keyboard.
class Driver {
  public:
    explicit Driver(std::uint64_t seed) : random_(seed) {}

    double Uniform() { return double{random_.next()}; }
    bool Chance(double p) { return Uniform() < p; }
    // 0..n-1.
    int Below(int n) {
        const int value = static_cast<int>(Uniform() * n);
        return value < n ? value : n - 1;
    }
    template <typename T, std::size_t N>
    const T& Pick(const T (&items)[N]) {
        return items[Below(static_cast<int>(N))];
    }

    // An entry nobody means: letters, nothing, numbers too large or too small to be read as
    // such, other scripts, broken UTF-8, control characters, long lines.
    std::string Junk() {
        static constexpr std::string_view kJunk[] = {
            "",
            "abc",
            "J",
            "n",
            "ja",
            "Hei!",
            "1e999999999",
            "-1D400",
            "9e18",
            "1e-999",
            "-0",
            "&HFFFFFFFFFFFFFFFFFFFFFFFF",
            "&O777777",
            "&h1F",
            "-&H10",
            "- 3",
            "12 3",
            "1,5",
            "2.5",
            ".5",
            "+4",
            "1E",
            "1e+2",
            "3d1",
            "\t3",
            "3\r",
            "\x08",
            "Æøå",
            "\xd9\xa3",      // an Arabic-Indic digit
            "\xef\xbc\x92",  // a full-width 2
            "\xff\xfe\x80",  // no UTF-8 at all
            "\xe2\x82\xac"
            "100",  // a euro sign before a number
            "32768",
            "-32769",
            "4294967297",
            "0.000000000000000000000000000001",
        };
        switch (Below(8)) {
            case 0:
                return std::string(static_cast<std::size_t>(1 + Below(3000)), '9');
            case 1: {
                std::string line(static_cast<std::size_t>(1 + Below(4000)), 'x');
                line[0] = static_cast<char>('0' + Below(10));
                return line;
            }
            case 2: {
                std::string line;
                const int length = 1 + Below(40);
                for (int i = 0; i < length; ++i) {
                    line += static_cast<char>(1 + Below(255));
                }
                return line;
            }
            default:
                return std::string(Pick(kJunk));
        }
    }

    std::string Entry(const Game& game) {
        const auto& players = game.Players;
        const Player* current =
            game.CurrentPlayer >= 1 && static_cast<std::size_t>(game.CurrentPlayer) < players.size()
                ? &players[static_cast<std::size_t>(game.CurrentPlayer)]
                : nullptr;
        switch (game.Phase) {
            case Phase::PlayerCount:
                return Chance(0.85) ? std::to_string(2 + Below(5)) : Junk();
            case Phase::Names: {
                static constexpr std::string_view kNames[] = {
                    "Ola",        "Kari",    "Per",
                    "Åse Øvrebø", "",        " Leif ",
                    "Mari-Ann",   "DJ 3000", "Ruler of the Universe!!!!",
                    "J",          "9",
                };
                if (Chance(0.05)) {
                    return std::string(static_cast<std::size_t>(100 + Below(200)), 'N');
                }
                return Chance(0.9) ? std::string(Pick(kNames)) : Junk();
            }
            case Phase::YearStart:
            case Phase::YearEnd:
            case Phase::AfterAttack:
            case Phase::NewGame:
                return Chance(0.9) ? std::string() : Junk();
            case Phase::Trade: {
                const int roll = Below(100);
                if (roll < 40) {
                    return "0";
                }
                if (roll < 88) {
                    return std::to_string(1 + Below(4));
                }
                return Junk();
            }
            case Phase::BuyGreenhouses:
            case Phase::BuyWater: {
                const int roll = Below(100);
                if (roll < 80) {
                    return std::to_string(Below(40));
                }
                if (roll < 88) {
                    return std::to_string(-Below(10));
                }
                if (roll < 92) {
                    return Chance(0.5) ? "-30000" : "32767";
                }
                return Junk();
            }
            case Phase::SellGreenhouses:
            case Phase::SellWater: {
                const double stock = current == nullptr                     ? 0
                                     : game.Phase == Phase::SellGreenhouses ? current->Greenhouses
                                                                            : current->Water;
                if (stock < 0 && Chance(0.8)) {
                    // Only an amount no larger than a negative stock can be sold.
                    const double most = std::floor(stock) - Below(3);
                    return std::to_string(static_cast<int>(most < -32768 ? -32768 : most));
                }
                if (Chance(0.9)) {
                    const double most = stock < 0 ? 0 : stock > 1000 ? 1000 : stock;
                    return std::to_string(Below(static_cast<int>(most) + 4));
                }
                return Junk();
            }
            case Phase::Build: {
                const int roll = Below(100);
                const std::int16_t rank = current == nullptr ? 0 : current->Rank;
                if (roll < 30) {
                    return "0";
                }
                if (roll < 75) {
                    return std::to_string(1 + Below(7));
                }
                if (roll < 87) {
                    return rank > 1 || Chance(0.2) ? "8" : "0";
                }
                if (roll < 95) {
                    return rank > 7 || Chance(0.2) ? "9" : "0";
                }
                return Junk();
            }
            case Phase::ConfirmAttack: {
                static constexpr std::string_view kAnswers[] = {"J", "J", "J",  "J",  "j",
                                                                "j", "N", " J", "JA", ""};
                return Chance(0.95) ? std::string(Pick(kAnswers)) : Junk();
            }
            case Phase::AttackTarget:
            case Phase::TakeoverTarget:
                return Target(game);
        }
        return Junk();  // no phase
    }

  private:
    // A base's number: mostly another player's, sometimes the player's own, sometimes none.
    std::string Target(const Game& game) {
        const int count = game.PlayerCount;
        const int roll = Below(100);
        if (roll < 70) {
            int target = 1 + Below(count - 1);
            if (target >= game.CurrentPlayer) {
                ++target;
            }
            return std::to_string(target);
        }
        if (roll < 80) {
            return std::to_string(game.CurrentPlayer);
        }
        static constexpr std::string_view kNone[] = {"0", "-1", "1.5", "7", "base", "", "2e0x"};
        if (roll < 85) {
            return std::to_string(count + 1);
        }
        return Chance(0.8) ? std::string(Pick(kNone)) : Junk();
    }

    SplitMixRandom random_;
};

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
    SplitMixRandom gameRandom(seed, true);
    Driver driver(seed ^ 0x5EEDF00DULL);
    Game game(console, gameRandom);
    check::InvariantChecker checker(console);
    Pushes pushes;

    const auto started = std::chrono::steady_clock::now();
    checker.Before(game);
    game.PauseMs = 500;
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
