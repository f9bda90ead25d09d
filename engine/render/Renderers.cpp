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

Material* RendererBase::material() {
    if (!ownMaterial) {
        ownMaterial = std::make_unique<Material>();
        ownMaterial->setName(gameObject() ? gameObject()->name() + " (Instance)" : "Material (Instance)");
    }
    return ownMaterial.get();
}

void ShapeRenderer::Draw(DrawContext& ctx) {
    Transform* t = transform();
    Vector3 scale = t->lossyScale();
    float rot = t->rotation();
    Vector2 centre = ctx.ToPixels(t->TransformPoint({offset.x, offset.y, 0}));
    float ppu = ctx.pixelsPerUnit;
    if (shape == Shape::Box) {
        Vector2 px{std::fabs(size.x * scale.x) * ppu, std::fabs(size.y * scale.y) * ppu};
        // Pixels run y-down, so a counter-clockwise world angle is clockwise on the target.
        if (fill) ctx.gfx.FillQuad(centre, px, -rot, color);
        if (outlineWidth > 0 && outlineColor.a > 0) {
            std::vector<Vector2> corners;
            for (Vector2 c : {Vector2{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}})
                corners.push_back(
                    ctx.ToPixels(t->TransformPoint({c.x * size.x + offset.x, c.y * size.y + offset.y, 0})));
            ctx.gfx.DrawPolyline(corners, outlineWidth * ppu, outlineColor, true);
        }
    } else if (shape == Shape::Circle) {
        float r = std::fabs(size.x * scale.x) * ppu / 2;
        if (fill) ctx.gfx.FillCircle(centre, r, color);
        if (outlineWidth > 0 && outlineColor.a > 0)
            ctx.gfx.OutlineCircle(centre, r, outlineColor, outlineWidth * ppu);
    } else if (points.size() >= 3) {
        std::vector<Vector2> px;
        px.reserve(points.size());
        for (Vector2 p : points)
            px.push_back(ctx.ToPixels(t->TransformPoint({p.x + offset.x, p.y + offset.y, 0})));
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
}

void LineRenderer::SetPosition(int index, Vector3 p) {
    if (index >= 0 && index < positionCount()) positions[index] = p;
}

void LineRenderer::Draw(DrawContext& ctx) {
    if (positions.size() < 2) {
        if (positions.size() == 1) {
            Vector3 p = useWorldSpace ? positions[0] : transform()->TransformPoint(positions[0]);
            ctx.gfx.FillCircle(ctx.ToPixels(p), startWidth * ctx.pixelsPerUnit / 2, color);
        }
        return;
    }
    std::vector<Vector2> px;
    px.reserve(positions.size());
    for (const Vector3& p : positions)
        px.push_back(ctx.ToPixels(useWorldSpace ? p : transform()->TransformPoint(p)));
    float width = (startWidth + endWidth) / 2 * ctx.pixelsPerUnit;
    ctx.gfx.DrawPolyline(px, width, color, loop, roundJoins ? Gfx::LineJoin::Round : Gfx::LineJoin::Miter,
                         roundCaps ? Gfx::LineCap::Round : Gfx::LineCap::Butt);
}

void LineRenderer::Serialize(Archive& ar) {
    RendererBase::Serialize(ar);
    ar.Field("positions", positions);
    ar.Field("startWidth", startWidth);
    ar.Field("endWidth", endWidth);
    ar.Field("useWorldSpace", useWorldSpace);
    ar.Field("loop", loop);
    ar.Field("roundJoins", roundJoins);
    ar.Field("roundCaps", roundCaps);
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
        if (!t) return;
        tex = t->GpuTexture(ctx.gfx);
        source = s->TopDownRect();
        hasSource = true;
        box = s->bounds();
        pivot = s->pivot();
        repeat = t->wrapMode == TextureWrapMode::Repeat;
    } else {
        if (texture.empty()) return;
        tex = ctx.gfx.Textures().Get(AssetDatabase::FullPath(texture));
    }
    if (!tex) return;
    Transform* t = transform();
    Vector3 scale = t->lossyScale();
    Vector2 px{std::fabs(box.x * scale.x) * ctx.pixelsPerUnit,
               std::fabs(box.y * scale.y) * ctx.pixelsPerUnit};
    const Vector3 middle = t->TransformPoint({(0.5f - pivot.x) * box.x, (0.5f - pivot.y) * box.y, 0});
    const Gfx::Flip flip = flipX ? Gfx::Flip::Horizontal : Gfx::Flip::None;
    Vector4 offset = materialIfAny() ? materialIfAny()->GetVector(Material::OffsetProperty) : Vector4{};
    Gfx::DrawTextureOffset(ctx.gfx, tex, ctx.ToPixels(middle), px, -t->rotation(), color,
                           hasSource ? &source : nullptr, {offset.x, offset.y}, repeat, flip);
}

void SpriteRenderer::Serialize(Archive& ar) {
    RendererBase::Serialize(ar);
    ar.Field("texture", texture);
    ar.Field("size", size);
    ar.Field("flipX", flipX);
}

void TextMesh::Draw(DrawContext& ctx) {
    if (text.empty()) return;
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
    std::stable_sort(renderers.begin(), renderers.end(),
                     [](RendererBase* a, RendererBase* b) { return a->sortingOrder < b->sortingOrder; });
    return renderers;
}

// One camera's view into the current target of `width` x `height` pixels.
void DrawCamera(Gfx::Renderer& gfx, Camera& cam, const std::vector<RendererBase*>& renderers, int width,
                int height) {
    if (cam.clear) gfx.Clear(cam.backgroundColor);
    DrawContext ctx{gfx, cam, cam.transform()->position(), cam.PixelsPerUnit(), width / 2.0f, height / 2.0f};
    for (RendererBase* r : renderers) {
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
    std::stable_sort(cameras.begin(), cameras.end(),
                     [](Camera* a, Camera* b) { return a->depth < b->depth; });
    auto renderers = LiveRenderers();
    bool screenDrawn = false;
    for (Camera* cam : cameras) {
        if (RenderTexture* rt = cam->targetTexture.get()) DrawIntoTexture(gfx, *cam, *rt, renderers);
    }
    for (Camera* cam : cameras) {
        if (cam->targetTexture) continue;
        DrawCamera(gfx, *cam, renderers, width, height);
        screenDrawn = true;
    }
    if (!screenDrawn) gfx.Clear(Color::black());
    for (auto& pass : ScreenPasses()) pass(gfx, width, height);
}

void RenderSystem::SetDisplayProvider(DisplayProvider provider) {
    RS().provider = std::move(provider);
}

Gfx::Display* RenderSystem::CurrentDisplay() {
    Gfx::Display* d = RS().provider ? RS().provider() : nullptr;
    return d && d->IsOpen() ? d : nullptr;
}

bool RenderSystem::RenderCamera(Camera& camera) {
    Gfx::Display* display = CurrentDisplay();
    if (!display) {
        Log::Errorf("Camera '{}': nothing to draw with (no display)", camera.gameObject()->name());
        return false;
    }
    Gfx::Renderer& gfx = display->GetRenderer();
    auto renderers = LiveRenderers();
    if (RenderTexture* rt = camera.targetTexture.get()) return DrawIntoTexture(gfx, camera, *rt, renderers);
    DrawCamera(gfx, camera, renderers, display->RenderWidth(), display->RenderHeight());
    return true;
}

void RenderSystem::RequestFrame() {
    Runtime::RequestRender();
}

}  // namespace Engine
