// A game session as every front end runs it: the game with its random source, the log's text,
// the pause switch, the status panel and the colour dialog's rule, and the whole timeline of
// what the rules do. A front end hands over its input as it comes (entries, menu commands, the
// Map button); the session runs each in turn and hands back steps to draw: the log's edits, when
// to show the log, what to announce, a beep, the Map button's state, the view, the pause
// switch's check mark, and "wait so long, then call tick()". A front end never blocks and never
// decides when anything happens: it draws the steps, runs one timer and forwards input.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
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

// The two colours the Rediger menu sets: the log's background and its text.
enum class ColourTarget : char { Background = 'B', Text = 'T' };

// One step of the timeline for a front end to draw.
struct Step {
    enum class Kind : char {
        // The log's text changes by `edit`.
        Edit,
        // Show the log as the edits have left it, its end in view.
        Show,
        // Give a screen reader `lines` (never empty): one announcement of its own.
        Announce,
        Beep,
        // The Map button enabled (`value` 1) or disabled (0).
        MapButton,
        // Show the log (`value` 0) or the status panel (1) with `lines`, the button reading
        // `text` ("&Map" or "&Text", '&' before the access key).
        View,
        // The pause switch's check mark: on (`value` 1) or off (0).
        Pauses,
        // Empty the input line.
        ClearInput,
        // Put `text` back at the front of the input line: an entry that waited while the panel
        // came up, which Enter would not have handed over while the panel shows.
        RestoreInput,
        // What runs next begins: `text` is "entry", "new" (a new game) or "panel".
        Begin,
        // Ask for a colour index for `target`; answer with colourEntered().
        AskColour,
        // Give `target` the palette colour `value`.
        Colour,
        // The colour index was not 0..15: the error box.
        ColourError,
        // The program ends (Avslutt).
        Quit,
        // The Datamaskin menu: the items of seats 1 to `value` open, the others disabled; `text`
        // holds the digits of the seats checked ("13": seats 1 and 3), in order.
        Computer,
        // Wait `value` milliseconds, then call tick(). Always the last step handed out.
        Wait,
    };

    Kind kind = Kind::Edit;
    std::string text;
    int value = 0;
    LogEdit edit;
    std::vector<std::string> lines;
    ColourTarget target = ColourTarget::Background;

    bool operator==(const Step&) const = default;
};

using Steps = std::vector<Step>;

// Whether a line holds nothing a voice would say: only white space, or nothing.
bool BlankLine(std::string_view line);

class Session {
  public:
    // The switchable pause while the pause switch is on (it is at the start).
    static constexpr std::int16_t SwitchedPauseMs = 500;
    static constexpr const char* MapCaption = "&Map";
    static constexpr const char* TextCaption = "&Text";

    // Plays with `random`; with none, the built-in generator seeded from the clock.
    explicit Session(std::unique_ptr<RandomSource> random = nullptr);

    // The built-in generator fixed at a seed: every run with that seed draws the same values.
    static std::unique_ptr<RandomSource> SeededRandom(std::uint64_t seed);

    // The window's load event: the pause switch on, the log in view, then the greeting.
    Steps start();

    // Input as it comes. What arrives while something runs or waits is run after it, in order.
    // Enter in the input line with its text.
    Steps enter(std::string_view text);
    // Fil > Ny.
    Steps newGame();
    // The pause switch.
    Steps switchPauses();
    // The Map/Text button.
    Steps mapButton();
    // Rediger > Bakgrunn and Rediger > Skriftfarge.
    Steps chooseColour(ColourTarget target);
    // The colour dialog's answer to AskColour: the text entered, empty when cancelled.
    Steps colourEntered(std::string_view entry);
    // Fil > Avslutt, or the window closed: at once; nothing more runs or plays, and no input is
    // taken any more.
    Steps quit();
    // The wait of the last Wait step has ended.
    Steps tick();
    // Datamaskin > Spiller n: the computer plays seat n (1 to 6) or gives it back, at once and
    // for the rest of the program. While the game waits at a prompt of a seat the computer
    // plays, it waits the switchable pause and then types the seat's entry, which is echoed and
    // run as a typed one; typed entries wait meanwhile for the next prompt a person answers.
    // The items of seats beyond the game's number of players cannot be chosen.
    Steps setComputer(int seat, bool on);

