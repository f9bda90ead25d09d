// The sound manager over a small assets folder of the test's own: channels, volumes, the clip cache,
// missing clips, the trace, and the stops the scene loader makes. Headless, so the silent backend
// plays and sounds end in game time.
#include "game/ui/sound/SoundManager.h"

#include "game/core/StageMusic.h"

#include <gtest/gtest.h>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioTestSupport.h"
#include "engine/base/Log.h"
#include "engine/base/Trace.h"
#include "engine/core/Addressables.h"
#include "engine/core/AssetDatabase.h"
#include "engine/core/GameObject.h"
#include "engine/core/ObjectBuilder.h"
#include "tests/support/EngineHarness.h"

namespace Plume {
namespace {

using nlohmann::json;

// A clip of constant samples whose length in seconds is what the tests rely on: 0.5 s makes 11025
// frames.
std::string Wav(float seconds) {
    const int frames = static_cast<int>(seconds * 22050);
    return Engine::Testing::AsText(Engine::Testing::MakeWav(
        1, 1, 22050, 16, Engine::Testing::Pcm16(std::vector<int16_t>(frames, 6000))));
}

// Each test gets a fresh harness, a handful of short clips and a newly made manager, with warnings
// and trace events collected for the checks.
class SoundManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        h.WriteAsset("sounds/Beep.wav", Wav(0.5f));
        h.WriteAsset("sounds/Long.wav", Wav(2));
        h.WriteAsset("sounds/Song.wav", Wav(1));
        h.WriteAsset("sounds/Wind.wav", Wav(1));
        h.WriteAsset("sounds/Other.wav", Wav(1));
        // Broken has an address but its file is never written, which lets a test tell a failed
        // read from a name that has no address at all.
        h.WriteAsset("addressables.json", R"({
            "Sound/SE/Beep": "sounds/Beep.wav", "Sound/SE/Long": "sounds/Long.wav",
            "Sound/SE/Wind": "sounds/Wind.wav", "Sound/BGM/Song": "sounds/Song.wav",
            "Sound/BGM/Other": "sounds/Other.wav", "Sound/SE/Broken": "sounds/missing.wav"})");
        // Info lines are left out, so the size of logLines counts warnings and errors.
        logId = Engine::Log::AddListener([this](Engine::LogLevel level, std::string_view line) {
            if (level != Engine::LogLevel::Info) logLines.emplace_back(line);
        });
        // Made after the assets are written, so that the addresses can be found when a test asks
        // for them.
        sound = SoundManager::CreateInstance();
        ASSERT_TRUE(sound);
        Engine::Trace::CaptureBegin();
    }
    void TearDown() override {
        Engine::Trace::CaptureEnd();
        // The listener captures the fixture, so it has to be removed before the fixture goes away.
        Engine::Log::RemoveListener(logId);
    }

    // Indices of the effect channels now playing, in pool order.
    std::vector<int> PlayingChannels() const {
        std::vector<int> out;
        const auto& list = sound->SESourceList();
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i]->isPlaying()) out.push_back(static_cast<int>(i));
        return out;
    }
    std::vector<json> Events(const std::string& name) const {
        std::vector<json> out;
        for (const json& e : Engine::Trace::Captured())
            if (e["event"] == name) out.push_back(e);
        return out;
    }

    Engine::Testing::EngineHarness h;
    SoundManager* sound = nullptr;
    int logId = 0;
    std::vector<std::string> logLines;
};

// Pins what Awake builds: 32 pooled sources plus music and environment make the 34 counted on the
// object.
TEST_F(SoundManagerTest, WakesWith32EffectChannelsAndTwoLoopingOnes) {
    EXPECT_EQ(SoundManager::Instance(), sound);
    ASSERT_EQ(sound->SESourceList().size(), 32u);
    ASSERT_TRUE(sound->BgmSource());
    ASSERT_TRUE(sound->EnvironmentalSoundSource());
    EXPECT_TRUE(sound->BgmSource()->loop);
    EXPECT_TRUE(sound->EnvironmentalSoundSource()->loop);
    EXPECT_FALSE(sound->SESourceList()[0]->loop);
    EXPECT_EQ(sound->gameObject()->GetComponents<Engine::AudioSource>().size(), 34u);
}

