// Text helpers: rank titles and the column formatter.
#include "text.h"

#include <array>

namespace selvarn {

std::string_view RankTitle(std::int64_t rank) {
    static constexpr std::array<std::string_view, 14> kTitles = {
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
    if (rank < 1 || rank > 14) {
        return "Idiot! Det går ikke!";
    }
    return kTitles[static_cast<std::size_t>(rank - 1)];
}

std::int64_t CharacterCount(std::string_view text) {
    std::int64_t count = 0;
    for (const char c : text) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++count;
        }
    }
    return count;
}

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
