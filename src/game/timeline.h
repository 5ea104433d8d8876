// The timeline of what the rules do: the calls the rules recorded for the input in hand, played
// as steps up to each pause of theirs and on from there once it has lasted. The lines shown
// before a pause are spoken while it lasts.
#pragma once

#include <cstddef>
#include <vector>

#include "announcements.h"
#include "recording_console.h"
#include "step.h"

namespace selvarn {

class Timeline {
  public:
    explicit Timeline(RecordingConsole& console) : console_(console) {}

    // Plays the calls the rules have recorded since the last play, up to the first pause.
    void play(Steps& steps);
    // The pause has lasted: plays on up to the next pause or the end.
    void playOn(Steps& steps);
    // Nothing more plays, and nothing drawn is spoken: Avslutt.
    void stop();

    // True from play() until the last call has been played.
    bool playing() const { return playing_; }
    // True while a pause of the rules runs: the Wait step handed out last is theirs.
    bool pausing() const { return playing_ && pausing_; }
    // The pause has ended.
    void endPause() { pausing_ = false; }

    // The Map button as the rules have left it: enabled or not.
    bool mapEnabled() const { return mapEnabled_; }
    void setMapEnabled(bool on) { mapEnabled_ = on; }

  private:
    RecordingConsole& console_;
    Announcements announcements_;
    // The rules' calls of what plays, and the next to draw.
    std::vector<ConsoleCall> calls_;
    std::size_t next_ = 0;
    bool playing_ = false;
    bool pausing_ = false;
    bool mapEnabled_ = false;
};

}  // namespace selvarn
