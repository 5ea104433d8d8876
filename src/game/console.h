// The two doors between the rules and the outside world: the console the game writes to, and the
// source of its random numbers.
#pragma once

#include <cstdint>
#include <string_view>

namespace selvarn {

// Everything the rules may do to the screen. The session's recording console implements it: the
// calls are recorded as they come and handed to the front ends as steps of the session's timeline
// (and to the replay runner's transcripts); tests record them too.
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
    // A pause of ms milliseconds (none for 0). It returns at once: the session makes it a wait on
    // the front end's timeline, and the log shows what came before it meanwhile.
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
