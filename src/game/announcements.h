// What a screen reader is given to say: the log's new lines once the log shows them, as one
// announcement, the status panel's lines as it comes up, and the button's caption as the log
// comes back. A line that holds nothing a voice would say (only white space) is never given.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "step.h"

namespace selvarn {

class Announcements {
  public:
    // A line drawn into the log: spoken the next time the log is shown.
    void line(std::string text);
    // The log emptied: what it held is not spoken any more.
    void clear() { unspoken_.clear(); }
    // The log shown as the edits have left it, and its lines drawn since the last announcement
    // given as one.
    void show(Steps& steps);

    // The panel's lines as one announcement, when any of them would be spoken.
    static std::optional<Step> Panel(const std::vector<std::string>& lines);
    // The Map/Text button's caption as it is read out, without the mark of its access key: the
    // button tells no screen reader of a new caption, so the log coming back says it.
    static Step Caption(std::string_view caption);

  private:
    // The log's lines drawn since the last announcement.
    std::vector<std::string> unspoken_;
};

}  // namespace selvarn
