// The game session every front end runs.
#include "session.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "computer.h"
#include "numbers.h"
#include "split_mix_random.h"
#include "status.h"

namespace selvarn {

namespace {

// Turns front-end input into ordered lists of steps to draw. Input that may run now goes through
// take() to run(), which calls the game; play() then fetches the recorded console calls and
// playOn() turns them into steps up to the next pause. While a pause, the colour question or the
// computer's wait is open, input given to take() queues in waiting_. tick() or colourEntered()
// then carries on, and runWaiting() works through the queue. The flags playing_, asking_ and
// computerWait_ decide whether anything further may run.
Step Make(Step::Kind kind, int value = 0) {
    Step step;
    step.kind = kind;
    step.value = value;
    return step;
}

Step Make(Step::Kind kind, std::string text) {
    Step step;
    step.kind = kind;
    step.text = std::move(text);
    return step;
}

// The caption names the view the button leads to, not the one showing: "&Text" over the panel,
// "&Map" over the log.
Step ViewStep(bool panel, std::vector<std::string> lines = {}) {
    Step step = Make(Step::Kind::View, panel ? 1 : 0);
    step.text = panel ? Session::TextCaption : Session::MapCaption;
    step.lines = std::move(lines);
    return step;
}

// The next code point of UTF-8 text from `at` on, moving `at` past it; a byte that begins no
// well-formed sequence counts as itself.
char32_t NextCodePoint(std::string_view text, std::size_t& at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char first = byte(at);
    // The top bits of the first byte give the length of the sequence. A byte that can't begin one
    // falls through to 1.
    const std::size_t length = first < 0x80           ? 1
                               : (first >> 5) == 0x6  ? 2
                               : (first >> 4) == 0xE  ? 3
                               : (first >> 3) == 0x1E ? 4
                                                      : 1;
    // The bounds check comes before any later byte is read, so a sequence cut off at the end of
    // the text yields its first byte alone.
    if (length == 1 || at + length > text.size()) {
        ++at;
        return first;
    }
    // The mask keeps the payload bits of the first byte: 0x1F, 0x0F or 0x07 for lengths 2, 3 and
    // 4. For E2 80 89 the point goes from 0x2 to 0x80 to 0x2009, which WhiteSpace() accepts.
    char32_t point = first & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        // Only the first byte is used up here, so the bytes after it are read afresh as possible
        // beginnings.
        if ((byte(at + i) & 0xC0) != 0x80) {
            ++at;
            return first;
        }
        point = point << 6 | (byte(at + i) & 0x3F);
    }
    at += length;
    return point;
}

// Unicode's white space.
bool WhiteSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

void AppendJson(std::string_view text, std::string& out) {
    static constexpr char Hex[] = "0123456789abcdef";
    out += '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (byte < 0x20) {
            out += "\\u00";
            out += Hex[byte >> 4];
            out += Hex[byte & 0xF];
        } else {
            out += c;
        }
    }
    out += '"';
}

void AppendJson(const std::vector<std::string>& lines, std::string& out) {
    out += '[';
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            out += ',';
        }
        AppendJson(lines[i], out);
    }
    out += ']';
}

const char* TargetName(ColourTarget target) {
    return target == ColourTarget::Background ? "background" : "text";
}

}  // namespace

bool BlankLine(std::string_view line) {
    // NextCodePoint() moves `at` on by at least one byte, so the loop ends. An empty line never
    // enters it and counts as blank.
    for (std::size_t at = 0; at < line.size();) {
        const auto byte = static_cast<unsigned char>(line[at]);
        if (byte > 0x20 && byte < 0x80) {
            return false;  // the common case: an ASCII character that is no white space
        }
        if (!WhiteSpace(NextCodePoint(line, at))) {
            return false;
        }
    }
    return true;
}

// The game is built on console_ and *random_, so both must stay declared ahead of game_ in the
// class: members are initialised in that order, whatever the order written here.
Session::Session(std::unique_ptr<RandomSource> random)
    : random_(random ? std::move(random) : std::make_unique<SplitMixRandom>()),
      game_(console_, *random_) {}