// Checks GetVolume as a product of master, channel and own volume, then that mute overrides all of
// it.
TEST_F(SoundManagerTest, VolumeFollowsMasterChannelOwnVolumeAndMute) {
    SoundVolume& v = sound->GetSoundVolume();
    v.masterVolume = 0.8f;
    v.seVolume = 0.5f;
    v.bgmVolume = 0.25f;
    v.environmentalSoundVolume = 0.75f;
    struct Case {
        SoundType type;
        float vol, expected;
    };
    // For instance the second case is 0.8 x 0.5 x 0.5 = 0.2, and the environment one is 0.8 x 0.5
    // x 0.75 = 0.3.
    const Case cases[] = {
        {SoundType::SE, -1, 0.4f},
        {SoundType::SE, 0.5f, 0.2f},
        {SoundType::BGM, -1, 0.2f},
        {SoundType::Environment, 0.5f, 0.3f},
        {static_cast<SoundType>(7), 0.5f, 0.4f},  // outside the enum: the base alone
        {SoundType::SE, -0.999f, -0.3996f},       // only exactly -1 means "no volume of its own"
    };
    for (const Case& c : cases)
        EXPECT_NEAR(sound->GetVolume(c.type, c.vol), c.expected, 1e-6) << ToString(c.type);

    v.isMute = true;
    for (SoundType t : {SoundType::BGM, SoundType::SE, SoundType::Environment})
        EXPECT_EQ(sound->GetVolume(t, 0.7f), 0.0f);
    // A muted effect is still loaded, takes a channel and plays, at volume 0.
    sound->PlaySE("Beep");
    h.Step();
    ASSERT_EQ(PlayingChannels(), std::vector<int>{0});
    EXPECT_EQ(sound->SESourceList()[0]->volume, 0.0f);
}

// Follows one effect from first request to silence, then repeats it to show that the cache answers
// without a load.
TEST_F(SoundManagerTest, AnEffectLoadsOnceThenPlaysFromTheCacheAndEndsWithItsClip) {
    sound->GetSoundVolume().seVolume = 0.5f;
    sound->PlaySE("Beep", false, -1, 1.5f);
    EXPECT_TRUE(PlayingChannels().empty());  // the load completes at the frame's pump
    h.Step();
    ASSERT_EQ(PlayingChannels(), std::vector<int>{0});
    Engine::AudioSource* first = sound->SESourceList()[0].get();
    EXPECT_EQ(first->clip()->name(), "Beep");
    EXPECT_FLOAT_EQ(first->volume, 0.5f);
    EXPECT_FLOAT_EQ(first->pitch, 1.5f);
    ASSERT_TRUE(sound->CachedClip("Beep"));
    // A single reference shows that the manager loaded the clip once and still holds it.
    EXPECT_EQ(Engine::Addressables::ReferenceCount("Sound/SE/Beep"), 1);

    // Cached: plays at once, on the next free channel, without another load.
    sound->PlaySE("Beep", false, -1, 1, true);
    // No step is needed here: a cached clip goes straight to Play inside the request.
    EXPECT_EQ(PlayingChannels(), (std::vector<int>{0, 1}));
    EXPECT_EQ(Engine::Addressables::PendingCount(), 0u);

    // 0.5 s at pitch 1.5 and at pitch 1.
    h.Step(21);
    EXPECT_EQ(PlayingChannels(), std::vector<int>{1});
    // The second sound has now run 31 steps, just over its 0.5 s at 60 steps a second. The first,
    // at pitch 1.5, needed 0.5 / 1.5 = 0.33 s, about 20 steps.
    h.Step(10);
    EXPECT_TRUE(PlayingChannels().empty());

    const auto played = Events("soundPlayed");
    ASSERT_EQ(played.size(), 2u);
    EXPECT_EQ(played[0]["type"], "SE");
    EXPECT_EQ(played[0]["name"], "Beep");
}

