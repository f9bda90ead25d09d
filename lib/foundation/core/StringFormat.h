#pragma once
#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

namespace Zelk {

// A malformed composite format: an unclosed or stray brace, an index with no argument, a format
// specifier the value's type does not take.
class FormatException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One argument of StringFormat, seen through its kind. Views what it was made from (strings are not
// copied), except for values of other types, which hold their fmt text.
class FormatArg {
public:
    enum class Kind { Null, Bool, Char, Signed, Unsigned, Float, Double, String };

    FormatArg() = default;
    FormatArg(bool v) : kind(Kind::Bool), u(v) {}
    FormatArg(char v) : kind(Kind::Char), text(1, v) {}
    FormatArg(float v) : kind(Kind::Float), d(v) {}
    FormatArg(double v) : kind(Kind::Double), d(v) {}
    FormatArg(const char* v) : kind(v ? Kind::String : Kind::Null), view(v ? v : "") {}
    FormatArg(std::string_view v) : kind(Kind::String), view(v) {}
    FormatArg(const std::string& v) : kind(Kind::String), view(v) {}
    template <typename T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>) FormatArg(T v)
        : bytes(sizeof(T)) {
        if constexpr (std::is_signed_v<T>) {
            kind = Kind::Signed;
            i = v;
        } else {
            kind = Kind::Unsigned;
            u = v;
        }
    }
    template <typename T>
    requires(std::is_enum_v<T>) FormatArg(T v) : FormatArg(static_cast<std::underlying_type_t<T>>(v)) {}

    // Anything else fmt can print (a path, a vector type with a formatter): its fmt text.
    template <typename T>
    static FormatArg FromFmt(const T& v) {
        FormatArg a;
        a.kind = Kind::String;
        a.text = fmt::format("{}", v);
        a.owned = true;
        return a;
    }

    Kind kind = Kind::Null;
    int bytes = 8;  // width of an integer type (hexadecimal of negatives)
    int64_t i = 0;
    uint64_t u = 0;
    double d = 0;
    std::string_view view;
    std::string text;
    bool owned = false;

    std::string_view String() const { return owned || kind == Kind::Char ? std::string_view(text) : view; }
};

namespace Detail {
template <typename T>
FormatArg MakeFormatArg(const T& v) {
    if constexpr (std::is_constructible_v<FormatArg, const T&>) {
        return FormatArg(v);
    } else {
        return FormatArg::FromFmt(v);
    }
}
}  // namespace Detail

// The composite format of .NET's String.Format, culture-invariant: items "{index[,alignment][:spec]}"
// and the escapes "{{" and "}}". Alignment pads with spaces to that many code points, on the left
// when positive, on the right when negative. Specs (letter, then an optional precision):
//   D  integers: at least that many digits, the sign before them ("{0:D2}" of -3 is "-03")
//   X  integers: hexadecimal (upper or lower case as the letter), negatives as two's complement
//   F  fixed point, default 2 decimals;  N  the same with "," between thousands
//   E  scientific, default 6 decimals, "E+000";  P  percent ("12.50 %")
//   G  or none: integers in full, floats as the shortest text that reads back to the same value
//      (with a precision: that many significant digits), "E+15" past 15 digits (7 for float)
//   R  floats: the shortest round-trip text
// Rounding is half away from zero on the value's exact decimal expansion. Booleans print "True" and
// "False"; strings and booleans ignore the format letter. Throws FormatException on a malformed format.
std::string StringFormatArgs(std::string_view format, std::span<const FormatArg> args);

template <typename... A>
std::string StringFormat(std::string_view format, const A&... args) {
    if constexpr (sizeof...(A) == 0) {
        return StringFormatArgs(format, {});
    } else {
        const std::array<FormatArg, sizeof...(A)> list{Detail::MakeFormatArg(args)...};
        return StringFormatArgs(format, list);
    }
}

// One value as a format item's spec writes it ("D2", "f4", "" for the default form).
std::string FormatValue(const FormatArg& value, std::string_view spec);

}  // namespace Zelk
