// How well and how fast the computer plays: its win rates over seeded two-player games against
// the tests' random player, the benchmarks' scripted player and the three strong opponents of
// opponents.h (the careful player, the raider, the jedi hoarder, the builder), the computer's seat
// alternating between 1 and 2; the share of those games in which the computer's own base falls into
// the debt relief or goes bankrupt; the years an all-computer game of 2, 4 and 6 seats takes to a
// victory, and how often seat 1 wins the two-seat ones; the time it takes to decide an entry; and
// what a screen reader is given while the computer plays (BM_ComputerSpeech): the words per
// computer turn, and the most announcements within a second.
//
// A win is the victory line naming the computer's seat; a game with no victory within 500 years
// is a loss (and, in the all-computer games, counts as never won).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "computer.h"
#include "console.h"
#include "game.h"
#include "opponents.h"
#include "player.h"
#include "random_player.h"
#include "session.h"
#include "split_mix_random.h"
#include "text.h"

namespace {

using selvarn::Game;
using selvarn::Phase;

constexpr std::int64_t kFirstYear = 2137;
constexpr std::int64_t kYearCap = 500;

// Keeps no log; notes the name in a victory line, and the seats that fell into the debt relief
// or went bankrupt.
class VictoryConsole final : public selvarn::Console {
  public:
    void printLine(std::string_view text) override {
        if (game != nullptr && text == "Viktig melding") {
            reliefs.push_back(game->CurrentPlayer);
        }
        if (game != nullptr && text == "Viktig melding!") {
            bankruptcies.push_back(game->CurrentPlayer);
        }
        constexpr std::string_view kStart = "Gratulerer, ";
        constexpr std::string_view kEnd = " har fått over 10 000 kreditter";
        if (text.starts_with(kStart) && text.ends_with(kEnd) &&
            text.size() >= kStart.size() + kEnd.size()) {
            winner =
                std::string(text.substr(kStart.size(), text.size() - kStart.size() - kEnd.size()));
        }
    }
    void echo(std::string_view) override {}
    void clearLog() override {}
    void beep() override {}
    void pause(int) override {}
    void setMapButtonEnabled(bool) override {}

    std::string winner;
    const Game* game = nullptr;
    std::vector<int> reliefs;
    std::vector<int> bankruptcies;
};

// The seats' names: each names its seat, so the victory line tells which seat won.
std::string SeatName(int seat) {
    return "Spiller " + std::to_string(seat);
}

struct Outcome {
    int winner = 0;  // the seat the victory line names; 0 for none within the cap
    std::int64_t years = 0;
    std::vector<int> reliefs;       // the seat of each debt relief
    std::vector<int> bankruptcies;  // the seat of each bankruptcy
};

// The entry for seats the computer does not play.
using Opponent = std::function<std::string(const Game&)>;

// Plays one seeded game of `seats` seats to its victory, or to the year cap. computer[s] tells
// whether seat s is the computer's; every entry the computer decides is timed into `times`.
Outcome PlayGame(std::uint64_t seed, int seats, const std::vector<bool>& computer,
                 const Opponent& opponent, std::vector<double>* times) {
    VictoryConsole console;
    selvarn::SplitMixRandom random(seed);
    Game game(console, random);
    console.game = &game;
    game.PauseMs = 0;  // the pause switch off
    game.Game_Start();
    game.OK(std::to_string(seats), true);
    for (int seat = 1; seat <= seats; ++seat) {
        game.OK(SeatName(seat), true);
    }
    game.OK("", true);  // the Enter after the instructions
    while (game.Phase != Phase::NewGame && game.Year < kFirstYear + kYearCap) {
        const std::optional<int> seat = selvarn::SeatToMove(game);
        std::string entry;
        if (seat && computer[static_cast<std::size_t>(*seat)]) {
            const auto start = std::chrono::steady_clock::now();
            entry = selvarn::ComputerEntry(game);
            const auto end = std::chrono::steady_clock::now();
            if (times != nullptr) {
                times->push_back(std::chrono::duration<double, std::milli>(end - start).count());
            }
        } else {
            entry = opponent(game);
        }
        game.OK(entry, true);
    }
    Outcome outcome;
    for (int seat = 1; seat <= seats; ++seat) {
        if (!console.winner.empty() && console.winner == SeatName(seat)) {
            outcome.winner = seat;
        }
    }
    outcome.years = game.Year - kFirstYear + 1;
    outcome.reliefs = console.reliefs;
    outcome.bankruptcies = console.bankruptcies;
    return outcome;
}

int Games() {
    const char* text = std::getenv("SELVARN_BENCH_COMPUTER_GAMES");
    return text != nullptr ? std::max(2, std::atoi(text)) : 1000;
}

double Percentile(std::vector<double> values, double share) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1));
    return values[index];
}

