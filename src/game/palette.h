// The colour dialog's palette and its rule: which entry picks which colour.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace selvarn {

// A colour of the colour dialog's palette.
struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

// The 16 colours of the classic PC text palette, by index.
inline constexpr std::array<Rgb, 16> Palette = {{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0x80},
    {0x00, 0x80, 0x00},
    {0x00, 0x80, 0x80},
    {0x80, 0x00, 0x00},
    {0x80, 0x00, 0x80},
    {0x80, 0x80, 0x00},
    {0xC0, 0xC0, 0xC0},
    {0x80, 0x80, 0x80},
    {0x00, 0x00, 0xFF},
    {0x00, 0xFF, 0x00},
    {0x00, 0xFF, 0xFF},
    {0xFF, 0x00, 0x00},
    {0xFF, 0x00, 0xFF},
    {0xFF, 0xFF, 0x00},
    {0xFF, 0xFF, 0xFF},
}};

// A palette colour as CSS writes it, "#rrggbb"; index must be 0..15.
std::string ColourHex(int index);

// The colour dialog's entry as a palette index 0..15: its numeric value rounded to a 16-bit
// whole number, halves to even. Nothing for any other value: the error box.
std::optional<int> ColourIndex(std::string_view entry);

}  // namespace selvarn
