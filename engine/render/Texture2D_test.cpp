/*
 * Checks Texture2D from the CPU pixels through image bytes to what finally reaches the screen.
 * Tests on the plain fixture mostly use the 2x2 picture from Quad, whose four pixels all differ,
 * so a flipped or swapped axis changes the result. TextureDrawTest adds a headless display and a
 * camera; there a pixel travels from the texture through upload and rendering into a screenshot,
 * which Pixel samples at a world position. Failure cases compare state before and after the call,
 * since a refused call must leave pixels and store as they were.
 */
#include "engine/render/Texture2D.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/base/Log.h"
#include "engine/core/AssetDatabase.h"
#include "engine/core/GameObject.h"
#include "engine/gfx/Display.h"
#include "engine/gfx/Screenshot.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderers.h"
#include "engine/render/Sprite.h"
#include "tests/support/EngineHarness.h"
#include "tests/support/HeadlessDisplay.h"

using namespace Engine;
using Gfx::Color32;

namespace {

constexpr Color32 Red{255, 0, 0, 255}, Green{0, 255, 0, 255}, Blue{0, 0, 255, 255}, White{255, 255, 255, 255};

// 2x2: bottom row red, green; top row blue, white (as the texture's coordinates put it).
Texture2D* Quad() {
    Texture2D* t = Texture2D::Create(2, 2);
    t->SetPixel32(0, 0, Red);
    t->SetPixel32(1, 0, Green);
    t->SetPixel32(0, 1, Blue);
    t->SetPixel32(1, 1, White);
    t->Apply();
    return t;
}

std::vector<uint8_t> Bytes(std::string_view s) {
    return {s.begin(), s.end()};
}

struct Texture2DTest : ::testing::Test {
    Testing::EngineHarness h;
    void SetUp() override { Log::SetInfoToStderr(false); }
};

TEST_F(Texture2DTest, PixelsRunFromTheBottomRowAndRawBytesFollowTheFormat) {
    Texture2D* t = Quad();
    EXPECT_EQ(t->GetPixels32(), (std::vector<Color32>{Red, Green, Blue, White}));
    EXPECT_EQ(t->TopDownPixels()[0], Blue);  // image order: the top row first
    // One column wide and two rows high from (1, 0), so the result is that column read upwards.
    EXPECT_EQ(t->GetPixels32(1, 0, 1, 2), (std::vector<Color32>{Green, White}));
    // Outside: clamped or wrapped, as the wrap mode says.
    t->wrapMode = TextureWrapMode::Clamp;
    // Each axis is clamped on its own: x -5 becomes 0 and y 9 becomes 1, the top-left pixel.
    EXPECT_EQ(t->GetPixel32(-5, 9), Blue);
    t->wrapMode = TextureWrapMode::Repeat;
    // Wrapping must give a non-negative index: x -1 becomes 1 and y 2 becomes 0, the bottom-right
    // pixel.
    EXPECT_EQ(t->GetPixel32(-1, 2), Green);

    Texture2D* argb = Texture2D::Create(1, 1, TextureFormat::ARGB32);
    argb->SetPixel32(0, 0, {10, 20, 30, 40});
    EXPECT_EQ(argb->GetRawTextureData(), (std::vector<uint8_t>{40, 10, 20, 30}));
    Texture2D* rgb = Texture2D::Create(1, 2, TextureFormat::RGB24);
    // Six bytes are two 3-byte pixels, bottom row first, so 4, 5, 6 belong to y = 1.
    EXPECT_TRUE(rgb->LoadRawTextureData(std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(rgb->GetPixel32(0, 1), (Color32{4, 5, 6, 255}));
    rgb->SetPixel32(0, 0, {9, 9, 9, 0});
    EXPECT_EQ(rgb->GetPixel32(0, 0).a, 255) << "RGB24 has no alpha";

    // Wrong counts and blocks outside change nothing.
    int errors = Log::ErrorCount();
    EXPECT_FALSE(rgb->LoadRawTextureData(std::vector<uint8_t>{1, 2, 3}));
    EXPECT_FALSE(t->SetPixels32(std::vector<Color32>(3)));
    // The pixel count matches the 2 x 1 block, so only its position can be refused: from x = 1 it
    // would reach past the width of 2.
    EXPECT_FALSE(t->SetPixels32(1, 1, 2, 1, std::vector<Color32>(2)));
    EXPECT_TRUE(t->GetPixels32(1, 1, 2, 2).empty());
    // One error for each of the four refusals above; the refused Create calls come after this
    // count.
    EXPECT_EQ(Log::ErrorCount(), errors + 4);
    EXPECT_EQ(t->GetPixels32(), (std::vector<Color32>{Red, Green, Blue, White}));
    EXPECT_EQ(Texture2D::Create(0, 4), nullptr);
    EXPECT_EQ(Texture2D::Create(Texture2D::MaxSize + 1, 1), nullptr);
}

TEST_F(Texture2DTest, PngBytesRoundTripWithTheTopRowOnTop) {
    Texture2D* t = Quad();
    std::vector<uint8_t> png = t->EncodeToPNG();
    ASSERT_GT(png.size(), 8u);
    std::string error;
    Texture2D* back = Texture2D::CreateFromImage(png, &error);
    ASSERT_NE(back, nullptr) << error;
    EXPECT_EQ(back->format(), TextureFormat::RGBA32);
    EXPECT_EQ(back->GetPixels32(), t->GetPixels32());

    // SaveToPng writes what SDL_image reads back as an ordinary picture (top row first).
    const std::string path = h.TempDir() + "/quad.png";
    // The folder has to exist first, because SaveToPng fails on a missing one, as the last check
    // of this test shows.
    std::filesystem::create_directories(h.TempDir());
    ASSERT_TRUE(t->SaveToPng(path, &error)) << error;
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), {});
    auto decoded = Texture2D::DecodeImage(file, &error);
    ASSERT_TRUE(decoded) << error;
    EXPECT_EQ(decoded->GetPixel32(0, 1), Blue);
    EXPECT_FALSE(RuntimeAsset::InStore(decoded.get())) << "DecodeImage leaves ownership to the caller";
    EXPECT_FALSE(t->SaveToPng(h.TempDir() + "/no/such/folder/x.png", &error));
    EXPECT_FALSE(error.empty());
}

TEST_F(Texture2DTest, BadImageBytesAreRefusedAndLeaveTheTextureAsItWas) {
    std::vector<uint8_t> png = Quad()->EncodeToPNG();
    // A PNG header claiming 100000 x 2 pixels: refused from the header, before decoding.
    std::vector<uint8_t> huge = png;
    // In a PNG the width is four big-endian bytes at offset 16, after the signature and the header
    // chunk's length and type. 0x000186A0 is 100000 and the height stays 2. The chunk's checksum
    // is not updated, so finding "100000x2" in the message shows that the size was the reason
    // given.
    huge[16] = 0, huge[17] = 0x01, huge[18] = 0x86, huge[19] = 0xA0;
    // A JPEG of nothing but a frame header saying 9000 x 9000 (JPEGs of a size too big for their
    // data are the JPEG reader's own tests).
    std::vector<uint8_t> bigJpeg{0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x11, 0x08, 0x23, 0x28, 0x23, 0x28, 0x03};
    std::vector<uint8_t> truncated(png.begin(), png.begin() + png.size() / 2);
    // `says` is a fragment the error from CreateFromImage must contain. The 20-byte case ends
    // right after the PNG width, before the height.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* says;
    } cases[] = {
        {"empty", {}, "not a PNG or JPEG"},
        {"text", Bytes("not a picture at all"), "not a PNG or JPEG"},
        {"gif", Bytes("GIF89a\x01\x00\x01\x00"), "not a PNG or JPEG"},
        {"png too big", huge, "100000x2"},
        {"jpeg frame header only", bigJpeg, "cannot decode the JPEG"},
        {"png cut short", truncated, "cannot decode"},
        {"png header only", std::vector<uint8_t>(png.begin(), png.begin() + 20), "truncated"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Texture2D* t = Quad();
        // Counted after Quad has stored its own texture, so any difference later comes from the
        // failed CreateFromImage.
        const size_t stored = RuntimeAsset::StoreCount();
        std::string error;
        EXPECT_EQ(Texture2D::CreateFromImage(c.bytes, &error), nullptr);
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_EQ(RuntimeAsset::StoreCount(), stored);
        // Emptied so that the check after LoadImage can't pass on the message left by
        // CreateFromImage.
        error.clear();
        EXPECT_FALSE(t->LoadImage(c.bytes, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(t->width(), 2);
        EXPECT_EQ(t->GetPixel32(1, 1), White);
    }
}

TEST_F(Texture2DTest, DestroyEndsTheTextureAtTheEndOfTheFrameAndItsSpriteGoesBlank) {
    h.WriteAsset("build.json", R"({"scenes": ["S"]})");
    h.WriteAsset("scenes/S.json", R"({"objects": []})");
    h.SetStartupHooks(false);
    ASSERT_TRUE(h.Boot());
    Texture2D* t = Quad();
    Ref<Texture2D> ref(t);
    Ref<Sprite> sprite(Sprite::Create(t));
    ASSERT_TRUE(sprite);
    // Two pixels give 0.02 units, so a sprite made without a scale has 100 pixels to the unit.
    EXPECT_EQ(sprite->bounds(), (Vector2{0.02f, 0.02f}));
    Object::Destroy(t);
    EXPECT_TRUE(ref) << "destroying takes effect at the end of the frame";
    // The frame has to run to its end for the pending Destroy to take effect.
    h.Step();
    EXPECT_FALSE(ref);
    ASSERT_TRUE(sprite) << "a sprite does not own its texture";
    EXPECT_EQ(sprite->texture(), nullptr);

    Ref<Sprite> gone(Sprite::Create(Quad(), Rect(0, 0, 1, 1)));
    Object::DestroyImmediate(gone.get());
    EXPECT_FALSE(gone);
    EXPECT_EQ(Sprite::Create(Quad(), Rect(1, 1, 2, 1)), nullptr) << "a rect outside the texture";
}

// With a headless display, as a window or a --screenshot run has.
struct TextureDrawTest : Texture2DTest {
    Gfx::Display display;
    Camera* camera = nullptr;
    void SetUp() override {
        Texture2DTest::SetUp();
        Screen::Apply(*DeviceProfile::Find("desktop"));
        ASSERT_TRUE(Engine::Testing::OpenScreenDisplay(display));
        RenderSystem::SetDisplayProvider([this] { return &display; });
        camera = GameObject::Create("cam")->AddComponent<Camera>();
        // Half the visible height, so the view is 10 world units tall.
        camera->orthographicSize = 5;
        camera->backgroundColor = Color::black();
    }
    // The provider captures this fixture and hands out its display, so it must be cleared before
    // both are gone.
    void TearDown() override { RenderSystem::SetDisplayProvider({}); }
    // Renders a fresh frame on each call, which is also what triggers a texture's upload. Screen
    // points count y from the bottom while the screenshot counts rows from the top, so y = 0
    // becomes row height - 1.
    Color32 Pixel(Vector3 world) {
        RenderSystem::RenderFrame(display.GetRenderer(), display.RenderWidth(), display.RenderHeight());
        auto shot = Gfx::Screenshot::Capture(display);
        Vector3 s = camera->WorldToScreenPoint(world);
        return Gfx::Screenshot::PixelAt(shot.get(), int(s.x), display.RenderHeight() - 1 - int(s.y));
    }
};

TEST_F(TextureDrawTest, UploadedOnFirstDrawAndAgainOnlyAfterApply) {
    Texture2D* t = Quad();
    // Point filtering keeps the sampled colours exact; bilinear could blend neighbouring pixels.
    t->filterMode = FilterMode::Point;
    EXPECT_EQ(t->UploadCount(), 0) << "nothing is uploaded before something draws it";
    auto* r = GameObject::Create("quad")->AddComponent<SpriteRenderer>();
    r->sprite = Sprite::Create(t, Rect(0, 0, 2, 2), {0.5f, 0.5f}, 0.5f);  // 4 x 4 world units
    EXPECT_EQ(Pixel({-1, -1, 0}), Red);
    EXPECT_EQ(Pixel({1, -1, 0}), Green);
    EXPECT_EQ(Pixel({-1, 1, 0}), Blue);
    // Three frames have been drawn by now, but the pixels were uploaded only for the first.
    EXPECT_EQ(t->UploadCount(), 1);
    t->SetPixel32(0, 0, White);
    EXPECT_EQ(Pixel({-1, -1, 0}), Red) << "a change shows after Apply";
    t->Apply();
    EXPECT_EQ(Pixel({-1, -1, 0}), White);
    EXPECT_EQ(t->UploadCount(), 2);
    Object::DestroyImmediate(t);
    EXPECT_EQ(Pixel({-1, -1, 0}), (Color32{0, 0, 0, 255})) << "a destroyed texture draws nothing";
}

TEST_F(TextureDrawTest, MaterialOffsetScrollsThePictureWrappingOrStretchingItsEdge) {
    // Four columns: red, green, blue, white; drawn 8 world units wide, 2 per column.
    Texture2D* t = Texture2D::Create(4, 1);
    t->filterMode = FilterMode::Point;
    const Color32 cols[] = {Red, Green, Blue, White};
    // No Apply is needed here: the texture has no uploaded copy yet, so the first draw takes the
    // current pixels.
    for (int x = 0; x < 4; ++x) t->SetPixel32(x, 0, cols[x]);
    auto* r = GameObject::Create("strip")->AddComponent<SpriteRenderer>();
    r->sprite = Sprite::Create(t, Rect(0, 0, 4, 1), {0.5f, 0.5f}, 0.5f);
    // The strip spans -4 to 4, so the column centres lie at -3, -1, 1 and 3.
    auto column = [&](int i) { return Pixel({-3.0f + 2.0f * i, 0, 0}); };
    // A quarter of the width is one column. Column 0 samples 0.125 + 0.25 = 0.375, which is green;
    // column 3 samples 0.875 + 0.25 = 1.125, beyond the edge, where the wrap mode decides.
    r->material()->SetVector(Material::OffsetProperty, {0.25f, 0, 0, 0});
    EXPECT_EQ(column(0), Green);
    EXPECT_EQ(column(3), Red) << "repeat: the first column comes round at the end";
    t->wrapMode = TextureWrapMode::Clamp;
    EXPECT_EQ(column(3), White) << "clamp: the edge column stretches";
    r->material()->SetVector(Material::OffsetProperty, {-0.5f, 0, 0, 0});
    // Column 1 samples 0.375 - 0.5 = -0.125 and gets the clamped left edge. Column 2 samples
    // 0.125, the red column itself, and column 3 samples 0.375, green.
    EXPECT_EQ(column(1), Red);
    EXPECT_EQ(column(2), Red);
    EXPECT_EQ(column(3), Green);
}

TEST_F(TextureDrawTest, CameraDrawsIntoARenderTextureThatReadPixelsCopies) {
    auto* box = GameObject::Create("box")->AddComponent<ShapeRenderer>();
    box->color = Color::red();
    box->size = {2, 2};
    box->transform()->setPosition({-1, 0, 0});
    RenderTexture* rt = RenderTexture::Create(100, 50);
    camera->targetTexture = rt;
    camera->backgroundColor = Color::blue();
    // 50 pixels over the 10 units of view height.
    EXPECT_FLOAT_EQ(camera->PixelsPerUnit(), 5) << "the target's height sets the scale";
    ASSERT_TRUE(camera->Render());
    // ReadPixels copies from the active target; without this it would read the screen.
    RenderTexture::SetActive(rt);
    Texture2D* shot = Texture2D::Create(100, 50, TextureFormat::RGB24);
    ASSERT_TRUE(shot->ReadPixels(Rect(0, 0, 100, 50), 0, 0));
    // At 5 pixels per unit the box covers x 40 to 50 and y 20 to 30, so the next two samples fall
    // just outside its right and top edges.
    EXPECT_EQ(shot->GetPixel32(45, 25), Red);  // (-1, 0) sits 5 px left of the centre
    EXPECT_EQ(shot->GetPixel32(51, 25), Blue);
    EXPECT_EQ(shot->GetPixel32(45, 31), Blue);  // above the box (bottom-left origin)
    // A block that does not fit copies nothing.
    const auto before = shot->GetPixels32();
    // Here the source block runs to x = 110 of 100; in the next call the source fits but the
    // destination would end at 105.
    EXPECT_FALSE(shot->ReadPixels(Rect(60, 0, 50, 50), 0, 0));
    EXPECT_FALSE(shot->ReadPixels(Rect(0, 0, 10, 10), 95, 0));
    EXPECT_EQ(shot->GetPixels32(), before);
    // The active target is static state, so it is put back before anything else draws or reads.
    RenderTexture::SetActive(nullptr);

    // The screen does not show a camera that draws into a texture.
    EXPECT_EQ(Pixel({-1, 0, 0}), (Color32{0, 0, 0, 255}));
    Object::DestroyImmediate(rt);
    EXPECT_FALSE(camera->targetTexture);
    EXPECT_EQ(Pixel({-1, 0, 0}), Red) << "once its texture is gone it draws the screen again";
}

}  // namespace

namespace {
TEST_F(Texture2DTest, PicturesUnderTheAssetsFolderLoadAsTextures) {
    std::vector<uint8_t> png = Quad()->EncodeToPNG();
    // Built from iterators because PNG data contains zero bytes, which would cut a C string short.
    h.WriteAsset("resources/Quad.png", std::string(png.begin(), png.end()));
    h.WriteAsset("resources/Broken.png", "not a picture");
    auto* t = AssetDatabase::Load<Texture2D>("resources/Quad.png");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetPixel32(1, 1), White);
    EXPECT_FALSE(RuntimeAsset::InStore(t)) << "the asset cache owns it";
    int errors = Log::ErrorCount();
    EXPECT_EQ(AssetDatabase::LoadAsset("resources/Broken.png"), nullptr);
    EXPECT_EQ(Log::ErrorCount(), errors + 1);
}
}  // namespace
