// Number and text helpers: the numeric value of an entry, rounding and number texts.
#include "numbers.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include <fast_float/fast_float.h>
#include <fmt/compile.h>

namespace selvarn {
namespace {

constexpr double kLargest = std::numeric_limits<double>::max();

bool IsBlank(char c) {
    return c == ' ';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Skips blanks from position i on.
std::size_t SkipBlanks(std::string_view text, std::size_t i) {
    while (i < text.size() && IsBlank(text[i])) {
        ++i;
    }
    return i;
}

// A decimal number as it is read: its significant digits d1 d2 ... and its order, the power of ten
// of the point before them (the value is 0.d1d2... x 10^order).
struct Digits {
    std::string significant;
    std::int64_t order = 0;
    bool any = false;  // any digit at all, zeros too
};

// The digits and the point of a decimal number from position i on, blanks skipped; returns the
// position of the character that ends them.
std::size_t ReadDigits(std::string_view text, std::size_t i, Digits& digits) {
    bool inFraction = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (IsBlank(c)) {
            continue;
        }
        if (IsDigit(c)) {
            digits.any = true;
            if (digits.significant.empty() && c == '0') {
                if (inFraction) {
                    --digits.order;  // a leading zero after the point
                }
            } else {
                digits.significant += c;
                if (!inFraction) {
                    ++digits.order;
                }
            }
        } else if (c == '.' && !inFraction) {
            inFraction = true;
        } else {
            break;
        }
    }
    return i;
}

// The exponent at position i: E or D, an optional sign and digits, blanks skipped; 0 without the
// letter, and a letter without digits is ignored. Held far beyond the length of any entry, so
// that the digits' own order can never outweigh it.
std::int64_t ReadExponent(std::string_view text, std::size_t i) {
    if (i >= text.size() ||
        (text[i] != 'E' && text[i] != 'e' && text[i] != 'D' && text[i] != 'd')) {
        return 0;
    }
    i = SkipBlanks(text, i + 1);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        i = SkipBlanks(text, i + 1);
    }
    constexpr std::int64_t kExponentCap = 1'000'000'000'000'000;
    std::int64_t exponent = 0;
    for (; i < text.size() && (IsBlank(text[i]) || IsDigit(text[i])); ++i) {
        if (IsDigit(text[i])) {
            exponent = std::min(exponent * 10 + (text[i] - '0'), kExponentCap);
        }
    }
    return negative ? -exponent : exponent;
}

// The double nearest to 0.d1d2... x 10^order, the half going to the even neighbour: the largest
// finite double beyond the range, 0 below it.
double Magnitude(const Digits& digits) {
    if (digits.significant.empty()) {
        return 0;
    }
    // Beyond 10^400 every value overflows and below 10^-400 every value vanishes: a bounded
    // order keeps the exponent that fast_float reads short.
    const std::int64_t order = std::clamp<std::int64_t>(digits.order, -400, 400);
    const std::string text = "0." + digits.significant + "e" + std::to_string(order);
    double value = 0;
    fast_float::from_chars(text.data(), text.data() + text.size(), value);
    return std::isinf(value) ? kLargest : value;
}

int HexDigit(char c) {
    if (IsDigit(c)) {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// &H and &O numbers: the plain value of their digits, from position i (just after the letter).
double RadixValue(std::string_view text, std::size_t i, int radix) {
    double value = 0;
    for (; i < text.size(); ++i) {
        if (IsBlank(text[i])) {
            continue;
        }
        const int digit = HexDigit(text[i]);
        if (digit < 0 || digit >= radix) {
            break;
        }
        value = value * radix + digit;
        if (value > kLargest) {
            return kLargest;
        }
    }
    return value;
}

// An &H or &O number, from just after the ampersand; 0 without either letter.
double RadixNumber(std::string_view text, std::size_t i) {
    i = SkipBlanks(text, i);
    if (i < text.size() && (text[i] == 'H' || text[i] == 'h')) {
        return RadixValue(text, i + 1, 16);
    }
    if (i < text.size() && (text[i] == 'O' || text[i] == 'o')) {
        return RadixValue(text, i + 1, 8);
    }
    return 0;
}

}  // namespace

double NumericValue(std::string_view text) {
    std::size_t i = SkipBlanks(text, 0);
    if (i < text.size() && text[i] == '&') {
        return RadixNumber(text, i + 1);
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        i = SkipBlanks(text, i + 1);
    }
    Digits digits;
    i = ReadDigits(text, i, digits);
    if (!digits.any) {
        return 0;
    }
    digits.order += ReadExponent(text, i);
    const double value = Magnitude(digits);
    return negative ? -value : value;
}

double RoundHalfEven(double value) {
    if (!std::isfinite(value)) {
        return value;
    }
    const double floor = std::floor(value);
    const double rest = value - floor;
    if (rest > 0.5) {
        return floor + 1;
    }
    if (rest < 0.5) {
        return floor;
    }
    return std::fmod(floor, 2.0) == 0 ? floor : floor + 1;
}

std::int64_t RoundToWhole(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    const double rounded = RoundHalfEven(value);
    // 2^63 is exactly representable; anything at or beyond it saturates.
    constexpr double kLimit = 9223372036854775808.0;
    if (rounded >= kLimit) {
        return std::numeric_limits<std::int64_t>::max();
    }
    if (rounded < -kLimit) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return static_cast<std::int64_t>(rounded);
}

std::optional<std::int16_t> RoundToInt16(double value) {
    if (std::isnan(value)) {
        return std::nullopt;
    }
    const double rounded = RoundHalfEven(value);
    if (rounded < -32768.0 || rounded > 32767.0) {
        return std::nullopt;
    }
    return static_cast<std::int16_t>(rounded);
}

double Round1(double value) {
    return RoundHalfEven(value * 10) / 10;
}

std::string WholeText(std::int64_t value) {
    std::array<char, 24> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

std::string DecimalText(double value, std::string_view decimalSeparator) {
    if (value == 0) {
        return "0";  // also for -0
    }
    if (std::isnan(value)) {
        return "NAN";
    }
    // A whole number of at most 15 digits is its digits, exactly as "%.15G" writes it; most of
    // the game's numbers are, and {fmt} takes its slowest path for them.
    if (std::abs(value) < 1e15 && value == std::trunc(value)) {
        return WholeText(static_cast<std::int64_t>(value));
    }
    // {fmt} writes the point whatever the C library's locale says.
    std::string text = fmt::format(FMT_COMPILE("{:.15G}"), value);
    if (const std::size_t point = text.find('.'); point != std::string::npos) {
        text.replace(point, 1, decimalSeparator);
    }
    return text;
}

std::string RoundTripText(double value) {
    return fmt::format(FMT_COMPILE("{:.17g}"), value);
}

bool IsWholeInRange(double value, std::int64_t low, std::int64_t high) {
    return value == std::floor(value) && value >= static_cast<double>(low) &&
           value <= static_cast<double>(high);
}

std::optional<std::uint64_t> ParseSeed(std::string_view text) {
    std::uint64_t seed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seed);
    if (error != std::errc{} || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return seed;
}

}  // namespace selvarn
