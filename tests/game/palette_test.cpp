// The colour dialog's palette and the rule of its entry.
#include <gtest/gtest.h>

#include <iterator>
#include <optional>
#include <string>

#include "palette.h"

namespace selvarn {
namespace {

TEST(Palette, ColoursAsCssWritesThem) {
    // The classic PC text palette: the eight dark colours, light grey, then the bright eight.
    const char* const colours[] = {
        "#000000", "#000080", "#008000", "#008080", "#800000", "#800080", "#808000", "#c0c0c0",
        "#808080", "#0000ff", "#00ff00", "#00ffff", "#ff0000", "#ff00ff", "#ffff00", "#ffffff",
    };
    ASSERT_EQ(Palette.size(), std::size(colours));
    for (int index = 0; index < 16; ++index) {
        SCOPED_TRACE("colour " + std::to_string(index));
        EXPECT_EQ(ColourHex(index), colours[index]);
    }
}

TEST(ColourIndex, RoundsTheEntryAndRefusesAnythingOutsideThePalette) {
    const struct {
        const char* entry;
        std::optional<int> index;
    } cases[] = {
        {"0", 0},    {"15", 15},   {"7", 7},     {"15.4", 15}, {"14.5", 14},  {"0.5", 0},
        {"-0.5", 0}, {"15.5", {}}, {"-1", {}},   {"16", {}},   {"40000", {}}, {"", 0},
        {"&HE", 14}, {"abc", 0},   {" 1 2", 12}, {"1e1", 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(ColourIndex(c.entry), c.index);
    }
}

}  // namespace
}  // namespace selvarn
