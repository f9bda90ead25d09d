/*
 * Wraps SDL textures in shared handles whose use depends on the Renderer still being alive. Load
 * and FromPixels build an SDL texture, then pass it to Adopt, which creates the handle, ties it to
 * the renderer's life token and sets the default blend and scale modes. The other methods go
 * through IsValid first, so once that token expires they act as on an empty texture. Copies share
 * one handle, so new pixels or a new scale mode show in all of them.
 */
#include "engine/gfx/Texture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <vector>

#include "engine/base/Log.h"
#include "engine/gfx/Renderer.h"

namespace Engine::Gfx {

// SDL frees every texture with its renderer, so a handle that outlives the Renderer must not free again.
struct Texture::Handle {
    SDL_Texture* texture = nullptr;
    std::weak_ptr<void> rendererLife;
    bool opaque = false;  // loaded without alpha: drawn without blending unless tinted translucent

    // Runs when the last copy lets go of the handle.
    ~Handle() {
        if (texture && !rendererLife.expired()) SDL_DestroyTexture(texture);
    }
};

bool Texture::IsValid() const {
    return handle && handle->texture && !handle->rendererLife.expired();
}

SDL_Texture* Texture::Sdl() const {
    return IsValid() ? handle->texture : nullptr;
}

bool Texture::Update(const uint8_t* rgba, int pitch) {
    if (!IsValid() || !rgba) return false;
    // Zero or negative means tightly packed rows: a texture 2 pixels wide has a pitch of 8 bytes.
    if (pitch <= 0) pitch = width * 4;
    if (SDL_UpdateTexture(handle->texture, nullptr, rgba, pitch) != 0) {
        Log::Errorf("Texture: cannot update a {}x{} texture: {}", width, height, SDL_GetError());
        return false;
    }
    return true;
}

void Texture::SetSmooth(bool smooth) {
    if (IsValid())
        SDL_SetTextureScaleMode(handle->texture, smooth ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
}

Texture Texture::Adopt(Renderer& renderer, SDL_Texture* texture) {
    Texture t;
    // A null texture gives an empty Texture without logging; Load and FromPixels report the
    // failure themselves.
    if (!texture) return t;
    int w = 0, h = 0;
    SDL_QueryTexture(texture, nullptr, nullptr, &w, &h);
    t.handle = std::make_shared<Handle>();
    t.handle->texture = texture;
    t.handle->rendererLife = renderer.Life();
    t.width = w;
    t.height = h;
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    return t;
}

Texture Texture::Load(Renderer& renderer, const std::string& path) {
    SDL_Surface* surface = IMG_Load(path.c_str());
    if (!surface) {
        Log::Errorf("Texture: cannot load '{}': {}", path, IMG_GetError());
        return {};
    }
    // A picture without alpha needs no blending, which is most of the cost of drawing a large one
    // in the software renderer.
    const bool opaque = !SDL_ISPIXELFORMAT_ALPHA(surface->format->format) && !surface->format->palette &&
                        !SDL_HasColorKey(surface);
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer.Sdl(), surface);
    // The opaque test above reads the surface, so it can be freed only now; the texture holds its
    // own copy of the pixels.
    SDL_FreeSurface(surface);
    if (!texture) {
        Log::Errorf("Texture: cannot create a texture for '{}': {}", path, SDL_GetError());
        return {};
    }
    Texture t = Adopt(renderer, texture);
    t.handle->opaque = opaque;
    // Must follow Adopt, which turns blending on for every texture it takes.
    if (opaque) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    return t;
}

bool Texture::IsOpaque() const {
    return IsValid() && handle->opaque;
}

Texture Texture::FromPixels(Renderer& renderer, int width, int height, const uint8_t* rgba, int pitch) {
    if (width <= 0 || height <= 0 || !rgba) {
        Log::Errorf("Texture: bad pixel buffer ({}x{})", width, height);
        return {};
    }
    if (pitch <= 0) pitch = width * 4;
    SDL_Texture* texture =
        SDL_CreateTexture(renderer.Sdl(), SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, width, height);
    if (!texture || SDL_UpdateTexture(texture, nullptr, rgba, pitch) != 0) {
        Log::Errorf("Texture: cannot create a {}x{} texture: {}", width, height, SDL_GetError());
        // No handle owns the texture before Adopt, so a failed upload has to destroy it here or it
        // would leak.
        if (texture) SDL_DestroyTexture(texture);
        return {};
    }
    return Adopt(renderer, texture);
}

}  // namespace Engine::Gfx
