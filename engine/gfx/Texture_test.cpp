#include "engine/gfx/Texture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <vector>

#include "engine/gfx/GfxTestFixture.h"
#include "engine/gfx/Renderer.h"

namespace Engine::Gfx {
namespace {

using TextureTest = GfxTest;

// A 3x2 PNG: top row red, bottom row blue, written by SDL_image.
std::string WritePng(const std::string& path) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 3, 2, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 255, 0, 0, 255));
    // Starts at y = 1 and is one row high, so it repaints only the second row of the red picture.
    SDL_Rect bottom{0, 1, 3, 1};
    SDL_FillRect(s, &bottom, SDL_MapRGBA(s->format, 0, 0, 255, 255));
    IMG_SavePNG(s, path.c_str());
    SDL_FreeSurface(s);
    return path;
}

TEST_F(TextureTest, LoadsPngAndDrawsIt) {
    Texture t = Texture::Load(R(), WritePng(TempPath("two-rows.png")));
    ASSERT_TRUE(t);
    EXPECT_EQ(t.Width(), 3);
    EXPECT_EQ(t.Height(), 2);
    R().DrawTexture(t, Rect{0, 0, 60, 40});
    // Two rows stretched to 40 pixels have their centres at y = 10 and y = 30, and smooth scaling
    // mixes colours between those. Rows 3 and 37 lie outside that band and stay pure.
    EXPECT_PIXEL(30, 3, (Color32{255, 0, 0, 255}));
    EXPECT_PIXEL(30, 37, (Color32{0, 0, 255, 255}));
}

// A picture without alpha is drawn without blending, the same pixels as blended; tinted
// translucent it still fades over what lies below. A picture with alpha keeps blending.
TEST_F(TextureTest, OpaquePicturesSkipBlendingButStillFadeWhenTinted) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 2, 2, 24, SDL_PIXELFORMAT_RGB24);
    SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 200, 100, 0));
    const std::string rgb = TempPath("opaque.png");
    IMG_SavePNG(s, rgb.c_str());
    SDL_FreeSurface(s);
    Texture opaque = Texture::Load(R(), rgb);
    Texture blended = Texture::Load(R(), WritePng(TempPath("rgba.png")));
    ASSERT_TRUE(opaque);
    EXPECT_TRUE(opaque.IsOpaque());
    EXPECT_FALSE(blended.IsOpaque());
    R().Clear(Color{0, 0, 1, 1});
    R().DrawTexture(opaque, Rect{0, 0, 40, 40});
    EXPECT_PIXEL(20, 20, (Color32{200, 100, 0, 255}));
    R().DrawTexture(opaque, Rect{50, 0, 40, 40}, Color{1, 1, 1, 0.5f});
    EXPECT_PIXEL(70, 20, (Color32{100, 50, 128, 255}));  // half over the blue
    R().DrawTexture(opaque, Rect{0, 0, 40, 40});
    EXPECT_PIXEL(20, 20, (Color32{200, 100, 0, 255}));  // back to a plain copy
}

TEST_F(TextureTest, MissingFileIsLoggedByNameAndDrawsNothing) {
    std::vector<std::string> errors;
    int id = Log::AddListener([&](LogLevel level, std::string_view m) {
        if (level == LogLevel::Error) errors.emplace_back(m);
    });
    const std::string path = TempPath("missing.png");
    Texture t = Texture::Load(R(), path);
    EXPECT_FALSE(t);
    EXPECT_EQ(t.Size(), Vector2{});
    R().DrawTexture(t, Rect{0, 0, 100, 100});
    EXPECT_EQ(LitPixels({0, 0, 100, 100}), 0);
    // One error in total, so drawing the empty texture logged nothing of its own.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(path), std::string::npos);

    // Not a PNG at all: same story.
    const std::string junk = TempPath("junk.png");
    std::FILE* f = std::fopen(junk.c_str(), "wb");
    std::fputs("not a picture", f);
    std::fclose(f);
    EXPECT_FALSE(Texture::Load(R(), junk));
    Log::RemoveListener(id);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[1].find(junk), std::string::npos);
}

TEST_F(TextureTest, CacheLoadsOncePerPathAndReportsAMissingFileOnce) {
    const std::string path = WritePng(TempPath("cached.png"));
    Texture a = R().Textures().Get(path);
    Texture b = R().Textures().Get(path);
    ASSERT_TRUE(a);
    // Equal SDL pointers show that the second Get shared the first texture and did not load the
    // file again.
    EXPECT_EQ(a.Sdl(), b.Sdl());
    int errors = Log::ErrorCount();
    for (int frame = 0; frame < 5; ++frame) EXPECT_FALSE(R().Textures().Get(TempPath("gone.png")));
    EXPECT_EQ(Log::ErrorCount(), errors + 1);
    // The failed path counts as an entry too: cached.png and gone.png make two.
    EXPECT_EQ(R().Textures().Count(), 2u);
}

TEST_F(TextureTest, HandlesOutlivingTheRendererTurnEmpty) {
    const uint8_t px[] = {1, 2, 3, 4};
    Texture kept = Texture::FromPixels(R(), 1, 1, px);
    ASSERT_TRUE(kept);
    // Closing the display ends the renderer's life token while this handle is still held.
    display.Close();
    EXPECT_FALSE(kept);
    EXPECT_EQ(kept.Sdl(), nullptr);
    // The stored width is still 1, but Width() reports 0 once the handle is no longer valid.
    EXPECT_EQ(kept.Width(), 0);
    // Its destructor runs after the renderer is gone; it must not free again (ASan would see it).
}

}  // namespace
}  // namespace Engine::Gfx
