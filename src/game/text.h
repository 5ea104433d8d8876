// Text helpers: the rank titles and the column formatter of the tables.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace selvarn {

// The field separator of a row text handed to FormatColumns.
inline constexpr char ColumnSeparator = '\x08';

// The title of a rank 1..14; any other value gives "Idiot! Det går ikke!".
std::string_view RankTitle(std::int64_t rank);

// Characters, not bytes, of a UTF-8 text: a continuation byte starts no character of its own.
std::int64_t CharacterCount(std::string_view text);

// Pads each separated field of a row text with blanks to the column width. The last field gets
// one blank more; a field longer than the width is never cut; lengths count characters.
std::string FormatColumns(std::string_view text, std::int16_t width);

}  // namespace selvarn
