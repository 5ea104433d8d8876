// Writes the entries of a scripted game, one per line, for feeding selvarn-replay by hand or the
// page's benchmark; --turns also writes the numbers (from 0) of the entries that end trading or a
// turn, one per line:
//   selvarn_bench_entries [--seed N] [--count M] [--calm] [--turns FILE] > entries.txt
//   selvarn-replay --trace --seed N < entries.txt > /dev/null
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "player.h"

int main(int argc, char** argv) {
    std::uint64_t seed = 20260101;
    std::size_t count = 200'000;
    selvarn::bench::Style style = selvarn::bench::Style::Mixed;
    const char* turnsPath = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--seed" && i + 1 < argc) {
            seed = std::strtoull(argv[++i], nullptr, 10);
        } else if (arg == "--count" && i + 1 < argc) {
            count = std::strtoull(argv[++i], nullptr, 10);
        } else if (arg == "--calm") {
            style = selvarn::bench::Style::Calm;
        } else if (arg == "--turns" && i + 1 < argc) {
            turnsPath = argv[++i];
        } else {
            std::cerr << "usage: selvarn_bench_entries [--seed N] [--count M] [--calm] "
                         "[--turns FILE]\n";
            return 2;
        }
    }
    std::vector<std::size_t> turnEnds;
    const auto entries =
        selvarn::bench::MakeEntries(seed, count, style, turnsPath ? &turnEnds : nullptr);
    if (turnsPath) {
        std::ofstream turns(turnsPath);
        for (const std::size_t index : turnEnds) {
            turns << index << '\n';
        }
        if (!turns.flush()) {
            std::cerr << "selvarn_bench_entries: cannot write " << turnsPath << '\n';
            return 1;
        }
    }
    std::cout << selvarn::bench::JoinEntries(entries);
    return 0;
}
