// A game session as every front end runs it: the game with its random source, the log's text,
// the entries and the menu commands, the pause switch, the status panel's lines, and the colour
// dialog's palette. Each call runs the rules to their end and hands back what they did, call by
// call, for the front end to play back: pauses become waits on its own timeline, so a front end
// never blocks while the rules sleep.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console.h"
#include "game.h"
#include "log.h"
#include "recording_console.h"

namespace selvarn {

class Session {
  public:
    // The switchable pause while the pause switch is on (it is at the start).
    static constexpr std::int16_t SwitchedPauseMs = 500;

    // Plays with `random`; with none, the built-in generator seeded from the clock.
    explicit Session(std::unique_ptr<RandomSource> random = nullptr);

    // The built-in generator fixed at a seed: every run with that seed draws the same values.
    static std::unique_ptr<RandomSource> SeededRandom(std::uint64_t seed);

    // The window's load event: the pause switch on, then the greeting.
    std::vector<ConsoleCall> start();
    // Enter in the input line while the log shows.
    std::vector<ConsoleCall> enter(std::string_view text);
    // The menu item Ny, once the front end shows the log again.
    std::vector<ConsoleCall> newGame();

    // The pause switch's check mark.
    void setPauses(bool on);
    bool pauses() const { return game_.PauseMs != 0; }

    // The separator of the decimal texts, the locale's.
    void setDecimalSeparator(std::string separator) {
        game_.DecimalSeparator = std::move(separator);
    }

    // The status panel's lines for the current player, in order.
    std::vector<std::string> statusLines() const;

    // The log's text as the calls handed out so far have left it.
    const Log& log() const { return log_; }
    // The calls of the entry in hand recorded so far.
    std::size_t recorded() const { return console_.calls().size(); }

    Game& game() { return game_; }
    const Game& game() const { return game_; }

  private:
    Log log_;
    RecordingConsole console_{&log_};
    std::unique_ptr<RandomSource> random_;
    Game game_;
};

// A colour of the colour dialog's palette.
struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

// The 16 colours of the classic PC text palette, by index.
inline constexpr std::array<Rgb, 16> Palette = {{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0x80},
    {0x00, 0x80, 0x00},
    {0x00, 0x80, 0x80},
    {0x80, 0x00, 0x00},
    {0x80, 0x00, 0x80},
    {0x80, 0x80, 0x00},
    {0xC0, 0xC0, 0xC0},
    {0x80, 0x80, 0x80},
    {0x00, 0x00, 0xFF},
    {0x00, 0xFF, 0x00},
    {0x00, 0xFF, 0xFF},
    {0xFF, 0x00, 0x00},
    {0xFF, 0x00, 0xFF},
    {0xFF, 0xFF, 0x00},
    {0xFF, 0xFF, 0xFF},
}};

// A palette colour as CSS writes it, "#rrggbb"; index must be 0..15.
std::string ColourHex(int index);

// The colour dialog's entry as a palette index 0..15: its numeric value rounded to a 16-bit
// whole number, halves to even. Nothing for any other value: the error box.
std::optional<int> ColourIndex(std::string_view entry);

// A seed for the built-in generator: a whole number 0..2^64-1 in decimal digits and nothing
// else, or nothing.
std::optional<std::uint64_t> ParseSeed(std::string_view text);

}  // namespace selvarn
