// The rank titles, the column formatter of the market table and the build menu, the lines a voice
// would not say, the line-break rule of the input line and the front ends' encodings.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "support.h"
#include "text.h"

namespace selvarn::testing {
namespace {

// The pieces one after another. The expected rows are put together with this rather than with +
// on a literal and a temporary string, in which GCC 12 at -O3 sees an overlapping copy that cannot
// happen and warns (-Wrestrict).
std::string Joined(std::initializer_list<std::string_view> pieces) {
    std::string text;
    for (const std::string_view piece : pieces) {
        text += piece;
    }
    return text;
}

TEST(CharacterCountTest, CountsCharactersNotBytes) {
    struct Case {
        std::string text;
        std::int64_t characters;
    };
    const Case cases[] = {
        {"", 0},
        {"Drivhus", 7},
        {"boretårn", 8},            // å is two bytes
        {"Månebase Ødegård", 16},   // three letters of two bytes
        {"\xE2\x82\xAC", 1},        // the euro sign, three bytes
        {"\xF0\x9F\x8C\x95 M", 3},  // a moon, four bytes
        {"\x80\x80", 0},            // continuation bytes alone
        {"a\xC3", 2},               // a lead byte cut off still counts
        {std::string(1, ColumnSeparator), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CharacterCount(c.text), c.characters);
    }
}

TEST(RankTitleTest, EveryRankHasItsTitle) {
    const char* const titles[] = {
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
    for (int rank = 1; rank <= 14; ++rank) {
        SCOPED_TRACE("rank " + std::to_string(rank));
        EXPECT_EQ(RankTitle(rank), titles[rank - 1]);
    }
}

TEST(RankTitleTest, RanksOffTheLadderAreMocked) {
    for (const std::int64_t rank : {0, 15, -1, -32768, 32767}) {
        SCOPED_TRACE("rank " + std::to_string(rank));
        EXPECT_EQ(RankTitle(rank), "Idiot! Det går ikke!");
    }
}

TEST(FormatColumnsTest, PadsEachFieldToTheWidthAndTheLastOneBlankMore) {
    const std::string sep(1, ColumnSeparator);
    struct Case {
        std::string name;
        std::string text;
        std::int16_t width;
        std::string expected;
    };
    const Case cases[] = {
        {"empty row", "", 12, ""},
        {"market header",
         "Drivhus" + sep + "Pris pr" + sep + "Pris av" + sep + "Antall" + sep + "Penger", 12,
         Joined({"Drivhus", Blanks(5), "Pris pr", Blanks(5), "Pris av", Blanks(5), "Antall",
                 Blanks(6), "Penger", Blanks(7)})},
        {"build row", "1 Resturanger" + sep + "100 kreditter.", 30,
         Joined({"1 Resturanger", Blanks(17), "100 kreditter.", Blanks(17)})},
        {"one character", "x", 5, Joined({"x", Blanks(5)})},
        {"long first field", "abcdefgh" + sep + "x", 5, Joined({"abcdefghx", Blanks(5)})},
        {"last field of width plus one", "a" + sep + "abcdef", 5,
         Joined({"a", Blanks(4), "abcdef"})},
        {"last field longer", "a" + sep + "abcdefgh", 5, Joined({"a", Blanks(4), "abcdefgh"})},
        {"field of exactly the width", "abcde" + sep + "x", 5, Joined({"abcdex", Blanks(5)})},
        {"negative width", "ab" + sep + "cd" + sep + "e", -3, "abcde"},
        {"negative width keeps a final separator", "ab" + sep, -1, "ab" + sep},
        {"zero width", "ab" + sep + "c", 0, "abc"},
        {"final separator", "ab" + sep, 5, Joined({"ab", sep, Blanks(3)})},
        {"final separator after a field", "a" + sep + "bc" + sep, 4,
         Joined({"a", Blanks(3), "bc", sep, Blanks(2)})},
        {"separator alone", sep, 3, Joined({sep, Blanks(3)})},
        {"empty first field", sep + "a", 3, Joined({Blanks(3), "a", Blanks(3)})},
        {"empty middle field", "a" + sep + sep + "b", 2,
         Joined({"a", Blanks(1), Blanks(2), "b", Blanks(2)})},
        {"two final separators", "a" + sep + sep, 3, Joined({"a", Blanks(2), sep, Blanks(3)})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FormatColumns(c.text, c.width), c.expected);
    }
}

TEST(FormatColumnsTest, TheWorkedRowsAreSixtyOneCharactersLong) {
    const std::string sep(1, ColumnSeparator);
    EXPECT_EQ(
        CharacterCount(FormatColumns(
            "Drivhus" + sep + "Pris pr" + sep + "Pris av" + sep + "Antall" + sep + "Penger", 12)),
        61);
    EXPECT_EQ(CharacterCount(FormatColumns("1 Resturanger" + sep + "100 kreditter.", 30)), 61);
}

TEST(FormatColumnsTest, LettersOutsideAsciiCountAsOneCharacterEach) {
    const std::string sep(1, ColumnSeparator);
    // "2 Nye boretårn" is 14 characters (15 bytes): 16 blanks fill it to 30.
    EXPECT_EQ(FormatColumns("2 Nye boretårn" + sep + "200 kreditter.", 30),
              Joined({"2 Nye boretårn", Blanks(16), "200 kreditter.", Blanks(17)}));
    // A last field ending in a letter of two bytes.
    EXPECT_EQ(FormatColumns("a" + sep + "bå", 4), Joined({"a", Blanks(3), "bå", Blanks(3)}));
    EXPECT_EQ(FormatColumns("Månebase", 10), Joined({"Månebase", Blanks(3)}));
}

// Each boundary of the UTF-8 forms, with its UTF-16 text as the compiler encodes the character.
TEST(Utf16Test, EveryLengthOfSequenceAtItsBoundariesBothWays) {
    struct Case {
        std::string utf8;
        std::u16string utf16;
    };
    const Case cases[] = {
        {"\x7F", u"\u007F"},
        {"\xC2\x80", u"\u0080"},
        {"\xC3\xB8", u"\u00F8"},  // ø
        {"\xDF\xBF", u"\u07FF"},
        {"\xE0\xA0\x80", u"\u0800"},
        {"\xE2\x82\xAC", u"\u20AC"},  // the euro sign
        {"\xEF\xBF\xBF", u"\uFFFF"},
        {"\xF0\x90\x80\x80", u"\U00010000"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
        {"\xF0\xBF\xBF\xBF", u"\U0003FFFF"},
        {"\xF1\x80\x80\x80", u"\U00040000"},
        {"\xF1\xBF\xBF\xBF", u"\U0007FFFF"},
        {"\xF2\x80\x80\x80", u"\U00080000"},
        {"\xF2\xAB\xAB\xAB", u"\U000ABAEB"},
        {"\xF3\x80\x80\x80", u"\U000C0000"},
        {"\xF3\xBF\xBF\xBF", u"\U000FFFFF"},
        {"\xF4\x80\x80\x80", u"\U00100000"},
        {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
        {"a\xF3\xA0\x81\x81z", u"a\U000E0041z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(Utf16(c.utf8), c.utf16);
        EXPECT_EQ(Utf8(c.utf16), c.utf8);
    }
}

TEST(Utf16Test, EachByteThatBeginsNoWellFormedSequenceIsOneReplacement) {
    const std::u16string r = u"\uFFFD";
    struct Case {
        std::string utf8;
        std::u16string utf16;
    };
    const Case cases[] = {
        {"\xF4\x90\x80\x80", r + r + r + r},  // beyond U+10FFFF
        {"\xF0\x8F\xBF\xBF", r + r + r + r},  // an overlong U+FFFF
        {"\xE0\x9F\xBF", r + r + r},          // an overlong U+07FF
        {"\xC1\xBF", r + r},                  // an overlong U+007F
        {"\xF1\x80\x80", r + r + r},          // cut off
        {"\xF1\x80\x80"
         "A",
         r + r + r + u"A"},  // a letter where the last continuation belongs
        {"\xF2\x80\xF2\x80\x80\x80", r + r + u"\U00080000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(Utf16(c.utf8), c.utf16);
    }
    // A byte that can begin no sequence at all takes none of the continuation bytes after it,
    // even where they would make a character of four bytes.
    for (int lead = 0x80; lead <= 0xFF; ++lead) {
        if (lead >= 0xC2 && lead <= 0xF4) {
            continue;
        }
        SCOPED_TRACE("lead " + std::to_string(lead));
        const std::string text = std::string(1, static_cast<char>(lead)) + "\x90\x80\x80";
        EXPECT_EQ(Utf16(text), r + r + r + r);
        EXPECT_EQ(Utf16(text + "\xC3\xB8"), r + r + r + r + u"\u00F8");
    }
}

TEST(BlankLine, OnlyWhiteSpaceIsBlank) {
    const struct {
        const char* line;
        bool blank;
    } cases[] = {
        {"", true},
        {" ", true},
        {"\t \t", true},
        {"\xc2\xa0", true},
        {"\xe2\x80\x83", true},
        {"\xe3\x80\x80", true},
        {" a ", false},
        {".", false},
        {"\xc3\xa5", false},
        {"\f\v\r", true},
        {"\x1f", false},
        {"~", false},
        {"\xe2\x80\x8b", false},
        {"\xff", false},
        // Bytes that begin no well-formed sequence show as U+FFFD, which a voice says.
        {"\xa0", false},
        {"\x85", false},
        {"\xc0\xa0", false},
        {"\xe2\x80", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(BlankLine(c.line), c.blank);
    }
}

TEST(FirstLineBreak, EveryKindOfLineBreakEndsTheLine) {
    const struct {
        std::u16string text;
        std::size_t at;
    } cases[] = {
        {u"3\n7", 1},
        {u"3\r\n7", 1},
        {u"3\r7", 1},
        {u"Per\vOla", 3},
        {u"Per\fOla", 3},
        {u"Per\u0085Ola", 3},
        {u"Per\u2028Ola", 3},
        {u"Per\u2029Ola", 3},
        {u"\nPer", 0},
        {u"Per\tOla", std::u16string::npos},
        {u"", std::u16string::npos},
        {u"Per Ola", std::u16string::npos},
        {u"\u00a0\u200b", std::u16string::npos},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf8(c.text));
        EXPECT_EQ(FirstLineBreak(c.text), c.at);
    }
}

TEST(Utf16, RoundTripsEveryCharacterAndMarksBrokenBytes) {
    EXPECT_EQ(Utf16("Bjørn 😀"), u"Bjørn 😀");
    EXPECT_EQ(Utf8(u"Bjørn 😀"), "Bjørn 😀");
    // A byte that begins no sequence, a cut-off sequence and an overlong form.
    EXPECT_EQ(Utf16("a\xff"
                    "b"),
              u"a\ufffdb");
    EXPECT_EQ(Utf16("a\xc3"), u"a\ufffd");
    EXPECT_EQ(Utf16("\xc0\xaf"), u"\ufffd\ufffd");
    // A lone surrogate, as a browser encodes it, comes back as itself.
    const std::u16string lone(1, char16_t{0xD83D});
    EXPECT_EQ(Utf8(lone), "\xed\xa0\xbd");
    EXPECT_EQ(Utf16(Utf8(lone)), lone);
}

}  // namespace
}  // namespace selvarn::testing
