// A game session as every front end runs it: the game with its random source, the log's text,
// the pause switch, the status panel and the colour dialog's rule, and the whole timeline of
// what the rules do. A front end hands over its input as it comes (entries, menu commands, the
// Map button); the session runs each in turn and hands back steps to draw (step.h): the log's
// edits, when to show the log, what to announce, a beep, the Map button's state, the view, the
// pause switch's check mark, and "wait so long, then call tick()". A front end never blocks and
// never decides when anything happens: it draws the steps, runs one timer and forwards input.
//
// Its parts: the input that waits its turn (input_queue.h), the rules' calls played as steps up
// to each pause (timeline.h), what a screen reader is given (announcements.h), the computer's
// seats and its pause before each entry (computer_turns.h), the colour dialog's rule (palette.h)
// and the names to isolate (name_isolation.h). This file decides what runs next and runs it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "computer_turns.h"
#include "console.h"
#include "game.h"
#include "input_queue.h"
#include "log.h"
#include "name_isolation.h"
#include "recording_console.h"
#include "step.h"
#include "timeline.h"

namespace selvarn {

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

    // Input as it comes. What arrives while something runs or waits is run after it, in order;
    // while the computer has the move, entries wait for a person's prompt and commands come
    // before the computer's entry (the pause switch turns at once during its pause), and Ny
    // takes with it the entries typed before it that still wait.
    // Enter in the input line with its text.
    Steps enter(std::string_view text);
    // An entry made at another screen of a room, typed there or the computer's, for `seat` (the
    // seat whose prompt it answers, 0 for a prompt of no seat). It runs as a typed one, and is
    // heard as the computer's entries are: spoken with its prompt, and what the seat has heard
    // this turn not read again.
    Steps enterFrom(std::string_view text, int seat);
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
    // Datamaskin > Spiller n: the computer plays seat n (1 to kMaxPlayers) or gives it back, at
    // once and for the rest of the program. While the game waits at a prompt of a seat the computer
    // plays, it waits the switchable pause and then types the seat's entry, which is echoed and
    // run as a typed one; typed entries wait meanwhile for the next prompt a person answers.
    // The items of seats beyond the game's number of players cannot be chosen.
    Steps setComputer(int seat, bool on);

    // Outside the timeline, for transcripts of the rules: the load event or an entry run at once,
    // and the rules' calls for it, with no steps.
    std::vector<ConsoleCall> recordStart();
    std::vector<ConsoleCall> recordEntry(std::string_view text);
    // Outside the timeline, for tools: the computer plays seat n (1 to 6) or gives it back,
    // whatever the game's number of players; whether it has the move (the game waits at a prompt
    // of its seat); and its entry for that prompt run at once, written to `entry`, with the
    // rules' calls for it. The computer's entry is the one its turn in the timeline types.
    void presetComputer(int seat, bool on) { computer_.preset(seat, on); }
    bool computerToMove() const;
    std::vector<ConsoleCall> recordComputer(std::string& entry);

    // True while something plays, waits for the timer or the colour dialog, or waits its turn.
    bool busy() const {
        return timeline_.playing() || asking_ || computer_.pausing() || !waiting_.empty();
    }
    // True while a Wait step's time runs.
    bool waiting() const { return timeline_.pausing() || computer_.pausing(); }

    // The pause switch set directly, outside the timeline: for benchmarks and tools.
    void setPauses(bool on);

    // Whether the pause switch is on.
    bool pauses() const { return game_.PauseMs != 0; }
    // Whether the status panel shows (Enter does nothing then): a room holds its entries back.
    bool panelShowing() const { return panel_; }
    // Whether the computer plays seat n (1 to kMaxPlayers).
    bool computer(int seat) const;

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

    // The players' names to isolate where lines are drawn: noted as the rules take them, and
    // kept, so that lines written before a new game keep their names isolated.
    const NameIsolation& names() const { return names_; }

    // The rules, to read.
    const Game& game() const { return game_; }

  private:
    // Takes the input now, or queues it while something runs.
    void take(Input input, Steps& steps);
    // Runs the input (nothing else runs), then what waits, until something waits on the front
    // end or nothing is left.
    void run(const Input& input, Steps& steps);
    // What runs next, once nothing plays or asks: the oldest input that waits its turn in
    // `waiting_`, or the computer's pause. This is the one place that decides it.
    void runWaiting(Steps& steps);
    // The computer's entry, after its pause, run as a typed entry.
    void runComputer(Steps& steps);
    // An entry, typed or the computer's (for `computerSeat`, 0 when typed), handed to the rules
    // and played.
    void runEntry(std::string_view text, Steps& steps, int computerSeat, bool elsewhere = false);
    // An entry handed to the rules: counted, and the names it gives noted.
    void handOver(std::string_view text);
    // The players whose seats the Datamaskin menu opens: none while a new game asks how many.
    int players() const;
    // The entries that waited while the panel came up, back into the input line as one text:
    // once nothing more runs, or as the panel goes.
    void restoreInput(Steps& steps);
    // What waits to be spoken handed out, by the announcements' rule, as the steps end.
    void finish(Steps& steps);

    friend struct SessionBackdoor;  // tests set up the rules directly

    Log log_;
    RecordingConsole console_{&log_};
    std::unique_ptr<RandomSource> random_;
    Game game_;

    Timeline timeline_{console_};
    bool asking_ = false;
    ColourTarget asked_ = ColourTarget::Background;
    // Input that came while something ran, in order.
    InputQueue waiting_;
    // The entries that waited while the panel came up, in the order typed, not yet handed back.
    std::string restored_;
    bool panel_ = false;
    std::size_t entries_ = 0;
    bool underWay_ = false;
    bool ended_ = false;
    // The seats the computer plays, the items open in its menu, and its pause before an entry.
    ComputerTurns computer_;
    NameIsolation names_;
};

}  // namespace selvarn
