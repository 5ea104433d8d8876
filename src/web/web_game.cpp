// The game behind the web page: one Game whose console records what the rules do during one
// entry, in call order, for the page to play back on its own timeline; the built-in random
// generator seeded from the browser's crypto values; the status panel's lines and the colour
// index of the colour dialog.
#include <emscripten/bind.h>
#include <emscripten/emscripten.h>
#include <emscripten/val.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "console.h"
#include "game.h"
#include "numbers.h"
#include "replay.h"
#include "split_mix_random.h"
#include "status.h"

// 32 random bits from the browser: its crypto source, or the clocks where that is missing.
// clang-format off
EM_JS(std::uint32_t, BrowserRandomBits, (), {
    if (typeof crypto !== 'undefined' && crypto.getRandomValues) {
        return crypto.getRandomValues(new Uint32Array(1))[0];
    }
    return ((Date.now() * 1000) ^ (performance.now() * 1e6)) >>> 0;
});
// clang-format on

namespace selvarn {
namespace {

using emscripten::val;

std::uint64_t BrowserSeed() {
    const std::uint64_t high = BrowserRandomBits();
    return high << 32 | BrowserRandomBits();
}

// The built-in generator, started afresh from the browser's random bits where the rules reseed.
class BrowserRandom final : public RandomSource {
  public:
    BrowserRandom() { generator_.emplace(BrowserSeed()); }
    float next() override { return generator_->next(); }
    void reseed() override { generator_.emplace(BrowserSeed()); }

  private:
    std::optional<SplitMixRandom> generator_;
};

// Records every call of one entry as a flat list for the page: kind, argument, kind, argument...
// Kinds are those of the replay's trace: P line, E echo, C clear, B beep, S pause ms, M Map
// button (1 or 0).
class RecordingConsole final : public Console {
  public:
    void printLine(std::string_view text) override { record("P", val(std::string(text))); }
    void echo(std::string_view text) override { record("E", val(std::string(text))); }
    void clearLog() override { record("C", val(0)); }
    void beep() override { record("B", val(0)); }
    void pause(int ms) override { record("S", val(ms)); }
    void setMapButtonEnabled(bool enabled) override { record("M", val(enabled ? 1 : 0)); }

    // The calls recorded since the last take, and a fresh list for the next entry.
    val take() {
        val calls = calls_;
        calls_ = val::array();
        return calls;
    }

  private:
    void record(const std::string& kind, val argument) {
        calls_.call<void>("push", val(kind), argument);
    }

    val calls_ = val::array();
};

// The one game of the page.
class WebGame {
  public:
    // seed: the page's seed parameter, empty for none; a usable one fixes the sequence exactly as
    // selvarn-replay --seed does, anything else leaves the browser-seeded generator.
    WebGame(const std::string& seed, const std::string& decimalSeparator) {
        if (const std::optional<std::uint64_t> fixed = replay::ParseSeed(seed)) {
            random_ = std::make_unique<SplitMixRandom>(*fixed);
            seeded_ = true;
        } else {
            random_ = std::make_unique<BrowserRandom>();
        }
        game_ = std::make_unique<Game>(console_, *random_);
        game_->DecimalSeparator = decimalSeparator;
    }

    bool seeded() const { return seeded_; }

    // The window's load event: the switchable pause on, then the greeting.
    val start() {
        game_->PauseMs = SwitchedPauseMs;
        game_->Game_Start();
        return console_.take();
    }

    // Enter in the input line while the log shows.
    val enter(const std::string& text) {
        game_->OK(text, true);
        return console_.take();
    }

    // The menu item Ny, once the page shows the log again.
    val newGame() {
        game_->NewGame();
        return console_.take();
    }

    // The pause switch's check mark.
    void setPauses(bool on) { game_->PauseMs = on ? SwitchedPauseMs : std::int16_t{0}; }
    int pauseMs() const { return game_->PauseMs; }

    // The status panel's lines for the current player, in order.
    val statusLines() const {
        val lines = val::array();
        for (const std::string& line : StatusLines(*game_)) {
            lines.call<void>("push", val(line));
        }
        return lines;
    }

  private:
    static constexpr std::int16_t SwitchedPauseMs = 500;

    RecordingConsole console_;
    std::unique_ptr<RandomSource> random_;
    std::unique_ptr<Game> game_;
    bool seeded_ = false;
};

// The colour dialog's entry as a palette index 0..15, or -1 for the error box: its numeric value
// rounded to a 16-bit whole number, halves to even.
int ColourIndex(const std::string& entry) {
    const std::optional<std::int16_t> index = RoundToInt16(NumericValue(entry));
    if (!index || *index < 0 || *index > 15) {
        return -1;
    }
    return *index;
}

}  // namespace
}  // namespace selvarn

EMSCRIPTEN_BINDINGS(selvarn_web) {
    using selvarn::WebGame;
    emscripten::class_<WebGame>("WebGame")
        .constructor<const std::string&, const std::string&>()
        .function("seeded", &WebGame::seeded)
        .function("start", &WebGame::start)
        .function("enter", &WebGame::enter)
        .function("newGame", &WebGame::newGame)
        .function("setPauses", &WebGame::setPauses)
        .function("pauseMs", &WebGame::pauseMs)
        .function("statusLines", &WebGame::statusLines);
    emscripten::function("colourIndex", &selvarn::ColourIndex);
}