// Channel lists alone cannot show a cut, as the new sound takes the freed channel at once, so the
// playback time is checked as well.
TEST_F(SoundManagerTest, WithoutDuplicatesTheOlderInstanceIsCutOffFirst) {
    sound->PlaySE("Long");
    sound->PlaySE("Beep");
    h.Step();
    ASSERT_EQ(PlayingChannels(), (std::vector<int>{0, 1}));
    ASSERT_EQ(sound->SESourceList()[0]->clip()->name(), "Long");

    // Lets channel 0 get well past 0.01 s, so that a time below it proves a restart.
    h.Step(10);
    sound->PlaySE("Long");  // stops channel 0, then takes the first free one: channel 0 again
    EXPECT_EQ(PlayingChannels(), (std::vector<int>{0, 1}));
    EXPECT_LT(sound->SESourceList()[0]->time(), 0.01f);

    // With duplicates allowed nothing is cut, and the second Long goes to channel 2, the first
    // free one.
    sound->PlaySE("Long", false, -1, 1, true);
    EXPECT_EQ(PlayingChannels(), (std::vector<int>{0, 1, 2}));
    sound->PlaySE("Long");  // cuts one instance only, the first in pool order
    EXPECT_EQ(PlayingChannels(), (std::vector<int>{0, 1, 2}));
    EXPECT_LT(sound->SESourceList()[0]->time(), 0.01f);
}

// Covers how far each stop reaches, and that a stop call leaves one trace event however many
// channels it clears.
TEST_F(SoundManagerTest, StopsByNameAllEffectsAndEachChannelOnePerCall) {
    sound->PlaySE("Long", false, -1, 1, true);
    sound->PlaySE("Beep");
    sound->PlaySE("Long", false, -1, 1, true);
    sound->PlayBGM("Song");
    sound->PlayEnvironmentalSound("Wind");
    h.Step();
    // The two Long requests share one load, so they start back to back on channels 0 and 1 when it
    // arrives, and Beep takes channel 2.
    ASSERT_EQ(PlayingChannels(), (std::vector<int>{0, 1, 2}));

    sound->StopSE("Long");
    // One Long is stopped and the other, on channel 1, goes on.
    EXPECT_EQ(PlayingChannels(), (std::vector<int>{1, 2}));
    EXPECT_EQ(sound->SESourceList()[0]->clip(), nullptr);
    sound->StopSE("Nothing");
    EXPECT_EQ(PlayingChannels(), (std::vector<int>{1, 2}));

    // What the scene loader does before a scene change: music and effects, not the environment.
    sound->StopBGM();
    sound->StopSE();
    EXPECT_TRUE(PlayingChannels().empty());
    // Channels that were already idle are checked too: StopSE leaves no clip on any of the 32.
    for (const auto& s : sound->SESourceList()) EXPECT_EQ(s->clip(), nullptr);
    EXPECT_FALSE(sound->BgmSource()->isPlaying());
    EXPECT_EQ(sound->BgmSource()->clip(), nullptr);
    EXPECT_TRUE(sound->EnvironmentalSoundSource()->isPlaying());

    sound->StopEnvironmentalSound();
    EXPECT_FALSE(sound->EnvironmentalSoundSource()->isPlaying());
    EXPECT_EQ(sound->EnvironmentalSoundSource()->clip(), nullptr);

    std::vector<std::string> stopped;
    // The second SE entry comes from the name nobody was playing: a stop is traced even when it
    // found nothing.
    for (const json& e : Events("soundStopped")) stopped.push_back(e["type"]);
    EXPECT_EQ(stopped, (std::vector<std::string>{"SE", "SE", "BGM", "SE", "Environment"}));
}

