// The message log's text and its edits.
#include "log.h"

#include "text.h"

namespace selvarn {

// Makes each change to the UTF-16 buffer and returns the same change as an edit, with the appended
// text left in UTF-8.
LogEdit Log::printLine(std::string_view line) {
    LogEdit edit;
    if (size() > Keep) {
        edit.cut = size() - Keep;
        start_ += edit.cut;
        // Erasing only past 14000 dead characters spreads the cost of moving the 7000 kept ones
        // over many lines.
        if (start_ > 2 * Keep) {
            buffer_.erase(0, start_);
            start_ = 0;
        }
    }
    edit.append.reserve(line.size() + 2);
    edit.append += "\r\n";
    edit.append += line;
    buffer_ += u"\r\n";
    AppendUtf16(line, buffer_);
    return edit;
}

LogEdit Log::echo(std::string_view entry) {
    LogEdit edit;
    edit.append.reserve(entry.size() + 1);
    edit.append += ' ';
    edit.append += entry;
    buffer_ += u' ';
    AppendUtf16(entry, buffer_);
    return edit;
}

LogEdit Log::clear() {
    // The size is read before the buffer is emptied, so the edit cuts everything.
    LogEdit edit{size(), {}};
    buffer_.clear();
    start_ = 0;
    return edit;
}

}  // namespace selvarn
