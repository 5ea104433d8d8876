// Number and text helpers: the numeric value of an entry, rounding and number texts.
#include "numbers.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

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

// A whole number of up to 4 608 bits, enough for every exact step below. The widest are the
// reading of 801 digits at the smallest order kept, 10^-400, divided by 5^1201 (2 789 bits) with
// either side shifted by up to 64 bits more, and the exact decimal of the smallest double,
// 5^1074 (2 494 bits).
class BigNumber {
  public:
    explicit BigNumber(std::uint64_t value = 0) {
        while (value != 0) {
            limbs_[size_++] = static_cast<std::uint32_t>(value);
            value >>= 32;
        }
    }

    bool IsZero() const { return size_ == 0; }
    std::size_t Limbs() const { return size_; }
    std::uint64_t Low64() const {
        return (size_ > 1 ? std::uint64_t{limbs_[1]} << 32 : 0) | (size_ > 0 ? limbs_[0] : 0);
    }

    std::size_t BitLength() const {
        if (size_ == 0) {
            return 0;
        }
        std::size_t bits = (size_ - 1) * 32;
        for (std::uint32_t top = limbs_[size_ - 1]; top != 0; top >>= 1) {
            ++bits;
        }
        return bits;
    }

    // this = this * factor + addend
    void MultiplyAdd(std::uint32_t factor, std::uint32_t addend) {
        std::uint64_t carry = addend;
        for (std::size_t i = 0; i < size_; ++i) {
            const std::uint64_t product = std::uint64_t{limbs_[i]} * factor + carry;
            limbs_[i] = static_cast<std::uint32_t>(product);
            carry = product >> 32;
        }
        if (carry != 0) {
            limbs_[size_++] = static_cast<std::uint32_t>(carry);
        }
    }

    void MultiplyByPowerOfFive(std::int64_t power) {
        constexpr std::uint32_t kFiveToThe13 = 1220703125;
        for (; power >= 13; power -= 13) {
            MultiplyAdd(kFiveToThe13, 0);
        }
        std::uint32_t rest = 1;
        for (; power > 0; --power) {
            rest *= 5;
        }
        MultiplyAdd(rest, 0);
    }

    void ShiftLeft(std::size_t bits) {
        if (size_ == 0 || bits == 0) {
            return;
        }
        const std::size_t whole = bits / 32;
        const unsigned part = static_cast<unsigned>(bits % 32);
        std::size_t size = size_ + whole;
        limbs_[size] = 0;
        for (std::size_t i = size_; i-- > 0;) {
            const std::uint64_t wide = std::uint64_t{limbs_[i]} << part;
            limbs_[i + whole + 1] |= static_cast<std::uint32_t>(wide >> 32);
            limbs_[i + whole] = static_cast<std::uint32_t>(wide);
        }
        std::fill(limbs_, limbs_ + whole, 0U);
        size_ = limbs_[size] != 0 ? size + 1 : size;
    }

    void ShiftRightOne() {
        for (std::size_t i = 0; i < size_; ++i) {
            limbs_[i] = (limbs_[i] >> 1) | (i + 1 < size_ ? limbs_[i + 1] << 31 : 0);
        }
        Trim();
    }

    int Compare(const BigNumber& other) const {
        if (size_ != other.size_) {
            return size_ < other.size_ ? -1 : 1;
        }
        for (std::size_t i = size_; i-- > 0;) {
            if (limbs_[i] != other.limbs_[i]) {
                return limbs_[i] < other.limbs_[i] ? -1 : 1;
            }
        }
        return 0;
    }

    // this -= other, where other is not larger.
    void Subtract(const BigNumber& other) {
        std::uint32_t borrow = 0;
        for (std::size_t i = 0; i < size_; ++i) {
            const std::uint64_t take =
                std::uint64_t{i < other.size_ ? other.limbs_[i] : 0} + borrow;
            borrow = limbs_[i] < take ? 1 : 0;
            limbs_[i] = static_cast<std::uint32_t>(limbs_[i] - take);
        }
        Trim();
    }

