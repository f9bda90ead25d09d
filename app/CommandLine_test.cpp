/*
 * Checks Parse from argument list to ParseResult: accepted lines, refused ones, output that ends
 * the run with code 0, and the edges of the numeric ranges. Each test builds its own arguments and
 * calls Parse directly. An ASSERT on the action stops a test before it compares options from a
 * refused line, and prints the error text.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

using Plume::App::Parse;
using Plume::App::ParseResult;

TEST(CommandLineTest, OptionsAndLastOneWins) {
    // --device is given twice to show that 'wide' replaces 'phone'; the lone '-' after --trace
    // must be taken as a value, not as an option.
    auto r = Parse({"--headless", "--frames",   "120",       "--fixed-dt",   "0.02",  "--device",
                    "phone",      "--device",   "wide",      "--seed",       "7",     "--trace",
                    "-",          "--data-dir", "/tmp/x",    "--screenshot", "a.png", "--autoplay",
                    "--stages",   "20",         "--ad-fill", "0.25"},
                   "plume 1.0.0");
    ASSERT_EQ(r.action, ParseResult::Action::Run) << r.err;
    EXPECT_TRUE(r.options.headless);
    EXPECT_EQ(r.options.frames, 120);
    EXPECT_FLOAT_EQ(r.options.fixedDt, 0.02f);
    EXPECT_EQ(r.options.device, "wide");
    EXPECT_EQ(r.options.seed, 7u);
    EXPECT_EQ(r.options.trace, "-");
    EXPECT_TRUE(r.options.autoplay);
    EXPECT_EQ(r.options.stages, 20);
    EXPECT_FLOAT_EQ(r.options.adFill, 0.25f);
    // A separate line, because --input together with the --autoplay above would be refused.
    auto replay = Parse({"--input", "in.jsonl", "--record-input", "out.jsonl"}, "x");
    ASSERT_EQ(replay.action, ParseResult::Action::Run) << replay.err;
    EXPECT_EQ(replay.options.input, "in.jsonl");
    EXPECT_EQ(replay.options.recordInput, "out.jsonl");
}

TEST(CommandLineTest, BadInputExitsTwoWithOneLineAndAHint) {
    // The cases fail at different stages: CLI11 rejects '--bogus', 'extra' and a '--frames'
    // without a value, while 'toaster' and '1.5' reach Parse's own checks. Some numbers sit just
    // past a limit: 2147483648 is one above the int maximum, 18446744073709551616 one above the
    // unsigned 64-bit one, and 4294967297 would become 1 if cut to 32 bits.
    const std::vector<std::vector<std::string>> cases = {
        {"--frames", "many"},
        {"--frames", "-3"},
        {"--fixed-dt", "0"},
        {"--fixed-dt", "abc"},
        {"--device", "toaster"},
        {"--bogus"},
        {"--frames"},
        {"--trace", ""},
        {"extra"},
        {"--seed", "x"},
        {"--stages", "-1"},
        {"--stages", "x"},
        {"--ad-fill", "1.5"},
        {"--ad-fill", "-0.1"},
        {"--ad-fill", "nan"},
        // decimal only, in range: no octal or hex reading, no wrap, no saturation
        {"--frames", "0x10"},
        {"--frames", "99999999999999999999"},
        {"--frames", "9223372036854775808"},
        {"--frames", "+5"},
        {"--frames", " 5"},
        {"--stages", "0"},
        {"--stages", "4294967297"},
        {"--stages", "2147483648"},
        {"--seed", "-1"},
        {"--seed", "18446744073709551616"},
        {"--seed", "1e3"},
        {"--fixed-dt", "0x1p-6"},
        {"--fixed-dt", "inf"},
        {"--fixed-dt", "-0.5"},
        {"--fixed-dt", "1e999"},
        {"--fixed-dt", "."},
        {"--fixed-dt", "1e"},
        {"--ad-fill", "0.5x"},
        {"--input", ""},
        {"--record-input", ""},
        {"--input", "a.jsonl", "--autoplay"}};
    for (const auto& args : cases) {
        auto r = Parse(args, "plume 1.0.0");
        // Some cases hold a single argument, so args[1] is read only when it exists.
        EXPECT_EQ(r.action, ParseResult::Action::Exit) << args[0] << " " << (args.size() > 1 ? args[1] : "");
        EXPECT_EQ(r.exitCode, 2) << args[0];
        EXPECT_NE(r.err.find("plume: "), std::string::npos);
        EXPECT_NE(r.err.find("--help"), std::string::npos);
        // Error text belongs in err alone; main prints out to stdout.
        EXPECT_TRUE(r.out.empty());
    }
}

TEST(CommandLineTest, HelpVersionAndDeviceListGoToStdout) {
    // The caller's version line comes back unchanged apart from the added newline.
    auto v = Parse({"--version"}, "plume 1.2.3 (build 4)");
    EXPECT_EQ(v.out, "plume 1.2.3 (build 4)\n");
    EXPECT_EQ(v.exitCode, 0);
    auto h = Parse({"--help"}, "x");
    EXPECT_NE(h.out.find("--headless"), std::string::npos);
    auto l = Parse({"--device", "list"}, "x");
    // The safe area adds up within the 2532x1170 screen: 141 + 2250 + 141 = 2532 and 63 + 1107 =
    // 1170.
    EXPECT_NE(l.out.find("phone-notch 2532x1170 safe=141,63,2250,1107"), std::string::npos) << l.out;
}

TEST(CommandLineTest, DebugFlagsLastOneWins) {
    EXPECT_EQ(Parse({"--debug", "--no-debug"}, "x").options.debug, false);
    EXPECT_EQ(Parse({"--no-debug", "--debug"}, "x").options.debug, true);
    // With neither flag the optional stays empty, and ApplyGameOptions then sets no override.
    EXPECT_FALSE(Parse({}, "x").options.debug.has_value());
}

TEST(CommandLineTest, NumbersAreDecimalAndReachTheirRangeEnds) {
    // A leading zero must not switch to octal: '010' is 10, not 8, and '09' is valid.
    auto r = Parse({"--frames", "010", "--stages", "09", "--seed", "18446744073709551615", "--fixed-dt",
                    "5e-3", "--ad-fill", "1"},
                   "x");
    ASSERT_EQ(r.action, ParseResult::Action::Run) << r.err;
    EXPECT_EQ(r.options.frames, 10);
    EXPECT_EQ(r.options.stages, 9);
    EXPECT_EQ(r.options.seed, 18446744073709551615u);
    EXPECT_FLOAT_EQ(r.options.fixedDt, 0.005f);
    auto ends = Parse(
        {"--frames", "9223372036854775807", "--stages", "2147483647", "--seed", "0", "--frames=0"}, "x");
    ASSERT_EQ(ends.action, ParseResult::Action::Run) << ends.err;
    // The later '--frames=0' replaces the first value, and shows that the '=' form is accepted and
    // 0 is allowed.
    EXPECT_EQ(ends.options.frames, 0);
    EXPECT_EQ(ends.options.stages, 2147483647);
    EXPECT_EQ(ends.options.seed, 0u);
    // The error names the option and the value.
    EXPECT_NE(Parse({"--stages", "0"}, "x").err.find("--stages: '0' is not a whole number from 1"),
              std::string::npos);
    // Checked as the float the frame loop keeps: above 0 as a decimal, 0 (or no longer exact) as
    // a float is refused; the smallest normal float is the least delta.
    for (const char* tiny : {"1e-50", "1e-45", "1e-39"}) {
        auto r = Parse({"--fixed-dt", tiny}, "x");
        EXPECT_EQ(r.exitCode, 2) << tiny;
        EXPECT_NE(r.err.find(fmt::format("--fixed-dt: '{}' is too small (at least 1.1754944e-38)", tiny)),
                  std::string::npos)
            << r.err;
    }
    // Just above the 1.1754944e-38 limit, so it is accepted and doesn't collapse to 0 as a float.
    auto least = Parse({"--fixed-dt", "1.2e-38"}, "x");
    ASSERT_EQ(least.action, ParseResult::Action::Run) << least.err;
    EXPECT_GT(least.options.fixedDt, 0.0f);
}
