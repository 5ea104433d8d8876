// The session's steps as the page draws them: an array of step values (see web_game.cpp), and
// where the names with direction controls stand in a line of the log. The room's screen hands
// the page the same steps and names.
#pragma once

#include <emscripten/val.h>

#include <string>

#include "name_isolation.h"
#include "session.h"

namespace selvarn {

emscripten::val StepValues(const Steps& steps);

// Four numbers a name: its begin and end in UTF-16 code units and the isolates that open and
// close it (see NameSpan), for the page to show each name isolated.
emscripten::val NameSpans(const NameIsolation& names, const std::string& line);

}  // namespace selvarn
