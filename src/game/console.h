// The two doors between the rules and the outside world: the console the game writes to, and the
// source of its random numbers.
#pragma once

#include <cstdint>
#include <string_view>

namespace selvarn {

// Everything the rules may do to the screen. A window implements it with widgets; the replay
// runner writes a transcript; tests record the calls.
class Console {
  public:
    virtual ~Console() = default;

    // Appends one line to the log: the line break goes before the text.
    virtual void printLine(std::string_view text) = 0;
    // The dispatcher's echo of an entry: one blank and the text at the end of the log's last line.
    virtual void echo(std::string_view text) = 0;
    // Empties the log.
    virtual void clearLog() = 0;
    // The system's default beep.
    virtual void beep() = 0;
    // Blocks for ms milliseconds (returns at once for 0). The log should be readable meanwhile.
    virtual void pause(int ms) = 0;
    // Enables or disables the Map button.
    virtual void setMapButtonEnabled(bool enabled) = 0;
};

// Uniform single-precision random numbers in [0, 1).
class RandomSource {
  public:
    virtual ~RandomSource() = default;

    // The next uniform value, strictly below 1.
    virtual float next() = 0;
    // Restarts the generator from the clock.
    virtual void reseed() = 0;
};

}  // namespace selvarn
