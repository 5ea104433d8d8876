// The game as it starts, but playing the built-in generator at the seed given as its first
// argument: a test plays the same game in selvarn-replay beside it, and knows what the window
// hands a screen reader. A second argument, when given, is the longest any pause may last in
// milliseconds, so that a long game's own pauses (an attack's seconds) part its lines as they do
// but pass sooner.
#include <algorithm>
#include <cstdio>
#include <optional>

#include "game_main.h"
#include "numbers.h"
#include "session.h"

int main(int argc, char* argv[]) {
    const std::optional<std::uint64_t> seed =
        argc == 2 || argc == 3 ? selvarn::ParseSeed(argv[1]) : std::nullopt;
    const std::optional<std::uint64_t> longest =
        argc == 3 ? selvarn::ParseSeed(argv[2]) : std::optional<std::uint64_t>(3000);
    if (!seed || !longest || *longest > 3000) {
        std::fprintf(stderr, "usage: %s SEED [LONGEST-PAUSE-MS]\n", argv[0]);
        return 2;
    }
    const int cap = static_cast<int>(*longest);
    int count = 1;  // the seed is not the toolkit's
    return selvarn::RunGame(
        count, argv,
        [cap](selvarn::Form1& form) {
            form.setPauseLength([cap](int ms) { return std::min(ms, cap); });
        },
        selvarn::Session::SeededRandom(*seed));
}
