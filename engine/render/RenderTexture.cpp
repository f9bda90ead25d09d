/*
 * Makes and keeps the GPU texture behind an off-screen picture, and remembers which picture is
 * active. Target does the SDL work on demand and returns the same texture until Release or a
 * different renderer calls for a new one.
 */
#include "engine/render/RenderTexture.h"

#include <SDL.h>

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/gfx/Renderer.h"

namespace Engine {

namespace {
constexpr int MaxSide = 8192;
Ref<RenderTexture> activeTexture;

// Serves the constructor, which must end up with a usable size: 0 becomes 1. Create refuses such
// sizes beforehand and returns null.
int ClampSide(int v, const char* what) {
    if (v >= 1 && v <= MaxSide) return v;
    Log::Errorf("RenderTexture: {} {} is outside 1..{}", what, v, MaxSide);
    return std::clamp(v, 1, MaxSide);
}
}  // namespace

RenderTexture::RenderTexture(int width, int height, int depth_)
    : depth(depth_), w(ClampSide(width, "width")), h(ClampSide(height, "height")) {}

RenderTexture* RenderTexture::Create(int width, int height, int depth) {
    if (width < 1 || height < 1 || width > MaxSide || height > MaxSide) {
        Log::Errorf("RenderTexture: size {}x{} is outside 1..{}", width, height, MaxSide);
        return nullptr;
    }
    return RuntimeAsset::Create<RenderTexture>(width, height, depth);
}

RenderTexture* RenderTexture::active() {
    return activeTexture.get();
}
void RenderTexture::SetActive(RenderTexture* texture) {
    activeTexture = texture;
}

Gfx::Texture RenderTexture::Target(Gfx::Renderer& renderer) {
    // An SDL texture belongs to the renderer that made it, so another renderer gets a fresh, empty
    // target; the old picture is not carried over.
    if (target && targetRenderer == &renderer) return target;
    target = {};
    SDL_Renderer* sdl = renderer.Sdl();
    SDL_Texture* made = SDL_CreateTexture(sdl, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!made) {
        // The flag only silences repeated messages; each later call still tries to make the
        // texture.
        if (!failed) Log::Errorf("RenderTexture: cannot make a {}x{} target: {}", w, h, SDL_GetError());
        failed = true;
        return {};
    }
    target = Gfx::Texture::Adopt(renderer, made);
    targetRenderer = &renderer;
    // A new target starts transparent, whatever the driver left in its memory.
    SDL_Texture* previous = SDL_GetRenderTarget(sdl);
    SDL_SetRenderTarget(sdl, made);
    SDL_SetRenderDrawColor(sdl, 0, 0, 0, 0);
    SDL_RenderClear(sdl);
    SDL_SetRenderTarget(sdl, previous);
    return target;
}

}  // namespace Engine
