// A console that records what the rules do, call by call, for the session to hand out on its
// timeline and for transcripts and tests to read.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console.h"
#include "log.h"

namespace selvarn {

// One console call. Kinds are written by their letters in a trace: P line, E echo, C clear,
// B beep, S pause, M Map button.
struct ConsoleCall {
    enum class Kind : char {
        Line = 'P',
        Echo = 'E',
        Clear = 'C',
        Beep = 'B',
        Pause = 'S',
        MapButton = 'M',
    };

    Kind kind = Kind::Line;
    // Line and Echo: the text.
    std::string text;
    // Pause: the milliseconds; MapButton: 1 enabled, 0 disabled.
    int value = 0;
    // Line, Echo and Clear, when the console keeps a log: what the call did to its text.
    LogEdit edit;

    bool operator==(const ConsoleCall&) const = default;
};

// The call as one line of a trace: "P text", "E text", "C", "B", "S ms", "M 1" or "M 0".
std::string TraceLine(const ConsoleCall& call);

// Records every call in order. With a log, lines, echoes and clears are also applied to it and
// each such call carries the edit it made.
class RecordingConsole : public Console {
  public:
    explicit RecordingConsole(Log* log = nullptr) : log_(log) {}

    void printLine(std::string_view text) override;
    void echo(std::string_view text) override;
    void clearLog() override;
    void beep() override;
    void pause(int ms) override;
    void setMapButtonEnabled(bool enabled) override;

    const std::vector<ConsoleCall>& calls() const { return calls_; }
    // The calls recorded so far, leaving none.
    std::vector<ConsoleCall> take();
    void clear() { calls_.clear(); }

  private:
    std::vector<ConsoleCall> calls_;
    Log* log_;
};

}  // namespace selvarn