// Two-player games against an opponent made afresh for each game; the computer's seat
// alternates between 1 and 2.
template <typename MakeOpponent>
void WinRate(benchmark::State& state, MakeOpponent makeOpponent, std::uint64_t firstSeed) {
    const int games = Games();
    int wins = 0;
    int opponentWins = 0;
    int reliefGames = 0;
    int bankruptGames = 0;
    int opponentReliefGames = 0;
    std::vector<double> years;
    std::vector<double> times;
    for (auto _ : state) {
        for (int i = 0; i < games; ++i) {
            const int seat = 1 + i % 2;
            std::vector<bool> computer(3, false);
            computer[static_cast<std::size_t>(seat)] = true;
            const std::uint64_t seed = firstSeed + static_cast<std::uint64_t>(i);
            const Outcome outcome = PlayGame(seed, 2, computer, makeOpponent(seed), &times);
            if (outcome.winner == seat) {
                ++wins;
                years.push_back(static_cast<double>(outcome.years));
            } else if (outcome.winner != 0) {
                ++opponentWins;
            }
            reliefGames += std::ranges::count(outcome.reliefs, seat) > 0 ? 1 : 0;
            bankruptGames += std::ranges::count(outcome.bankruptcies, seat) > 0 ? 1 : 0;
            const int opponentSeat = 3 - seat;
            opponentReliefGames +=
                std::ranges::count(outcome.reliefs, opponentSeat) +
                            std::ranges::count(outcome.bankruptcies, opponentSeat) >
                        0
                    ? 1
                    : 0;
        }
    }
    state.counters["debt_relief_games"] = static_cast<double>(reliefGames) / games;
    state.counters["bankruptcy_games"] = static_cast<double>(bankruptGames) / games;
    state.counters["opponent_relief_games"] = static_cast<double>(opponentReliefGames) / games;
    state.counters["games"] = games;
    state.counters["win_rate"] = static_cast<double>(wins) / games;
    state.counters["opponent_wins"] = opponentWins;
    state.counters["years_to_win_median"] = Percentile(years, 0.5);
    state.counters["entry_p99_ms"] = Percentile(times, 0.99);
}

void BM_ComputerVsRandom(benchmark::State& state) {
    WinRate(
        state,
        [](std::uint64_t seed) {
            auto player = std::make_shared<selvarn::testing::RandomPlayer>(seed * 7919 + 1);
            return Opponent([player](const Game& game) { return player->Entry(game); });
        },
        100000);
}

void BM_ComputerVsScripted(benchmark::State& state) {
    WinRate(
        state,
        [](std::uint64_t) {
            auto player =
                std::make_shared<selvarn::bench::ScriptedPlayer>(selvarn::bench::Style::Mixed);
            return Opponent([player](const Game& game) { return player->Next(game); });
        },
        200000);
}