    // this /= divisor; returns the remainder.
    std::uint32_t DivideSmall(std::uint32_t divisor) {
        std::uint64_t rest = 0;
        for (std::size_t i = size_; i-- > 0;) {
            const std::uint64_t part = (rest << 32) | limbs_[i];
            limbs_[i] = static_cast<std::uint32_t>(part / divisor);
            rest = part % divisor;
        }
        Trim();
        return static_cast<std::uint32_t>(rest);
    }

  private:
    void Trim() {
        while (size_ > 0 && limbs_[size_ - 1] == 0) {
            --size_;
        }
    }

    std::uint32_t limbs_[144] = {};
    std::size_t size_ = 0;
};

// The double nearest to numerator / denominator * 2^power (both above zero), halves to even:
// infinity beyond the largest finite double, 0 below half the smallest.
double NearestQuotient(BigNumber numerator, BigNumber denominator, std::int64_t power) {
    // Line the two up so that the quotient has 63 or 64 bits, then take it bit by bit.
    const std::int64_t shift = 63 - (static_cast<std::int64_t>(numerator.BitLength()) -
                                     static_cast<std::int64_t>(denominator.BitLength()));
    if (shift >= 0) {
        numerator.ShiftLeft(static_cast<std::size_t>(shift));
    } else {
        denominator.ShiftLeft(static_cast<std::size_t>(-shift));
    }
    power -= shift;
    denominator.ShiftLeft(63);
    std::uint64_t quotient = 0;
    for (int bit = 63; bit >= 0; --bit) {
        if (numerator.Compare(denominator) >= 0) {
            numerator.Subtract(denominator);
            quotient |= std::uint64_t{1} << bit;
        }
        if (bit > 0) {
            denominator.ShiftRightOne();
        }
    }
    const bool sticky = !numerator.IsZero();

    // The value is quotient * 2^power, a little more when sticky.
    const std::int64_t bits = quotient >> 63 != 0 ? 64 : 63;
    const std::int64_t topPower = bits - 1 + power;
    if (topPower > 1100) {
        return std::numeric_limits<double>::infinity();
    }
    if (topPower < -1100) {
        return 0;
    }
    // Keep 53 bits, or fewer below the normal range, where the last bit is worth 2^-1074.
    const std::int64_t drop = std::max(bits - 53, -1074 - power);
    if (drop > bits) {
        return 0;
    }
    std::uint64_t mantissa = 0;
    std::uint64_t rest = quotient;
    std::uint64_t half = std::uint64_t{1} << 63;
    if (drop < 64) {
        mantissa = quotient >> drop;
        rest = quotient & ((std::uint64_t{1} << drop) - 1);
        half = std::uint64_t{1} << (drop - 1);
    }
    if (rest > half || (rest == half && (sticky || (mantissa & 1) != 0))) {
        ++mantissa;
    }
    return std::ldexp(static_cast<double>(mantissa), static_cast<int>(drop + power));
}

// The decimal digits of a whole number, without leading zeros ("" for 0).
std::string DecimalDigitsOf(BigNumber number) {
    if (number.Limbs() <= 2) {
        if (number.IsZero()) {
            return "";
        }
        std::array<char, 24> buffer{};
        const auto result =
            std::to_chars(buffer.data(), buffer.data() + buffer.size(), number.Low64());
        return std::string(buffer.data(), result.ptr);
    }
    constexpr std::uint32_t kBillion = 1000000000;
    std::string reversed;
    while (!number.IsZero()) {
        std::uint32_t group = number.DivideSmall(kBillion);
        for (int i = 0; i < 9; ++i) {
            reversed.push_back(static_cast<char>('0' + group % 10));
            group /= 10;
        }
    }
    while (!reversed.empty() && reversed.back() == '0') {
        reversed.pop_back();
    }
    return std::string(reversed.rbegin(), reversed.rend());
}

// A finite value other than zero, exactly, as digits times 10^exponent.
struct ExactDecimal {
    std::string digits;
    std::int64_t exponent = 0;
};

