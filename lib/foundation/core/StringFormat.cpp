#include "lib/foundation/core/StringFormat.h"

#include <cmath>
#include <cstdlib>

namespace Zelk {

namespace {

constexpr int MaxPrecision = 99;
// Exclusive limits for ReadNumber: the largest accepted index or width is 999999. They also keep
// its int accumulator far from overflow.
constexpr int MaxIndex = 1000000;
constexpr int MaxWidth = 1000000;

[[noreturn]] void Fail(const std::string& why) {
    throw FormatException(why);
}

// A number in scientific form: digits "d1d2d3..." meaning d1.d2d3... x 10^exponent.
struct Scientific {
    // Holds digits only, without a point; 12345 is "12345" with exponent 4, the power of ten of
    // the first digit.
    std::string digits;
    int exponent = 0;
};

// Adds one unit in the last place of a string of decimal digits (a '.' is stepped over);
// returns whether the carry ran off the front.
bool Increment(std::string& s) {
    // Walks from the last digit, turning each 9 into 0 until a smaller digit takes the carry:
    // "1.29" becomes "1.30". On "9.99" all digits turn to 0 and the result is true, and the caller
    // must then put a '1' in front.
    for (size_t i = s.size(); i-- > 0;) {
        if (s[i] == '.') continue;
        if (s[i] != '9') {
            ++s[i];
            return false;
        }
        s[i] = '0';
    }
    return true;
}

// Whether |v| is a whole multiple of 10^r, read from its binary form m * 2^e with m odd.
bool IsMultipleOfPowerOfTen(double v, int r) {
    if (v == 0) return true;
    int e = 0;
    // frexp gives a fraction in [0.5, 1), and scaling by 2^53 makes it a whole number without
    // loss, since a double has 53 significant bits. For 0.125, f is 0.5 and e is -2, so m starts
    // as 2^52 with e = -55, and the shifts below end at m = 1, e = -3.
    double f = std::frexp(std::fabs(v), &e);
    auto m = static_cast<uint64_t>(std::ldexp(f, 53));
    e -= 53;
    // Ends because m is not zero; zero has already returned.
    while ((m & 1) == 0) {
        m >>= 1;
        ++e;
    }
    // 10^r is 2^r * 5^r, and with m odd the twos can come only from e. For r <= 0 that is the
    // whole test, because a negative power of five divides any whole number: 2.5 is 5 * 2^-1, so
    // it is a multiple of 10^-1.
    if (e < r) return false;
    if (r <= 0) return true;
    if (r > 22) return false;  // 5^23 exceeds any 53-bit mantissa
    uint64_t five = 1;
    // For positive r the fives must come from m; r is at most 22 here, so the product fits in 64
    // bits.
    for (int k = 0; k < r; ++k) five *= 5;
    return m % five == 0;
}

// |v| with `decimals` digits after the point, rounded half away from zero. fmt rounds exactly but
// half to even; a true tie (the value has exactly one digit more, a 5) is rounded up here.
std::string FixedDigits(double v, int decimals) {
    v = std::fabs(v);
    // One extra digit exposes a possible tie. A final 5 alone doesn't prove one, since it may
    // itself be rounded: 1.005 prints as "1.005" but its binary value is slightly lower, so the
    // exact test fails and it falls through to "1.00". A true tie such as 0.125 becomes "0.12" and
    // is then raised to "0.13".
    std::string longer = fmt::format("{:.{}f}", v, decimals + 1);
    if (longer.back() == '5' && IsMultipleOfPowerOfTen(v, -(decimals + 1))) {
        longer.pop_back();
        if (decimals == 0) longer.pop_back();  // the '.'
        // A carry off the front needs a new leading digit: 9.5 with no decimals goes from "9" to
        // "0" to "10".
        if (Increment(longer)) longer.insert(0, 1, '1');
        return longer;
    }
    // Away from a tie, fmt's exact rounding and half away from zero agree.
    return fmt::format("{:.{}f}", v, decimals);
}

// Expects fmt's 'e' output with no sign in front; the exponent's own sign is read by atoi.
Scientific ParseScientific(const std::string& s) {
    // "d.ddde+XX" or "de+XX"
    Scientific out;
    size_t e = s.find('e');
    for (size_t i = 0; i < e; ++i)
        if (s[i] != '.') out.digits += s[i];
    out.exponent = std::atoi(s.c_str() + e + 1);
    return out;
}

// |v| to `count` significant digits, rounded half away from zero.
Scientific SignificantDigits(double v, int count) {
    v = std::fabs(v);
    if (v == 0) return {std::string(count, '0'), 0};
    Scientific longer = ParseScientific(fmt::format("{:.{}e}", v, count));
    // The last of the count + 1 digits stands for 10^(exponent - count), so that is the place to
    // test. For 250 with count 1, the text is "2.5e+02" and the place is 10^1; 250 is a multiple
    // of 10, so it is a tie and gives digit "3" with exponent 2.
    if (longer.digits.back() == '5' && IsMultipleOfPowerOfTen(v, longer.exponent - count)) {
        longer.digits.pop_back();
        if (Increment(longer.digits)) {
            // After a full carry the digits are all zeros; the new '1' would make one too many, so
            // the last zero goes and the exponent rises: "99" with exponent 0 becomes "10" with
            // exponent 1.
            longer.digits.insert(0, 1, '1');
            longer.digits.pop_back();
            ++longer.exponent;
        }
        return longer;
    }
    return ParseScientific(fmt::format("{:.{}e}", v, count - 1));
}

// The same for a whole number given by its digits.
Scientific SignificantDigits(const std::string& whole, int count) {
    // The text must have no sign or leading zeros, because its length alone fixes the exponent.
    Scientific out{whole, static_cast<int>(whole.size()) - 1};
    if (static_cast<int>(out.digits.size()) <= count) {
        // Short numbers are padded so that exactly `count` digits come back, which the scientific
        // form needs for its fixed number of decimals.
        out.digits.append(count - out.digits.size(), '0');
        return out;
    }
    // The digits are exact, so the first dropped one settles the rounding: 12355 to three digits
    // drops "55" and gives "124", exponent still 4.
    const bool up = out.digits[count] >= '5';
    out.digits.resize(count);
    if (up && Increment(out.digits)) {
        out.digits.insert(0, 1, '1');
        out.digits.pop_back();
        ++out.exponent;
    }
    return out;
}

// The shortest digits that read back as the same value (as float when `single`). fmt writes them
// plain or with an exponent, whichever is shorter.
Scientific ShortestDigits(double v, bool single) {
    v = std::fabs(v);
    if (v == 0) return {"0", 0};
    // A float must be printed as a float: 0.1f widened to double would print as
    // 0.10000000149011612 instead of 0.1.
    const std::string text = single ? fmt::format("{}", static_cast<float>(v)) : fmt::format("{}", v);
    const size_t e = text.find('e');
    const std::string mantissa = text.substr(0, e);
    const size_t point = mantissa.find('.');
    Scientific out;
    // The digits before the point give a first exponent, any written exponent is added, and the
    // leading zeros are then taken off. For "0.0001" it starts at 0, the digits are "00001", four
    // zeros go, and the result is "1" with exponent -4.
    out.exponent = static_cast<int>(point == std::string::npos ? mantissa.size() : point) - 1;
    if (e != std::string::npos) out.exponent += std::atoi(text.c_str() + e + 1);
    for (char c : mantissa)
        if (c != '.') out.digits += c;
    // A digit other than '0' is always found, as zero returned earlier.
    const size_t first = out.digits.find_first_not_of('0');
    out.exponent -= static_cast<int>(first);
    out.digits.erase(0, first);
    return out;
}

// Leaves at least one digit, so "000" becomes "0" and not an empty string.
std::string TrimmedZeros(std::string digits) {
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    return digits;
}

// "d.dddE+XX": the exponent with its sign and at least `exponentDigits` digits.
std::string ScientificText(const Scientific& s, char letter, int exponentDigits) {
    // The digits must not be empty; a single digit is written without a point, as in "1E+15".
    std::string out(1, s.digits[0]);
    if (s.digits.size() > 1) {
        out += '.';
        out.append(s.digits, 1);
    }
    out += letter;
    out += s.exponent < 0 ? '-' : '+';
    std::string e = std::to_string(std::abs(s.exponent));
    if (static_cast<int>(e.size()) < exponentDigits) e.insert(0, exponentDigits - e.size(), '0');
    return out + e;
}

// Plain decimal text of significant digits with the point placed by the exponent.
std::string PlainText(const Scientific& s) {
    const int n = static_cast<int>(s.digits.size());
    // The three cases put the point before, after or inside the digits: "1" with exponent -4 is
    // "0.0001", "1" with exponent 2 is "100", and "3142" with exponent 0 is "3.142".
    if (s.exponent < 0) return "0." + std::string(-s.exponent - 1, '0') + s.digits;
    if (s.exponent + 1 >= n) return s.digits + std::string(s.exponent + 1 - n, '0');
    return s.digits.substr(0, s.exponent + 1) + "." + s.digits.substr(s.exponent + 1);
}

// General form: plain while -5 < exponent < threshold, else scientific with "E+XX".
std::string GeneralText(Scientific s, int threshold, char letter) {
    // Trailing zeros go first, so a requested precision is an upper limit on the digits shown, not
    // a fixed count.
    s.digits = TrimmedZeros(s.digits);
    if (s.exponent > -5 && s.exponent < threshold) return PlainText(s);
    return ScientificText(s, letter == 'g' ? 'e' : 'E', 2);
}

// Takes unsigned text, since a '-' would be counted as a digit. Commas go where the number of
// digits left is a multiple of three: "1234567" gets them before '2' and '5'. The fraction is
// copied unchanged.
std::string Grouped(const std::string& fixed) {
    size_t point = fixed.find('.');
    std::string whole = fixed.substr(0, point);
    std::string out;
    for (size_t i = 0; i < whole.size(); ++i) {
        if (i && (whole.size() - i) % 3 == 0) out += ',';
        out += whole[i];
    }
    return point == std::string::npos ? out : out + fixed.substr(point);
}

bool AllZero(const std::string& s) {
    return s.find_first_not_of("0.,") == std::string::npos;
}

// Works on the finished text, because only after rounding is it known whether anything but zeros
// is left: -0.001 at two decimals is "0.00".
std::string WithSign(bool negative, std::string magnitude) {
    // A value that rounds to zero shows no sign.
    if (negative && !AllZero(magnitude)) magnitude.insert(0, 1, '-');
    return magnitude;
}

// The defaults stand for an empty spec: general form with no precision.
struct Spec {
    char letter = 'G';
    int precision = -1;  // -1: none given
};

Spec ParseSpec(std::string_view spec) {
    Spec s;
    if (spec.empty()) return s;
    const char c = spec[0];
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    bool digits = spec.size() > 1 && spec.size() <= 3;
    for (size_t i = 1; i < spec.size(); ++i) digits = digits && spec[i] >= '0' && spec[i] <= '9';
    if (!letter || (spec.size() > 1 && !digits))
        Fail("unsupported format specifier '" + std::string(spec) +
             "' (custom numeric formats are not supported)");
    s.letter = c;
    if (spec.size() > 1) s.precision = std::atoi(std::string(spec.substr(1)).c_str());
    if (s.precision > MaxPrecision)
        Fail("precision above " + std::to_string(MaxPrecision) + " in '" + std::string(spec) + "'");
    return s;
}

[[noreturn]] void WrongSpec(Spec spec, const char* type) {
    Fail(fmt::format("format specifier '{}' does not apply to {}", spec.letter, type));
}

std::string FormatInteger(const FormatArg& a, Spec spec) {
    const bool negative = a.kind == FormatArg::Kind::Signed && a.i < 0;
    // Negating in unsigned arithmetic also covers the smallest int64_t, whose magnitude
    // 9223372036854775808 has no signed counterpart.
    const uint64_t magnitude = a.kind == FormatArg::Kind::Signed
                                   ? (negative ? 0 - static_cast<uint64_t>(a.i) : static_cast<uint64_t>(a.i))
                                   : a.u;
    const std::string whole = std::to_string(magnitude);
    const int p = spec.precision;
    switch (spec.letter) {
        case 'D':
        case 'd': {
            std::string digits = whole;
            // The precision counts digits without the sign, so zeros go in first: -3 with D2
            // becomes "03", then "-03".
            if (p > static_cast<int>(digits.size())) digits.insert(0, p - digits.size(), '0');
            if (negative) digits.insert(0, 1, '-');
            return digits;
        }
        case 'X':
        case 'x': {
            uint64_t bits = a.kind == FormatArg::Kind::Signed ? static_cast<uint64_t>(a.i) : a.u;
            // Sign extension to 64 bits is cut back to the argument's own width: an int16_t of -2
            // keeps 16 bits and prints "FFFE". Eight-byte values skip this, because a shift by 64
            // is undefined.
            if (a.bytes < 8) bits &= (uint64_t{1} << (a.bytes * 8)) - 1;
            std::string hex = spec.letter == 'X' ? fmt::format("{:X}", bits) : fmt::format("{:x}", bits);
            if (p > static_cast<int>(hex.size())) hex.insert(0, p - hex.size(), '0');
            return hex;
        }
        case 'F':
        case 'f':
        case 'N':
        case 'n': {
            std::string fixed = whole;
            const int decimals = p < 0 ? 2 : p;
            // A whole number has nothing to round, so the decimals are just zeros.
            if (decimals > 0) fixed.append(1, '.').append(decimals, '0');
            if (spec.letter == 'N' || spec.letter == 'n') fixed = Grouped(fixed);
            return WithSign(negative, fixed);
        }
        case 'P':
        case 'p': {
            // Multiplies by 100 by appending two zeros to the text, which cannot overflow; zero is
            // kept as a single "0".
            std::string fixed = Grouped(magnitude == 0 ? "0" : whole + "00");
            const int decimals = p < 0 ? 2 : p;
            if (decimals > 0) fixed.append(1, '.').append(decimals, '0');
            return WithSign(negative, fixed).append(" %");
        }
        case 'E':
        case 'e': {
            // The precision counts digits after the point, so one more is asked for.
            Scientific s = SignificantDigits(whole, (p < 0 ? 6 : p) + 1);
            return WithSign(negative, ScientificText(s, spec.letter, 3));
        }
        case 'G':
        case 'g': {
            // With no precision, or one that covers all the digits, the integer is written in
            // full: 123 with G3 stays "123", while 12345 becomes "1.23E+04".
            if (p <= 0 || p >= static_cast<int>(whole.size())) return WithSign(negative, whole);
            return WithSign(negative, GeneralText(SignificantDigits(whole, p), p, spec.letter));
        }
        default:
            WrongSpec(spec, "integers");
    }
}

std::string FormatFloating(const FormatArg& a, Spec spec) {
    const double v = a.d;
    const bool single = a.kind == FormatArg::Kind::Float;
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v < 0 ? "-Infinity" : "Infinity";
    const bool negative = std::signbit(v);
    const int p = spec.precision;
    switch (spec.letter) {
        case 'F':
        case 'f':
            return WithSign(negative, FixedDigits(v, p < 0 ? 2 : p));
        case 'N':
        case 'n':
            return WithSign(negative, Grouped(FixedDigits(v, p < 0 ? 2 : p)));
        case 'P':
        case 'p': {
            const int decimals = p < 0 ? 2 : p;
            std::string fixed = FixedDigits(v, decimals + 2);
            // Move the point two places right: the exact value times 100.
            size_t point = fixed.find('.');
            std::string digits = fixed.substr(0, point) + fixed.substr(point + 1);
            std::string whole = digits.substr(0, digits.size() - decimals);
            whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size() - 1));
            std::string text = Grouped(whole);
            if (decimals > 0) text.append(1, '.').append(digits, digits.size() - decimals);
            return WithSign(negative, text).append(" %");
        }
        case 'E':
        case 'e':
            return WithSign(negative,
                            ScientificText(SignificantDigits(v, (p < 0 ? 6 : p) + 1), spec.letter, 3));
        case 'G':
        case 'g':
            if (p > 0) return WithSign(negative, GeneralText(SignificantDigits(v, p), p, spec.letter));
            [[fallthrough]];
        case 'R':
        case 'r':
            return WithSign(negative, GeneralText(ShortestDigits(v, single), single ? 7 : 15,
                                                  spec.letter == 'g' ? 'g' : 'G'));
        default:
            WrongSpec(spec, "floating-point values");
    }
}

