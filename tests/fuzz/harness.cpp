// The fuzz harness: one game per input, the invariants after every entry.
#include "harness.h"

#include <algorithm>
#include <string_view>

#include "game.h"

namespace selvarn::fuzz {
RunResult RunInput(const std::uint8_t* data, std::size_t size) {
    const auto* end = data + size;
    const auto* split = std::find(data, end, std::uint8_t{0});
    const std::string_view entries(reinterpret_cast<const char*>(data),
                                   static_cast<std::size_t>(split - data));
    const std::size_t randomOffset =
        split == end ? size : static_cast<std::size_t>(split - data) + 1;

    check::CountingConsole console;
    ByteRandom random(data + randomOffset, size - randomOffset);
    Game game(console, random);
    check::InvariantChecker checker(console);
    RunResult result;

    checker.Before(game);
    game.PauseMs = 500;
    game.Game_Start();
    if (auto problem = checker.AfterStart(game)) {
        result.violation = "at the start: " + *problem;
        result.tally = checker.tally();
        return result;
    }

    std::size_t start = 0;
    std::int64_t number = 0;
    while (start < entries.size() && number < kMaxEntries) {
        const std::size_t newline = entries.find('\n', start);
        const std::size_t stop = newline == std::string_view::npos ? entries.size() : newline;
        const std::string_view entry = entries.substr(start, stop - start);
        start = stop + 1;
        ++number;

        const int phase = PhaseNumber(game.Phase);
        checker.Before(game);
        game.OK(entry, true);
        if (auto problem = checker.AfterEntry(game, entry)) {
            result.violation = "entry " + std::to_string(number) + " \"" + check::Printable(entry) +
                               "\" in phase " + std::to_string(phase) + ": " + *problem;
            break;
        }
    }
    result.tally = checker.tally();
    return result;
}

}  // namespace selvarn::fuzz
