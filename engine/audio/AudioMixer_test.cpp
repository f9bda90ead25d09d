// Mixing voices: volume, pitch by resampling, looping, the end of a clip, clipping, and the silent
// backend's advance ending a voice at the same point as rendering would.
#include "engine/audio/AudioMixer.h"

#include <gtest/gtest.h>

namespace Engine {
namespace {

std::shared_ptr<const AudioSamples> Samples(std::vector<float> data, int channels, int rate) {
    auto s = std::make_shared<AudioSamples>();
    s->data = std::move(data);
    s->channels = channels;
    s->frequency = rate;
    return s;
}

std::vector<float> Render(AudioMixer& mixer, int frames) {
    std::vector<float> out(static_cast<size_t>(frames) * 2, 99.0f);
    mixer.Render(out.data(), frames);
    return out;
}

TEST(AudioMixerTest, MonoGoesToBothSidesAtItsVolumeAndStereoKeepsItsSides) {
    AudioMixer mixer(100);
    mixer.Start(Samples({0.5f, 0.5f, 0.5f, 0.5f}, 1, 100), false, 0.5f, 1);
    mixer.Start(Samples({0.1f, -0.1f, 0.1f, -0.1f}, 2, 100), false, 1, 1);
    auto out = Render(mixer, 3);
    EXPECT_NEAR(out[0], 0.35f, 1e-5);
    EXPECT_NEAR(out[1], 0.15f, 1e-5);
    EXPECT_NEAR(out[2], 0.35f, 1e-5);  // the stereo clip (2 frames) ends after frame 1
    EXPECT_NEAR(out[4], 0.25f, 1e-5);
    EXPECT_NEAR(out[5], 0.25f, 1e-5);
}

TEST(AudioMixerTest, ResamplesByLinearInterpolation) {
    // A clip at half the output rate: every other output frame lies halfway between two samples.
    AudioMixer mixer(200);
    mixer.Start(Samples({0, 0.4f, 0.8f, 0.8f}, 1, 100), false, 1, 1);
    auto out = Render(mixer, 5);
    const float expected[] = {0, 0.2f, 0.4f, 0.6f, 0.8f};
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(out[i * 2], expected[i], 1e-5) << i;
}

TEST(AudioMixerTest, PitchChangesHowLongAClipLasts) {
    struct Case {
        float pitch;
        int framesPlaying;  // of a 100-frame clip at the output rate
    };
    for (const Case c : {Case{1, 100}, Case{2, 50}, Case{0.5f, 200}, Case{9, 25}}) {  // 9 is capped at 4
        SCOPED_TRACE(c.pitch);
        AudioMixer mixer(100);
        auto id = mixer.Start(Samples(std::vector<float>(100, 0.5f), 1, 100), false, 1, c.pitch);
        Render(mixer, c.framesPlaying - 1);
        EXPECT_TRUE(mixer.IsPlaying(id));
        Render(mixer, 1);
        EXPECT_FALSE(mixer.IsPlaying(id));
    }
}

TEST(AudioMixerTest, LoopWrapsAndAZeroPitchHoldsTheVoiceSilent) {
    AudioMixer mixer(100);
    auto loop = mixer.Start(Samples({0.1f, 0.2f, 0.3f}, 1, 100), true, 1, 1);
    auto out = Render(mixer, 7);
    EXPECT_NEAR(out[6], 0.1f, 1e-5);  // frame 3 is the clip's first again
    EXPECT_NEAR(out[12], 0.1f, 1e-5);
    EXPECT_TRUE(mixer.IsPlaying(loop));

    mixer.Set(loop, true, 1, 0);
    out = Render(mixer, 50);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_TRUE(mixer.IsPlaying(loop));
}

TEST(AudioMixerTest, LoudSumsAreClippedAndNonsenseSettingsAreTamed) {
    AudioMixer mixer(100);
    for (int i = 0; i < 3; ++i) mixer.Start(Samples({0.9f, 0.9f}, 1, 100), false, 1, 1);
    mixer.Start(Samples({0.9f, 0.9f}, 1, 100), false, std::numeric_limits<float>::quiet_NaN(), 1);
    auto out = Render(mixer, 1);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(mixer.Start(nullptr, false, 1, 1), -1);
    EXPECT_EQ(mixer.Start(Samples({}, 1, 100), false, 1, 1), -1);
}

TEST(AudioMixerTest, StoppedAndEndedVoicesFreeTheirSlotWithoutReviving) {
    AudioMixer mixer(100);
    auto first = mixer.Start(Samples({0.5f}, 1, 100), false, 1, 1);
    mixer.Stop(first);
    auto second = mixer.Start(Samples({0.5f, 0.5f}, 1, 100), false, 1, 1);
    EXPECT_NE(first, second);
    EXPECT_FALSE(mixer.IsPlaying(first));
    mixer.Stop(first);  // the old id must not stop the voice now in its slot
    EXPECT_TRUE(mixer.IsPlaying(second));
    EXPECT_EQ(mixer.PlayingCount(), 1);
    mixer.StopAll();
    EXPECT_EQ(mixer.PlayingCount(), 0);
}

TEST(AudioMixerTest, AdvanceEndsAVoiceWhereRenderingWould) {
    AudioMixer mixer(44100);
    auto clip = Samples(std::vector<float>(22050, 0.1f), 1, 22050);  // 1 s
    auto once = mixer.Start(clip, false, 1, 1);
    auto fast = mixer.Start(clip, false, 1, 2);
    auto loop = mixer.Start(clip, true, 1, 1);
    mixer.Advance(0.49);
    EXPECT_TRUE(mixer.IsPlaying(fast));
    mixer.Advance(0.02);
    EXPECT_FALSE(mixer.IsPlaying(fast));
    mixer.Advance(0.48);
    EXPECT_TRUE(mixer.IsPlaying(once));
    EXPECT_NEAR(mixer.Time(once), 0.99, 1e-6);
    mixer.Advance(0.02);
    EXPECT_FALSE(mixer.IsPlaying(once));
    EXPECT_TRUE(mixer.IsPlaying(loop));
    EXPECT_NEAR(mixer.Time(loop), 0.01, 1e-6);
}

// A soft start rises from silence to the voice's volume over its fade, then stays there.
TEST(AudioMixerTest, AFadeInRisesFromSilence) {
    AudioMixer mixer(100);
    mixer.Start(Samples(std::vector<float>(100, 0.8f), 1, 100), false, 0.5f, 1, 0.1f);  // 10 frames
    auto out = Render(mixer, 12);
    EXPECT_NEAR(out[0], 0.0f, 1e-5);
    EXPECT_NEAR(out[5 * 2], 0.2f, 1e-4);  // halfway: half of 0.4
    EXPECT_NEAR(out[11 * 2], 0.4f, 1e-5);
    // The silent backend's advance counts towards the fade too.
    AudioMixer quiet(100);
    quiet.Start(Samples(std::vector<float>(100, 0.8f), 1, 100), false, 0.5f, 1, 0.1f);
    quiet.Advance(0.05);
    EXPECT_NEAR(Render(quiet, 1)[0], 0.2f, 1e-4);
}

// Paused, the mix is silent and the voices hold where they are; resumed, they go on from there.
TEST(AudioMixerTest, PausedVoicesHoldAndResumeWhereTheyStood) {
    AudioMixer mixer(100);
    auto id = mixer.Start(Samples({0.1f, 0.2f, 0.3f, 0.4f, 0.5f}, 1, 100), false, 1, 1);
    Render(mixer, 2);
    mixer.SetPaused(true);
    auto quiet = Render(mixer, 2);
    EXPECT_EQ(quiet, (std::vector<float>{0, 0, 0, 0}));
    mixer.Advance(10);
    EXPECT_TRUE(mixer.IsPlaying(id));
    EXPECT_NEAR(mixer.Time(id), 0.02, 1e-6);
    mixer.SetPaused(false);
    auto out = Render(mixer, 1);
    EXPECT_NEAR(out[0], 0.3f, 1e-5);
}

TEST(AudioMixerTest, StartsPartWayIntoAClip) {
    struct Case {
        bool loop;
        double from;
        float first;  // the first frame heard, or -1 when nothing starts
    };
    // A ramp of 10 frames at the output rate: frame k holds k / 10.
    std::vector<float> ramp;
    for (int k = 0; k < 10; ++k) ramp.push_back(k / 10.0f);
    for (const Case c : {Case{false, 0.0, 0.0f}, Case{false, 0.04, 0.4f}, Case{true, 0.13, 0.3f},
                         Case{false, 0.1, -1}, Case{false, -5, 0.0f}}) {
        SCOPED_TRACE(c.from);
        AudioMixer mixer(100);
        auto id = mixer.Start(Samples(ramp, 1, 100), c.loop, 1, 1, 0, c.from);
        if (c.first < 0) {
            EXPECT_EQ(id, -1);
            continue;
        }
        EXPECT_NEAR(mixer.Time(id), c.first / 10, 1e-6);  // seconds, wrapped
        EXPECT_NEAR(Render(mixer, 1)[0], c.first, 1e-5);
    }
}

TEST(AudioMixerTest, AStopWithAFadeOutDiesAwayOnItsOwnAndThenFreesItsSlot) {
    AudioMixer mixer(100);
    auto id = mixer.Start(Samples(std::vector<float>(1000, 0.5f), 1, 100), true, 1, 1);
    mixer.Stop(id, 0.1f);  // ten frames
    // The id is done with at once; the sound is not.
    EXPECT_FALSE(mixer.IsPlaying(id));
    EXPECT_EQ(mixer.PlayingCount(), 0);
    auto next = mixer.Start(
        Samples({0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f}, 1, 100),
        false, 1, 1);
    EXPECT_NE(static_cast<uint32_t>(next), static_cast<uint32_t>(id));  // the tail keeps its slot
    auto out = Render(mixer, 12);
    EXPECT_NEAR(out[0], 0.25f + 0.5f, 1e-5);
    EXPECT_NEAR(out[5 * 2], 0.25f + 0.25f, 1e-5);  // halfway down
    for (int i = 1; i < 10; ++i) EXPECT_LT(out[i * 2], out[(i - 1) * 2] + 1e-6f) << i;
    EXPECT_NEAR(out[11 * 2], 0.25f, 1e-5);  // the tail is gone
    // The silent backend ends a tail after the same time.
    auto again = mixer.Start(Samples(std::vector<float>(1000, 0.5f), 1, 100), true, 1, 1);
    mixer.Stop(again, 0.1f);
    mixer.Advance(0.11);
    mixer.Start(Samples({0.1f}, 1, 100), false, 1, 1);
    EXPECT_NEAR(Render(mixer, 1)[0], 0.1f, 1e-5);
}

}  // namespace
}  // namespace Engine
