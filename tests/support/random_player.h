// The random-play driver of the soak runs: entries a player might type, phase by phase.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "game.h"
#include "split_mix_random.h"

namespace selvarn::testing {

// A player at the keyboard who reads the phase and types what a player might: trade choices and
// amounts, build choices (attacks and take-overs when the rank allows), J or N, target numbers
// good and bad, and now and then junk of every kind (numbers too large or too small, other
// scripts, broken UTF-8, control characters, long lines). Seeded, so the same seed types the same
// entries against the same game.
class RandomPlayer {
  public:
    explicit RandomPlayer(std::uint64_t seed) : random_(seed) {}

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

}  // namespace selvarn::testing
