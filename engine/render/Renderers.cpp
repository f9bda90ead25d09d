/*
 * Draws the scene for each enabled camera: RenderSystem gathers the live renderers, sorts them and
 * calls Draw on those whose layer the camera accepts. A DrawContext carries the target and the
 * world-to-pixel mapping, so the Draw methods work out geometry in world or local units and
 * convert it just before calling the drawing layer. RenderFrame handles a whole frame, cameras
 * with textures first, while RenderCamera draws a single camera on demand through the installed
 * display provider. The provider and the screen passes are process-wide state, and a provider must
 * be set before RenderCamera can succeed.
 */
#include "engine/render/Renderers.h"

#include <algorithm>
#include <cmath>

#include <SDL.h>

#include "engine/base/Log.h"
#include "engine/core/AssetDatabase.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Serialize.h"
#include "engine/gfx/Display.h"
#include "engine/gfx/OffsetTexture.h"
#include "engine/gfx/Renderer.h"
#include "engine/render/Camera.h"

namespace Engine {

ENGINE_REGISTER_TYPE(RendererBase)
ENGINE_REGISTER_TYPE(ShapeRenderer)
ENGINE_REGISTER_TYPE(LineRenderer)
ENGINE_REGISTER_TYPE(SpriteRenderer)
ENGINE_REGISTER_TYPE(TextMesh)

void RendererBase::Serialize(Archive& ar) {
    Behaviour::Serialize(ar);
    ar.Field("color", color);
    ar.Field("sortingOrder", sortingOrder);
}

// Creates the material, so code that only wants to look should call materialIfAny, as
// SpriteRenderer::Draw does. The pointer belongs to the renderer and must not be deleted. The name
// is taken once, so renaming the object later leaves it as it was.
Material* RendererBase::material() {
    if (!ownMaterial) {
        ownMaterial = std::make_unique<Material>();
        ownMaterial->setName(gameObject() ? gameObject()->name() + " (Instance)" : "Material (Instance)");
    }
    return ownMaterial.get();
}

namespace {
// Toward white (t > 0) or black (t < 0), keeping the alpha.
Color Shade(Color c, float t) {
    // The sign of t picks the end and its size the distance: a channel of 0.2 with t = 0.45
    // becomes 0.2 + 0.8 * 0.45 = 0.56, and with t = -0.35 becomes 0.13. Sizes above 1 stop at pure
    // white or black.
    const float k = std::clamp(std::fabs(t), 0.0f, 1.0f);
    const float to = t > 0 ? 1.0f : 0.0f;
    return {c.r + (to - c.r) * k, c.g + (to - c.g) * k, c.b + (to - c.b) * k, c.a};
}
}  // namespace

void ShapeRenderer::BoxCorners(const DrawContext& ctx, float y0, float y1, Vector2 shift,
                               Vector2 (&out)[4]) const {
    const Transform* t = transform();
    const float hx = size.x / 2;
    // The corners go round the edge in turn. Swapping two of them would make the polygon cross
    // itself.
    const Vector2 local[4] = {{-hx, y0}, {hx, y0}, {hx, y1}, {-hx, y1}};
    for (int i = 0; i < 4; ++i) {
        Vector2 p = ctx.ToPixels(t->TransformPoint({local[i].x + offset.x, local[i].y + offset.y, 0}));
        // The shift is added after the transform, in pixels, so a shadow falls the same way on the
        // screen however the box is turned or scaled.
        out[i] = {p.x + shift.x, p.y + shift.y};
    }
}

void ShapeRenderer::Draw(DrawContext& ctx) {
    Transform* t = transform();
    Vector3 scale = t->lossyScale();
    float rot = t->rotation();
    // The offset goes through TransformPoint, so it turns and scales with the object.
    Vector2 centre = ctx.ToPixels(t->TransformPoint({offset.x, offset.y, 0}));
    float ppu = ctx.pixelsPerUnit;
    // Pixels run y-down: a shadow moved down the world moves down the target.
    const bool shadow = (shadowOffset.x != 0 || shadowOffset.y != 0) && shadowColor.a > 0;
    // Unlike the offset, the shadow's shift takes neither the object's scale nor its rotation.
    // With 50 pixels per unit, (0.1, -0.1) becomes (5, 5): right and down.
    const Vector2 shadowShift{shadowOffset.x * ppu, -shadowOffset.y * ppu};
    const float shade = std::clamp(shading, 0.0f, 1.0f);
    if (shape == Shape::Box) {
        // A mirrored object has a negative scale, but the quad still needs a positive size: width
        // 2 at scale -1.5 and 100 pixels per unit gives 300.
        Vector2 px{std::fabs(size.x * scale.x) * ppu, std::fabs(size.y * scale.y) * ppu};
        const float hy = size.y / 2;
        if (shadow) {
            Vector2 q[4];
            BoxCorners(ctx, -hy, hy, shadowShift, q);
            ctx.gfx.FillPolygon(q, shadowColor);
        }
        // Pixels run y-down, so a counter-clockwise world angle is clockwise on the target.
        if (fill) ctx.gfx.FillQuad(centre, px, -rot, color);
        if (fill && shade > 0) {
            // Bands in local units: the object's scale is in TransformPoint already.
            const float sy = std::fabs(scale.y) > 1e-6f ? std::fabs(scale.y) : 1.0f;
            // Dividing by the scale keeps the bevel in world units: 0.1 at scale 2 is 0.05 local,
            // which the transform doubles back to 0.1. The cap of a third leaves at least the
            // middle third in the plain colour. A near-zero scale counts as 1 to avoid dividing by
            // zero.
            const float band = std::min(bevel / sy, size.y / 3);
            if (band > 0) {
                Vector2 q[4];
                BoxCorners(ctx, hy - band, hy, {0, 0}, q);
                ctx.gfx.FillPolygon(q, Shade(color, 0.45f * shade));
                BoxCorners(ctx, -hy, -hy + band, {0, 0}, q);
                ctx.gfx.FillPolygon(q, Shade(color, -0.35f * shade));
            }
        }
        // Drawn after the fill and the bands, which would otherwise cover the inner half of the
        // stroke.
        if (outlineWidth > 0 && outlineColor.a > 0) {
            Vector2 q[4];
            BoxCorners(ctx, -hy, hy, {0, 0}, q);
            ctx.gfx.DrawPolyline(q, outlineWidth * ppu, outlineColor, true);
        }
    } else if (shape == Shape::Circle) {
        // Only the x size and x scale count, so a circle stays round under an uneven scale.
        float r = std::fabs(size.x * scale.x) * ppu / 2;
        if (shadow) ctx.gfx.FillCircle({centre.x + shadowShift.x, centre.y + shadowShift.y}, r, shadowColor);
        if (fill && shade > 0) {
            // A darker disc under a lit one moved toward the upper left leaves a crescent.
            ctx.gfx.FillCircle(centre, r, Shade(color, -0.4f * shade));
            // The lit disc stays inside the dark one: its centre moves about 0.113 r and its
            // radius is 0.88 r, so it reaches about 0.993 r. At the lower right the dark rim is
            // about 0.233 r wide.
            ctx.gfx.FillCircle({centre.x - 0.08f * r, centre.y - 0.08f * r}, 0.88f * r, color);
            Color gloss = Shade(color, 0.75f * shade);
            gloss.a *= 0.9f;
            ctx.gfx.FillCircle({centre.x - 0.36f * r, centre.y - 0.38f * r}, 0.2f * r, gloss);
        } else if (fill) {
            ctx.gfx.FillCircle(centre, r, color);
        }
        if (outlineWidth > 0 && outlineColor.a > 0)
            ctx.gfx.OutlineCircle(centre, r, outlineColor, outlineWidth * ppu);
    } else if (points.size() >= 3) {
        std::vector<Vector2> px;
        px.reserve(points.size());
        for (Vector2 p : points)
            px.push_back(ctx.ToPixels(t->TransformPoint({p.x + offset.x, p.y + offset.y, 0})));
        if (shadow) {
            // The shadow moves a copy, because the fill and the outline still need the points
            // where they were.
            std::vector<Vector2> moved = px;
            for (Vector2& p : moved) p = {p.x + shadowShift.x, p.y + shadowShift.y};
            ctx.gfx.FillPolygon(moved, shadowColor);
        }
        if (fill) ctx.gfx.FillPolygon(px, color);
        if (outlineWidth > 0 && outlineColor.a > 0)
            ctx.gfx.DrawPolyline(px, outlineWidth * ppu, outlineColor, true);
    }
}

void ShapeRenderer::Serialize(Archive& ar) {
    RendererBase::Serialize(ar);
    ar.Field("shape", shape);
    ar.Field("size", size);
    ar.Field("points", points);
    ar.Field("fill", fill);
    ar.Field("outlineColor", outlineColor);
    ar.Field("outlineWidth", outlineWidth);
    ar.Field("offset", offset);
    ar.Field("shading", shading);
    ar.Field("bevel", bevel);
    ar.Field("shadowOffset", shadowOffset);
    ar.Field("shadowColor", shadowColor);
}

// An index outside the list is ignored. This does not grow the list; SetPositions sets its length.
void LineRenderer::SetPosition(int index, Vector3 p) {
    if (index >= 0 && index < positionCount()) positions[index] = p;
}

void LineRenderer::Draw(DrawContext& ctx) {
    const float ppu = ctx.pixelsPerUnit;
    if (positions.size() < 2) {
        // A single point has no direction to stroke along, so it becomes a dot of diameter
        // startWidth. Its outline adds half of outlineWidth to the radius, the same margin a
        // longer line gets on each side.
        if (positions.size() == 1) {
            Vector3 p = useWorldSpace ? positions[0] : transform()->TransformPoint(positions[0]);
            const Vector2 c = ctx.ToPixels(p);
            const float r = startWidth * ppu / 2;
            if (outlineWidth > 0 && outlineColor.a > 0)
                ctx.gfx.FillCircle(c, r + outlineWidth * ppu / 2, outlineColor);
            ctx.gfx.FillCircle(c, r, color);
        }
        return;
    }
    // Clearing keeps the vector's capacity, so redrawing a line of the same length needs no new
    // allocation.
    pixels.clear();
    for (const Vector3& p : positions)
        pixels.push_back(ctx.ToPixels(useWorldSpace ? p : transform()->TransformPoint(p)));
    // The whole line gets one width, the mean of both ends: 0.1 and 0.3 at 100 pixels per unit
    // give 20 pixels, with no taper.
    float width = (startWidth + endWidth) / 2 * ppu;
    const Gfx::LineJoin join = roundJoins ? Gfx::LineJoin::Round : Gfx::LineJoin::Miter;
    const Gfx::LineCap cap = roundCaps ? Gfx::LineCap::Round : Gfx::LineCap::Butt;
    if (outlineWidth > 0 && outlineColor.a > 0)
        ctx.gfx.DrawPolyline(pixels, width + outlineWidth * ppu, outlineColor, loop, join, cap);
    ctx.gfx.DrawPolyline(pixels, width, color, loop, join, cap);
    if (highlightColor.a > 0 && highlightWidth > 0) {
        // Toward the upper left of the screen, a little inside the line's edge.
        const float shift = width * (1 - highlightWidth) * 0.3f;
        // (0.6, 0.8) has length 1, so the points move by exactly `shift`. Changing them in place
        // is fine here because this is their last stroke, and the next Draw fills the list again.
        for (Vector2& p : pixels) p = {p.x - shift * 0.6f, p.y - shift * 0.8f};
        ctx.gfx.DrawPolyline(pixels, width * highlightWidth, highlightColor, loop, join, cap);
    }
}

// `pixels` is not stored, since Draw rebuilds it from the positions.
void LineRenderer::Serialize(Archive& ar) {
    RendererBase::Serialize(ar);
    ar.Field("positions", positions);
    ar.Field("startWidth", startWidth);
    ar.Field("endWidth", endWidth);
    ar.Field("useWorldSpace", useWorldSpace);
    ar.Field("loop", loop);
    ar.Field("roundJoins", roundJoins);
    ar.Field("roundCaps", roundCaps);
    ar.Field("outlineColor", outlineColor);
    ar.Field("outlineWidth", outlineWidth);
    ar.Field("highlightColor", highlightColor);
    ar.Field("highlightWidth", highlightWidth);
}

void SpriteRenderer::Draw(DrawContext& ctx) {
    Gfx::Texture tex;
    Rect source;
    Vector2 box = size;
    Vector2 pivot{0.5f, 0.5f};
    bool repeat = true;  // pictures under the assets folder wrap, as imported textures do
    bool hasSource = false;
    if (sprite) {
        Sprite* s = sprite.get();
        Texture2D* t = s->texture();
        // A sprite that has lost its texture draws nothing; there is no fallback to the `texture`
        // path.
        if (!t) return;
        tex = t->GpuTexture(ctx.gfx);
        source = s->TopDownRect();
        hasSource = true;
        box = s->bounds();
        pivot = s->pivot();
        repeat = t->wrapMode == TextureWrapMode::Repeat;
    } else {
        // `size` and the centred pivot apply only on this path. A sprite brings its own.
        if (texture.empty()) return;
        tex = ctx.gfx.Textures().Get(AssetDatabase::FullPath(texture));
    }
    if (!tex) return;
    Transform* t = transform();
    Vector3 scale = t->lossyScale();
    Vector2 px{std::fabs(box.x * scale.x) * ctx.pixelsPerUnit,
               std::fabs(box.y * scale.y) * ctx.pixelsPerUnit};
    // From the pivot to the picture's middle, in local units: pivot (0, 0) on a 2 x 1 box gives
    // (1, 0.5), which puts the lower left corner on the object.
    const Vector2 fromPivot{(0.5f - pivot.x) * box.x, (0.5f - pivot.y) * box.y};
    const Vector3 at = t->position();
    // The upright case scales the pivot's distance by hand and leaves the rotation out.
    // TransformPoint would swing the middle round the object.
    const Vector3 middle = keepUpright
                               ? Vector3{at.x + fromPivot.x * scale.x, at.y + fromPivot.y * scale.y, at.z}
                               : t->TransformPoint({fromPivot.x, fromPivot.y, 0});
    const Gfx::Flip flip = flipX ? Gfx::Flip::Horizontal : Gfx::Flip::None;
    // Reads the scroll offset without making a material, so a sprite that never asked for one
    // draws with no offset.
    Vector4 offset = materialIfAny() ? materialIfAny()->GetVector(Material::OffsetProperty) : Vector4{};
    Gfx::DrawTextureOffset(ctx.gfx, tex, ctx.ToPixels(middle), px, keepUpright ? 0.0f : -t->rotation(), color,
                           hasSource ? &source : nullptr, {offset.x, offset.y}, repeat, flip);
}

// `sprite` is left out, as it refers to a run-time object; a loaded renderer starts from the
// `texture` path.
void SpriteRenderer::Serialize(Archive& ar) {
    RendererBase::Serialize(ar);
    ar.Field("texture", texture);
    ar.Field("size", size);
    ar.Field("flipX", flipX);
    ar.Field("keepUpright", keepUpright);
}

void TextMesh::Draw(DrawContext& ctx) {
    if (text.empty()) return;
    // A characterSize of 0.5 at scale 1 and 64 pixels per unit asks for text 32 pixels high. The
    // floor of 1 covers tiny, zero and negative scales. The object's rotation is not passed on, so
    // the text stays level.
    int px = std::max(
        1, static_cast<int>(std::lround(characterSize * transform()->lossyScale().y * ctx.pixelsPerUnit)));
    ctx.gfx.DrawText(text, ctx.ToPixels(transform()->position()), px, color,
                     static_cast<Gfx::TextAnchor>(std::clamp(anchor, 0, 8)));
}

void TextMesh::Serialize(Archive& ar) {
    RendererBase::Serialize(ar);
    ar.Field("text", text);
    ar.Field("characterSize", characterSize);
    ar.Field("anchor", anchor);
}

namespace {
std::vector<RenderSystem::ScreenPass>& ScreenPasses() {
    // Being local to the function, the list is built on the first call, so a module may add a pass
    // during static initialisation.
    static std::vector<RenderSystem::ScreenPass> passes;
    return passes;
}

struct RenderState {
    RenderSystem::DisplayProvider provider;
};
RenderState& RS() {
    static RenderState s;
    return s;
}

std::vector<RendererBase*> LiveRenderers() {
    auto renderers = SceneManager::FindObjectsOfType<RendererBase>();
    std::erase_if(renderers, [](RendererBase* r) { return !r->isActiveAndEnabled(); });
    // The sort must be stable: renderers with equal sortingOrder keep the order they were found
    // in, and so do not swap places between frames.
    std::stable_sort(renderers.begin(), renderers.end(),
                     [](RendererBase* a, RendererBase* b) { return a->sortingOrder < b->sortingOrder; });
    return renderers;
}

// One camera's view into the current target of `width` x `height` pixels.
void DrawCamera(Gfx::Renderer& gfx, Camera& cam, const std::vector<RendererBase*>& renderers, int width,
                int height) {
    // A camera that does not clear draws over what the target already holds, which lets one camera
    // layer on another.
    if (cam.clear) gfx.Clear(cam.backgroundColor);
    DrawContext ctx{gfx, cam, cam.transform()->position(), cam.PixelsPerUnit(), width / 2.0f, height / 2.0f};
    for (RendererBase* r : renderers) {
        // The mask has one bit per layer: layer 3 is drawn only if the bit of value 8 is set.
        if (!(cam.cullingMask & (1 << r->gameObject()->layer()))) continue;
        r->Draw(ctx);
    }
}

// Draws `cam` into its target texture, then puts the previous target back.
bool DrawIntoTexture(Gfx::Renderer& gfx, Camera& cam, RenderTexture& rt,
                     const std::vector<RendererBase*>& renderers) {
    Gfx::Texture target = rt.Target(gfx);
    if (!target) return false;
    SDL_Renderer* sdl = gfx.Sdl();
    // May be null, which SDL takes as the default target, so it can be handed back as it is.
    SDL_Texture* previous = SDL_GetRenderTarget(sdl);
    if (SDL_SetRenderTarget(sdl, target.Sdl()) != 0) {
        Log::Errorf("Camera '{}': cannot draw into its texture: {}", cam.gameObject()->name(),
                    SDL_GetError());
        return false;
    }
    DrawCamera(gfx, cam, renderers, rt.width(), rt.height());
    SDL_SetRenderTarget(sdl, previous);
    return true;
}
}  // namespace

void RenderSystem::AddScreenPass(ScreenPass pass) {
    ScreenPasses().push_back(std::move(pass));
}

void RenderSystem::RenderFrame(Gfx::Renderer& gfx, int width, int height) {
    auto cameras = SceneManager::FindObjectsOfType<Camera>();
    std::erase_if(cameras, [](Camera* c) { return !c->isActiveAndEnabled(); });
    // Lower depth draws first, so a camera of depth 1 paints over one of depth 0.
    std::stable_sort(cameras.begin(), cameras.end(),
                     [](Camera* a, Camera* b) { return a->depth < b->depth; });
    auto renderers = LiveRenderers();
    bool screenDrawn = false;
    for (Camera* cam : cameras) {
        if (RenderTexture* rt = cam->targetTexture.get()) DrawIntoTexture(gfx, *cam, *rt, renderers);
    }
    for (Camera* cam : cameras) {
        // A camera with a target texture is skipped even if drawing into it failed; it does not
        // fall back to the screen.
        if (cam->targetTexture) continue;
        DrawCamera(gfx, *cam, renderers, width, height);
        screenDrawn = true;
    }
    // Without a screen camera nothing has cleared the target, and the passes would draw over old
    // pixels.
    if (!screenDrawn) gfx.Clear(Color::black());
    for (auto& pass : ScreenPasses()) pass(gfx, width, height);
}

void RenderSystem::SetDisplayProvider(DisplayProvider provider) {
    RS().provider = std::move(provider);
}

Gfx::Display* RenderSystem::CurrentDisplay() {
    // The provider is asked on every call, so a display that has since closed is noticed. No
    // provider, no display and a closed display all give null.
    Gfx::Display* d = RS().provider ? RS().provider() : nullptr;
    return d && d->IsOpen() ? d : nullptr;
}

// Does not check whether the camera is enabled, so a disabled one can be drawn on request. The
// screen passes do not run here.
bool RenderSystem::RenderCamera(Camera& camera) {
    Gfx::Display* display = CurrentDisplay();
    if (!display) {
        Log::Errorf("Camera '{}': nothing to draw with (no display)", camera.gameObject()->name());
        return false;
    }
    Gfx::Renderer& gfx = display->GetRenderer();
    auto renderers = LiveRenderers();
    if (RenderTexture* rt = camera.targetTexture.get()) return DrawIntoTexture(gfx, camera, *rt, renderers);
    // No target is set here: the pixels go to whichever one is current, using the display's render
    // size.
    DrawCamera(gfx, camera, renderers, display->RenderWidth(), display->RenderHeight());
    return true;
}

void RenderSystem::RequestFrame() {
    Runtime::RequestRender();
}

}  // namespace Engine
