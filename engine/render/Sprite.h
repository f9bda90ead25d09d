#pragma once
#include "engine/base/Math.h"
#include "engine/core/RuntimeAsset.h"
#include "engine/render/Texture2D.h"

namespace Engine {

// A part of a Texture2D to draw (SpriteRenderer::sprite, UI::Image::overrideSprite). It does not own
// the texture: once the texture is destroyed the sprite draws nothing. Made with Create (run-time
// store; Object::Destroy frees it, not its texture). Main thread only.
class Sprite : public RuntimeAsset {
    ENGINE_TYPE(Sprite, RuntimeAsset, "Engine.Sprite")

public:
    Sprite() = default;
    Sprite(Texture2D* texture, const Rect& rect, Vector2 pivot, float pixelsPerUnit);

    // `rect` in texture pixels (origin bottom-left), `pivot` as a share of it ((0.5, 0.5): the
    // centre). Null (logged) without a texture or with a rect not inside it.
    static Sprite* Create(Texture2D* texture, const Rect& rect, Vector2 pivot = {0.5f, 0.5f},
                          float pixelsPerUnit = 100);
    // The whole texture, pivot at the centre.
    static Sprite* Create(Texture2D* texture);

    Texture2D* texture() const { return tex.get(); }
    const Rect& rect() const { return area; }
    Vector2 pivot() const { return pivotShare; }
    float pixelsPerUnit() const { return ppu; }
    // Size in world units (rect / pixelsPerUnit).
    Vector2 bounds() const { return {area.width / ppu, area.height / ppu}; }
    // `rect` in the renderer's pixel rows (origin top-left), for drawing.
    Rect TopDownRect() const;

private:
    Ref<Texture2D> tex;
    Rect area;
    Vector2 pivotShare{0.5f, 0.5f};
    float ppu = 100;
};

}  // namespace Engine
