#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/base/Math.h"
#include "engine/core/Component.h"
#include "engine/render/Material.h"
#include "engine/render/Sprite.h"

namespace Engine {
namespace Gfx {
class Display;
class Renderer;
}  // namespace Gfx
class Camera;

// What a renderer needs to draw itself for one camera: the target and the world-to-pixel mapping
// (pixels with the origin top-left, y down, as the drawing layer takes them).
struct DrawContext {
    Gfx::Renderer& gfx;
    const Camera& camera;
    Vector3 cameraPosition;
    float pixelsPerUnit;
    float halfWidth, halfHeight;  // render target, pixels
    Vector2 ToPixels(Vector3 world) const {
        return {(world.x - cameraPosition.x) * pixelsPerUnit + halfWidth,
                halfHeight - (world.y - cameraPosition.y) * pixelsPerUnit};
    }
};

// Base of the things a camera draws, in sortingOrder, then in the order they were started.
class RendererBase : public Behaviour {
    ENGINE_TYPE(RendererBase, Behaviour, "Engine.Renderer")

public:
    Color color = Color::white();
    int sortingOrder = 0;
    virtual void Draw(DrawContext&) {}
    void Serialize(Archive& ar) override;

    // This renderer's own material, made on first use; it ends with the renderer.
    Material* material();
    // Null until material() made one.
    Material* materialIfAny() const { return ownMaterial.get(); }

private:
    std::unique_ptr<Material> ownMaterial;
};

// Filled and outlined shapes: a box of `size`, a circle of diameter size.x, or a polygon of
// `points` (local units), drawn with the object's scale and rotation.
class ShapeRenderer : public RendererBase {
    ENGINE_TYPE(ShapeRenderer, RendererBase, "Engine.ShapeRenderer")

public:
    enum class Shape { Box, Circle, Polygon };
    Shape shape = Shape::Box;
    Vector2 size{1, 1};
    std::vector<Vector2> points;
    bool fill = true;
    Color outlineColor = Color::clear();
    float outlineWidth = 0;  // world units
    // Moves the drawing (not the object) by this many local units: a mark can jiggle while its
    // object, and any body on it, stays put.
    Vector2 offset{0, 0};
    // Light from above, 0 (flat) to 1: a box gets a lighter band along its top edge and a darker one
    // along its bottom, `bevel` world units wide (at most a third of its height); a circle a darker
    // crescent at the lower right and a highlight at the upper left, fixed on the screen whatever
    // its rotation, so a rolling ball keeps its light. Polygons stay flat.
    float shading = 0;
    float bevel = 0.1f;
    // A silhouette drawn first, moved by this many world units (0, 0: none): depth against what
    // lies behind.
    Vector2 shadowOffset{0, 0};
    Color shadowColor{0, 0, 0, 0.2f};

    void Draw(DrawContext& ctx) override;
    void Serialize(Archive& ar) override;

private:
    // The box's corners (local units, before offset) as target pixels, moved by `shift` pixels.
    void BoxCorners(const DrawContext& ctx, float y0, float y1, Vector2 shift, Vector2 (&out)[4]) const;
};

// A polyline of world (or local) positions with a width in world units.
class LineRenderer : public RendererBase {
    ENGINE_TYPE(LineRenderer, RendererBase, "Engine.LineRenderer")

public:
    std::vector<Vector3> positions;
    float startWidth = 0.1f;
    float endWidth = 0.1f;
    bool useWorldSpace = true;
    bool loop = false;
    // Round corners and round ends instead of mitred corners and square-cut ends.
    bool roundJoins = false;
    bool roundCaps = false;
    // A darker edge: the line drawn first this many world units wider in outlineColor.
    Color outlineColor = Color::clear();
    float outlineWidth = 0;
    // A gloss along the line, lit from the upper left: a narrower stroke (highlightWidth of the
    // line's width) in highlightColor, moved toward the light.
    Color highlightColor = Color::clear();
    float highlightWidth = 0.3f;

    int positionCount() const { return static_cast<int>(positions.size()); }
    void SetPosition(int index, Vector3 p);
    void SetPositions(std::vector<Vector3> ps) { positions = std::move(ps); }
    void Draw(DrawContext& ctx) override;
    void Serialize(Archive& ar) override;

private:
    std::vector<Vector2> pixels;  // reused between frames
};

// A PNG picture of `size` world units, centred on the object, tinted by color; or a run-time
// `sprite`, drawn at its own size (rect / pixelsPerUnit) about its pivot. The material's "_Offset"
// scrolls the picture inside its box (see Material).
class SpriteRenderer : public RendererBase {
    ENGINE_TYPE(SpriteRenderer, RendererBase, "Engine.SpriteRenderer")

public:
    std::string texture;  // path under the assets folder; drawn when no sprite is set
    Vector2 size{1, 1};
    bool flipX = false;
    // Drawn unturned whatever the object's rotation (it still follows the object's position): the
    // light painted on a rolling ball stays where the light is.
    bool keepUpright = false;
    Ref<Sprite> sprite;  // run time only
    void Draw(DrawContext& ctx) override;
    void Serialize(Archive& ar) override;
};

// A line of text in the world; characterSize is the text's height in world units.
class TextMesh : public RendererBase {
    ENGINE_TYPE(TextMesh, RendererBase, "Engine.TextMesh")

public:
    std::string text;
    float characterSize = 0.5f;
    int anchor = 4;  // 0..8: top-left .. bottom-right; 4 is the centre
    void Draw(DrawContext& ctx) override;
    void Serialize(Archive& ar) override;
};

// Draws every camera's view of the loaded scenes. Installed by the host as a Render-phase hook.
class RenderSystem {
public:
    // Cameras with a target texture draw into it first; then the others, and the screen passes,
    // draw the screen (`width` x `height`, the current target).
    static void RenderFrame(Gfx::Renderer& gfx, int width, int height);
    // Drawn after every camera, in order of registration (screen-space interfaces). Registered at
    // start-up by the modules that draw them; kept for the whole process.
    using ScreenPass = std::function<void(Gfx::Renderer& gfx, int width, int height)>;
    static void AddScreenPass(ScreenPass pass);

    // The display frames are drawn on. The host installs it for its run (a headless run that draws
    // nothing opens its display only when first asked); tests install their own. Null: none.
    using DisplayProvider = std::function<Gfx::Display*()>;
    static void SetDisplayProvider(DisplayProvider provider);
    static Gfx::Display* CurrentDisplay();
    // Draws one camera now, into its target texture or onto the screen. False (logged) without a
    // display.
    static bool RenderCamera(Camera& camera);
    // Has the render phase run for this frame (or the next, once it has passed) even in a run that
    // draws nothing otherwise (Runtime::RequestRender): a pending screen capture needs a drawn frame.
    static void RequestFrame();
};

}  // namespace Engine
