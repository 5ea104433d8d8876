// The recording console.
#include "recording_console.h"

#include <iterator>

namespace selvarn {
namespace {

// Each console call is appended to one list as a ConsoleCall. The calls that change text are also
// passed on to the log, when there is one, and the edit it returns is stored in the entry just
// added. Beeps, pauses and Map button changes leave the log alone. The list grows until take()
// hands it out and empties it, so taking it after each piece of work keeps the calls of one apart
// from the next.
ConsoleCall Call(ConsoleCall::Kind kind, std::string_view text = {}, int value = 0) {
    ConsoleCall call;
    call.kind = kind;
    call.text = text;
    call.value = value;
    return call;
}

}  // namespace

std::string TraceLine(const ConsoleCall& call) {
    using Kind = ConsoleCall::Kind;
    // The kind's value is its trace letter, so a pause of 500 becomes "S 500" and a clear is just
    // "C".
    std::string line(1, static_cast<char>(call.kind));
    switch (call.kind) {
        case Kind::Line:
        case Kind::Echo:
            line += ' ';
            line += call.text;
            break;
        case Kind::Pause:
        case Kind::MapButton:
            line += ' ';
            line += std::to_string(call.value);
            break;
        case Kind::Clear:
        case Kind::Beep:
            break;
    }
    return line;
}

void RecordingConsole::printLine(std::string_view text) {
    ConsoleCall& call = calls_.emplace_back(Call(ConsoleCall::Kind::Line, text));
    if (log_ != nullptr) {
        // The reference into calls_ holds only until another entry is added, so the edit is stored
        // at once.
        call.edit = log_->printLine(text);
    }
}

void RecordingConsole::echo(std::string_view text) {
    ConsoleCall& call = calls_.emplace_back(Call(ConsoleCall::Kind::Echo, text));
    if (log_ != nullptr) {
        call.edit = log_->echo(text);
    }
}

void RecordingConsole::clearLog() {
    ConsoleCall& call = calls_.emplace_back(Call(ConsoleCall::Kind::Clear));
    if (log_ != nullptr) {
        call.edit = log_->clear();
    }
}

void RecordingConsole::beep() {
    calls_.push_back(Call(ConsoleCall::Kind::Beep));
}

void RecordingConsole::pause(int ms) {
    calls_.push_back(Call(ConsoleCall::Kind::Pause, {}, ms));
}

void RecordingConsole::setMapButtonEnabled(bool enabled) {
    calls_.push_back(Call(ConsoleCall::Kind::MapButton, {}, enabled ? 1 : 0));
}

std::vector<ConsoleCall> RecordingConsole::take() {
    // The list keeps its room for the next entry; what is handed out is allocated once.
    std::vector<ConsoleCall> taken(std::make_move_iterator(calls_.begin()),
                                   std::make_move_iterator(calls_.end()));
    // Moving the entries out leaves their emptied shells behind, which must go before the next
    // recording.
    calls_.clear();
    return taken;
}

}  // namespace selvarn
