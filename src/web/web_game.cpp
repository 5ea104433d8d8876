// The game behind the web page: the session every front end runs, with the built-in random
// generator seeded from the browser's crypto values. The page forwards its input and draws the
// steps handed back, as values; the palette and the line-break rule of the input line.
#include <emscripten/bind.h>
#include <emscripten/emscripten.h>
#include <emscripten/val.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console.h"
#include "name_isolation.h"
#include "numbers.h"
#include "palette.h"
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

// An empty array that no one can change, for every step without lines or seats.
val NoItems() {
    static const val none = val::global("Object").call<val>("freeze", val::array());
    return none;
}

// The JavaScript string of a name of a step's kind, of what it begins or of its target: made once
// for each, as every step carries all three.
template <typename Enum, typename Namer>
val NameOf(Enum value, Namer name) {
    static std::vector<val> names;
    const auto index = static_cast<std::size_t>(value);
    while (names.size() <= index) {
        names.push_back(val(std::string(name(static_cast<Enum>(names.size())))));
    }
    return names[index];
}

// A step as the page takes it: an object with the step's fields by name. kind, begins and target
// are named as StepName, BeginsName and TargetName name them; cut and append are the edit's (the
// characters, UTF-16 code units, cut from the log's front, and the text added); lines is an array
// of texts; seats, on a Computer step, an array of booleans by seat number (index 0 stands for
// no seat), and empty on any other.
val StepValue(const Step& step) {
    val value = val::object();
    value.set("kind", NameOf(step.kind, StepName));
    value.set("text", val(step.text));
    value.set("value", val(step.value));
    value.set("cut", val(step.edit.cut));
    value.set("append", val(step.edit.append));
    val lines = step.lines.empty() ? NoItems() : val::array();
    for (const std::string& line : step.lines) {
        lines.call<void>("push", val(line));
    }
    value.set("lines", lines);
    value.set("target", NameOf(step.target, TargetName));
    value.set("begins", NameOf(step.begins, BeginsName));
    val seats = step.kind == Step::Kind::Computer ? val::array() : NoItems();
    if (step.kind == Step::Kind::Computer) {
        for (const bool seat : step.seats) {
            seats.call<void>("push", val(seat));
        }
    }
    value.set("seats", seats);
    return value;
}

// Steps as the page takes them: an array of step values, in order.
val Values(const Steps& steps) {
    val values = val::array();
    for (const Step& step : steps) {
        values.call<void>("push", StepValue(step));
    }
    return values;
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

    val start() { return Values(session_.start()); }
    val enter(const std::string& text) { return Values(session_.enter(text)); }
    val newGame() { return Values(session_.newGame()); }
    val switchPauses() { return Values(session_.switchPauses()); }
    val mapButton() { return Values(session_.mapButton()); }
    // target: 'background' or 'text', as TargetName names them.
    val chooseColour(const std::string& target) {
        return Values(session_.chooseColour(target == TargetName(ColourTarget::Text)
                                                ? ColourTarget::Text
                                                : ColourTarget::Background));
    }
    val colourEntered(const std::string& entry) { return Values(session_.colourEntered(entry)); }
    val quit() { return Values(session_.quit()); }
    val tick() { return Values(session_.tick()); }
    // Datamaskin > Spiller n.
    val setComputer(int seat, bool on) { return Values(session_.setComputer(seat, on)); }

    bool busy() const { return session_.busy(); }
    int pauseMs() const { return session_.pauses() ? Session::SwitchedPauseMs : 0; }
    int entries() const { return static_cast<int>(session_.entries()); }
    bool underWay() const { return session_.underWay(); }

    // Where the names with direction controls stand in a line, four numbers a name: its begin and
    // end in UTF-16 code units and the isolates that open and close it (see NameSpan), for the
    // page to show each name isolated.
    val nameSpans(const std::string& line) {
        val flat = val::array();
        for (const NameSpan& span : session_.names().spans(Utf16(line))) {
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
};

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
        .function("switchPauses", &WebGame::switchPauses)
        .function("mapButton", &WebGame::mapButton)
        .function("chooseColour", &WebGame::chooseColour)
        .function("colourEntered", &WebGame::colourEntered)
        .function("quit", &WebGame::quit)
        .function("tick", &WebGame::tick)
        .function("setComputer", &WebGame::setComputer)
        .function("busy", &WebGame::busy)
        .function("pauseMs", &WebGame::pauseMs)
        .function("entries", &WebGame::entries)
        .function("underWay", &WebGame::underWay)
        .function("nameSpans", &WebGame::nameSpans);
    emscripten::function("firstLineBreak", &selvarn::WebFirstLineBreak);
    emscripten::function("colourHex", &selvarn::ColourHex);
}