// Shows that looping outlasts the clips, that a repeated request changes nothing, and that another
// track replaces the first.
TEST_F(SoundManagerTest, MusicAndEnvironmentLoopAndTheSameNameDoesNotRestart) {
    sound->PlayBGM("Song", 0.5f);
    sound->PlayEnvironmentalSound("Wind");  // from the effects folder
    h.Step();
    ASSERT_TRUE(sound->BgmSource()->isPlaying());
    ASSERT_TRUE(sound->EnvironmentalSoundSource()->isPlaying());
    EXPECT_FLOAT_EQ(sound->BgmSource()->volume, 0.5f);
    h.Step(90);  // past the 1 s clips
    EXPECT_TRUE(sound->BgmSource()->isPlaying());
    EXPECT_TRUE(sound->EnvironmentalSoundSource()->isPlaying());

    const float at = sound->BgmSource()->time();
    // The default volume would have given 1, so the 0.5 found below proves the repeat was ignored
    // as a whole.
    sound->PlayBGM("Song");
    sound->PlayEnvironmentalSound("Wind");
    EXPECT_FLOAT_EQ(sound->BgmSource()->time(), at);
    EXPECT_FLOAT_EQ(sound->BgmSource()->volume, 0.5f);

    sound->SetBGMPitch(2);
    EXPECT_FLOAT_EQ(sound->BgmSource()->pitch, 2);
    sound->PlayBGM("Other");
    h.Step();
    EXPECT_EQ(sound->BgmSource()->clip()->name(), "Other");
    // The pitch of 2 belonged to the earlier track; starting a new one sets it back to 1.
    EXPECT_FLOAT_EQ(sound->BgmSource()->pitch, 1);

    std::vector<std::string> played;
    for (const json& e : Events("soundPlayed"))
        played.push_back(std::string(e["type"]) + ":" + std::string(e["name"]));
    // The two repeated requests left no event, since they return before Play.
    EXPECT_EQ(played, (std::vector<std::string>{"BGM:Song", "Environment:Wind", "BGM:Other"}));
}

// Walks through the remembered track: resumed, passed over for another, and then forgotten because
// the other was stopped last.
TEST_F(SoundManagerTest, TheStoppedTrackGoesOnWhereItStoppedFadingInAndAnotherStartsAtItsBeginning) {
    sound->PlayBGM("Song");
    h.Step(31);  // half way into the 1 s track
    const float at = sound->BgmSource()->time();
    ASSERT_GT(at, 0.4f);
    // The scene change's stop still stops the channel and clears its clip.
    sound->StopBGM();
    EXPECT_FALSE(sound->BgmSource()->isPlaying());
    EXPECT_EQ(sound->BgmSource()->clip(), nullptr);
    EXPECT_EQ(sound->ResumeName(), "Song");
    EXPECT_FLOAT_EQ(sound->ResumeSeconds(), at);
    h.Step(20);  // the loading between two attempts

    // Song is cached from its first play, so it starts within the call and can be checked before
    // any step.
    sound->PlayBGM("Song");
    ASSERT_TRUE(sound->BgmSource()->isPlaying());
    // The 20 steps of waiting did not move the remembered position.
    EXPECT_NEAR(sound->BgmSource()->time(), at, 1e-4);
    EXPECT_FLOAT_EQ(sound->BgmSource()->fadeInSeconds, sound->bgmResumeFadeInSeconds);

    // Song is remembered again by this stop, yet Other does not match it, so Other starts at 0
    // with the normal fade-in.
    sound->StopBGM();
    sound->PlayBGM("Other");
    h.Step();  // its first load
    ASSERT_TRUE(sound->BgmSource()->isPlaying());
    EXPECT_LT(sound->BgmSource()->time(), 0.02f);
    EXPECT_FLOAT_EQ(sound->BgmSource()->fadeInSeconds, sound->bgmFadeInSeconds);
    // Back to the first track after another: from its beginning again.
    h.Step(10);
    sound->StopBGM();
    EXPECT_EQ(sound->ResumeName(), "Other");
    // The last stop replaced the remembered Song with Other, which is why Song now starts at its
    // beginning.
    sound->PlayBGM("Song");
    ASSERT_TRUE(sound->BgmSource()->isPlaying());
    EXPECT_NEAR(sound->BgmSource()->time(), 0, 1e-4);
}

