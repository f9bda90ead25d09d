#include "lib/foundation/core/StringFormat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace Zelk::Tests {

// The argument only views its text, so string values in the table must be literals or other
// storage that outlives the test run.
struct Case {
    std::string format;
    FormatArg value;
    std::string expected;
};

class StringFormatCases : public ::testing::TestWithParam<Case> {};

// Wraps the value in a one-element list, so table formats can refer only to index 0. The format is
// printed on failure to identify the row.
TEST_P(StringFormatCases, FormatsOneValue) {
    const Case& c = GetParam();
    const std::vector<FormatArg> args{c.value};
    EXPECT_EQ(StringFormatArgs(c.format, args), c.expected) << c.format;
}

INSTANTIATE_TEST_SUITE_P(
    Table, StringFormatCases,
    ::testing::Values(
        // Widths and signs of whole numbers.
        Case{"WinStreak_{0:D2}", 3, "WinStreak_03"}, Case{"WinStreak_{0:D2}", 12, "WinStreak_12"},
        Case{"WinStreak_{0:D2}", -3, "WinStreak_-03"}, Case{"{0:D2}", 123, "123"}, Case{"{0:d3}", 0, "000"},
        Case{"{0:D}", -45, "-45"},
        Case{"{0:D2}", std::numeric_limits<int64_t>::min(), "-9223372036854775808"},
        Case{"{0}", uint64_t{18446744073709551615u}, "18446744073709551615"}, Case{"{0:X}", 255, "FF"},
        Case{"{0:x4}", 255, "00ff"}, Case{"{0:X}", -1, "FFFFFFFF"},
        Case{"{0:X}", int64_t{-1}, "FFFFFFFFFFFFFFFF"}, Case{"{0:X}", int16_t{-2}, "FFFE"},
        Case{"{0:N0}", 1234567, "1,234,567"}, Case{"{0:F1}", -7, "-7.0"}, Case{"{0:P0}", 1, "100 %"},
        Case{"{0:E2}", 12345, "1.23E+004"}, Case{"{0:G3}", 12345, "1.23E+04"}, Case{"{0:G3}", 123, "123"},
        // Precision and rounding (half away from zero on the exact value).
        Case{"{0:f4}", 1.5f, "1.5000"}, Case{"{0:f4}", 0.1f, "0.1000"}, Case{"{0:F2}", 0.125, "0.13"},
        Case{"{0:F0}", 2.5, "3"}, Case{"{0:F0}", -2.5, "-3"},
        Case{"{0:F2}", 1.005, "1.00"},  // 1.005 is below
        Case{"{0:F2}", 9.995, "9.99"}, Case{"{0:F1}", 9.96, "10.0"}, Case{"{0:F}", 3.14159, "3.14"},
        Case{"{0:F2}", -0.001, "0.00"}, Case{"{0:N2}", 1234567.891, "1,234,567.89"},
        Case{"{0:P1}", 0.1234, "12.3 %"}, Case{"{0:P}", 0.125, "12.50 %"},
        Case{"{0:E}", 1234.5678, "1.234568E+003"}, Case{"{0:e2}", 0.000123, "1.23e-004"},
        Case{"{0:E1}", 9.96, "1.0E+001"}, Case{"{0:E}", 0.0, "0.000000E+000"},
        // Default and general forms.
        Case{"{0}", 1.5, "1.5"}, Case{"{0}", 0.1f, "0.1"}, Case{"{0}", 0.1, "0.1"}, Case{"{0}", 100.0, "100"},
        Case{"{0}", 1e15, "1E+15"}, Case{"{0}", 123456789012345.0, "123456789012345"},
        Case{"{0}", 1e7f, "1E+07"}, Case{"{0}", 1234567.0f, "1234567"}, Case{"{0}", 0.0001, "0.0001"},
        Case{"{0}", 0.00001, "1E-05"}, Case{"{0:G4}", 3.14159, "3.142"}, Case{"{0:g2}", 0.000012, "1.2e-05"},
        Case{"{0:R}", 0.3, "0.3"}, Case{"{0}", -0.0, "0"},
        Case{"{0}", std::numeric_limits<double>::quiet_NaN(), "NaN"},
        Case{"{0}", -std::numeric_limits<double>::infinity(), "-Infinity"},
        // Alignment (code points, so Japanese pads as wide as Latin).
        Case{"[{0,5}]", 42, "[   42]"}, Case{"[{0,-5}]", 42, "[42   ]"}, Case{"[{0,2}]", 12345, "[12345]"},
        Case{"[{0,6:F2}]", 1.5, "[  1.50]"}, Case{"[{0, -4 :D2}]", 7, "[07  ]"},
        Case{"[{0,4}]", "日本", "[  日本]"},
        // Escaped braces, and values whose spec is ignored.
        Case{"{{{0}}}", 1, "{1}"}, Case{"{{0}}", 1, "{0}"}, Case{"}}{{", 1, "}{"}, Case{"{0}", true, "True"},
        Case{"{0:D2}", false, "False"}, Case{"{0:D2}", "ab", "ab"}, Case{"{0}", 'x', "x"},
        Case{"<color=red>{0}</color>", "text", "<color=red>text</color>"},
        Case{"{0}", static_cast<const char*>(nullptr), ""}));

TEST(StringFormat, SeveralItemsInAnyOrderAndRepeated) {
    EXPECT_EQ(StringFormat("{1} : {0} : {1}", "a", 2), "2 : a : 2");
    EXPECT_EQ(StringFormat("{0}://{1}/issues.json?project_id={2}", "https", "host", 7),
              "https://host/issues.json?project_id=7");
    EXPECT_EQ(StringFormat("no items"), "no items");
    // The temporary string lives until the call returns, which is long enough for the view taken
    // of it.
    EXPECT_EQ(StringFormat("{0}", std::string("owned")), "owned");
}

TEST(StringFormat, MalformedFormatsThrow) {
    // One argument is passed each time, so "{1}" fails for lack of an argument, while "{99999999}"
    // already fails at the index limit.
    for (const char* bad : {"{", "}", "{0", "{0,}", "{a}", "{1}", "{0:Q}", "{0:0.00}", "{0:F100}", "{0:D2}x}",
                            "{0:{}", "{-1}", "{0,99999999}", "{99999999}"}) {
        EXPECT_THROW(StringFormat(bad, 1), FormatException) << bad;
    }
    // These specs are well formed, but their letter doesn't apply to the argument's type.
    EXPECT_THROW(StringFormat("{0:D2}", 1.5), FormatException);
    EXPECT_THROW(StringFormat("{0:X}", 1.5f), FormatException);
    EXPECT_THROW(StringFormat("{0:R}", 1), FormatException);
}

}  // namespace Zelk::Tests
