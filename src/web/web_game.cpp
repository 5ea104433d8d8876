// The game behind the web page: the session every front end runs, its calls handed to the page
// to play back on its own timeline, with the built-in random generator seeded from the browser's
// crypto values; the status panel's lines, the palette and the line-break rule of the input
// line.
#include <emscripten/bind.h>
#include <emscripten/emscripten.h>
#include <emscripten/val.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "console.h"
#include "name_isolation.h"
#include "session.h"
#include "split_mix_random.h"
#include "text.h"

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

// An entry's calls as one flat list for the page, four items a call: the kind, its argument, the
// characters (UTF-16 code units) it cut from the log's front and the text it appended to the log.
// Kinds are those of the replay's trace: P line, E echo, C clear, B beep, S pause ms, M Map
// button (1 or 0); the argument is the text of P and E, the number of S and M, else 0.
val Flat(const std::vector<ConsoleCall>& calls) {
    val flat = val::array();
    for (const ConsoleCall& call : calls) {
        const bool text =
            call.kind == ConsoleCall::Kind::Line || call.kind == ConsoleCall::Kind::Echo;
        flat.call<void>("push", val(std::string(1, static_cast<char>(call.kind))),
                        text ? val(call.text) : val(call.value), val(call.edit.cut),
                        val(call.edit.append));
    }
    return flat;
}

// The one game of the page.
class WebGame {
  public:
    // seed: the page's seed parameter, empty for none; a usable one fixes the sequence exactly as
    // selvarn-replay --seed does, anything else leaves the browser-seeded generator.
    WebGame(const std::string& seed, const std::string& decimalSeparator)
        : session_(MakeRandom(seed)) {
        session_.setDecimalSeparator(decimalSeparator);
    }

    bool seeded() const { return seeded_; }

    val start() { return Flat(session_.start()); }
    val enter(const std::string& text) { return Flat(session_.enter(text)); }
    val newGame() { return Flat(session_.newGame()); }

    void setPauses(bool on) { session_.setPauses(on); }
    int pauseMs() const { return session_.game().PauseMs; }

    // The status panel's lines for the current player, in order.
    val statusLines() const {
        val lines = val::array();
        for (const std::string& line : session_.statusLines()) {
            lines.call<void>("push", val(line));
        }
        return lines;
    }

    // Where the names with direction controls stand in a line, four numbers a name: its begin and
    // end in UTF-16 code units and the isolates that open and close it (see NameSpan), for the
    // page to show each name isolated.
    val nameSpans(const std::string& line) {
        names_.noteNames(session_.game());
        val flat = val::array();
        for (const NameSpan& span : names_.spans(Utf16(line))) {
            flat.call<void>("push", val(span.begin), val(span.end), val(span.opens),
                            val(span.closes));
        }
        return flat;
    }

  private:
    std::unique_ptr<RandomSource> MakeRandom(const std::string& seed) {
        if (const std::optional<std::uint64_t> fixed = ParseSeed(seed)) {
            seeded_ = true;
            return Session::SeededRandom(*fixed);
        }
        return std::make_unique<BrowserRandom>();
    }

    bool seeded_ = false;
    Session session_;
    NameIsolation names_;
};

// The colour dialog's entry as a palette index 0..15, or -1 for the error box.
int WebColourIndex(const std::string& entry) {
    return ColourIndex(entry).value_or(-1);
}

// Where the first line break of a text stands, in UTF-16 code units, or -1 when it has none.
int WebFirstLineBreak(const std::string& text) {
    const std::size_t at = FirstLineBreak(Utf16(text));
    return at == std::u16string_view::npos ? -1 : static_cast<int>(at);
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
        .function("statusLines", &WebGame::statusLines)
        .function("nameSpans", &WebGame::nameSpans);
    emscripten::function("colourIndex", &selvarn::WebColourIndex);
    emscripten::function("firstLineBreak", &selvarn::WebFirstLineBreak);
    emscripten::function("colourHex", &selvarn::ColourHex);
}
