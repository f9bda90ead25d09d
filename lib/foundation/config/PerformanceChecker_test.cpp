/*
 * Checks how a graphics name becomes a Spec, first with entry lists given straight to CheckGpu,
 * then through GetSpec with the shipped tables. CheckGpu depends on the configuration asset as
 * well as on its arguments, so each test sets up an engine harness first. The fixture supplies a
 * minimal asset, the second test leaves it out, and the third takes the shipped assets and
 * switches the running device profile between checks.
 */
#include "lib/foundation/config/PerformanceChecker.h"

#include <gtest/gtest.h>

#include "engine/platform/DeviceProfile.h"
#include "engine/platform/Screen.h"
#include "lib/foundation/config/BasicConfig.h"
#include "tests/support/EngineHarness.h"

namespace Zelk {
namespace {

class PerformanceCheckerTest : public ::testing::Test {
protected:
    PerformanceCheckerTest() {
        // The fields can stay empty because the cases pass their own lists, but the asset has to
        // exist: without it CheckGpu answers Low for any list.
        h.WriteAsset("resources/Zelk.Basic.Config.json", R"({"type":"Zelk.BasicConfig","fields":{}})");
    }
    Engine::Testing::EngineHarness h;
};

TEST_F(PerformanceCheckerTest, HighestReachedSpecAmongMatchingEntriesWins) {
    // In each row the number is the model the device must reach. Adreno 640 reaches 500 and 600
    // but not 700. Mali-G72 MP3 counts as 72, its first digit run, so it reaches 70, which the
    // later 3 would not. A name without digits gives Low even against a threshold of 0.
    struct Case {
        const char* what;
        const char* device;
        std::vector<GpuData> list;
        Spec expected;
    } cases[] = {
        {"both reached",
         "Adreno 640",
         {{Spec::Medium, "Adreno", 500}, {Spec::High, "Adreno", 600}},
         Spec::High},
        {"order does not matter",
         "Adreno 640",
         {{Spec::High, "Adreno", 600}, {Spec::Medium, "Adreno", 500}},
         Spec::High},
        {"not reached", "Adreno 640", {{Spec::High, "Adreno", 700}}, Spec::Low},
        {"only the lower reached",
         "Adreno 640",
         {{Spec::Medium, "Adreno", 500}, {Spec::High, "Adreno", 700}},
         Spec::Medium},
        {"no digits ends the check",
         "Adreno",
         {{Spec::High, "Adr", 0}, {Spec::Medium, "Adreno", 0}},
         Spec::Low},
        {"match in the middle does not count", "Qualcomm Adreno 640", {{Spec::High, "Adreno", 0}}, Spec::Low},
        {"name is a pattern", "Mali-G72 MP3", {{Spec::Medium, "Mali-G[0-9]+", 70}}, Spec::Medium},
        {"first digit run of the whole name",
         "Mali-G72 MP3",
         {{Spec::High, "Mali", 3}, {Spec::Low, "X", 0}},
         Spec::High},
        {"number beyond 32 bits", "Adreno 99999999999", {{Spec::High, "Adreno", 0}}, Spec::Low},
        {"empty list", "Adreno 640", {}, Spec::Low},
        {"bad pattern skipped",
         "Adreno 640",
         {{Spec::High, "Adreno(", 0}, {Spec::Medium, "Adreno", 600}},
         Spec::Medium},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PerformanceChecker::CheckGpu(c.device, c.list), c.expected) << c.what;
}

TEST(PerformanceCheckerNoConfigTest, LowWithoutTheConfigurationAsset) {
    Engine::Testing::EngineHarness h;
    // This entry would give High if the asset were there, so Low can only come from its absence.
    EXPECT_EQ(PerformanceChecker::CheckGpu("Adreno 640", {{Spec::High, "Adreno", 0}}), Spec::Low);
    EXPECT_EQ(PerformanceChecker::GetSpec(), Spec::Low);
}

TEST(PerformanceCheckerShippedTest, EachDeviceProfileWithTheShippedTables) {
    Engine::Testing::EngineHarness h(Engine::Testing::EngineHarness::ShippedAssets());
    struct Case {
        const char* profile;
        Spec expected;
    } cases[] = {
        {"desktop", Spec::Low},      // llvmpipe: not in the Android table
        {"phone", Spec::High},       // Adreno (TM) 640
        {"phone-notch", Spec::Low},  // Apple A14 GPU: iOS table, not read here
        {"tablet", Spec::Medium},    // Mali-G72 MP3
        {"wide", Spec::Low},         // PowerVR Rogue GE8320
    };
    // A device profile added without a row here fails at this size check.
    ASSERT_EQ(std::size(cases), Engine::DeviceProfile::All().size());
    for (const Case& c : cases) {
        const Engine::DeviceProfile* p = Engine::DeviceProfile::Find(c.profile);
        ASSERT_NE(p, nullptr) << c.profile;
        // GetSpec takes no argument and reads the current device's graphics name, so the profile
        // has to be applied first.
        Engine::Screen::Apply(*p);
        EXPECT_EQ(PerformanceChecker::GetSpec(), c.expected) << c.profile << ": " << p->gpu;
    }
    // The applied profile is shared state that would otherwise carry over into later tests.
    Engine::Screen::Reset();
}

}  // namespace
}  // namespace Zelk