std::unique_ptr<RandomSource> Session::SeededRandom(std::uint64_t seed) {
    return std::make_unique<SplitMixRandom>(seed);
}

Steps Session::start() {
    Steps steps;
    ended_ = false;
    game_.PauseMs = SwitchedPauseMs;
    steps.push_back(Make(Step::Kind::Pauses, 1));
    panel_ = false;
    steps.push_back(ViewStep(false));
    // Set before the game's calls are played, since one of those may enable the button.
    mapEnabled_ = false;
    steps.push_back(Make(Step::Kind::MapButton, 0));
    steps.push_back(Make(Step::Kind::Begin, std::string("new")));
    game_.Game_Start();
    seatsOpen_ = std::clamp<int>(game_.PlayerCount, 0, 6);  // the items start as the state is
    play(steps);
    runWaiting(steps);
    return steps;
}

Steps Session::enter(std::string_view text) {
    // While something runs, an entry is accepted even with the panel up, because the panel may be
    // gone by the time its turn comes. If it isn't, run() hands the text back with a RestoreInput
    // step.
    if (ended_ || (!busy() && panel_)) {
        return {};  // Enter does nothing while the panel shows: the line keeps its text
    }
    // The line is free for the next entry at once; this one runs in its turn.
    Steps steps;
    steps.push_back(Make(Step::Kind::ClearInput));
    take({Input::Kind::Entry, std::string(text)}, steps);
    return steps;
}

Steps Session::newGame() {
    Steps steps;
    take({Input::Kind::NewGame, {}}, steps);
    return steps;
}

Steps Session::switchPauses() {
    Steps steps;
    take({Input::Kind::Pauses, {}}, steps);
    return steps;
}

Steps Session::mapButton() {
    Steps steps;
    take({Input::Kind::Map, {}}, steps);
    return steps;
}

Steps Session::chooseColour(ColourTarget target) {
    Steps steps;
    take({Input::Kind::Colour, {}, target}, steps);
    return steps;
}

Steps Session::colourEntered(std::string_view entry) {
    Steps steps;
    // An answer nobody asked for is dropped, which also covers a dialog closed after quit().
    if (!asking_) {
        return steps;
    }
    asking_ = false;
    if (const std::optional<int> index = ColourIndex(entry)) {
        Step step = Make(Step::Kind::Colour, *index);
        step.target = asked_;
        steps.push_back(std::move(step));
    } else {
        steps.push_back(Make(Step::Kind::ColourError));
    }
    // Input queued behind the question can run now that asking_ is off.
    runWaiting(steps);
    return steps;
}

// Drops what was playing, the lines not yet announced and the queued input, then sets ended_,
// which take(), enter() and setComputer() check. With the wait flags off, a late tick() gives no
// steps. The seats given to the computer are kept.
Steps Session::quit() {
    calls_.clear();
    next_ = 0;
    playing_ = false;
    waitingTick_ = false;
    computerWait_ = false;
    asking_ = false;
    unspoken_.clear();
    waiting_.clear();
    ended_ = true;
    return {Make(Step::Kind::Quit)};
}

Steps Session::tick() {
    Steps steps;
    if (!waiting()) {
        return steps;  // no wait runs: a timer that fired late, after Avslutt
    }
    if (computerWait_) {
        // Cleared first, since runWaiting() does nothing while it is set, and the queue would stay
        // stuck.
        computerWait_ = false;
        if (computerToMove()) {  // not when the seat was given back meanwhile
            runComputer(steps);
        }
        runWaiting(steps);
        return steps;
    }
    // Only the wait is over: playing_ stays on, and playOn() resumes at the call after the pause.
    waitingTick_ = false;
    playOn(steps);
    runWaiting(steps);
    return steps;
}

// Takes the calls straight from the console, so play() finds none of them later and no steps
// arise. The log has still changed.
std::vector<ConsoleCall> Session::recordStart() {
    game_.PauseMs = SwitchedPauseMs;
    game_.Game_Start();
    return console_.take();
}

std::vector<ConsoleCall> Session::recordEntry(std::string_view text) {
    ++entries_;
    game_.OK(text, true);
    return console_.take();
}

