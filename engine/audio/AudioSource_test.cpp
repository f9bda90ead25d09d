// Sources over the silent backend (headless: sounds end in game time) and over a real SDL device
// (the disk driver) to prove that the mix reaches the output.
#include "engine/audio/AudioSource.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioTestSupport.h"
#include "engine/core/AssetDatabase.h"
#include "engine/core/GameObject.h"
#include "tests/support/EngineHarness.h"

namespace Engine {
namespace {

using Testing::EngineHarness;

class AudioSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // 0.5 s at 22050 Hz.
        h.WriteAsset("half.wav", Testing::AsText(Testing::MakeWav(
                                     1, 1, 22050, 16, Testing::Pcm16(std::vector<int16_t>(11025, 8000)))));
        clip = AssetDatabase::Load<AudioClip>("half.wav");
        ASSERT_TRUE(clip);
        go = GameObject::Create("speaker");
        source = go->AddComponent<AudioSource>();
        source->setClip(clip);
    }

    EngineHarness h;
    AudioClip* clip = nullptr;
    GameObject* go = nullptr;
    AudioSource* source = nullptr;
};

TEST_F(AudioSourceTest, HeadlessRunsAreSilentButSoundsEndInGameTime) {
    EXPECT_TRUE(Audio::IsSilent());
    EXPECT_EQ(clip->name(), "half");
    EXPECT_NEAR(clip->length(), 0.5f, 1e-6);
    source->Play();
    EXPECT_TRUE(source->isPlaying());
    h.Step(29);  // 29/60 s
    EXPECT_TRUE(source->isPlaying());
    h.Step(2);
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioSourceTest, PitchLoopAndRestart) {
    source->pitch = 2;
    source->Play();
    h.Step(14);
    EXPECT_TRUE(source->isPlaying());
    h.Step(2);
    EXPECT_FALSE(source->isPlaying());

    source->pitch = 1;
    source->loop = true;
    source->Play();
    h.Step(100);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_LT(source->time(), 0.5f);
    // Turning looping off reaches the playing sound at the end of the frame; it then runs out.
    source->loop = false;
    h.Step(31);
    EXPECT_FALSE(source->isPlaying());

    source->Play();
    h.Step(20);
    source->Play();  // from the start again
    h.Step(20);
    EXPECT_TRUE(source->isPlaying());
}

TEST_F(AudioSourceTest, StopsWhenStoppedDisabledDestroyedOrWithoutClip) {
    source->Play();
    source->Stop();
    EXPECT_FALSE(source->isPlaying());

    source->Play();
    source->setEnabled(false);
    EXPECT_FALSE(source->isPlaying());
    source->setEnabled(true);

    source->Play();
    EXPECT_EQ(Audio::PlayingCount(), 1);
    Object::Destroy(go);
    h.Step();
    EXPECT_EQ(Audio::PlayingCount(), 0);

    GameObject* other = GameObject::Create("mute");
    auto* empty = other->AddComponent<AudioSource>();
    empty->Play();
    EXPECT_FALSE(empty->isPlaying());
}

TEST_F(AudioSourceTest, UnloadingTheClipLetsTheSoundPlayOut) {
    source->Play();
    AssetDatabase::UnloadAll();
    EXPECT_EQ(source->clip(), nullptr);
    EXPECT_TRUE(source->isPlaying());
    h.Step(31);
    EXPECT_FALSE(source->isPlaying());
}

// SDL's disk driver writes the device's stream to a file: the mix must arrive there at its volume.
TEST(AudioDeviceTest, TheDiskDeviceReceivesTheMix) {
    EngineHarness h;
    const std::string out = h.TempDir() + "/out.raw";
    std::filesystem::create_directories(h.TempDir());
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    // The driver's own pace (one buffer's time per write): with no delay it fills the disk.
    unsetenv("SDL_DISKAUDIODELAY");
    const bool opened = Audio::Initialize(false);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_TRUE(opened);
    EXPECT_FALSE(Audio::IsSilent());

    // A long constant tone at half volume: 0.25 x 0.5 = 0.125 in both sides.
    auto clip = AudioClip::Create("tone", std::vector<float>(22050 * 30, 0.25f), 1, 22050);
    GameObject* go = GameObject::Create("speaker");
    auto* source = go->AddComponent<AudioSource>();
    source->setClip(clip.get());
    source->volume = 0.5f;
    source->Play();

    // The device thread runs by itself; wait (bounded) for a few buffers of it in the file.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int loud = 0;
    while (std::chrono::steady_clock::now() < give_up && loud < 4096) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::ifstream in(out, std::ios::binary);
        std::vector<float> frames;
        float v;
        while (frames.size() < 65536 && in.read(reinterpret_cast<char*>(&v), sizeof v)) frames.push_back(v);
        loud = 0;
        for (float f : frames) loud += std::abs(f - 0.125f) < 1e-3f;
    }
    source->Stop();
    Audio::Initialize(true);
    EXPECT_TRUE(Audio::IsSilent());
    EXPECT_GE(loud, 4096);
}

}  // namespace
}  // namespace Engine
