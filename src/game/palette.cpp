// The colour dialog's palette and its rule.
#include "palette.h"

#include "numbers.h"

namespace selvarn {

std::string ColourHex(int index) {
    static constexpr char Digits[] = "0123456789abcdef";
    // at() throws outside the palette, also for a negative index, which the cast makes huge.
    const Rgb& colour = Palette.at(static_cast<std::size_t>(index));
    std::string hex = "#";
    for (const std::uint8_t part : {colour.red, colour.green, colour.blue}) {
        // High half first: 0xC0 gives 'c', then '0'.
        hex += Digits[part >> 4];
        hex += Digits[part & 0xF];
    }
    return hex;
}

std::optional<int> ColourIndex(std::string_view entry) {
    const std::optional<std::int16_t> index = RoundToInt16(NumericValue(entry));
    // Text without a number reads as 0 and picks index 0; 15.5 rounds to 16 and is refused.
    if (!index || *index < 0 || *index >= static_cast<int>(Palette.size())) {
        return std::nullopt;
    }
    return *index;
}

}  // namespace selvarn