void Session::setPauses(bool on) {
    // There is no separate flag for the switch: pauses() reads a zero PauseMs as off.
    game_.PauseMs = on ? SwitchedPauseMs : std::int16_t{0};
}

std::vector<std::string> Session::statusLines() const {
    return StatusLines(game_);
}

void Session::take(Input input, Steps& steps) {
    if (ended_) {
        return;
    }
    if (busy()) {
        waiting_.push_back(std::move(input));
        return;
    }
    run(input, steps);
    runWaiting(steps);
}

// Takes effect at once, even while something plays, instead of queueing through take(). If the
// computer's wait is already running, tick() checks the seat again before typing anything.
Steps Session::setComputer(int seat, bool on) {
    Steps steps;
    if (ended_ || seat < 1 || seat > seatsOpen_) {
        return steps;  // a disabled item, or the program has ended
    }
    computer_[static_cast<std::size_t>(seat)] = on;
    computerStep(steps);
    if (!busy()) {
        runWaiting(steps);  // the seat's prompt may be the one the game waits at
    }
    return steps;
}

// Index 0 of the array is unused, and the range check keeps any other number from reading outside
// it.
bool Session::computer(int seat) const {
    return seat >= 1 && seat <= 6 && computer_[static_cast<std::size_t>(seat)];
}

// An open panel holds the computer back, just as it holds back a person's Enter.
bool Session::computerToMove() const {
    const std::optional<int> seat = SeatToMove(game_);
    return !panel_ && seat && computer(*seat);
}

// Follows the same path as a typed entry in run(), but without a ClearInput step, so text a person
// has begun typing stays in the line.
void Session::runComputer(Steps& steps) {
    const std::string entry = ComputerEntry(game_);
    ++entries_;
    underWay_ = true;
    steps.push_back(Make(Step::Kind::Begin, std::string("entry")));
    game_.OK(entry, true);
    followSeats(steps);
    play(steps);
}

void Session::computerStep(Steps& steps) {
    // The clamp keeps the count within the seats that computer_ has room for and that one digit
    // can name.
    seatsOpen_ = std::clamp<int>(game_.PlayerCount, 0, 6);
    Step step = Make(Step::Kind::Computer, seatsOpen_);
    for (int seat = 1; seat <= 6; ++seat) {
        if (computer_[static_cast<std::size_t>(seat)]) {
            step.text += static_cast<char>('0' + seat);
        }
    }
    steps.push_back(std::move(step));
}

// Adds a step only when the number of open seats has changed, for instance from 0 to 3 after an
// entry sets the number of players. It is called before play(), so the menu step precedes the
// entry's edits.
void Session::followSeats(Steps& steps) {
    if (std::clamp<int>(game_.PlayerCount, 0, 6) != seatsOpen_) {
        computerStep(steps);
    }
}

void Session::runWaiting(Steps& steps) {
    // What runs next, once nothing plays or asks: the oldest input that waits. While the
    // computer has the move, commands still run in their turn, but typed entries wait for the
    // next prompt a person answers; the computer's entry comes after its pause.
    while (!playing_ && !asking_ && !computerWait_) {
        if (computerToMove()) {
            // The oldest command overtakes typed entries ahead of it. With an entry, a Map click
            // and another entry waiting, the click runs first and the entries keep their order.
            const auto command = std::find_if(waiting_.begin(), waiting_.end(), [](const Input& i) {
                return i.kind != Input::Kind::Entry;
            });
            if (command == waiting_.end()) {
                computerWait_ = true;
                // Sent even when PauseMs is 0, because the computer's entry runs only from tick().
                steps.push_back(Make(Step::Kind::Wait, game_.PauseMs));
                return;
            }
            // Moved out before the erase, which destroys the queued element.
            const Input input = std::move(*command);
            waiting_.erase(command);
            run(input, steps);
            // The command may have opened the panel, begun a new game or asked for a colour, so
            // the conditions are checked afresh.
            continue;
        }
        if (waiting_.empty()) {
            return;
        }
        const Input input = std::move(waiting_.front());
        waiting_.pop_front();
        run(input, steps);
    }
}

