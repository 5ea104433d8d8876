// The message log: the exact text the rules have written, and the edit each call makes to it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace selvarn {

// What one call does to the log's text: first `cut` UTF-16 code units come off its front, then
// `append` (UTF-8) goes on its end. A front end that shows the log applies the edits in order.
struct LogEdit {
    std::size_t cut = 0;
    std::string append;

    bool operator==(const LogEdit&) const = default;
};

// The log's text exactly as the rules build it: each line begun by CR LF (so the first line is
// empty and an echo lands at the end of the last), and, before each new line, the front cut so
// that only the last Keep characters remain. Characters are UTF-16 code units, as the window's
// and the page's strings count them.
class Log {
  public:
    // The number of characters of older text kept before a new line.
    static constexpr std::size_t Keep = 7000;

    // Cuts the text to its last Keep characters, then appends CR LF and the line.
    LogEdit printLine(std::string_view line);
    // Appends one blank and the entry, without cutting.
    LogEdit echo(std::string_view entry);
    // Empties the log.
    LogEdit clear();

    std::u16string_view text() const { return std::u16string_view(buffer_).substr(start_); }
    std::size_t size() const { return buffer_.size() - start_; }

  private:
    // The text is buffer_ from start_ on: a cut only moves start_, and the buffer drops what lies
    // before it once that is more than the text itself, so a line costs no copy of the whole log.
    std::u16string buffer_;
    std::size_t start_ = 0;
};

}  // namespace selvarn
