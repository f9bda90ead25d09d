/*
 * Create refuses a missing texture or a rect outside it, and TopDownRect turns the bottom-left
 * rect into the top-left one that drawing needs.
 */
#include "engine/render/Sprite.h"

#include "engine/base/Log.h"

namespace Engine {

Sprite::Sprite(Texture2D* texture, const Rect& rect, Vector2 pivot, float pixelsPerUnit)
    : tex(texture), area(rect), pivotShare(pivot), ppu(pixelsPerUnit > 0 ? pixelsPerUnit : 100) {}

Sprite* Sprite::Create(Texture2D* texture, const Rect& rect, Vector2 pivot, float pixelsPerUnit) {
    if (!texture) {
        Log::Error("Sprite.Create: no texture");
        return nullptr;
    }
    // Written as a negated "all of these hold", so a NaN in the rect is refused too.
    if (!(rect.width > 0 && rect.height > 0 && rect.x >= 0 && rect.y >= 0 &&
          rect.xMax() <= texture->width() && rect.yMax() <= texture->height())) {
        Log::Errorf("Sprite.Create: rect ({}, {}, {}, {}) is not inside the {}x{} texture", rect.x, rect.y,
                    rect.width, rect.height, texture->width(), texture->height());
        return nullptr;
    }
    return RuntimeAsset::Create<Sprite>(texture, rect, pivot, pixelsPerUnit);
}

Sprite* Sprite::Create(Texture2D* texture) {
    if (!texture) {
        Log::Error("Sprite.Create: no texture");
        return nullptr;
    }
    return Create(texture, Rect(0, 0, float(texture->width()), float(texture->height())));
}

Rect Sprite::TopDownRect() const {
    Texture2D* t = tex.get();
    const float h = t ? float(t->height()) : 0;
    // In a texture 100 high, y = 10 and height 20 give 100 - 10 - 20 = 70.
    return {area.x, h - area.y - area.height, area.width, area.height};
}

}  // namespace Engine