void Session::run(const Input& input, Steps& steps) {
    switch (input.kind) {
        case Input::Kind::Entry:
            // The text goes back to the input line and isn't counted as an entry, as the rules
            // never saw it.
            if (panel_) {
                steps.push_back(Make(Step::Kind::RestoreInput, input.text));
                return;
            }
            ++entries_;
            underWay_ = true;
            steps.push_back(Make(Step::Kind::Begin, std::string("entry")));
            game_.OK(input.text, true);
            followSeats(steps);
            play(steps);
            return;
        case Input::Kind::NewGame:
            // Back to the log first, or the new game could never be played: the button is
            // disabled by the rules and Enter does nothing while the panel shows.
            if (panel_) {
                panel_ = false;
                steps.push_back(ViewStep(false));
            }
            underWay_ = false;
            steps.push_back(Make(Step::Kind::Begin, std::string("new")));
            game_.NewGame();
            play(steps);
            return;
        case Input::Kind::Pauses:
            // A switch made while calls play takes its turn after them, and pauses already
            // recorded keep their length.
            setPauses(!pauses());
            steps.push_back(Make(Step::Kind::Pauses, pauses() ? 1 : 0));
            return;
        case Input::Kind::Map:
            // mapEnabled_ follows the MapButton calls as playOn() draws them, so this is the state
            // the front end shows.
            if (!mapEnabled_) {
                return;  // a click that waited does nothing once the button is disabled
            }
            panel_ = !panel_;
            if (!panel_) {
                steps.push_back(ViewStep(false));
                return;
            }
            {
                // The panel gets every line, blank ones included, while the announcement gets only
                // those with something to say. The spoken lines are copied before `lines` is moved
                // into the view step.
                std::vector<std::string> lines = statusLines();
                std::vector<std::string> spoken;
                for (const std::string& line : lines) {
                    if (!BlankLine(line)) {
                        spoken.push_back(line);
                    }
                }
                steps.push_back(Make(Step::Kind::Begin, std::string("panel")));
                steps.push_back(ViewStep(true, std::move(lines)));
                if (!spoken.empty()) {
                    Step announce = Make(Step::Kind::Announce);
                    announce.lines = std::move(spoken);
                    steps.push_back(std::move(announce));
                }
            }
            return;
        case Input::Kind::Colour: {
            // Stops runWaiting() and makes later input queue until colourEntered() is called.
            asking_ = true;
            asked_ = input.target;
            Step step = Make(Step::Kind::AskColour);
            step.target = input.target;
            steps.push_back(std::move(step));
            return;
        }
    }
}

void Session::play(Steps& steps) {
    calls_ = console_.take();
    next_ = 0;
    playing_ = true;
    // Each call gives at most one step, apart from a pause that ends the run with up to three:
    // show, announce and wait. The end of the calls adds up to two, so either way size + 2 is
    // enough.
    steps.reserve(steps.size() + calls_.size() + 2);
    playOn(steps);
}

void Session::playOn(Steps& steps) {
    while (next_ < calls_.size()) {
        // next_ moves on before the call is handled, so a return at a pause resumes after it. No
        // call is visited twice, which is why its text and edit can be moved out.
        ConsoleCall& call = calls_[next_++];
        switch (call.kind) {
            case ConsoleCall::Kind::Line:
                if (!BlankLine(call.text)) {
                    unspoken_.push_back(std::move(call.text));
                }
                steps.emplace_back().edit = std::move(call.edit);  // an Edit step
                break;
            case ConsoleCall::Kind::Echo:
                steps.emplace_back().edit = std::move(call.edit);
                break;
            case ConsoleCall::Kind::Clear:
                // Lines wiped before they were announced are not spoken.
                unspoken_.clear();
                steps.emplace_back().edit = std::move(call.edit);
                break;
            case ConsoleCall::Kind::Beep:
                steps.push_back(Make(Step::Kind::Beep));
                break;
            case ConsoleCall::Kind::MapButton:
                mapEnabled_ = call.value != 0;
                steps.push_back(Make(Step::Kind::MapButton, call.value));
                break;
            case ConsoleCall::Kind::Pause:
                // A pause of 0, as when the switch is off, is skipped without a step, and the
                // calls on both sides of it are shown together.
                if (call.value > 0) {
                    // The lines before the pause are shown and spoken while it lasts.
                    show(steps);
                    steps.push_back(Make(Step::Kind::Wait, call.value));
                    waitingTick_ = true;
                    // playing_ stays true across the return, so input arriving during the wait is
                    // queued.
                    return;
                }
                break;
        }
    }
    calls_.clear();
    next_ = 0;
    playing_ = false;
    show(steps);
}