    // Outside the timeline, for transcripts of the rules: the load event or an entry run at once,
    // and the rules' calls for it, with no steps.
    std::vector<ConsoleCall> recordStart();
    std::vector<ConsoleCall> recordEntry(std::string_view text);

    // True while something plays, waits for the timer or the colour dialog, or waits its turn.
    bool busy() const { return playing_ || asking_ || computerWait_ || !waiting_.empty(); }
    // True while a Wait step's time runs.
    bool waiting() const { return (playing_ && waitingTick_) || computerWait_; }

    // The pause switch set directly, outside the timeline: for benchmarks and tools.
    void setPauses(bool on);

    // The state the front ends mirror.
    bool pauses() const { return game_.PauseMs != 0; }
    bool panelShowing() const { return panel_; }
    bool mapEnabled() const { return mapEnabled_; }
    // Whether the computer plays seat n (1 to 6), and the seats whose items can be chosen.
    bool computer(int seat) const;
    int seatsOpen() const { return seatsOpen_; }
    const char* caption() const { return panel_ ? TextCaption : MapCaption; }

    // Entries handed to the rules so far, and whether one has been since the last new game.
    std::size_t entries() const { return entries_; }
    bool underWay() const { return underWay_; }

    // The separator of the decimal texts, the locale's.
    void setDecimalSeparator(std::string separator) {
        game_.DecimalSeparator = std::move(separator);
    }

    // The status panel's lines for the current player, in order.
    std::vector<std::string> statusLines() const;

    // The log's text as the rules have left it: ahead of what the steps handed out show.
    const Log& log() const { return log_; }
    // The calls of the entry in hand recorded so far.
    std::size_t recorded() const { return console_.calls().size(); }

    // The rules, to read.
    const Game& game() const { return game_; }

  private:
    // Input that waits its turn.
    struct Input {
        enum class Kind { Entry, NewGame, Pauses, Map, Colour };
        Kind kind;
        std::string text;
        ColourTarget target = ColourTarget::Background;
    };

    // Takes the input now, or queues it while something runs.
    void take(Input input, Steps& steps);
    // Runs the input (nothing else runs), then what waits, until something waits on the front
    // end or nothing is left.
    void run(const Input& input, Steps& steps);
    // What runs next, once nothing plays or asks: the oldest input that waits. This is the one
    // place that decides it; the input waiting is kept apart from it in `waiting_`.
    void runWaiting(Steps& steps);
    // Plays the rules' calls from where the last wait stopped, up to the next wait or the end.
    void playOn(Steps& steps);
    // Plays the calls the rules recorded for the input in hand.
    void play(Steps& steps);
    // The log shown and its new lines announced.
    void show(Steps& steps);
    // Whether the game waits at a prompt of a seat the computer plays (and the log shows).
    bool computerToMove() const;
    // The computer's entry, after its pause, run as a typed entry.
    void runComputer(Steps& steps);
    // The Datamaskin menu's step, when its open seats follow the game's number of players.
    void computerStep(Steps& steps);
    void followSeats(Steps& steps);

    friend struct SessionBackdoor;  // tests set up the rules directly

    Log log_;
    RecordingConsole console_{&log_};
    std::unique_ptr<RandomSource> random_;
    Game game_;

    // The rules' calls of what plays, and the next to draw.
    std::vector<ConsoleCall> calls_;
    std::size_t next_ = 0;
    bool playing_ = false;
    bool waitingTick_ = false;
    bool asking_ = false;
    ColourTarget asked_ = ColourTarget::Background;
    // The log's lines drawn since the last announcement.
    std::vector<std::string> unspoken_;
    // Input that came while something ran, in order.
    std::deque<Input> waiting_;
    bool panel_ = false;
    bool mapEnabled_ = false;
    std::size_t entries_ = 0;
    bool underWay_ = false;
    bool ended_ = false;
    // The seats the computer plays (index 1 to 6), the seats open in its menu, and whether its
    // pause before an entry runs.
    std::array<bool, 7> computer_ = {};
    int seatsOpen_ = 0;
    bool computerWait_ = false;
};

// The panel's lines as the panel shows them: each begun by a LF.
std::string PanelText(const std::vector<std::string>& lines);

// A step as one line of text: its name and its arguments, texts as JSON strings; see
// selvarn-replay(6).
std::string StepLine(const Step& step);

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
