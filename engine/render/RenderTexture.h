#pragma once
#include "engine/core/RuntimeAsset.h"
#include "engine/gfx/Texture.h"

struct SDL_Texture;

namespace Engine {

namespace Gfx {
class Renderer;
}

// An off-screen picture a camera draws into (Camera::targetTexture) and Texture2D::ReadPixels
// reads from (while it is the active one). The GPU target is made on first use with the current
// renderer. Drawing is 2D and in order, so `depth` (bits of depth buffer) and `antiAliasing`
// (samples) are kept for callers and ignored. Made with Create (run-time store; Object::Destroy
// or DestroyImmediate frees it). Main thread only.
class RenderTexture : public RuntimeAsset {
    ENGINE_TYPE(RenderTexture, RuntimeAsset, "Engine.RenderTexture")

public:
    // Sizes are clamped to 1..8192 (logged).
    explicit RenderTexture(int width = 256, int height = 256, int depth = 24);
    // In the run-time store; null (logged) for sizes outside 1..8192.
    static RenderTexture* Create(int width, int height, int depth = 24);

    int width() const { return w; }
    int height() const { return h; }
    int depth = 24;
    int antiAliasing = 1;

    // Where Texture2D::ReadPixels reads; null means the screen.
    static RenderTexture* active();
    static void SetActive(RenderTexture* texture);

    // The renderer's target texture, made (cleared to transparent black) on first use; empty when
    // it cannot be made (logged once).
    Gfx::Texture Target(Gfx::Renderer& renderer);
    bool IsCreated() const { return bool(target); }
    // Drops the GPU target (made again on next use).
    void Release() { target = {}; }

private:
    int w = 256;
    int h = 256;
    Gfx::Texture target;
    const Gfx::Renderer* targetRenderer = nullptr;
    bool failed = false;
};

}  // namespace Engine