// Runs the same checks for a name without an address and for one whose file is absent; both must
// end in the list of failed addresses.
TEST_F(SoundManagerTest, AMissingClipIsReportedOnceAndSkippedAfterwards) {
    for (const char* name : {"Nope", "Broken"}) {
        SCOPED_TRACE(name);
        logLines.clear();
        sound->PlaySE(name);
        h.Step();
        EXPECT_TRUE(PlayingChannels().empty());
        EXPECT_FALSE(sound->CachedClip(name));
        // At least one line rather than exactly one, because the load may log its own failure
        // besides the manager's warning.
        EXPECT_GE(logLines.size(), 1u);
        sound->PlayBGM(name);  // another folder: its own single report
        h.Step();
        // Taken after both addresses have failed, so any growth during the 20 rounds below means a
        // load was started again.
        const size_t reported = logLines.size();
        for (int i = 0; i < 20; ++i) {
            sound->PlaySE(name);
            sound->PlayBGM(name);
            h.Step();
        }
        EXPECT_EQ(Engine::Addressables::PendingCount(), 0u);
        EXPECT_EQ(logLines.size(), reported) << "a load was asked for again";
    }
    // A failed load drops its waiting requests, so nothing ever reached Play.
    EXPECT_TRUE(Events("soundPlayed").empty());
    // Other clips still play.
    sound->PlaySE("Beep");
    h.Step();
    EXPECT_EQ(PlayingChannels(), std::vector<int>{0});
}

// The requests queue under one address and all start when its single load arrives.
TEST_F(SoundManagerTest, RequestsWhileALoadIsInFlightShareItAndAllPlay) {
    sound->PlaySE("Beep", false, -1, 1, true);
    sound->PlaySE("Beep", false, -1, 1, true);
    // Duplicates are not allowed here, but nothing is playing yet at the time of the call, so
    // there is nothing to cut and this one sounds as well.
    sound->PlaySE("Beep");
    EXPECT_EQ(Engine::Addressables::PendingCount(), 1u);
    h.Step();
    EXPECT_EQ(PlayingChannels(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(Engine::Addressables::ReferenceCount("Sound/SE/Beep"), 1);
}

// Fills the pool exactly, then checks the null results, the single warning and the recovery.
TEST_F(SoundManagerTest, WithAll32ChannelsBusyANewEffectIsDroppedWithOneWarning) {
    // All 32 requests wait on the same load and take one channel each when it arrives.
    for (int i = 0; i < 32; ++i) sound->PlaySE("Long", false, -1, 1, true);
    h.Step();
    ASSERT_EQ(PlayingChannels().size(), 32u);
    EXPECT_EQ(sound->GetNotPlayingSESource(), nullptr);
    EXPECT_EQ(sound->GetAudioSource(SoundType::SE), nullptr);
    // A value outside the enum also gives null, though for another reason than a full pool.
    EXPECT_EQ(sound->GetAudioSource(static_cast<SoundType>(5)), nullptr);
    logLines.clear();
    // Beep is not cached yet, so the five requests are dropped together when its load arrives, and
    // the first of them logs.
    for (int i = 0; i < 5; ++i) sound->PlaySE("Beep", false, -1, 1, true);
    h.Step();
    EXPECT_EQ(logLines.size(), 1u);
    // Dropped effects are not traced; the 32 events are the Long ones.
    EXPECT_EQ(Events("soundPlayed").size(), 32u);
    // Once the channels free up, effects play again.
    h.Step(120);
    // Another 120 steps take Long past its 2 s, so the pool is empty. Beep was cached by the
    // earlier load even though its plays were dropped, so it starts within the call.
    sound->PlaySE("Beep");
    EXPECT_EQ(PlayingChannels(), std::vector<int>{0});
}

// Turning the master volume down in mid-sound must leave the source's volume as it was set at the
// start.
TEST_F(SoundManagerTest, VolumesApplyWhenASoundStarts) {
    sound->PlaySE("Long");
    h.Step();
    sound->GetSoundVolume().masterVolume = 0.1f;
    h.Step();
    EXPECT_FLOAT_EQ(sound->SESourceList()[0]->volume, 1.0f);
}

// Guards the tie between the load subscriptions and the manager: without it the callbacks would
// run on a destroyed object.
TEST_F(SoundManagerTest, ALoadThatArrivesAfterTheManagerIsGoneIsDropped) {
    sound->PlaySE("Beep");
    sound->PlayBGM("Song");
    // Both loads are still pending here, as no step has run since the requests.
    Engine::Object::DestroyImmediate(sound->gameObject());
    h.Step(2);
    EXPECT_EQ(SoundManager::Instance(), nullptr);
    EXPECT_TRUE(Events("soundPlayed").empty());
    EXPECT_EQ(Engine::Audio::PlayingCount(), 0);
}

}  // namespace
}  // namespace Plume

