// Number and text helpers every rule uses: reading an entry's numeric value, rounding halves to
// even, writing whole and decimal numbers, and the seed of the built-in generator. The game's own
// grammar is read here; the digits go to fast_float and the texts come from {fmt}, so no value and
// no text depends on the C library's locale.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace selvarn {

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

// A seed for the built-in generator: a whole number 0..2^64-1 in decimal digits and nothing
// else, or nothing.
std::optional<std::uint64_t> ParseSeed(std::string_view text);

}  // namespace selvarn