void Session::show(Steps& steps) {
    steps.push_back(Make(Step::Kind::Show));
    if (!unspoken_.empty()) {
        Step& announce = steps.emplace_back();
        announce.kind = Step::Kind::Announce;
        // Read before the move, which takes the buffer and its capacity along.
        const std::size_t room = unspoken_.capacity();
        announce.lines = std::move(unspoken_);
        unspoken_ = {};
        unspoken_.reserve(room);  // the next entry's lines, most likely as many
    }
}

std::string PanelText(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += '\n';
        text += line;
    }
    return text;
}

// Free text is written as JSON, so spaces, quotes and line breaks in it can't break the single
// line. The text of Begin goes in bare because run() and start() only give it fixed single words.
std::string StepLine(const Step& step) {
    using Kind = Step::Kind;
    std::string line;
    switch (step.kind) {
        case Kind::Edit:
            line = "edit " + std::to_string(step.edit.cut) + ' ';
            AppendJson(step.edit.append, line);
            break;
        case Kind::Show:
            line = "show";
            break;
        case Kind::Announce:
            line = "announce ";
            AppendJson(step.lines, line);
            break;
        case Kind::Beep:
            line = "beep";
            break;
        case Kind::MapButton:
            line = "map " + std::to_string(step.value);
            break;
        case Kind::View:
            line = step.value != 0 ? "view panel " : "view log ";
            AppendJson(step.text, line);
            if (step.value != 0) {
                line += ' ';
                AppendJson(step.lines, line);
            }
            break;
        case Kind::Pauses:
            line = "pauses " + std::to_string(step.value);
            break;
        case Kind::ClearInput:
            line = "clear-input";
            break;
        case Kind::RestoreInput:
            line = "restore-input ";
            AppendJson(step.text, line);
            break;
        case Kind::Begin:
            line = "begin " + step.text;
            break;
        case Kind::AskColour:
            line = std::string("ask-colour ") + TargetName(step.target);
            break;
        case Kind::Colour:
            line =
                std::string("colour ") + TargetName(step.target) + ' ' + std::to_string(step.value);
            break;
        case Kind::ColourError:
            line = "colour-error";
            break;
        case Kind::Quit:
            line = "quit";
            break;
        case Kind::Computer:
            line = "computer " + std::to_string(step.value) + ' ';
            AppendJson(step.text, line);
            break;
        case Kind::Wait:
            line = "wait " + std::to_string(step.value);
            break;
    }
    return line;
}

std::string ColourHex(int index) {
    static constexpr char Digits[] = "0123456789abcdef";
    // at() throws std::out_of_range for an index outside the palette; a negative one becomes a
    // huge unsigned number and throws too.
    const Rgb& colour = Palette.at(static_cast<std::size_t>(index));
    std::string hex = "#";
    for (const std::uint8_t part : {colour.red, colour.green, colour.blue}) {
        // Each byte gives two digits, high half first: 0xC0 becomes "c0", so index 7 reads
        // "#c0c0c0".
        hex += Digits[part >> 4];
        hex += Digits[part & 0xF];
    }
    return hex;
}

std::optional<int> ColourIndex(std::string_view entry) {
    const std::optional<std::int16_t> index = RoundToInt16(NumericValue(entry));
    // The range is checked after rounding, so a value that rounds to 16 is refused.
    if (!index || *index < 0 || *index >= static_cast<int>(Palette.size())) {
        return std::nullopt;
    }
    return *index;
}

std::optional<std::uint64_t> ParseSeed(std::string_view text) {
    std::uint64_t seed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seed);
    // from_chars stops at the first character that is no digit, so "12a" reads 12 but ends early
    // and is refused. A sign, a leading space or a number past 64 bits gives nothing as well.
    if (error != std::errc{} || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return seed;
}

}  // namespace selvarn
