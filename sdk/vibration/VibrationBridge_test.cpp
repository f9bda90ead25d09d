// The bridge's record: what was asked, in order, bounded for long sessions.
#include "sdk/vibration/VibrationBridge.h"

#include <gtest/gtest.h>

namespace Sdk::Vibration {
namespace {

TEST(VibrationBridgeTest, KeepsTheLatestPulsesInOrderWithinItsBound) {
    ClearRecordedPulses();
    for (int i = 1; i <= 1500; ++i) AndroidBridge::Vibrate(i);
    IOSBridge::PlaySystemSound(1519);  // not an iPhone here: nothing
    const auto& pulses = RecordedPulses();
    ASSERT_LE(pulses.size(), 1024u);
    ASSERT_GE(pulses.size(), 512u);
    EXPECT_EQ(pulses.back(), (Pulse{Pulse::Kind::Milliseconds, 1500}));
    for (size_t i = 1; i < pulses.size(); ++i) EXPECT_EQ(pulses[i].value, pulses[i - 1].value + 1);
    ClearRecordedPulses();
    EXPECT_TRUE(RecordedPulses().empty());
}

}  // namespace
}  // namespace Sdk::Vibration