template <selvarn::bench::Strategy kStrategy>
void BM_ComputerVsStrong(benchmark::State& state) {
    WinRate(
        state,
        [](std::uint64_t) {
            auto player = std::make_shared<selvarn::bench::StrongPlayer>(kStrategy);
            return Opponent([player](const Game& game) { return player->Next(game); });
        },
        400000 + 100000 * static_cast<std::uint64_t>(kStrategy));
}

void BM_ComputerVsCareful(benchmark::State& state) {
    BM_ComputerVsStrong<selvarn::bench::Strategy::Careful>(state);
}
void BM_ComputerVsRaider(benchmark::State& state) {
    BM_ComputerVsStrong<selvarn::bench::Strategy::Raider>(state);
}
void BM_ComputerVsHoarder(benchmark::State& state) {
    BM_ComputerVsStrong<selvarn::bench::Strategy::Hoarder>(state);
}
void BM_ComputerVsBuilder(benchmark::State& state) {
    BM_ComputerVsStrong<selvarn::bench::Strategy::Builder>(state);
}

// Every seat the computer's: the years to the victory, and the time of every entry.
void BM_ComputerAlone(benchmark::State& state) {
    const int seats = static_cast<int>(state.range(0));
    const int games = std::max(2, Games() / 5);
    std::vector<double> years;
    std::vector<double> times;
    int unwon = 0;
    int seatOneWins = 0;
    for (auto _ : state) {
        for (int i = 0; i < games; ++i) {
            const std::vector<bool> computer(static_cast<std::size_t>(seats) + 1, true);
            const Outcome outcome = PlayGame(
                300000 + static_cast<std::uint64_t>(i), seats, computer,
                [](const Game&) { return std::string(); }, &times);
            if (outcome.winner == 0) {
                ++unwon;
                years.push_back(1e9);  // never won
            } else {
                years.push_back(static_cast<double>(outcome.years));
            }
            seatOneWins += outcome.winner == 1 ? 1 : 0;
        }
    }
    state.counters["games"] = games;
    state.counters["unwon"] = unwon;
    state.counters["seat_1_wins"] = static_cast<double>(seatOneWins) / games;
    state.counters["years_to_win_median"] = Percentile(years, 0.5);
    state.counters["years_to_win_p90"] = Percentile(years, 0.9);
    state.counters["entry_p99_ms"] = Percentile(times, 0.99);
    state.counters["entries"] = static_cast<double>(times.size());
}

std::size_t Words(std::string_view line) {
    std::istringstream in{std::string(line)};
    std::size_t words = 0;
    for (std::string word; in >> word;) {
        ++words;
    }
    return words;
}

// What one seeded all-computer game in the session hands a screen reader: the words of each
// computer turn (its seat's entries one after another, with the lines the last of them writes for
// the next seat) in the announcements, and in every line the turn printed (what each showing of
// the log announced before runs of entries were spoken as one and menus heard were left out);
// and the times of the announcements on the session's own clock (its waits), both ways.
struct Speech {
    std::vector<double> turnWords;
    std::vector<double> turnWordsBefore;
    std::vector<double> times;
    std::vector<double> timesBefore;
};