// Code points in UTF-8 text (continuation bytes are not counted).
size_t CodePoints(std::string_view s) {
    size_t n = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx, so only bytes that begin a code point add
    // one.
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

// Reads digits at pos and leaves pos on the first character after them. At least one digit is
// required, so "{}", "{a}" and "{-1}" all fail here.
int ReadNumber(std::string_view format, size_t& pos, int limit, const char* what) {
    if (pos >= format.size() || format[pos] < '0' || format[pos] > '9')
        Fail(fmt::format("format item at {} needs {}", pos, what));
    int n = 0;
    while (pos < format.size() && format[pos] >= '0' && format[pos] <= '9') {
        n = n * 10 + (format[pos++] - '0');
        // Checked after every digit, so n stays below the limit before each multiplication and
        // cannot overflow.
        if (n >= limit) Fail(fmt::format("{} in the format is too large", what));
    }
    return n;
}

void SkipSpaces(std::string_view format, size_t& pos) {
    while (pos < format.size() && format[pos] == ' ') ++pos;
}

}  // namespace

std::string FormatValue(const FormatArg& a, std::string_view spec) {
    switch (a.kind) {
        case FormatArg::Kind::Null:
            return {};
        case FormatArg::Kind::Bool:
            return a.u ? "True" : "False";
        case FormatArg::Kind::Char:
        case FormatArg::Kind::String:
            return std::string(a.String());
        case FormatArg::Kind::Signed:
        case FormatArg::Kind::Unsigned:
            return FormatInteger(a, ParseSpec(spec));
        case FormatArg::Kind::Float:
        case FormatArg::Kind::Double:
            return FormatFloating(a, ParseSpec(spec));
    }
    return {};
}

