#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "engine/base/Math.h"

struct SDL_Texture;

namespace Engine::Gfx {

class Renderer;

// A picture on the GPU (or in the software target), shared by copies. An empty Texture is valid to
// pass around and draws nothing. Copies may outlive the Renderer: the pixels are then gone and the
// handle turns empty. Main thread only.
class Texture {
public:
    Texture() = default;

    // PNG (or any format SDL_image reads). A missing or unreadable file logs an error naming it and
    // returns an empty texture.
    static Texture Load(Renderer& renderer, const std::string& path);
    // Tightly packed (or `pitch`-byte rows of) 8-bit RGBA, top row first. Empty on bad sizes.
    static Texture FromPixels(Renderer& renderer, int width, int height, const uint8_t* rgba, int pitch = 0);
    // Takes ownership of an SDL texture made on `renderer`.
    static Texture Adopt(Renderer& renderer, SDL_Texture* texture);

    bool IsValid() const;
    explicit operator bool() const { return IsValid(); }
    int Width() const { return IsValid() ? width : 0; }
    int Height() const { return IsValid() ? height : 0; }
    Vector2 Size() const { return {float(Width()), float(Height())}; }
    // Null when empty. Borrowed: valid while this handle (or a copy) lives.
    SDL_Texture* Sdl() const;
    // Replaces every pixel with `width` x `height` RGBA rows (as FromPixels). False, logged, when
    // empty or on SDL failure; every copy of the handle sees the new pixels.
    bool Update(const uint8_t* rgba, int pitch = 0);
    // Smooth (bilinear, the default) or blocky (nearest) scaling.
    void SetSmooth(bool smooth);
    // Loaded from a picture without alpha: drawn without blending (unless tinted translucent).
    bool IsOpaque() const;

private:
    struct Handle;
    std::shared_ptr<Handle> handle;
    int width = 0;
    int height = 0;
};

}  // namespace Engine::Gfx
