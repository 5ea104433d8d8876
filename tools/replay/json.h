// The runner's one JSON writer: the texts and lists of texts it writes, in every output that has
// them (--log, --status, --steps).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace selvarn::replay {

// Appends a text as a JSON string: quotes, backslashes, control characters and lone surrogates
// escaped, every other character as UTF-8. A UTF-8 text is read as the front ends read it (see
// Utf16): a byte that begins no well-formed sequence is U+FFFD.
void AppendJson(std::u16string_view text, std::string& out);
void AppendJson(std::string_view text, std::string& out);
// Appends texts as a JSON array of strings.
void AppendJson(const std::vector<std::string>& texts, std::string& out);

}  // namespace selvarn::replay
