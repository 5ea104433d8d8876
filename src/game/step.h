// The steps a session hands its front ends to draw, one after another: the log's edits, when to
// show the log, what to announce, a beep, the Map button, the view, the menus' check marks, the
// colour dialog, and "wait so long, then call tick()".
#pragma once

#include <string>
#include <vector>

#include "log.h"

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
        // Put `text` back at the front of the input line, the caret kept where it was in what
        // was typed since: the entries that waited while the panel came up, which Enter would
        // not have handed over while the panel shows, as one text in the order typed.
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

// A step of a kind with its number, or with its text.
Step MakeStep(Step::Kind kind, int value = 0);
Step MakeStep(Step::Kind kind, std::string text);

// The panel's lines as the panel shows them: each begun by a LF.
std::string PanelText(const std::vector<std::string>& lines);

// A step as one line of text: its name and its arguments, texts as JSON strings; see
// selvarn-replay(6).
std::string StepLine(const Step& step);

}  // namespace selvarn
