// The game's start, shared by the game's own main and by programs that watch it start.
#pragma once

#include <functional>
#include <memory>

#include "form1.h"

namespace selvarn {

// Sets up the application (its names and icon), builds the window playing `random` (with none, the
// built-in generator seeded from the clock), lets `prepare` see it, shows the greeting and runs
// the event loop; returns the loop's exit code.
int RunGame(int& argc, char* argv[], const std::function<void(Form1&)>& prepare = {},
            std::unique_ptr<RandomSource> random = nullptr);

}  // namespace selvarn
