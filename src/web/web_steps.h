// The session's steps as the page draws them: one flat list, five items a step (see
// web_game.cpp). The room's screen hands the page the same steps.
#pragma once

#include <emscripten/val.h>

#include "session.h"

namespace selvarn {

emscripten::val FlatSteps(const Steps& steps);

}  // namespace selvarn
