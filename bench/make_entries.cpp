// Writes the entries of a scripted game, one per line, for feeding selvarn-replay by hand:
//   selvarn_bench_entries [--seed N] [--count M] [--calm] > entries.txt
//   selvarn-replay --trace --seed N < entries.txt > /dev/null
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

#include "player.h"

int main(int argc, char** argv) {
    std::uint64_t seed = 20260101;
    std::size_t count = 200'000;
    selvarn::bench::Style style = selvarn::bench::Style::Mixed;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--seed" && i + 1 < argc) {
            seed = std::strtoull(argv[++i], nullptr, 10);
        } else if (arg == "--count" && i + 1 < argc) {
            count = std::strtoull(argv[++i], nullptr, 10);
        } else if (arg == "--calm") {
            style = selvarn::bench::Style::Calm;
        } else {
            std::cerr << "usage: selvarn_bench_entries [--seed N] [--count M] [--calm]\n";
            return 2;
        }
    }
    std::cout << selvarn::bench::JoinEntries(selvarn::bench::MakeEntries(seed, count, style));
    return 0;
}
