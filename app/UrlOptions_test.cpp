/*
 * Tests the path from an address query to parsed options in three steps: queries that translate,
 * queries that ReadUrlOptions refuses, and queries it accepts but whose values Parse then rejects.
 * The last group joins ReadUrlOptions, Parse and PageMessage the way the browser's main does.
 */
#include "app/UrlOptions.h"

#include <gtest/gtest.h>

#include "app/CommandLine.h"

using Plume::App::ReadUrlOptions;

namespace {

using Args = std::vector<std::string>;

TEST(UrlOptionsTest, AddressOptionsBecomeTheCommandLine) {
    struct Case {
        const char* query;
        Args args;
    } cases[] = {
        {"", {}},
        {"?", {}},
        {"?seed=7&fixed-dt=0.02&autoplay", {"--seed", "7", "--fixed-dt", "0.02", "--autoplay"}},
        {"autoplay=1&stages=3&debug=true", {"--autoplay", "--stages", "3", "--debug"}},
        {"?trace=console", {"--trace", "-"}},
        {"?device=phone-notch&&", {"--device", "phone-notch"}},
        {"?seed=1&seed=2", {"--seed", "2"}},
        {"?input=touches%2Fstage1.jsonl", {"--input", "/input/touches.jsonl"}},
    };
    // The empty parts in '?device=phone-notch&&' are skipped, and the repeated seed leaves a
    // single '--seed 2'. The input URL doesn't show up in the arguments; the default file path
    // stands in its place.
    for (const auto& c : cases) {
        auto r = ReadUrlOptions(c.query);
        EXPECT_TRUE(r.ok) << c.query << ": " << r.error;
        EXPECT_EQ(r.args, c.args) << c.query;
    }
    // '%20' and '+' both decode to a space.
    EXPECT_EQ(ReadUrlOptions("?input=a%20b+c.jsonl").inputUrl, "a b c.jsonl");
}

TEST(UrlOptionsTest, BadOptionsSayWhichOneInOneLine) {
    struct Case {
        const char* query;
        const char* says;
    } cases[] = {
        {"?headless", "unknown option 'headless'"},
        {"?data-dir=/x", "unknown option 'data-dir'"},
        {"?seed", "seed: needs a value"},
        {"?seed=", "seed: needs a value"},
        {"?autoplay=yes", "autoplay: takes no value"},
        {"?trace=out.jsonl", "trace: a page writes its trace to the console only"},
        {"?seed=%zz", "seed: the value is not well-formed"},
        {"?see%d=1", "is not a well-formed address option"},
    };
    // '?see%d=1' fails because the name is cut at '=' first, leaving '%' with one digit after it.
    for (const auto& c : cases) {
        auto r = ReadUrlOptions(c.query);
        EXPECT_FALSE(r.ok) << c.query;
        EXPECT_NE(r.error.find(c.says), std::string::npos) << c.query << " said: " << r.error;
        EXPECT_EQ(r.error.find('\n'), std::string::npos) << c.query;
        // A failure must not leave the arguments of earlier options behind.
        EXPECT_TRUE(r.args.empty());
    }
}

// Values are checked by the command line's own parser; the page shows its message without the
// command-line hint and with the names as the address spells them.
TEST(UrlOptionsTest, ValuesAreCheckedByTheCommandLineParser) {
    struct Case {
        const char* query;
        const char* message;
    } cases[] = {
        {"?seed=abc", "seed: 'abc' is not a whole number from 0 to 18446744073709551615"},
        {"?fixed-dt=0", "fixed-dt: '0' is not a number of seconds above 0 and at most 1"},
        {"?device=watch", "device: unknown profile 'watch'"},
        {"?stages=-2", "stages: '-2' is not a whole number from 1 to 2147483647"},
        {"?input=t.jsonl&autoplay", "input and autoplay cannot be used together"},
    };
    for (const auto& c : cases) {
        auto r = ReadUrlOptions(c.query);
        // ReadUrlOptions has to accept these, otherwise the message below would not come from
        // Parse.
        ASSERT_TRUE(r.ok) << c.query;
        auto parsed = Plume::App::Parse(r.args, "plume 1");
        ASSERT_EQ(parsed.exitCode, 2) << c.query;
        // Compares the whole line, so the removal of the 'plume: ' prefix, the usage hint and the
        // dashes is covered.
        EXPECT_EQ(Plume::App::PageMessage(parsed.err), c.message) << c.query;
    }
}

}  // namespace
