// The steps a session hands its front ends to draw, one after another: the log's edits, when to
// show the log, what to announce, a beep, the Map button, the view, the menus' check marks, the
// colour dialog, and "wait so long, then call tick()".
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "log.h"
#include "rules.h"

namespace selvarn {

// The two colours the Rediger menu sets: the log's background and its text.
enum class ColourTarget : char { Background, Text };

// A set of seats, by number 1 to kMaxPlayers: whether each is in it (index 0 stands for no seat).
using Seats = std::array<bool, kMaxPlayers + 1>;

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
        // What runs next begins: `begins`, an entry, a new game or the panel.
        Begin,
        // Ask for a colour index for `target`; answer with colourEntered().
        AskColour,
        // Give `target` the palette colour `value`.
        Colour,
        // The colour index was not 0..15: the error box.
        ColourError,
        // The program ends (Avslutt).
        Quit,
        // The Datamaskin menu: the items of seats 1 to `value` open, the others disabled; the
        // items of `seats` checked, the others not.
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
    // What a Begin step begins.
    enum class Begins : char { Entry, NewGame, Panel };
    Begins begins = Begins::Entry;
    Seats seats = {};

    bool operator==(const Step&) const = default;
};

using Steps = std::vector<Step>;

// A step of a kind with its number, or with its text.
Step MakeStep(Step::Kind kind, int value = 0);
Step MakeStep(Step::Kind kind, std::string text);
// The Begin step of what runs next.
Step BeginStep(Step::Begins begins);

// The names of a step's kind, of what a Begin step begins and of a colour's target, as
// selvarn-replay writes them and the page reads them: "edit", "show", "announce", "beep", "map",
// "view", "pauses", "clear-input", "restore-input", "begin", "ask-colour", "colour",
// "colour-error", "quit", "computer", "wait"; "entry", "new", "panel"; "background", "text".
std::string_view StepName(Step::Kind kind);
std::string_view BeginsName(Step::Begins begins);
std::string_view TargetName(ColourTarget target);

}  // namespace selvarn
