// The game session every front end runs.
#include "session.h"

#include <utility>

#include "announcements.h"
#include "computer.h"
#include "palette.h"
#include "split_mix_random.h"
#include "status.h"

namespace selvarn {

namespace {

Step ViewStep(bool panel, std::vector<std::string> lines = {}) {
    Step step = MakeStep(Step::Kind::View, panel ? 1 : 0);
    step.text = panel ? Session::TextCaption : Session::MapCaption;
    step.lines = std::move(lines);
    return step;
}

}  // namespace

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
    steps.push_back(MakeStep(Step::Kind::Pauses, 1));
    panel_ = false;
    steps.push_back(ViewStep(false));
    timeline_.setMapEnabled(false);
    steps.push_back(MakeStep(Step::Kind::MapButton, 0));
    steps.push_back(BeginStep(Step::Begins::NewGame));
    game_.Game_Start();
    computer_.openFor(players());  // the items start as the state is
    timeline_.play(steps);
    runWaiting(steps);
    finish(steps);
    return steps;
}

Steps Session::enter(std::string_view text) {
    if (ended_ || (!busy() && panel_)) {
        return {};  // Enter does nothing while the panel shows: the line keeps its text
    }
    // The line is free for the next entry at once; this one runs in its turn.
    Steps steps;
    steps.push_back(MakeStep(Step::Kind::ClearInput));
    take({Input::Kind::Entry, std::string(text)}, steps);
    finish(steps);
    return steps;
}

Steps Session::enterFrom(std::string_view text, int seat) {
    if (ended_) {
        return {};
    }
    Steps steps;
    take({Input::Kind::Entry, std::string(text), ColourTarget::Background, true, seat}, steps);
    finish(steps);
    return steps;
}

Steps Session::newGame() {
    Steps steps;
    take({Input::Kind::NewGame, {}}, steps);
    finish(steps);
    return steps;
}

Steps Session::switchPauses() {
    Steps steps;
    take({Input::Kind::Pauses, {}}, steps);
    finish(steps);
    return steps;
}

Steps Session::mapButton() {
    Steps steps;
    take({Input::Kind::Map, {}}, steps);
    finish(steps);
    return steps;
}

Steps Session::chooseColour(ColourTarget target) {
    Steps steps;
    take({Input::Kind::Colour, {}, target}, steps);
    finish(steps);
    return steps;
}

Steps Session::colourEntered(std::string_view entry) {
    Steps steps;
    if (!asking_) {
        return steps;
    }
    asking_ = false;
    if (const std::optional<int> index = ColourIndex(entry)) {
        Step step = MakeStep(Step::Kind::Colour, *index);
        step.target = asked_;
        steps.push_back(std::move(step));
    } else {
        steps.push_back(MakeStep(Step::Kind::ColourError));
    }
    runWaiting(steps);
    finish(steps);
    return steps;
}

Steps Session::quit() {
    timeline_.stop();  // nothing more is spoken either
    computer_.setPausing(false);
    asking_ = false;
    waiting_.clear();
    restored_.clear();
    ended_ = true;
    return {MakeStep(Step::Kind::Quit)};
}

Steps Session::tick() {
    Steps steps;
    if (!waiting()) {
        return steps;  // no wait runs: a timer that fired late, after Avslutt
    }
    timeline_.announcements().waitEnded();
    if (computer_.pausing()) {
        computer_.setPausing(false);
        // Not when the seat was given back meanwhile, nor before what was chosen during the
        // pause: that comes first (Ny ends the old game before the computer types in it).
        if (computerToMove() && !waiting_.holdsCommand()) {
            runComputer(steps);
        }
    } else {
        timeline_.endPause();
        timeline_.playOn(steps);
    }
    runWaiting(steps);
    finish(steps);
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

std::vector<ConsoleCall> Session::recordComputer(std::string& entry) {
    entry = ComputerEntry(game_);
    handOver(entry);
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
        // The computer's pause only waits for its entry: the pause switch turns at once, as the
        // seats' items do, unless a command chosen before it waits.
        if (input.kind == Input::Kind::Pauses && computer_.pausing() && !waiting_.holdsCommand()) {
            run(input, steps);
            return;
        }
        waiting_.push(std::move(input));
        return;
    }
    run(input, steps);
    runWaiting(steps);
}

Steps Session::setComputer(int seat, bool on) {
    Steps steps;
    if (ended_ || !computer_.set(seat, on)) {
        return steps;  // a disabled item, or the program has ended
    }
    computer_.step(players(), steps);
    timeline_.announcements().say(Announcements::SeatLine(seat, on));
    if (!busy()) {
        runWaiting(steps);  // the seat's prompt may be the one the game waits at
    }
    finish(steps);
    return steps;
}

