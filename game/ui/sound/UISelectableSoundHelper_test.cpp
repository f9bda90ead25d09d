// The click sound of a control: which clicks pass, the one-shot variant and the stream's end.
#include "game/ui/sound/UISelectableSoundHelper.h"

#include <gtest/gtest.h>

#include "engine/audio/AudioTestSupport.h"
#include "engine/base/Log.h"
#include "engine/base/Trace.h"
#include "engine/core/GameObject.h"
#include "game/ui/sound/SoundManager.h"
#include "tests/support/EngineHarness.h"

namespace Plume {
namespace {

// Puts a button and the helper on one object, with effects at 0.5 and the helper at 0.8. Clicks go
// straight to the helper, past the event system, so the helper's own checks alone decide what
// plays.
class UISelectableSoundHelperTest : public ::testing::Test {
protected:
    void SetUp() override {
        // 2205 samples at 22050 Hz make a clip of 0.1 s.
        h.WriteAsset("sounds/Tap.wav",
                     Engine::Testing::AsText(Engine::Testing::MakeWav(
                         1, 1, 22050, 16, Engine::Testing::Pcm16(std::vector<int16_t>(2205, 5000)))));
        h.WriteAsset("addressables.json", R"({"Sound/SE/Tap": "sounds/Tap.wav"})");
        sound = SoundManager::CreateInstance();
        sound->GetSoundVolume().seVolume = 0.5f;
        Engine::GameObject* go = Engine::GameObject::Create("button");
        button = go->AddComponent<Engine::UI::Button>();
        helper = go->AddComponent<UISelectableSoundHelper>();
        helper->seName = "Tap";
        helper->volume = 0.8f;
        h.Step();  // Start
        Engine::Trace::CaptureBegin();
    }
    void TearDown() override { Engine::Trace::CaptureEnd(); }

    // Clicks as the event system would deliver them, one per frame; returns the effects played.
    int Click(int times = 1) {
        for (int i = 0; i < times; ++i) {
            helper->OnPointerClick({});
            h.Step();
        }
        // Counts everything captured since SetUp, so the result is a running total over all Click
        // calls of a test, not the number from this call.
        int played = 0;
        for (const auto& e : Engine::Trace::Captured())
            played += e["event"] == "soundPlayed" && e["name"] == "Tap";
        return played;
    }

    Engine::Testing::EngineHarness h;
    SoundManager* sound = nullptr;
    Engine::UI::Button* button = nullptr;
    UISelectableSoundHelper* helper = nullptr;
};

// The expected volume is the effects volume times the helper's own: 0.5 * 0.8 = 0.4. Three clicks
// in successive frames restart the effect on channel 0, which leaves channel 1 idle.
TEST_F(UISelectableSoundHelperTest, EachClickPlaysTheEffectAtItsVolume) {
    EXPECT_EQ(helper->Select(), button);
    EXPECT_FALSE(helper->HandlesClick());  // never takes the click from the control
    EXPECT_EQ(Click(3), 3);
    Engine::AudioSource* first = sound->SESourceList()[0].get();
    EXPECT_TRUE(first->isPlaying());
    EXPECT_FLOAT_EQ(first->volume, 0.4f);
    EXPECT_FALSE(sound->SESourceList()[1]->isPlaying());  // the same effect is not stacked
}

// Closes one gate at a time and reopens it before the next, so each is shown to block alone. The
// total stays 0 until all are open.
TEST_F(UISelectableSoundHelperTest, NothingPlaysWhileTheControlIsOffOrTheCallDisabled) {
    button->interactable = false;
    EXPECT_EQ(Click(), 0);
    button->interactable = true;
    button->setEnabled(false);
    EXPECT_EQ(Click(), 0);
    button->setEnabled(true);
    helper->SetDisableCall(true);
    EXPECT_EQ(Click(), 0);
    helper->SetDisableCall(false);
    EXPECT_EQ(Click(), 1);
}

// The first click is refused by the filter and so does not use up the single play. The last line
// expects a total of 1, meaning the three extra clicks added nothing.
TEST_F(UISelectableSoundHelperTest, TakeOnePlaysOnTheFirstPassingClickOnly) {
    helper->isTakeOne = true;
    helper->SetDisableCall(true);
    EXPECT_EQ(Click(), 0);  // a dropped click does not count
    helper->SetDisableCall(false);
    EXPECT_EQ(Click(), 1);
    EXPECT_EQ(Click(3), 1);
}

// Subscribes next to the helper's own subscription, and both receive the same click.
TEST_F(UISelectableSoundHelperTest, TheClickStreamCompletesWithTheComponent) {
    int clicks = 0;
    bool completed = false;
    helper->OnPointerClickAsObservable().Subscribe([&](const Engine::UI::PointerEventData&) { ++clicks; },
                                                   [&] { completed = true; });
    helper->OnPointerClick({});
    EXPECT_EQ(clicks, 1);
    // Completion is checked after a step because Destroy is deferred; the helper pointer must not
    // be used after that.
    Engine::Object::Destroy(helper);
    h.Step();
    EXPECT_TRUE(completed);
}

// The warning is counted before any step because Awake runs inside AddComponent.
TEST_F(UISelectableSoundHelperTest, WithoutAControlItWarnsAndStaysQuiet) {
    const int warnings = Engine::Log::WarningCount();
    Engine::GameObject* bare = Engine::GameObject::Create("bare");
    helper = bare->AddComponent<UISelectableSoundHelper>();
    helper->seName = "Tap";
    EXPECT_EQ(Engine::Log::WarningCount(), warnings + 1);
    // Lets Start subscribe, so the silence below comes from the missing control and not from a
    // missing subscription.
    h.Step();
    EXPECT_EQ(Click(), 0);
}

}  // namespace
}  // namespace Plume
