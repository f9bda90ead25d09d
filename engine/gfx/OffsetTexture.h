#pragma once
#include "engine/base/Math.h"
#include "engine/gfx/Renderer.h"

namespace Engine::Gfx {

// Draws `source` of `texture` (texture pixels, origin top-left; the whole texture when null) into
// a box of `size` centred on `center`, turned by `angleDegrees` (clockwise on screen, as
// DrawTexture), with the picture moved by `offset` in texture coordinates: a share of the box, x to
// the left and y downwards as the offset grows (the sampled point is the box's point plus the
// offset, v counted upwards). `repeat` wraps the picture around; otherwise the edge pixels stretch
// over what the shift uncovers. Main thread only.
void DrawTextureOffset(Renderer& renderer, const Texture& texture, Vector2 center, Vector2 size,
                       float angleDegrees, Color tint, const Rect* source, Vector2 offset, bool repeat,
                       Flip flip = Flip::None);

}  // namespace Engine::Gfx
