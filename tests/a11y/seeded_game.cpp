// The game as it starts, but playing the built-in generator at the seed given as its one
// argument: a test plays the same game in selvarn-replay beside it, and knows what the window
// hands a screen reader.
#include <cstdio>
#include <optional>

#include "game_main.h"
#include "numbers.h"
#include "session.h"

int main(int argc, char* argv[]) {
    const std::optional<std::uint64_t> seed =
        argc == 2 ? selvarn::ParseSeed(argv[1]) : std::nullopt;
    if (!seed) {
        std::fprintf(stderr, "usage: %s SEED\n", argv[0]);
        return 2;
    }
    int count = 1;  // the seed is not the toolkit's
    return selvarn::RunGame(count, argv, {}, selvarn::Session::SeededRandom(*seed));
}
