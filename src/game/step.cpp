// The steps a session hands its front ends, and the names they go by.
#include "step.h"

#include <string_view>
#include <utility>

namespace selvarn {

// Builds the steps a session hands out and gives their enumerators fixed names. Each builder
// starts from a default Step and sets only the fields it is given, so the others keep the defaults
// from step.h and two steps built alike compare equal. The name functions are plain lookups that
// return views of string literals, so a result never dangles.
Step MakeStep(Step::Kind kind, int value) {
    Step step;
    step.kind = kind;
    step.value = value;
    return step;
}

Step MakeStep(Step::Kind kind, std::string text) {
    Step step;
    step.kind = kind;
    step.text = std::move(text);
    return step;
}

Step BeginStep(Step::Begins begins) {
    // The overload with a number is the one chosen here, as only it has a default second argument;
    // `value` stays 0.
    Step step = MakeStep(Step::Kind::Begin);
    step.begins = begins;
    return step;
}

std::string_view StepName(Step::Kind kind) {
    using Kind = Step::Kind;
    // There is no default label, so a compiler that warns about unhandled enumerators points out a
    // new kind without a name. The empty name after the switch is reached only by a value outside
    // the enumerators.
    switch (kind) {
        case Kind::Edit:
            return "edit";
        case Kind::Show:
            return "show";
        case Kind::Announce:
            return "announce";
        case Kind::Beep:
            return "beep";
        case Kind::MapButton:
            return "map";
        case Kind::View:
            return "view";
        case Kind::Pauses:
            return "pauses";
        case Kind::ClearInput:
            return "clear-input";
        case Kind::RestoreInput:
            return "restore-input";
        case Kind::Begin:
            return "begin";
        case Kind::AskColour:
            return "ask-colour";
        case Kind::Colour:
            return "colour";
        case Kind::ColourError:
            return "colour-error";
        case Kind::Quit:
            return "quit";
        case Kind::Computer:
            return "computer";
        case Kind::Wait:
            return "wait";
    }
    return "";
}

std::string_view BeginsName(Step::Begins begins) {
    switch (begins) {
        case Step::Begins::Entry:
            return "entry";
        case Step::Begins::NewGame:
            return "new";
        case Step::Begins::Panel:
            return "panel";
    }
    return "";
}

std::string_view TargetName(ColourTarget target) {
    return target == ColourTarget::Background ? "background" : "text";
}

}  // namespace selvarn
