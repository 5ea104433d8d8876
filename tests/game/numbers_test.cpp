// Reading the numbers players type and the seed, rounding, and writing numbers into the log.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <string_view>

#include <unistd.h>

#include "numbers.h"

namespace selvarn {
namespace {

constexpr double kLargest = std::numeric_limits<double>::max();

struct ValueCase {
    std::string text;
    double expected;
};

TEST(NumericValueTest, ReadsTheNumberAtTheStartOfAnEntry) {
    const ValueCase cases[] = {
        // Plain numbers, signs and fractions.
        {"", 0},
        {"0", 0},
        {"42", 42},
        {"-7", -7},
        {"+7", 7},
        {"3.25", 3.25},
        {".5", 0.5},
        {"-.5", -0.5},
        {"007", 7},
        {"1.2.3", 1.2},
        // Exponents: E or D in either case, with or without a sign; a bare letter is ignored.
        {"1E3", 1000},
        {"1e3", 1000},
        {"2D+1", 20},
        {"2d-1", 0.2},
        {"1e-2", 0.01},
        {"1E+2", 100},
        {"1E", 1},
        {"1E+", 1},
        {"5D", 5},
        {"1Ex", 1},
        // Blanks before and inside the number are skipped, around the exponent as well.
        {"   42", 42},
        {"- 3", -3},
        {"12 3", 123},
        {"1 . 5", 1.5},
        {"1 E 2", 100},
        {"1E - 2", 0.01},
        {"2 D + 1", 20},
        {"4 ", 4},
        // A tab, a comma or any other character ends the number.
        {"4\t5", 4},
        {"\t5", 0},
        {"1,5", 1},
        {",5", 0},
        {"4abc", 4},
        {"3J", 3},
        // Hexadecimal and octal, either case, as the plain value of their digits.
        {"&HFFFF", 65535},
        {"&hff", 255},
        {"&H1F,2", 31},
        {"&O17", 15},
        {"&o777", 511},
        {"  &H10", 16},
        {"&H", 0},
        {"&O8", 0},
        {"&HG", 0},
        // Every hexadecimal letter, either case; the characters just beside the digits and the
        // letters in the character table are no digits.
        {"&HA", 10},
        {"&Ha", 10},
        {"&HB", 11},
        {"&Hc", 12},
        {"&HD", 13},
        {"&He", 14},
        {"&HF", 15},
        {"&HABCDEF", 11259375},
        {"&Habcdef", 11259375},
        {"&H9A", 154},
        {"&H1:", 1},
        {"&H1;", 1},
        {"&H1<", 1},
        {"&H1=", 1},
        {"&H1>", 1},
        {"&H1?", 1},
        {"&H1@", 1},
        {"&H1/", 1},
        {"&H1`", 1},
        {"&H1g", 1},
        {"&H1G", 1},
        {"&H:", 0},
        {"&H@", 0},
        {"&O7:", 7},
        {"&O17@", 15},
        {"&O9", 0},
        {"&OA", 0},
        {"5:3", 5},
        {"5@3", 5},
        {"5/3", 5},
        {":5", 0},
        {"@5", 0},
        {"1E2:", 100},
        {"1E:2", 1},
        {"&", 0},
        {"&X12", 0},
        {"-&H10", 0},
        {"+&H10", 0},
        // No number at the start.
        {"abc", 0},
        {"J", 0},
        {"-", 0},
        {".", 0},
        {"e5", 0},
        {"D2", 0},
        // Only ASCII digits count: Arabic-Indic three and a full-width five are letters here.
        {"\xD9\xA3", 0},
        {"\xEF\xBC\x95", 0},
        {"7\xD9\xA3", 7},
        // Out of a double's range.
        {"1E308", 1e308},
        {"1E999", kLargest},
        {"-1E999", -kLargest},
        {"1D400", kLargest},
        {"1E99999999999999999999", kLargest},
        {"-2.5E99999999999999999999", -kLargest},
        {"1E-999", 0},
        {"-1E-999", 0},
        {"1E-99999999999999999999", 0},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE("entry \"" + c.text + "\"");
        EXPECT_EQ(NumericValue(c.text), c.expected);
    }
}

TEST(NumericValueTest, ReadsNothingPastTheEndOfTheTextItIsGiven) {
    // Each entry is the front of a longer text whose next character would carry the number on:
    // a digit, a point, an exponent's letter or sign, a blank and a digit.
    struct Case {
        std::string buffer;
        std::size_t length;
        double expected;
    };
    const Case cases[] = {
        {"12345", 2, 12}, {"1.55", 3, 1.5}, {"1.55", 2, 1},  {"  7", 2, 0},    {"-5", 1, 0},
        {"+ 5", 2, 0},    {"1 2", 2, 1},    {".5", 1, 0},    {"1E23", 3, 100}, {"1E23", 2, 1},
        {"1E-5", 3, 1},   {"1E 5", 3, 1},   {"2D15", 3, 20}, {"&H1F", 3, 1},   {"&HF", 2, 0},
        {"&H 1", 3, 0},   {"&O77", 3, 7},   {"&O7", 2, 0},   {"&H7", 1, 0},    {"0.00", 3, 0},
        {"9.", 1, 9},     {"12E", 2, 12},
    };
    for (const Case& c : cases) {
        const std::string_view text = std::string_view(c.buffer).substr(0, c.length);
        SCOPED_TRACE("entry \"" + std::string(text) + "\" cut from \"" + c.buffer + "\"");
        EXPECT_EQ(NumericValue(text), c.expected);
        // The same text alone, its last byte the last of its allocation, for the address
        // sanitizer to see any read beyond it.
        const auto alone = std::make_unique<char[]>(c.length);
        std::copy_n(c.buffer.data(), c.length, alone.get());
        EXPECT_EQ(NumericValue(std::string_view(alone.get(), c.length)), c.expected);
    }
}

TEST(NumericValueTest, ThousandsOfDigitsStayFiniteAndKeepTheirMagnitude) {
    EXPECT_EQ(NumericValue("1" + std::string(2000, '0')), kLargest);
    EXPECT_EQ(NumericValue("-" + std::string(3000, '9')), -kLargest);
    EXPECT_EQ(NumericValue(std::string(5000, '0') + "5"), 5);
    EXPECT_EQ(NumericValue("0." + std::string(5000, '3')), 1.0 / 3.0);
    EXPECT_EQ(NumericValue("0." + std::string(1000, '0') + "1"), 0);
    EXPECT_EQ(NumericValue("1" + std::string(300, '0') + ".5"), 1e300);
    EXPECT_EQ(NumericValue(std::string(2000, '0') + "1E-2"), 0.01);
    // Many digits before a huge negative exponent still give a sensible magnitude.
    EXPECT_EQ(NumericValue("1" + std::string(1000, '0') + "E-1000"), 1);
}

TEST(NumericValueTest, ADigitFarBehindAHalfwayPointStillRoundsUp) {
    // 9007199254740993 lies halfway between the doubles 2^53 and 2^53 + 2; alone it goes to the
    // even 2^53, but any non-zero digit after it, however far, makes it nearer to 2^53 + 2.
    EXPECT_EQ(NumericValue("9007199254740993"), 9007199254740992.0);
    EXPECT_EQ(NumericValue("9007199254740993." + std::string(790, '0') + "1"), 9007199254740994.0);
    EXPECT_EQ(NumericValue("9007199254740993" + std::string(2000, '0') + "1E-2001"),
              9007199254740994.0);
    EXPECT_EQ(NumericValue("9007199254740993." + std::string(3000, '0')), 9007199254740992.0);
}

TEST(NumericValueTest, AnExponentBalancesAMillionDigitsOfShift) {
    // One and a million and a half zeros, scaled back down by the exponent, is exactly one.
    EXPECT_EQ(NumericValue("1" + std::string(1500000, '0') + "E-1500000"), 1);
    EXPECT_EQ(NumericValue("0." + std::string(1500000, '0') + "25E1500001"), 2.5);
}

TEST(NumericValueTest, EveryDecimalReadsAsItsNearestDouble) {
    const ValueCase cases[] = {
        // The texts of a state dump read back to the very same doubles.
        {"0.10000000000000001", 0.1},
        {"0.30000000000000004", 0.1 + 0.2},
        {"0.33333333333333331", 1.0 / 3.0},
        {"1.0000000000000001E-05", 1e-5},
        {"4.9406564584124654E-324", 4.9406564584124654e-324},
        {"2.2250738585072014E-308", 2.2250738585072014e-308},
        {"1.7976931348623157E+308", kLargest},
        // Halfway points and either side of them, far beyond 15 digits.
        {"9007199254740993", 9007199254740992.0},
        {"9007199254740995", 9007199254740996.0},
        {"9007199254740993.0000000000000000000001", 9007199254740994.0},
        {"2.4703282292062328E-324", 4.9406564584124654e-324},
        {"2.4703282292062327E-324", 0},
        {"1.7976931348623158E308", kLargest},
        {"1.7976931348623159E308", kLargest},
        {"123456789012345678901234567890", 1.2345678901234568e29},
        {"0.000000000000000000000000000000123456789012345678901", 1.2345678901234568e-31},
        {"1E22", 1e22},
        {"1E23", 1e23},
        {"1E-22", 1e-22},
        {"1E-310", 1e-310},
        {"-1E-320", -1e-320},
        {"123456789012345E-30", 1.23456789012345e-16},
        {"8.98846567431158E307", 8.98846567431158e307},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE("entry \"" + c.text + "\"");
        EXPECT_EQ(NumericValue(c.text), c.expected);
    }
}

TEST(NumericValueTest, AgreesWithTheCLibraryOnWellFormedDecimals) {
    // The C library's strtod, in the "C" locale the test runs in, reads decimals to the nearest
    // double as well: random dump texts, long digit strings and exponents must agree bit for bit.
    std::mt19937_64 generator(20261224);
    char buffer[64];
    for (int i = 0; i < 20000; ++i) {
        std::uint64_t bits = generator();
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        std::string texts[2];
        if (std::isfinite(value)) {
            std::snprintf(buffer, sizeof buffer, "%.17g", value);
            texts[0] = buffer;
        }
        texts[1] = std::to_string(generator() % 1000000) + "." + std::to_string(generator()) +
                   std::to_string(generator()) + "E" +
                   std::to_string(static_cast<int>(generator() % 640) - 320);
        for (const std::string& text : texts) {
            if (text.empty()) {
                continue;
            }
            const double expected = std::strtod(text.c_str(), nullptr);
            ASSERT_EQ(NumericValue(text), std::isinf(expected) ? kLargest : expected) << text;
        }
    }
}

TEST(NumericValueTest, LongHexadecimalNumbersStayFinite) {
    const double value = NumericValue("&H" + std::string(1000, 'F'));
    EXPECT_TRUE(std::isfinite(value));
    EXPECT_GT(value, 1e300);
    const double octal = NumericValue("&O" + std::string(2000, '7'));
    EXPECT_TRUE(std::isfinite(octal));
    EXPECT_GT(octal, 1e300);
}

TEST(RoundingTest, HalvesGoToTheEvenNeighbour) {
    const ValueCase cases[] = {
        {"2.5", 2},
        {"3.5", 4},
        {"-2.5", -2},
        {"-3.5", -4},
        {"0.5", 0},
        {"1.5", 2},
        {"-0.5", 0},
        {"2.4999", 2},
        {"2.5001", 3},
        {"-2.5001", -3},
        {"0", 0},
        {"7", 7},
        {"14.5", 14},
        {"15.5", 16},
        {"-1.2", -1},
        {"22.5", 22},
        {"23.5", 24},
        {"30.5", 30},
        {"31.5", 32},
        {"100.5", 100},
        {"101.5", 102},
        {"5.5", 6},
        {"6.5", 6},
        {"1E15", 1e15},
        {"4503599627370495.5", 4503599627370496},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE("value " + c.text);
        EXPECT_EQ(RoundHalfEven(NumericValue(c.text)), c.expected);
    }
}

TEST(RoundingTest, WholeNumbersBeyondSixteenAndThirtyTwoBitsDoNotWrap) {
    EXPECT_EQ(RoundToWhole(2.5), 2);
    EXPECT_EQ(RoundToWhole(-3.5), -4);
    EXPECT_EQ(RoundToWhole(40000.5), 40000);
    EXPECT_EQ(RoundToWhole(-40001.5), -40002);
    EXPECT_EQ(RoundToWhole(3000000000.5), 3000000000);
    EXPECT_EQ(RoundToWhole(-5e12), -5000000000000);
}

TEST(RoundingTest, SixteenBitCountsRefuseWhatLiesOutsideTheRange) {
    struct Case {
        double value;
        bool accepted;
        std::int16_t expected;
    };
    const Case cases[] = {
        {0, true, 0},
        {2.5, true, 2},
        {3.5, true, 4},
        {32767, true, 32767},
        {32767.4, true, 32767},
        {32767.5, false, 0},  // rounds to 32768
        {32768, false, 0},
        {-32768, true, -32768},
        {-32768.5, true, -32768},  // rounds to the even -32768
        {-32768.6, false, 0},
        {-32769, false, 0},
        {1e10, false, 0},
        {kLargest, false, 0},
        {-kLargest, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("value " + std::to_string(c.value));
        const auto rounded = RoundToInt16(c.value);
        ASSERT_EQ(rounded.has_value(), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(*rounded, c.expected);
        }
    }
}

TEST(RoundingTest, OneDecimalRoundsTheHalfToEven) {
    EXPECT_EQ(Round1(2.25), 2.2);
    EXPECT_EQ(Round1(2.75), 2.8);
    EXPECT_EQ(Round1(13.7), 13.7);
    EXPECT_EQ(Round1(-0.25), -0.2);
    EXPECT_EQ(Round1(20.25), 20.2);  // a fuel price of 13.5 times 1.5
    EXPECT_EQ(Round1(25.5), 25.5);
    EXPECT_EQ(Round1(13.46), 13.5);
    EXPECT_EQ(Round1(0), 0);
}

TEST(NumberTextTest, WholeNumbersHaveNoLeadingBlank) {
    EXPECT_EQ(WholeText(0), "0");
    EXPECT_EQ(WholeText(7), "7");
    EXPECT_EQ(WholeText(-5), "-5");
    EXPECT_EQ(WholeText(32767), "32767");
    EXPECT_EQ(WholeText(-32768), "-32768");
    EXPECT_EQ(WholeText(3000000000), "3000000000");
    EXPECT_EQ(WholeText(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
}

TEST(NumberTextTest, DecimalTextIsTheShortestFormWithFifteenDigits) {
    struct Case {
        double value;
        const char* separator;
        std::string expected;
    };
    const Case cases[] = {
        {1e15, ".", "1E+15"},
        {1e-5, ".", "1E-05"},
        {0.0001, ".", "0.0001"},
        {123456789012345, ".", "123456789012345"},
        {1234567890123456, ".", "1.23456789012346E+15"},
        {6.38725, ".", "6.38725"},
        {6.38725, ",", "6,38725"},
        {12.5, ",", "12,5"},
        {-12.5, ".", "-12.5"},
        {-150.5, ",", "-150,5"},
        {30, ",", "30"},
        {0, ".", "0"},
        {-0.0, ".", "0"},
        {-0.0, ",", "0"},
        {0.1 + 0.2, ".", "0.3"},
        {1.0 / 3.0, ".", "0.333333333333333"},
        {2.0 / 3.0, ",", "0,666666666666667"},
        {-1e-20, ".", "-1E-20"},
        {1e100, ",", "1E+100"},
        {1.5e-7, ",", "1,5E-07"},
        {3.193625, ".", "3.193625"},
        {kLargest, ".", "1.79769313486232E+308"},
        // Fifteen digits, the sixteenth an exact half: it goes to the even neighbour.
        {1000000000000005, ".", "1E+15"},
        {1000000000000015, ".", "1.00000000000002E+15"},
        {999999999999999.5, ".", "1E+15"},
        {999999999999999, ".", "999999999999999"},
        {100000000000000, ".", "100000000000000"},
        {0.00015, ",", "0,00015"},
        {4.9406564584124654e-324, ",", "4,94065645841247E-324"},
        {-2.2250738585072014e-308, ".", "-2.2250738585072E-308"},
        {123456.78901234567, ",", "123456,789012346"},
        {9.99999999999999e22, ".", "9.99999999999999E+22"},
        {999999999999999.875, ",", "1E+15"},
        {0.000099999999999999995, ",", "0,0001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("expecting " + c.expected);
        EXPECT_EQ(DecimalText(c.value, c.separator), c.expected);
    }
}

TEST(NumberTextTest, DumpTextsHaveSeventeenDigitsAndAPoint) {
    struct Case {
        double value;
        std::string expected;
    };
    const Case cases[] = {
        {0, "0"},
        {-0.0, "-0"},
        {30, "30"},
        {-150.5, "-150.5"},
        {0.1, "0.10000000000000001"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1.0 / 3.0, "0.33333333333333331"},
        {1e15, "1000000000000000"},
        {1e16, "10000000000000000"},
        {1e17, "1e+17"},
        {1e-5, "1.0000000000000001e-05"},
        {0.0001, "0.0001"},
        {9007199254740993.0, "9007199254740992"},
        {kLargest, "1.7976931348623157e+308"},
        {4.9406564584124654e-324, "4.9406564584124654e-324"},
        {-2.2250738585072014e-308, "-2.2250738585072014e-308"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("expecting " + c.expected);
        EXPECT_EQ(RoundTripText(c.value), c.expected);
    }
}

TEST(NumberTextTest, TextsAgreeWithTheCLibraryForRandomDoubles) {
    // printf's %.15G and %.17g in the "C" locale the test runs in: every bit pattern, values
    // with few bits, whose exact decimals end early and so often on a half, and whole numbers
    // on both sides of 10^15, the most digits written as they are.
    std::mt19937_64 generator(1224);
    char buffer[64];
    for (int i = 0; i < 20000; ++i) {
        const std::uint64_t bits = generator();
        const auto whole =
            static_cast<std::int64_t>(generator() % 4000000000000001) - 2000000000000000;
        double values[4] = {0,
                            std::ldexp(static_cast<double>(generator() >> 40),
                                       static_cast<int>(generator() % 200) - 100),
                            static_cast<double>(whole), static_cast<double>(whole % 100000)};
        std::memcpy(&values[0], &bits, sizeof values[0]);
        for (const double value : values) {
            if (!std::isfinite(value) || value == 0) {
                continue;
            }
            std::snprintf(buffer, sizeof buffer, "%.15G", value);
            ASSERT_EQ(DecimalText(value, "."), buffer);
            std::snprintf(buffer, sizeof buffer, "%.17g", value);
            ASSERT_EQ(RoundTripText(value), buffer);
        }
    }
}

TEST(NumberTextTest, ACommaLocaleChangesNoTextAndNoValue) {
    // The window's toolkit sets the C library's locale from the environment; a Norwegian one
    // writes and reads decimals with a comma. It is built here, so the test needs no locale
    // installed on the machine.
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) /
                                      ("selvarn-locale-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string build =
        "localedef -i nb_NO -f UTF-8 '" + (dir / "nb_NO.UTF-8").string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(build.c_str()), 0) << build;
    ::setenv("LOCPATH", dir.c_str(), 1);
    ASSERT_NE(std::setlocale(LC_ALL, "nb_NO.UTF-8"), nullptr);
    char shown[16];
    std::snprintf(shown, sizeof shown, "%.1f", 2.5);
    EXPECT_STREQ(shown, "2,5");  // the locale is in force

    EXPECT_EQ(DecimalText(2.5, "."), "2.5");
    EXPECT_EQ(DecimalText(1.5e-7, "."), "1.5E-07");
    EXPECT_EQ(DecimalText(1234567890123456, "."), "1.23456789012346E+15");
    EXPECT_EQ(RoundTripText(0.1), "0.10000000000000001");
    EXPECT_EQ(RoundTripText(-150.5), "-150.5");
    EXPECT_EQ(NumericValue("2.5"), 2.5);
    EXPECT_EQ(NumericValue("2,5"), 2);
    EXPECT_EQ(NumericValue("0.10000000000000001"), 0.1);
    EXPECT_EQ(NumericValue("1" + std::string(30, '0') + ".5E-30"), 1);

    std::setlocale(LC_ALL, "C");
    ::unsetenv("LOCPATH");
    std::filesystem::remove_all(dir);
}

TEST(NumberTextTest, WholeNumberRangeTestForTargets) {
    EXPECT_TRUE(IsWholeInRange(1, 1, 6));
    EXPECT_TRUE(IsWholeInRange(6, 1, 6));
    EXPECT_FALSE(IsWholeInRange(0, 1, 6));
    EXPECT_FALSE(IsWholeInRange(7, 1, 6));
    EXPECT_FALSE(IsWholeInRange(1.5, 1, 6));
    EXPECT_FALSE(IsWholeInRange(5.999999, 1, 6));
    EXPECT_FALSE(IsWholeInRange(-1, 1, 6));
    EXPECT_FALSE(IsWholeInRange(kLargest, 1, 6));
}

TEST(ParseSeed, WholeNumbersOnly) {
    EXPECT_EQ(ParseSeed("0"), 0U);
    EXPECT_EQ(ParseSeed("18446744073709551615"), 18446744073709551615ULL);
    for (const char* bad : {"", "-1", "1.5", "12a", " 1", "18446744073709551616"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ParseSeed(bad).has_value());
    }
}

}  // namespace
}  // namespace selvarn
