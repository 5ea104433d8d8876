// Text helpers: the rank titles, the column formatter of the tables, the two encodings of the
// front ends, the line-break rule of the input line and the lines that hold nothing a voice would
// say.
#pragma once

#include <cstddef>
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

namespace selvarn {

// The UTF-16 text of a UTF-8 one, as the front ends' strings hold it. A byte that begins no
// well-formed sequence becomes U+FFFD; a three-byte sequence of a surrogate (as a browser encodes
// a lone one) stays that surrogate, so a browser's text comes back unchanged.
std::u16string Utf16(std::string_view text);
// Appends the UTF-16 text of a UTF-8 one, as Utf16 gives it.
void AppendUtf16(std::string_view text, std::u16string& out);
// The UTF-8 text of a UTF-16 one; a lone surrogate is written as its three-byte sequence.
std::string Utf8(std::u16string_view text);

// Where the first line break of a text stands (LF, VT, FF, CR, NEL, the line separator U+2028 or
// the paragraph separator U+2029), or npos when there is none. A one-line input takes only what
// comes before it, of anything typed, pasted or dropped.
std::size_t FirstLineBreak(std::u16string_view text);

// Whether a line holds nothing a voice would say: only white space, or nothing.
bool BlankLine(std::string_view line);

}  // namespace selvarn
