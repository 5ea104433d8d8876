// The lines selvarn-replay --steps writes: a step as one line of text, its name and its
// arguments, texts as JSON strings; see selvarn-replay(6).
#pragma once

#include <string>

#include "step.h"

namespace selvarn::replay {

std::string StepLine(const Step& step);

}  // namespace selvarn::replay