ExactDecimal ExactDecimalOf(double value) {
    int power = 0;
    const double fraction = std::frexp(std::fabs(value), &power);
    std::uint64_t mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
    power -= 53;
    while ((mantissa & 1) == 0) {
        mantissa >>= 1;
        ++power;
    }
    BigNumber number(mantissa);
    ExactDecimal exact;
    if (power >= 0) {
        number.ShiftLeft(static_cast<std::size_t>(power));
    } else {
        // m * 2^-k = m * 5^k * 10^-k
        number.MultiplyByPowerOfFive(-power);
        exact.exponent = power;
    }
    exact.digits = DecimalDigitsOf(number);
    return exact;
}

// Rounds exact digits to the first `kept` of them, an exact half to the even neighbour, and drops
// the trailing zeros. Returns the power of ten of the first digit after rounding.
std::int64_t RoundDigits(ExactDecimal& exact, std::size_t kept) {
    std::string& digits = exact.digits;
    std::int64_t lead = static_cast<std::int64_t>(digits.size()) - 1 + exact.exponent;
    if (digits.size() > kept) {
        const char next = digits[kept];
        const bool beyondHalf = digits.find_first_not_of('0', kept + 1) != std::string::npos;
        const bool up =
            next > '5' || (next == '5' && (beyondHalf || (digits[kept - 1] - '0') % 2 != 0));
        digits.resize(kept);
        if (up) {
            std::size_t i = kept;
            while (i > 0 && digits[i - 1] == '9') {
                digits[--i] = '0';
            }
            if (i == 0) {
                digits.insert(digits.begin(), '1');
                digits.pop_back();
                ++lead;
            } else {
                ++digits[i - 1];
            }
        }
    }
    while (digits.size() > 1 && digits.back() == '0') {
        digits.pop_back();
    }
    return lead;
}

// printf's "%.<precision>g" in the "C" locale, with the given point and exponent letter.
std::string GeneralText(double value, int precision, std::string_view point, char exponentLetter) {
    ExactDecimal exact = ExactDecimalOf(value);
    const std::int64_t lead = RoundDigits(exact, static_cast<std::size_t>(precision));
    const std::string& digits = exact.digits;
    std::string text = std::signbit(value) ? "-" : "";
    if (lead < -4 || lead >= precision) {
        text += digits[0];
        if (digits.size() > 1) {
            text += point;
            text.append(digits, 1);
        }
        text += exponentLetter;
        text += lead < 0 ? '-' : '+';
        const std::string power = std::to_string(lead < 0 ? -lead : lead);
        if (power.size() < 2) {
            text += '0';
        }
        text += power;
    } else if (lead < 0) {
        text += '0';
        text += point;
        text.append(static_cast<std::size_t>(-lead - 1), '0');
        text += digits;
    } else {
        const std::size_t whole = static_cast<std::size_t>(lead) + 1;
        if (digits.size() <= whole) {
            text += digits;
            text.append(whole - digits.size(), '0');
        } else {
            text.append(digits, 0, whole);
            text += point;
            text.append(digits, whole);
        }
    }
    return text;
}

// The double nearest to digits * 10^scale (the first digit not zero), halves to even.
double NearestDouble(std::string_view digits, std::int64_t scale) {
    // Up to 15 digits and a power of ten up to 22 are exact doubles: one rounding of their
    // product or quotient is the nearest double.
    static constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                              1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (digits.size() <= 15 && scale >= -22 && scale <= 22) {
        std::uint64_t whole = 0;
        for (const char c : digits) {
            whole = whole * 10 + static_cast<std::uint64_t>(c - '0');
        }
        const double exact = static_cast<double>(whole);
        return scale >= 0 ? exact * kPowersOfTen[scale] : exact / kPowersOfTen[-scale];
    }

    // Otherwise exactly: digits * 10^scale = digits * 5^scale * 2^scale.
    BigNumber numerator;
    for (std::size_t at = 0; at < digits.size(); at += 9) {
        const std::size_t count = std::min<std::size_t>(9, digits.size() - at);
        std::uint32_t group = 0;
        std::uint32_t factor = 1;
        for (std::size_t k = 0; k < count; ++k) {
            group = group * 10 + static_cast<std::uint32_t>(digits[at + k] - '0');
            factor *= 10;
        }
        numerator.MultiplyAdd(factor, group);
    }
    BigNumber denominator(1);
    if (scale >= 0) {
        numerator.MultiplyByPowerOfFive(scale);
    } else {
        denominator.MultiplyByPowerOfFive(-scale);
    }
    return NearestQuotient(numerator, denominator, scale);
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

// The digits and the point of a decimal number from position i on, blanks skipped; returns the
// position of the character that ends them.
std::size_t ReadDigits(std::string_view text, std::size_t i, DecimalDigits& digits) {
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (IsBlank(c)) {
            continue;
        }
        if (IsDigit(c)) {
            digits.Add(c);
        } else if (c == '.' && !digits.InFraction()) {
            digits.StartFraction();
        } else {
            break;
        }
    }
    return i;
}