bool Session::computer(int seat) const {
    return computer_.plays(seat);
}

// An open panel holds the computer back, just as it holds back a person's Enter.
bool Session::computerToMove() const {
    const std::optional<int> seat = SeatToMove(game_);
    return !panel_ && seat && computer(*seat);
}

int Session::players() const {
    return game_.Phase == Phase::PlayerCount ? 0 : game_.PlayerCount;
}

void Session::runComputer(Steps& steps) {
    const int seat = SeatToMove(game_).value_or(0);
    runEntry(ComputerEntry(game_), steps, seat);
}

void Session::runEntry(std::string_view text, Steps& steps, int computerSeat, bool elsewhere) {
    steps.push_back(BeginStep(Step::Begins::Entry));
    handOver(text);
    computer_.follow(players(), steps);
    // A computer's entry that leaves the game at a prompt of the same seat: its turn goes on.
    const bool sameTurn = computerSeat != 0 && SeatToMove(game_) == computerSeat;
    timeline_.announcements().beginEntry(computerSeat, sameTurn, elsewhere);
    timeline_.play(steps);
}

void Session::handOver(std::string_view text) {
    ++entries_;
    underWay_ = true;
    game_.OK(text, true);
    names_.noteNames(game_);
}

void Session::restoreInput(Steps& steps) {
    if (restored_.empty()) {
        return;
    }
    steps.push_back(MakeStep(Step::Kind::RestoreInput, std::move(restored_)));
    restored_.clear();
}

void Session::finish(Steps& steps) {
    timeline_.announcements().handOut(steps);
}

void Session::runWaiting(Steps& steps) {
    // What runs next, once nothing plays or asks: the oldest input that waits. While the
    // computer has the move, commands still run in their turn, but typed entries wait for the
    // next prompt a person answers; the computer's entry comes after its pause.
    while (!timeline_.playing() && !asking_ && !computer_.pausing()) {
        const bool computerHasMove = computerToMove();
        const std::optional<Input> input = waiting_.next(computerHasMove);
        if (!input) {
            if (computerHasMove) {
                computer_.setPausing(true);
                steps.push_back(MakeStep(Step::Kind::Wait, game_.PauseMs));
            }
            break;
        }
        run(*input, steps);
    }
    // Once nothing more runs: entries that wait behind the colour prompt join those before it.
    if (!busy()) {
        restoreInput(steps);
    }
}

void Session::run(const Input& input, Steps& steps) {
    switch (input.kind) {
        case Input::Kind::Entry:
            if (panel_) {
                restored_ += input.text;  // handed back with the others once nothing more runs
                return;
            }
            runEntry(input.text, steps, input.seat, input.elsewhere);
            return;
        case Input::Kind::NewGame: {
            // Back to the log first, or the new game could never be played: the button is
            // disabled by the rules and Enter does nothing while the panel shows.
            const bool fromPanel = panel_;
            if (fromPanel) {
                restoreInput(steps);
                panel_ = false;
                steps.push_back(ViewStep(false));
            }
            underWay_ = false;
            steps.push_back(BeginStep(Step::Begins::NewGame));
            if (fromPanel) {
                // Said as the new game begins, before its greeting.
                timeline_.announcements().say(Announcements::CaptionLine(MapCaption));
            }
            game_.NewGame();
            computer_.follow(players(), steps);  // no seats open until it has its players
            timeline_.announcements().beginEntry(0, false);
            timeline_.play(steps);
            return;
        }
        case Input::Kind::Pauses:
            setPauses(!pauses());
            steps.push_back(MakeStep(Step::Kind::Pauses, pauses() ? 1 : 0));
            timeline_.announcements().say(Announcements::PausesLine(pauses()));
            return;
        case Input::Kind::Map:
            if (!timeline_.mapEnabled()) {
                return;  // a click that waited does nothing once the button is disabled
            }
            if (panel_) {
                restoreInput(steps);  // what waited behind the panel, before the log is back
            }
            panel_ = !panel_;
            if (!panel_) {
                steps.push_back(ViewStep(false));
                timeline_.announcements().say(Announcements::CaptionLine(MapCaption));
                return;
            }
            {
                std::vector<std::string> lines = statusLines();
                timeline_.announcements().panel(lines);
                steps.push_back(BeginStep(Step::Begins::Panel));
                steps.push_back(ViewStep(true, std::move(lines)));
            }
            return;
        case Input::Kind::Colour: {
            asking_ = true;
            asked_ = input.target;
            Step step = MakeStep(Step::Kind::AskColour);
            step.target = input.target;
            steps.push_back(std::move(step));
            return;
        }
    }
}

}  // namespace selvarn
