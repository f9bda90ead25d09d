// Decoding sound files: the formats the game ships and the files it must refuse.
#include "engine/audio/AudioClip.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "engine/audio/AudioTestSupport.h"
#include "tests/support/EngineHarness.h"

namespace Engine {
namespace {

using Testing::Float32;
using Testing::MakeWav;
using Testing::Pcm16;

// Every clip gets the same name here, as these cases check only samples and errors.
std::unique_ptr<AudioClip> DecodeBytes(const std::vector<uint8_t>& bytes, std::string* error) {
    return AudioClip::Decode("clip", bytes.data(), bytes.size(), error);
}

TEST(AudioClipTest, DecodesPcmAndFloatWavToFloats) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int channels, rate;
        std::vector<float> expected;
    };
    // Expected values follow from full scale: 16384 / 32768 is 0.5, and 8-bit samples are unsigned
    // around 128, so 192 gives (192 - 128) / 128 = 0.5.
    const Case cases[] = {
        {"16-bit mono",
         MakeWav(1, 1, 22050, 16, Pcm16({0, 16384, -16384, 32767})),
         1,
         22050,
         {0, 0.5f, -0.5f, 1}},
        {"16-bit stereo",
         MakeWav(1, 2, 44100, 16, Pcm16({16384, -16384, 8192, 0})),
         2,
         44100,
         {0.5f, -0.5f, 0.25f, 0}},
        {"8-bit mono", MakeWav(1, 1, 11025, 8, {128, 192, 64}), 1, 11025, {0, 0.5f, -0.5f}},
        {"float mono", MakeWav(3, 1, 22050, 32, Float32({0.25f, -0.75f})), 1, 22050, {0.25f, -0.75f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        auto clip = DecodeBytes(c.bytes, &error);
        ASSERT_TRUE(clip) << error;
        EXPECT_EQ(clip->channels(), c.channels);
        EXPECT_EQ(clip->frequency(), c.rate);
        // samples() counts frames, not values: the four stereo values make two frames.
        EXPECT_EQ(clip->samples(), static_cast<int64_t>(c.expected.size()) / c.channels);
        const auto& data = clip->Samples()->data;
        ASSERT_EQ(data.size(), c.expected.size());
        // The tolerance covers 32767, which decodes to slightly less than the 1 listed.
        for (size_t i = 0; i < data.size(); ++i) EXPECT_NEAR(data[i], c.expected[i], 0.01f) << "sample " << i;
    }
}

TEST(AudioClipTest, RefusesWhatItCannotPlay) {
    const auto wav = MakeWav(1, 1, 22050, 16, Pcm16({1, 2, 3, 4}));
    // Thirty bytes leave 10 after the first chunk's header, fewer than the 16 that the format
    // chunk declares.
    std::vector<uint8_t> truncated(wav.begin(), wav.begin() + 30);
    // The signature alone sends these bytes to the Ogg decoder, which then fails to open them.
    std::vector<uint8_t> fakeOgg{'O', 'g', 'g', 'S', 0, 2, 0, 0, 0, 0, 0, 0};
    // 117 bytes whose data chunk declares 4 GiB: refused before anything is allocated for it.
    auto huge = MakeWav(1, 1, 22050, 16, std::vector<uint8_t>(73, 0));
    // Bytes 40 to 43 hold the data chunk's length in the 44-byte header, so it now declares
    // 4294967295 while 117 - 44 = 73 bytes follow.
    for (int i = 0; i < 4; ++i) huge[40 + i] = 0xff;
    auto noData = MakeWav(1, 1, 22050, 16, {});
    // Keeps the 12-byte file header and the 24-byte format chunk, so the walk ends cleanly without
    // having met any data.
    noData.resize(36);
    auto bigExtra = MakeWav(1, 1, 22050, 16, Pcm16({1, 2}));
    // A complete chunk header placed after valid samples, with nothing behind it. It proves that
    // the walk goes on past the data chunk; the length bytes read as 0x10000000, or 268435456.
    bigExtra.insert(bigExtra.end(), {'L', 'I', 'S', 'T', 0x00, 0x00, 0x00, 0x10});
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* says = "";
    };
    const Case cases[] = {
        {"empty", {}},
        {"text", {'h', 'e', 'l', 'l', 'o'}},
        {"truncated WAV", truncated},
        {"three channels", MakeWav(1, 3, 22050, 16, Pcm16({1, 2, 3}))},
        {"no samples", MakeWav(1, 1, 22050, 16, {})},
        {"broken Ogg", fakeOgg},
        {"data chunk of 4 GiB in 117 bytes", huge,
         "WAV chunk 'data' declares 4294967295 bytes but only 73 follow"},
        {"no data chunk", noData, "WAV file without a data chunk"},
        {"a later chunk past the end", bigExtra,
         "WAV chunk 'LIST' declares 268435456 bytes but only 0 follow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_FALSE(DecodeBytes(c.bytes, &error));
        EXPECT_FALSE(error.empty());
        // Where a case gives a wording, the message must contain it, which shows that the file was
        // refused for the intended reason and not by a later step.
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

TEST(AudioClipTest, CreateChecksLayoutAndDropsAPartialFrame) {
    std::string error;
    // Zero channels must be refused before Create takes the sample count modulo the channels.
    EXPECT_FALSE(AudioClip::Create("x", {0, 0}, 0, 22050, &error));
    EXPECT_FALSE(AudioClip::Create("x", {0, 0}, 2, 0, &error));
    auto clip = AudioClip::Create("x", {0.1f, 0.2f, 0.3f}, 2, 22050, &error);
    ASSERT_TRUE(clip);
    // Three values in stereo hold one whole frame; the third value is dropped.
    EXPECT_EQ(clip->samples(), 1);
    EXPECT_EQ(clip->name(), "x");
}

TEST(AudioClipTest, ShippedClipsDecodeWithTheirFileNames) {
    const std::string root = Testing::EngineHarness::ShippedAssets() + "/sounds/";
    struct Case {
        const char* file;
        const char* name;
        float minSeconds, maxSeconds;
    };
    // The length ranges are loose, so a sound can be edited without touching the test, while a
    // badly truncated decode still fails.
    const Case cases[] = {
        {"se/Complete.wav", "Complete", 0.3f, 2}, {"se/Clear.wav", "Clear", 0.5f, 3},
        {"se/Ambience.ogg", "Ambience", 2, 20},   {"bgm/Workshop.ogg", "Workshop", 30, 60},
        {"se/CraneMove.ogg", "CraneMove", 1, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string error;
        auto clip = AudioClip::LoadFile(root + c.file, &error);
        ASSERT_TRUE(clip) << error;
        EXPECT_EQ(clip->name(), c.name);
        EXPECT_EQ(clip->channels(), 1);
        EXPECT_GE(clip->length(), c.minSeconds);
        EXPECT_LE(clip->length(), c.maxSeconds);
        float peak = 0;
        for (float v : clip->Samples()->data) peak = std::max(peak, std::abs(v));
        // A peak above 0.1 rules out a decode that yields near silence, and one below 0.99 shows
        // that the samples stay short of full scale.
        EXPECT_GT(peak, 0.1f);
        EXPECT_LT(peak, 0.99f);
    }
}

TEST(AudioClipTest, TruncatedOggIsRefused) {
    std::ifstream in(Testing::EngineHarness::ShippedAssets() + "/sounds/bgm/Night.ogg", std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Without this, a missing file would give no bytes and be refused for the wrong reason, and
    // the test would still pass.
    ASSERT_GT(bytes.size(), 400u);
    // The cut keeps the Ogg signature, so the refusal has to come from the Ogg decoder and not
    // from the format check.
    bytes.resize(300);
    std::string error;
    EXPECT_FALSE(DecodeBytes(bytes, &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace Engine