namespace Plume {
namespace {

// The shipped sounds: every address loads a clip named as its key, and the start-up template gives
// a manager with the shipped volumes.
TEST(ShippedSoundsTest, EveryAddressLoadsAClipNamedAsItsKeyAndTheTemplateMakesTheManager) {
    // This test uses the shipped assets, not the fixture's small folder, so it fails when the
    // sound table or the template is changed without the code.
    Engine::Testing::EngineHarness h(Engine::Testing::EngineHarness::ShippedAssets());
    const auto table = Engine::AssetDatabase::ReadJson("addressables/sound.json");
    ASSERT_TRUE(table);
    std::vector<std::string> keys;
    for (auto it = table->begin(); it != table->end(); ++it) keys.push_back(it.key());
    // Every clip the game asks for is there: the clear's, the play's effects, the stages' music.
    std::vector<std::string> needed{"Sound/SE/Complete", "Sound/SE/Clear", "Sound/SE/Ambience"};
    for (const char* se : {"Draw", "ClawOpen", "CraneMove", "ClawClose", "Switch", "Release", "Zap", "Gate",
                           "Thud", "Goal", "Miss", "Nudge", "Tap"})
        needed.push_back(std::string("Sound/SE/") + se);
    for (const char* track : StageMusic::Tracks) needed.push_back(std::string("Sound/BGM/") + track);
    // Each missing key is reported by name and the loop goes on, so one run shows the full list.
    for (const auto& name : needed) EXPECT_NE(std::find(keys.begin(), keys.end(), name), keys.end()) << name;

    // The handles are kept until the end, and every load is started before the one step that
    // completes them.
    std::vector<Engine::AsyncOperationHandle<Engine::AudioClip>> handles;
    for (const auto& key : keys)
        handles.push_back(Engine::Addressables::LoadAssetAsync<Engine::AudioClip>(key));
    h.Step();
    for (size_t i = 0; i < keys.size(); ++i) {
        SCOPED_TRACE(keys[i]);
        // Stops at the first failed load, since the checks below use its result.
        ASSERT_EQ(handles[i].Status(), Engine::AsyncOperationStatus::Succeeded)
            << handles[i].OperationException();
        // Sound/SE/Tap must give a clip named Tap. The manager compares clip names with requested
        // names to ignore repeats and to cut effects, so a clip named otherwise would escape both.
        EXPECT_EQ(handles[i].Result()->name(), keys[i].substr(keys[i].rfind('/') + 1));
        EXPECT_GT(handles[i].Result()->length(), 0.03f);
    }

    Engine::GameObject* original = Engine::AssetDatabase::LoadTemplate("templates/SoundManager.json");
    ASSERT_TRUE(original);
    // The copy has to have woken by the checks below: Awake registers the instance and adds the
    // sources.
    Engine::GameObject* copy = Engine::Instantiate(original);
    ASSERT_TRUE(copy);
    auto* sound = copy->GetComponent<SoundManager>();
    ASSERT_TRUE(sound);
    EXPECT_EQ(SoundManager::Instance(), sound);
    EXPECT_EQ(sound->SESourceList().size(), 32u);
    // Exactly 34 also shows that the copy did not get a second set of sources on top of Awake's.
    EXPECT_EQ(copy->GetComponents<Engine::AudioSource>().size(), 34u);
    // These come from the template's data, so a change to the shipped mix has to be made here as
    // well.
    EXPECT_FLOAT_EQ(sound->GetSoundVolume().BGMVolume(), 0.55f);
    EXPECT_FLOAT_EQ(sound->GetSoundVolume().SEVolume(), 0.75f);
    EXPECT_FLOAT_EQ(sound->GetSoundVolume().EnvironmentalSoundVolume(), 0.5f);
    EXPECT_FALSE(sound->GetSoundVolume().IsMute());
}

}  // namespace
}  // namespace Plume
