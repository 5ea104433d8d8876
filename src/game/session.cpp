// The game session every front end runs.
#include "session.h"

#include <charconv>
#include <utility>

#include "numbers.h"
#include "split_mix_random.h"
#include "status.h"

namespace selvarn {

Session::Session(std::unique_ptr<RandomSource> random)
    : random_(random ? std::move(random) : std::make_unique<SplitMixRandom>()),
      game_(console_, *random_) {}

std::unique_ptr<RandomSource> Session::SeededRandom(std::uint64_t seed) {
    return std::make_unique<SplitMixRandom>(seed, true);
}

std::vector<ConsoleCall> Session::start() {
    game_.PauseMs = SwitchedPauseMs;
    game_.Game_Start();
    return console_.take();
}

std::vector<ConsoleCall> Session::enter(std::string_view text) {
    game_.OK(text, true);
    return console_.take();
}

std::vector<ConsoleCall> Session::newGame() {
    game_.NewGame();
    return console_.take();
}

void Session::setPauses(bool on) {
    game_.PauseMs = on ? SwitchedPauseMs : std::int16_t{0};
}

std::vector<std::string> Session::statusLines() const {
    return StatusLines(game_);
}

std::string ColourHex(int index) {
    static constexpr char Digits[] = "0123456789abcdef";
    const Rgb& colour = Palette.at(static_cast<std::size_t>(index));
    std::string hex = "#";
    for (const std::uint8_t part : {colour.red, colour.green, colour.blue}) {
        hex += Digits[part >> 4];
        hex += Digits[part & 0xF];
    }
    return hex;
}

std::optional<int> ColourIndex(std::string_view entry) {
    const std::optional<std::int16_t> index = RoundToInt16(NumericValue(entry));
    if (!index || *index < 0 || *index >= static_cast<int>(Palette.size())) {
        return std::nullopt;
    }
    return *index;
}

std::optional<std::uint64_t> ParseSeed(std::string_view text) {
    std::uint64_t seed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seed);
    if (error != std::errc{} || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return seed;
}

}  // namespace selvarn
