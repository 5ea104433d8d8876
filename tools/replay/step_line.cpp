// The lines selvarn-replay --steps writes.
#include "step_line.h"

#include <string_view>

#include "json.h"

namespace selvarn::replay {
namespace {

// The digits of the seats in the set, in order: "13" for seats 1 and 3.
std::string SeatDigits(const Seats& seats) {
    // A seat is one character, so this holds only while kMaxPlayers is at most 9; slot 0 of the
    // set is not read.
    std::string digits;
    for (int seat = 1; seat <= kMaxPlayers; ++seat) {
        if (seats[static_cast<std::size_t>(seat)]) {
            digits += static_cast<char>('0' + seat);
        }
    }
    return digits;
}

}  // namespace

// The name comes first and each argument brings its own leading blank, so a step without arguments
// has no trailing one. No LF is added: ending the line is the caller's part.
std::string StepLine(const Step& step) {
    using Kind = Step::Kind;
    std::string line(StepName(step.kind));
    const auto number = [&line](auto value) { line += ' ' + std::to_string(value); };
    // Written as it is, with no quotes or escapes, so free text goes through json instead.
    const auto word = [&line](std::string_view text) {
        line += ' ';
        line += text;
    };
    const auto json = [&line](const auto& texts) {
        line += ' ';
        AppendJson(texts, line);
    };
    // There is no default: a kind without a case here would give its name alone.
    switch (step.kind) {
        case Kind::Show:
        case Kind::Beep:
        case Kind::ClearInput:
        case Kind::ColourError:
        case Kind::Quit:
            break;
        case Kind::Edit:
            number(step.edit.cut);
            json(step.edit.append);
            break;
        case Kind::Announce:
            json(step.lines);
            break;
        case Kind::MapButton:
        case Kind::Pauses:
        case Kind::Wait:
            number(step.value);
            break;
        case Kind::View:
            word(step.value != 0 ? "panel" : "log");
            json(step.text);
            // The list follows only after "panel", so a reader must look at that word to know how
            // many arguments come.
            if (step.value != 0) {
                json(step.lines);
            }
            break;
        case Kind::RestoreInput:
            json(step.text);
            break;
        case Kind::Begin:
            word(BeginsName(step.begins));
            break;
        case Kind::AskColour:
            word(TargetName(step.target));
            break;
        case Kind::Colour:
            word(TargetName(step.target));
            number(step.value);
            break;
        case Kind::Computer:
            number(step.value);
            // Quoted even when no seat is set, so the argument is still there: value 1 with seats
            // 1 and 3 ends in 1 "13", with none in 1 "".
            json(SeatDigits(step.seats));
            break;
    }
    return line;
}

}  // namespace selvarn::replay
