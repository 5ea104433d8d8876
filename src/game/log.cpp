// The message log's text and its edits.
#include "log.h"

#include "text.h"

namespace selvarn {

LogEdit Log::printLine(std::string_view line) {
    LogEdit edit;
    if (text_.size() > Keep) {
        edit.cut = text_.size() - Keep;
        text_.erase(0, edit.cut);
    }
    edit.append.reserve(line.size() + 2);
    edit.append += "\r\n";
    edit.append += line;
    text_ += u"\r\n";
    text_ += Utf16(line);
    return edit;
}

LogEdit Log::echo(std::string_view entry) {
    LogEdit edit;
    edit.append.reserve(entry.size() + 1);
    edit.append += ' ';
    edit.append += entry;
    text_ += u' ';
    text_ += Utf16(entry);
    return edit;
}

LogEdit Log::clear() {
    LogEdit edit{text_.size(), {}};
    text_.clear();
    return edit;
}

}  // namespace selvarn
