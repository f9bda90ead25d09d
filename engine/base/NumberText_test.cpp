/*
 * Runs one list of texts through both number-reading routes, as double and as float, and requires
 * the same acceptance and the same value. Where the library lacks floating-point from_chars, both
 * sides take the strtod route.
 */
#include "engine/base/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The strtod path (standard libraries without floating-point from_chars) reads exactly what
// from_chars reads.
TEST(NumberTextTest, StrtodPathReadsWhatFromCharsReads) {
    const char* cases[] = {"0",  "0.02",  "-1.5",   "5e-3", ".5",     "1.",       "1e400",
                           "-0", "inf",   "-inf",   "nan",  "INF",    "infinity", "",
                           "+1", " 1",    "1 ",     "0x10", "-0x1",   "1e",       "e5",
                           "-",  "1.2.3", "nan(1)", "--1",  "1e-400", "3.4e39"};
    for (const char* c : cases) {
        auto expected = Engine::FloatFromChars(c);
        auto got = Engine::FloatByStrtod::Read<double>(c);
        // ASSERT ends the test on a mismatch, so the values below are read only when both sides
        // have one.
        ASSERT_EQ(got.has_value(), expected.has_value()) << "'" << c << "'";
        // NaN is unequal to itself, so for it agreeing on acceptance is enough.
        if (got && !std::isnan(*got)) {
            EXPECT_EQ(*got, *expected) << "'" << c << "'";
        }
        // Repeated for float because the ranges differ: "3.4e39" fits a double but not a float.
        auto expectedF = Engine::FloatFromCharsF(c);
        auto gotF = Engine::FloatByStrtod::Read<float>(c);
        ASSERT_EQ(gotF.has_value(), expectedF.has_value()) << "float '" << c << "'";
        if (gotF && !std::isnan(*gotF)) {
            EXPECT_EQ(*gotF, *expectedF) << "float '" << c << "'";
        }
    }
}

}  // namespace
