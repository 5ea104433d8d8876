// Number and text helpers: the numeric value of an entry, rounding and number texts.
#include "numbers.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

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

}  // namespace

double NumericValue(std::string_view text) {
    std::size_t i = SkipBlanks(text, 0);
    if (i >= text.size()) {
        return 0;
    }

    if (text[i] == '&') {
        i = SkipBlanks(text, i + 1);
        if (i < text.size() && (text[i] == 'H' || text[i] == 'h')) {
            return RadixValue(text, i + 1, 16);
        }
        if (i < text.size() && (text[i] == 'O' || text[i] == 'o')) {
            return RadixValue(text, i + 1, 8);
        }
        return 0;
    }

    bool negative = false;
    if (text[i] == '+' || text[i] == '-') {
        negative = text[i] == '-';
        i = SkipBlanks(text, i + 1);
    }

    // The significant digits, without leading zeros, and where the point falls among them.
    std::string digits;
    std::int64_t pointShift = 0;  // decimal exponent contributed by the digits' positions
    constexpr std::size_t kKeptDigits = 800;
    bool droppedNonZero = false;
    bool anyDigit = false;
    bool inFraction = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (IsBlank(c)) {
            continue;
        }
        if (IsDigit(c)) {
            anyDigit = true;
            if (digits.empty() && c == '0') {
                if (inFraction) {
                    --pointShift;
                }
                continue;
            }
            // Digits past the ones a double can tell apart still count for the magnitude, and
            // a non-zero one among them still tips a value that lies on a halfway point.
            if (digits.size() < kKeptDigits) {
                digits.push_back(c);
                if (inFraction) {
                    --pointShift;
                }
            } else {
                if (!inFraction) {
                    ++pointShift;
                }
                if (c != '0') {
                    droppedNonZero = true;
                }
            }
            continue;
        }
        if (c == '.' && !inFraction) {
            inFraction = true;
            continue;
        }
        break;
    }
    if (!anyDigit) {
        return 0;
    }
    if (droppedNonZero) {
        // One more digit below all the kept ones stands for the dropped rest: the value stays
        // strictly between the same two neighbours and rounds the same way.
        digits.push_back('1');
        --pointShift;
    }

    // The exponent: E or D, an optional sign and digits; a letter without digits is ignored.
    std::int64_t exponent = 0;
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
        std::size_t j = SkipBlanks(text, i + 1);
        bool expNegative = false;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
            expNegative = text[j] == '-';
            j = SkipBlanks(text, j + 1);
        }
        // Far beyond the length of any entry, so the digits' own shift can never outweigh it.
        constexpr std::int64_t kExponentCap = 1'000'000'000'000'000;
        for (; j < text.size(); ++j) {
            if (IsBlank(text[j])) {
                continue;
            }
            if (!IsDigit(text[j])) {
                break;
            }
            exponent = exponent * 10 + (text[j] - '0');
            if (exponent > kExponentCap) {
                exponent = kExponentCap;
            }
        }
        if (expNegative) {
            exponent = -exponent;
        }
    }

    if (digits.empty()) {
        return negative ? -0.0 : 0.0;
    }

    const std::int64_t scale = exponent + pointShift;
    // The magnitude's decimal order: value = 0.d1d2... x 10^(digits + scale).
    const std::int64_t order = static_cast<std::int64_t>(digits.size()) + scale;
    double value = 0;
    if (order > 400) {
        value = kLargest;
    } else if (order < -400) {
        value = 0;
    } else {
        std::string number = digits;
        number += 'e';
        number += std::to_string(scale);
        const auto [end, error] =
            std::from_chars(number.data(), number.data() + number.size(), value);
        (void)end;
        if (error == std::errc::result_out_of_range) {
            value = order > 0 ? kLargest : 0.0;
        } else if (std::isinf(value)) {
            value = kLargest;
        }
    }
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
    if (std::isinf(value)) {
        return value < 0 ? "-INF" : "INF";
    }
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::general, 15);
    std::string text;
    text.reserve(static_cast<std::size_t>(result.ptr - buffer.data()) + 2);
    for (const char* p = buffer.data(); p != result.ptr; ++p) {
        if (*p == '.') {
            text += decimalSeparator;
        } else if (*p == 'e') {
            text += 'E';
        } else {
            text += *p;
        }
    }
    return text;
}

std::string RoundTripText(double value) {
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::general, 17);
    return std::string(buffer.data(), result.ptr);
}

bool IsWholeInRange(double value, std::int64_t low, std::int64_t high) {
    return value == std::floor(value) && value >= static_cast<double>(low) &&
           value <= static_cast<double>(high);
}

}  // namespace selvarn
