// The runner's JSON writer.
#include "json.h"

#include "text.h"

namespace selvarn::replay {

// Makes one pass over the text. The characters from plain up to i are a run not yet written, and
// each escape ends that run and starts the next one behind itself. For a"b the run a goes out,
// then \", then the run b, all between the outer quotes.
void AppendJson(std::u16string_view text, std::string& out) {
    static constexpr char Hex[] = "0123456789abcdef";
    // Runs of characters that need no escape go out as UTF-8 together.
    std::size_t plain = 0;
    const auto flush = [&](std::size_t end) { out += Utf8(text.substr(plain, end - plain)); };
    out += '"';
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        const bool high = c >= 0xD800 && c <= 0xDBFF;
        // Both halves stay in the run so that Utf8 converts them together. A high half with no low
        // half after it, also at the very end of the text, falls through and is escaped.
        if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            ++i;  // a pair: one character
            continue;
        }
        const bool escaped = c == u'"' || c == u'\\' || c < 0x20 || (c >= 0xD800 && c <= 0xDFFF);
        if (!escaped) {
            continue;
        }
        // The run goes out before its escape, while plain still marks where it began.
        flush(i);
        plain = i + 1;
        if (c == u'"' || c == u'\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == u'\r') {
            out += "\\r";
        } else if (c == u'\n') {
            out += "\\n";
        } else {
            out += "\\u";
            out += Hex[c >> 12];
            out += Hex[c >> 8 & 0xF];
            out += Hex[c >> 4 & 0xF];
            out += Hex[c & 0xF];
        }
    }
    flush(text.size());
    out += '"';
}

void AppendJson(std::string_view text, std::string& out) {
    AppendJson(Utf16(text), out);
}

void AppendJson(const std::vector<std::string>& texts, std::string& out) {
    out += '[';
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) {
            out += ',';
        }
        AppendJson(texts[i], out);
    }
    out += ']';
}

}  // namespace selvarn::replay
