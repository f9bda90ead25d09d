// The pulse tables and which bridge each device profile pulses through.
#include "game/ui/sound/Vibration.h"

#include <gtest/gtest.h>

#include "engine/base/Trace.h"
#include "engine/platform/DeviceProfile.h"
#include "engine/platform/Screen.h"
#include "sdk/vibration/VibrationBridge.h"

namespace Plume {
namespace {

using Sdk::Vibration::Pulse;

TEST(VibrationTest, TablesGiveMillisecondsOrSoundIdsAndZeroOutside) {
    struct Case {
        int type;
        int milliseconds, soundId;
    };
    // Types 3 and -1 lie just outside either end of the three-entry tables, so both bounds of the
    // range check are covered.
    for (const Case c :
         {Case{0, 10, 1519}, Case{1, 50, 1102}, Case{2, 250, 1350}, Case{3, 0, 0}, Case{-1, 0, 0}}) {
        SCOPED_TRACE(c.type);
        const auto type = static_cast<VibrationType>(c.type);
        EXPECT_EQ(Vibration::GetVibrationValue(type, true), c.milliseconds);
        EXPECT_EQ(Vibration::GetVibrationValue(type, false), c.soundId);
    }
}

// The parameter is a profile name; the test body looks the profile up again with Find.
class VibrateOnProfile : public ::testing::TestWithParam<std::string> {
protected:
    // Runs even when an ASSERT leaves the test body early, so an applied profile or an open
    // capture does not reach the next case. After a full run this is the second CaptureEnd.
    void TearDown() override {
        Engine::Screen::Reset();
        Engine::Trace::CaptureEnd();
    }
};

TEST_P(VibrateOnProfile, IPhonePlaysASystemSoundEveryOtherProfilePulsesByTheAndroidTable) {
    const Engine::DeviceProfile* profile = Engine::DeviceProfile::Find(GetParam());
    ASSERT_TRUE(profile);
    Engine::Screen::Apply(*profile);
    const bool iPhone = profile->platform == Engine::RuntimePlatform::IPhonePlayer;
    // Ties the platform to one known profile name: a second iPhone profile would fail here until
    // this line is changed.
    EXPECT_EQ(iPhone, GetParam() == "phone-notch");
    // The comparison below covers the whole recorded list, so pulses from an earlier case must go
    // first.
    Sdk::Vibration::ClearRecordedPulses();
    Engine::Trace::CaptureBegin();

    // Of the three calls two leave a pulse. An iPhone records 1102 for Middle and 1519 for Short;
    // the others record 50 for Middle and 250 for Long.
    Vibration::Vibrate(VibrationType::Middle);
    // The other platform's bridge is an empty operation here.
    Vibration::VibrateIOS(VibrationType::Short);
    Vibration::VibrateAndroid(VibrationType::Long);

    const auto events = Engine::Trace::CaptureEnd();
    const std::vector<Pulse> expected =
        iPhone ? std::vector<Pulse>{{Pulse::Kind::SystemSound, 1102}, {Pulse::Kind::SystemSound, 1519}}
               : std::vector<Pulse>{{Pulse::Kind::Milliseconds, 50}, {Pulse::Kind::Milliseconds, 250}};
    EXPECT_EQ(Sdk::Vibration::RecordedPulses(), expected);
    // An ASSERT, because the lines below index events[0] and must not run on an empty list.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]["event"], "vibrated");
    if (iPhone) {
        EXPECT_EQ(events[0]["soundId"], 1102);
        EXPECT_FALSE(events[0].contains("milliseconds"));
    } else {
        EXPECT_EQ(events[0]["milliseconds"], 50);
        EXPECT_FALSE(events[0].contains("soundId"));
    }
}

// The names are read from the profile list itself, so a new profile is tested without an edit
// here.
INSTANTIATE_TEST_SUITE_P(Profiles, VibrateOnProfile, ::testing::ValuesIn([] {
                             std::vector<std::string> names;
                             for (const auto& p : Engine::DeviceProfile::All()) names.push_back(p.name);
                             return names;
                         }()),
                         [](const auto& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so "phone-notch" becomes "phone_notch". Names must still
                             // differ after the change.
                             std::string n = info.param;
                             for (char& c : n)
                                 if (c == '-') c = '_';
                             return n;
                         });

}  // namespace
}  // namespace Plume