// The exponent at position i: E or D, an optional sign and digits, blanks skipped; 0 without the
// letter, and a letter without digits is ignored.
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
    std::int64_t exponent = 0;
    for (; i < text.size(); ++i) {
        if (IsBlank(text[i])) {
            continue;
        }
        if (!IsDigit(text[i])) {
            break;
        }
        exponent = DecimalDigits::ExponentWith(exponent, text[i]);
    }
    return negative ? -exponent : exponent;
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
    DecimalDigits digits;
    i = ReadDigits(text, i, digits);
    if (!digits.AnyDigit()) {
        return 0;
    }
    const double value = digits.Magnitude(ReadExponent(text, i));
    const double finite = std::isinf(value) ? kLargest : value;
    return negative ? -finite : finite;
}

void DecimalDigits::Add(char digit) {
    anyDigit_ = true;
    if (digits_.empty() && digit == '0') {
        if (inFraction_) {
            --pointShift_;
        }
        return;
    }
    constexpr std::size_t kKeptDigits = 800;
    if (digits_.size() < kKeptDigits) {
        digits_.push_back(digit);
        if (inFraction_) {
            --pointShift_;
        }
        return;
    }
    // Past the kept digits: they still count for the magnitude, and a non-zero one among them
    // still tips a value that lies on a halfway point.
    if (!inFraction_) {
        ++pointShift_;
    }
    if (digit != '0') {
        droppedNonZero_ = true;
    }
}

std::int64_t DecimalDigits::ExponentWith(std::int64_t exponent, char digit) {
    constexpr std::int64_t kExponentCap = 1'000'000'000'000'000;
    exponent = exponent * 10 + (digit - '0');
    return exponent > kExponentCap ? kExponentCap : exponent;
}

double DecimalDigits::Magnitude(std::int64_t exponent) const {
    if (digits_.empty()) {
        return 0;
    }
    std::string_view digits = digits_;
    std::int64_t scale = exponent + pointShift_;
    std::string withRest;
    if (droppedNonZero_) {
        // One more digit below all the kept ones stands for the dropped rest: the value stays
        // strictly between the same two neighbours and rounds the same way.
        withRest = digits_ + '1';
        digits = withRest;
        --scale;
    }
    // The magnitude's decimal order: value = 0.d1d2... x 10^(digits + scale).
    const std::int64_t order = static_cast<std::int64_t>(digits.size()) + scale;
    if (order > 400) {
        return std::numeric_limits<double>::infinity();
    }
    if (order < -400) {
        return 0;
    }

    return NearestDouble(digits, scale);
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
    return GeneralText(value, 15, decimalSeparator, 'E');
}

std::string RoundTripText(double value) {
    const char* sign = std::signbit(value) ? "-" : "";
    if (value == 0) {
        return std::string(sign) + "0";
    }
    if (std::isnan(value)) {
        return std::string(sign) + "nan";
    }
    if (std::isinf(value)) {
        return std::string(sign) + "inf";
    }
    return GeneralText(value, 17, ".", 'e');
}

bool IsWholeInRange(double value, std::int64_t low, std::int64_t high) {
    return value == std::floor(value) && value >= static_cast<double>(low) &&
           value <= static_cast<double>(high);
}

}  // namespace selvarn
