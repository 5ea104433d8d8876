// Number and text helpers every rule uses: reading an entry's numeric value, rounding halves to
// even, and writing whole and decimal numbers. All of it is done digit by digit in whole-number
// arithmetic, so no text depends on the C library's locale or its floating-point conversions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace selvarn {

// The digits of a decimal number as they are read, and where its point falls. Digits past the
// ones a double can tell apart only count for the magnitude and, when one of them is not zero,
// as one more digit at the end: the nearest double stays the same.
class DecimalDigits {
  public:
    // One digit '0'..'9', of the whole part or, after StartFraction(), of the fraction.
    void Add(char digit);
    void StartFraction() { inFraction_ = true; }
    bool InFraction() const { return inFraction_; }
    // True once any digit was added.
    bool AnyDigit() const { return anyDigit_; }
    // True when every digit added was a zero (or none was added).
    bool IsZero() const { return digits_.empty(); }
    // The double nearest to the number times 10^exponent, the half going to the even neighbour:
    // infinity when that lies beyond the largest finite double, 0 when it is below the smallest.
    double Magnitude(std::int64_t exponent) const;

    // The next exponent after reading one more digit of it, held far beyond the length of any
    // entry, so the digits' own shift can never outweigh it.
    static std::int64_t ExponentWith(std::int64_t exponent, char digit);

  private:
    std::string digits_;           // the significant digits, without leading zeros
    std::int64_t pointShift_ = 0;  // the power of ten the digits' positions contribute
    bool droppedNonZero_ = false;
    bool anyDigit_ = false;
    bool inFraction_ = false;
};

// The number at the start of an entry. An optional sign, digits, a fraction and an exponent (E or
// D, either case, with an optional sign), or &H / &O followed by hexadecimal / octal digits.
// Leading blanks and blanks inside the number are skipped; any other character ends it. A text
// that does not start with a number reads as 0. Too large reads as the largest finite double, too
// small as 0. Never NaN or infinite.
double NumericValue(std::string_view text);

// Rounds to the nearest whole number, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
double RoundHalfEven(double value);

// Rounds halves to even and converts to a 64-bit whole number, saturating at the type's limits
// (NaN gives 0). Every whole number the rules write or count with goes through here, so nothing
// wraps however large a base grows.
std::int64_t RoundToWhole(double value);

// Rounds halves to even into the 16-bit range; nothing when the result lies outside
// -32768..32767. Used for the counts and amounts a player types.
std::optional<std::int16_t> RoundToInt16(double value);

// Rounds to one decimal place, the half going to the even neighbour.
double Round1(double value);

// Decimal digits with a leading "-" for negative values and no leading blank.
std::string WholeText(std::int64_t value);

// The shortest general form with at most 15 significant digits ("%.15G"), with the given decimal
// separator in place of the point; never a negative zero.
std::string DecimalText(double value, std::string_view decimalSeparator);

// Exactly 17 significant digits ("%.17g", trailing zeros dropped), always with a point: for state
// dumps.
std::string RoundTripText(double value);

// True when value is a whole number from low to high.
bool IsWholeInRange(double value, std::int64_t low, std::int64_t high);

}  // namespace selvarn