void PlayForSpeech(std::uint64_t seed, int seats, bool pauses, Speech& speech) {
    selvarn::Session session(selvarn::Session::SeededRandom(seed));
    session.start();
    session.enter(std::to_string(seats));
    for (int seat = 1; seat <= seats; ++seat) {
        session.enter(SeatName(seat));
    }
    if (!pauses) {
        session.switchPauses();
    }
    for (int seat = 1; seat <= seats; ++seat) {
        session.setComputer(seat, true);
    }
    double now = 0;
    int turnSeat = 0;
    double words = 0;
    double wordsBefore = 0;
    bool unshown = false;
    const auto endTurn = [&] {
        if (turnSeat != 0) {
            speech.turnWords.push_back(words);
            speech.turnWordsBefore.push_back(wordsBefore);
        }
        words = 0;
        wordsBefore = 0;
    };
    // Before, the log was shown and its new lines announced at each pause and at the end of
    // each entry.
    const auto shownBefore = [&] {
        if (unshown) {
            speech.timesBefore.push_back(now);
            unshown = false;
        }
    };
    const auto take = [&](const selvarn::Steps& steps, std::optional<int> seat) {
        for (const selvarn::Step& step : steps) {
            using Kind = selvarn::Step::Kind;
            if (step.kind == Kind::Begin) {
                shownBefore();
            }
            if (step.kind == Kind::Begin && step.begins == selvarn::Step::Begins::Entry && seat &&
                *seat != turnSeat) {
                endTurn();
                turnSeat = *seat;
            } else if (step.kind == Kind::Edit) {
                std::string_view append = step.edit.append;
                for (std::size_t at = append.find("\r\n"); at != std::string_view::npos;
                     at = append.find("\r\n")) {
                    append.remove_prefix(at + 2);
                    const std::string_view line = append.substr(0, append.find("\r\n"));
                    if (!selvarn::BlankLine(line)) {
                        wordsBefore += static_cast<double>(Words(line));
                        unshown = true;
                    }
                }
            } else if (step.kind == Kind::Announce) {
                speech.times.push_back(now);
                for (const std::string& line : step.lines) {
                    words += static_cast<double>(Words(line));
                }
            } else if (step.kind == Kind::Wait) {
                shownBefore();
                now += step.value;
            }
        }
        shownBefore();
    };
    take(session.enter(""), std::nullopt);  // the Enter after the instructions
    for (int ticks = 0; session.waiting() && ticks < 1000000; ++ticks) {
        // A tick that ends the computer's pause runs the entry of the seat the game waits for.
        const std::optional<int> seat = selvarn::SeatToMove(session.game());
        take(session.tick(), seat);
    }
    endTurn();
}

// The most of `times` (sorted) within any second.
double PeakPerSecond(const std::vector<double>& times) {
    std::size_t peak = 0;
    std::size_t first = 0;
    for (std::size_t last = 0; last < times.size(); ++last) {
        while (times[last] - times[first] >= 1000) {
            ++first;
        }
        peak = std::max(peak, last - first + 1);
    }
    return static_cast<double>(peak);
}

// Two-seat games with the pauses on for the words of a turn; six-seat games with the pauses off
// and on for the announcements a second.
void BM_ComputerSpeech(benchmark::State& state) {
    const int games = std::max(2, Games() / 20);
    Speech turns;
    double peak = 0;
    double peakBefore = 0;
    for (auto _ : state) {
        for (int i = 0; i < games; ++i) {
            PlayForSpeech(400000 + static_cast<std::uint64_t>(i), 2, true, turns);
            for (const bool pauses : {false, true}) {
                Speech six;
                PlayForSpeech(500000 + static_cast<std::uint64_t>(i), 6, pauses, six);
                peak = std::max(peak, PeakPerSecond(six.times));
                peakBefore = std::max(peakBefore, PeakPerSecond(six.timesBefore));
            }
        }
    }
    state.counters["games"] = games;
    state.counters["turns"] = static_cast<double>(turns.turnWords.size());
    state.counters["computer_turn_words"] = Percentile(turns.turnWords, 0.5);
    state.counters["computer_turn_words_p90"] = Percentile(turns.turnWords, 0.9);
    state.counters["computer_turn_words_before"] = Percentile(turns.turnWordsBefore, 0.5);
    state.counters["computer_turn_words_before_p90"] = Percentile(turns.turnWordsBefore, 0.9);
    state.counters["sr_announcements_per_s_peak"] = peak;
    state.counters["sr_announcements_per_s_peak_before"] = peakBefore;
}

BENCHMARK(BM_ComputerVsRandom)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComputerVsScripted)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComputerVsCareful)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComputerVsRaider)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComputerVsHoarder)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComputerVsBuilder)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComputerAlone)->Arg(2)->Arg(4)->Arg(6)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComputerSpeech)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
