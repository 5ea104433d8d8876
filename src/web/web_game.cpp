// The game behind the web page: the session every front end runs, with the built-in random
// generator seeded from the browser's crypto values. The page forwards its input and draws the
// steps handed back; the palette and the line-break rule of the input line.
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
#include "web_steps.h"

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

// Steps as one flat list for the page, five items a step: its kind's letter, a text, a number,
// and the characters (UTF-16 code units) an edit cuts from the log's front and the text it
// appends. Kinds: L log edit, V show the log, A announce (the lines joined by LF), B beep, M Map
// button (1 or 0), P view (0 log, 1 panel; the caption, and the panel's text as the edit's
// text), S pause switch (1 or 0), C clear the input line, R restore (the text), N begin (what),
// K ask a colour (the target's letter), F colour (target, index), E colour error, Q quit,
// D the Datamaskin menu (the digits of the seats checked; the seats open), W wait (ms).
val Flat(const Steps& steps) {
    using Kind = Step::Kind;
    val flat = val::array();
    for (const Step& step : steps) {
        char letter = 'L';
        std::string text;
        std::string append;
        int number = step.value;
        switch (step.kind) {
            case Kind::Edit:
                letter = 'L';
                append = step.edit.append;
                break;
            case Kind::Show:
                letter = 'V';
                break;
            case Kind::Announce:
                letter = 'A';
                for (std::size_t i = 0; i < step.lines.size(); ++i) {
                    text += i == 0 ? "" : "\n";
                    text += step.lines[i];
                }
                break;
            case Kind::Beep:
                letter = 'B';
                break;
            case Kind::MapButton:
                letter = 'M';
                break;
            case Kind::View:
                letter = 'P';
                text = step.text;
                append = PanelText(step.lines);
                break;
            case Kind::Pauses:
                letter = 'S';
                break;
            case Kind::ClearInput:
                letter = 'C';
                break;
            case Kind::RestoreInput:
                letter = 'R';
                text = step.text;
                break;
            case Kind::Begin:
                letter = 'N';
                text = step.text;
                break;
            case Kind::AskColour:
                letter = 'K';
                text = std::string(1, static_cast<char>(step.target));
                break;
            case Kind::Colour:
                letter = 'F';
                text = std::string(1, static_cast<char>(step.target));
                break;
            case Kind::ColourError:
                letter = 'E';
                break;
            case Kind::Quit:
                letter = 'Q';
                break;
            case Kind::Computer:
                letter = 'D';
                text = step.text;
                break;
            case Kind::Wait:
                letter = 'W';
                break;
        }
        flat.call<void>("push", val(std::string(1, letter)), val(text), val(number),
                        val(step.edit.cut), val(append));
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
    val switchPauses() { return Flat(session_.switchPauses()); }
    val mapButton() { return Flat(session_.mapButton()); }
    // target: 'B' the background, 'T' the text.
    val chooseColour(const std::string& target) {
        return Flat(
            session_.chooseColour(target == "T" ? ColourTarget::Text : ColourTarget::Background));
    }
    val colourEntered(const std::string& entry) { return Flat(session_.colourEntered(entry)); }
    val quit() { return Flat(session_.quit()); }
    val tick() { return Flat(session_.tick()); }
    // Datamaskin > Spiller n.
    val setComputer(int seat, bool on) { return Flat(session_.setComputer(seat, on)); }

    bool busy() const { return session_.busy(); }
    int pauseMs() const { return session_.pauses() ? Session::SwitchedPauseMs : 0; }
    int entries() const { return static_cast<int>(session_.entries()); }
    bool underWay() const { return session_.underWay(); }

    // Where the names with direction controls stand in a line, four numbers a name: its begin and
    // end in UTF-16 code units and the isolates that open and close it (see NameSpan), for the
    // page to show each name isolated.
    val nameSpans(const std::string& line) { return NameSpans(names_, session_.game(), line); }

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

}  // namespace

emscripten::val FlatSteps(const Steps& steps) {
    return Flat(steps);
}

emscripten::val NameSpans(NameIsolation& names, const Game& game, const std::string& line) {
    names.noteNames(game);
    val flat = val::array();
    for (const NameSpan& span : names.spans(Utf16(line))) {
        flat.call<void>("push", val(span.begin), val(span.end), val(span.opens), val(span.closes));
    }
    return flat;
}

namespace {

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
