// The timeline of what the rules do, played as steps.
#include "timeline.h"

#include <utility>

namespace selvarn {

// Replaces the last list of calls with what the console has recorded since, starts at its first
// call and lets playOn do the drawing.
void Timeline::play(Steps& steps) {
    calls_ = console_.take();
    next_ = 0;
    playing_ = true;
    steps.reserve(steps.size() + calls_.size() + 2);
    playOn(steps);
}

// Draws calls until a pause or the end of the list. A pause returns with calls_ and next_ kept and
// playing_ still true, so the next call of this method goes on from there.
void Timeline::playOn(Steps& steps) {
    while (next_ < calls_.size()) {
        // next_ moves past the call before it is handled, so after a pause playing resumes behind
        // that pause and does not meet it again.
        ConsoleCall& call = calls_[next_++];
        switch (call.kind) {
            case ConsoleCall::Kind::Line:
                announcements_.line(std::move(call.text));
                steps.emplace_back().edit = std::move(call.edit);  // an Edit step
                break;
            case ConsoleCall::Kind::Echo:
                steps.emplace_back().edit = std::move(call.edit);
                break;
            case ConsoleCall::Kind::Clear:
                announcements_.clear();
                steps.emplace_back().edit = std::move(call.edit);
                break;
            case ConsoleCall::Kind::Beep:
                steps.push_back(MakeStep(Step::Kind::Beep));
                break;
            case ConsoleCall::Kind::MapButton:
                mapEnabled_ = call.value != 0;
                steps.push_back(MakeStep(Step::Kind::MapButton, call.value));
                break;
            case ConsoleCall::Kind::Pause:
                // A pause of 0 or less makes no Wait step, and the lines on both sides of it are
                // shown together.
                if (call.value > 0) {
                    // The lines before the pause are shown and spoken while it lasts.
                    announcements_.show(steps);
                    steps.push_back(MakeStep(Step::Kind::Wait, call.value));
                    pausing_ = true;
                    return;
                }
                break;
        }
    }
    calls_.clear();
    next_ = 0;
    playing_ = false;
    announcements_.show(steps);
}

// Leaves mapEnabled_ as it was.
void Timeline::stop() {
    calls_.clear();
    next_ = 0;
    playing_ = false;
    pausing_ = false;
    announcements_.clear();
}

}  // namespace selvarn
