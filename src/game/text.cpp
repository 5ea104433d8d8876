// Text helpers: rank titles, the column formatter, the encodings and white space.
#include "text.h"

#include <array>

#include "rules.h"

namespace selvarn {

// Looks up rank titles, pads fields into columns and converts between UTF-8 and UTF-16. Text is
// UTF-8 in plain strings, so widths are counted in code points, not bytes. Blank-line detection
// and the conversion to UTF-16 share one decoder, which moves the caller's index past what it read
// and yields U+FFFD for a byte it cannot use, so their loops go on through malformed input. The
// helpers keep no state between calls.
std::string_view RankTitle(std::int64_t rank) {
    static constexpr std::array<std::string_view, kTopRank> kTitles = {
        "Prospectors",
        "Small Team",
        "Large Team",
        "Small Company",
        "Medium Company",
        "Large Company",
        "Small Conglomeration",
        "Medium Conglomeration",
        "Large Conglomeration",
        "XXXL Conglomeration",
        "Owner of Half the Moon",
        "Owner of 3/4 of the Moon",
        "Boss of All Mining on the Moon",
        "Ruler of the Universe!!!!",
    };
    // Ranks count from 1, so rank 1 reads index 0 and kTopRank the last one. Zero, negative and
    // larger ranks must leave here, before the subtraction and the unchecked index.
    if (rank < 1 || rank > kTopRank) {
        return "Idiot! Det går ikke!";
    }
    return kTitles[static_cast<std::size_t>(rank - 1)];
}

std::int64_t CharacterCount(std::string_view text) {
    std::int64_t count = 0;
    for (const char c : text) {
        // Bytes of the form 10xxxxxx continue a code point and are not counted: "går" is four
        // bytes but three characters.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++count;
        }
    }
    return count;
}

// Pads each field with blanks to `width` and drops the separators between fields. With width 5 and
// '|' as the separator, "ab|cde" gives "ab" and three blanks, then "cde" and three blanks, while
// "ab|" keeps its separator and gives "ab|" and three blanks. An empty text gives an empty result.
std::string FormatColumns(std::string_view text, std::int16_t width) {
    std::string result;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t separator = text.find(ColumnSeparator, start);
        const bool last = separator == std::string_view::npos || separator + 1 == text.size();
        if (separator == std::string_view::npos && start == text.size()) {
            break;  // the text ended with a separator, already handled, or was empty
        }
        // A field that ends at a separator is taken without it. The field that runs to the last
        // character is taken with that character, even a final separator, and gets one blank
        // more, as its length counts one character less.
        const std::size_t end = separator == std::string_view::npos ? text.size() : separator;
        const std::string_view field = text.substr(start, end - start);
        std::int64_t length = CharacterCount(field);
        result += field;
        if (last) {
            if (separator != std::string_view::npos) {
                result += ColumnSeparator;  // a final separator stays
            } else {
                length -= 1;
            }
        }
        // A field longer than `width` is neither cut nor padded, so what follows moves right.
        // Without the test the negative difference would become a huge size_t.
        if (width >= length) {
            result.append(static_cast<std::size_t>(width - length), ' ');
        }
        if (last) {
            break;
        }
        start = end + 1;
    }
    return result;
}

}  // namespace selvarn

namespace selvarn {
namespace {

constexpr char16_t Replacement = u'\uFFFD';

// One code point of a UTF-8 text from `i` on, and where the next begins; U+FFFD for a byte that
// begins no well-formed sequence (that byte alone is passed over).
char32_t DecodeAt(std::string_view text, std::size_t& i) {
    const auto byte = [&text](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(i);
    int length = 0;
    char32_t code = 0;
    char32_t least = 0;
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    // C0 and C1 could only begin overlong forms of ASCII, and 80 to BF are continuation bytes, so
    // none of them is accepted as a lead.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
        least = 0x10000;
    } else {
        ++i;
        return Replacement;
    }
    // Tested before the loop reads on, as a sequence cut off by the end of the text would be read
    // past it.
    if (i + static_cast<std::size_t>(length) > text.size()) {
        ++i;
        return Replacement;
    }
    for (int k = 1; k < length; ++k) {
        const unsigned char next = byte(i + static_cast<std::size_t>(k));
        if ((next & 0xC0) != 0x80) {
            // Only the lead is passed over, so the byte that broke the sequence is decoded afresh:
            // E2 41 gives U+FFFD and then 'A'.
            ++i;
            return Replacement;
        }
        // Each continuation byte adds six bits: C3 A5 starts as 3 and becomes 0xE5, 'å'.
        code = code << 6 | (next & 0x3Fu);
    }
    // `least` refuses overlong forms, such as E0 80 80 for 0. The upper bound is needed because
    // lead F4 can reach beyond Unicode: F4 90 80 80 would be 0x110000.
    if (code < least || code > 0x10FFFF) {
        ++i;
        return Replacement;
    }
    i += static_cast<std::size_t>(length);
    return code;
}

// Unicode's white space.
bool WhiteSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

}  // namespace

// An empty line counts as blank. A malformed byte does not, since U+FFFD is no white space.
bool BlankLine(std::string_view line) {
    for (std::size_t at = 0; at < line.size();) {
        const auto byte = static_cast<unsigned char>(line[at]);
        if (byte > 0x20 && byte < 0x80) {
            return false;  // the common case: an ASCII character that is no white space
        }
        // DecodeAt moves `at` on, which is why the loop header has no increment.
        if (!WhiteSpace(DecodeAt(line, at))) {
            return false;
        }
    }
    return true;
}

std::u16string Utf16(std::string_view text) {
    std::u16string out;
    AppendUtf16(text, out);
    return out;
}

void AppendUtf16(std::string_view text, std::u16string& out) {
    // The byte count is enough room: one to three bytes become one unit, four become two, and a
    // malformed byte becomes one.
    out.reserve(out.size() + text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            out += static_cast<char16_t>(text[i++]);
            continue;
        }
        const char32_t code = DecodeAt(text, i);
        // Beyond 0xFFFF a code point takes a surrogate pair: U+1F600 less 0x10000 is 0xF600, whose
        // upper bits 0x3D give D83D and lower ten bits 0x200 give DE00.
        if (code >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(code);
        }
    }
}

std::string Utf8(std::u16string_view text) {
    std::string out;
    // A lower bound only: units from 0x80 up take more than one byte, and the string grows as
    // needed.
    out.reserve(text.size());
    const auto put = [&out](char32_t code) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | code >> 6);
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | code >> 12);
            out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | code >> 18);
            out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        // The bound is tested before the next unit is read, so a high surrogate at the very end
        // goes to the else branch and is written by itself.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // Reverses the split in AppendUtf16: D83D DE00 gives 0x10000 + 0xF400 + 0x200, or
            // 0x1F600. The extra increment then skips the low half.
            put(0x10000 + ((char32_t{unit} - 0xD800) << 10) + (char32_t{text[i + 1]} - 0xDC00));
            ++i;
        } else {
            put(unit);
        }
    }
    return out;
}

// The result counts UTF-16 units, not characters or bytes. For "\r\n" it is the index of the '\r',
// so a caller that cuts there still has the '\n' ahead.
std::size_t FirstLineBreak(std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        switch (text[i]) {
            case u'\n':
            case u'\v':
            case u'\f':
            case u'\r':
            case u'\u0085':
            case u'\u2028':
            case u'\u2029':
                return i;
            default:
                break;
        }
    }
    return std::u16string_view::npos;
}

}  // namespace selvarn