std::string StringFormatArgs(std::string_view format, std::span<const FormatArg> args) {
    std::string out;
    out.reserve(format.size() + 16 * args.size());
    size_t pos = 0;
    while (pos < format.size()) {
        const char c = format[pos];
        if (c == '}') {
            if (pos + 1 < format.size() && format[pos + 1] == '}') {
                out += '}';
                pos += 2;
                continue;
            }
            Fail(fmt::format("unmatched '}}' at {} in the format", pos));
        }
        if (c != '{') {
            size_t next = format.find_first_of("{}", pos);
            if (next == std::string_view::npos) next = format.size();
            out.append(format.substr(pos, next - pos));
            pos = next;
            continue;
        }
        if (pos + 1 < format.size() && format[pos + 1] == '{') {
            out += '{';
            pos += 2;
            continue;
        }
        const size_t start = pos++;
        const int index = ReadNumber(format, pos, MaxIndex, "an argument index");
        SkipSpaces(format, pos);
        int width = 0;
        if (pos < format.size() && format[pos] == ',') {
            ++pos;
            SkipSpaces(format, pos);
            const bool left = pos < format.size() && format[pos] == '-';
            if (left) ++pos;
            width = ReadNumber(format, pos, MaxWidth, "an alignment");
            if (left) width = -width;
            SkipSpaces(format, pos);
        }
        std::string_view spec;
        if (pos < format.size() && format[pos] == ':') {
            const size_t specStart = ++pos;
            while (pos < format.size() && format[pos] != '}') {
                if (format[pos] == '{') Fail(fmt::format("'{{' inside the format item at {}", start));
                ++pos;
            }
            spec = format.substr(specStart, pos - specStart);
        }
        if (pos >= format.size() || format[pos] != '}')
            Fail(fmt::format("format item at {} is not closed", start));
        ++pos;
        if (index >= static_cast<int>(args.size()))
            Fail(fmt::format("format item {{{}}} has no argument ({} given)", index, args.size()));
        std::string text = FormatValue(args[index], spec);
        const size_t length = CodePoints(text);
        const size_t pad = static_cast<size_t>(std::abs(width)) > length ? std::abs(width) - length : 0;
        if (width > 0) out.append(pad, ' ');
        out += text;
        if (width < 0) out.append(pad, ' ');
    }
    return out;
}

}  // namespace Zelk
