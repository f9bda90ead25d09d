#pragma once
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Math.h"
#include "engine/gfx/Color32.h"
#include "engine/gfx/CoverageMask.h"
#include "engine/gfx/FontCache.h"
#include "engine/gfx/TextCache.h"
#include "engine/gfx/Texture.h"
#include "engine/gfx/TextureCache.h"

struct SDL_Renderer;
struct SDL_FRect;

namespace Engine::Gfx {

struct RendererSettings {
    // TrueType file for DrawText; VL Gothic renders Japanese.
    std::string fontPath = FontCache::DefaultPath();
    // Rendered strings kept for reuse.
    size_t textCacheEntries = 512;
    // Bytes of RGBA those strings may hold.
    size_t textCacheBytes = size_t(64) << 20;
};

// Where the given point sits on the text's box; the horizontal part also aligns wrapped lines.
enum class TextAnchor {
    TopLeft,
    Top,
    TopRight,
    Left,
    Center,
    Right,
    BottomLeft,
    Bottom,
    BottomRight,
};

enum class Flip { None = 0, Horizontal = 1, Vertical = 2, Both = 3 };

// How a stroke turns its corners and ends.
enum class LineJoin { Miter, Round };
enum class LineCap { Butt, Round };

// 2D drawing into the current render target, in render pixels (origin top-left, y down), alpha
// blended. Shapes, lines and circles are anti-aliased (edge pixels get the share they cover), the
// same in a window and headless. Angles are degrees, clockwise on screen. Does not own the SDL_Renderer,
// which must outlive it. Main thread only.
class Renderer {
public:
    explicit Renderer(SDL_Renderer* sdl, RendererSettings settings = {});
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    SDL_Renderer* Sdl() const { return sdl; }
    const RendererSettings& Settings() const { return settings; }

    void Clear(Color color);
    void FillRect(const Rect& rect, Color color);
    // The border lies inside the rectangle.
    void OutlineRect(const Rect& rect, Color color, float width = 1);
    // A rectangle of `size` centred on `center`, turned by `angleDegrees`.
    void FillQuad(Vector2 center, Vector2 size, float angleDegrees, Color color);
    void FillCircle(Vector2 center, float radius, Color color);
    // The ring is centred on the radius.
    void OutlineCircle(Vector2 center, float radius, Color color, float width = 1);
    void DrawLine(Vector2 p0, Vector2 p1, float width, Color color, LineCap cap = LineCap::Butt);
    // One continuous stroke: mitred corners (bevelled when sharp) or round ones, butt or round ends;
    // `closed` joins the last point back to the first. Translucent strokes are even where they
    // overlap themselves.
    void DrawPolyline(std::span<const Vector2> points, float width, Color color, bool closed = false,
                      LineJoin join = LineJoin::Miter, LineCap cap = LineCap::Butt);
    // Any simple polygon (concave too).
    void FillPolygon(std::span<const Vector2> points, Color color);
    // Every three points make one triangle, all filled as one shape; a trailing remainder is ignored.
    void FillTriangles(std::span<const Vector2> points, Color color);

    // Whole texture (or `source`, in texture pixels) stretched into `dest`, colours multiplied by `tint`.
    void DrawTexture(const Texture& texture, const Rect& dest, Color tint = Color::white(),
                     const Rect* source = nullptr, Flip flip = Flip::None);
    void DrawTexture(const Texture& texture, Vector2 center, Vector2 size, float angleDegrees,
                     Color tint = Color::white(), const Rect* source = nullptr, Flip flip = Flip::None);

    // UTF-8 text, `pixelSize` pixels per em. `maxWidth` > 0 wraps at word breaks within that width;
    // '\n' always breaks. Returns the box drawn (empty when nothing was).
    // `bold` draws the heavier stroke of the face.
    Rect DrawText(std::string_view text, Vector2 position, int pixelSize, Color color,
                  TextAnchor anchor = TextAnchor::TopLeft, float maxWidth = 0, bool bold = false);
    // Size DrawText would cover.
    Vector2 MeasureText(std::string_view text, int pixelSize, float maxWidth = 0, bool bold = false);
    // DrawText without word wrap (lines break at '\n' only) with each character moved by its entry
    // of `offsets` (pixels, y down; missing entries are 0). Characters are UTF-8 code points, the
    // line breaks not counted. With every offset 0 it draws exactly what DrawText draws.
    Rect DrawTextGlyphs(std::string_view text, Vector2 position, int pixelSize, Color color,
                        TextAnchor anchor, std::span<const Vector2> offsets, bool bold = false);

    // Segments used for a circle of this radius: enough to look round, capped for huge ones.
    static int CircleSegments(float radius);

    FontCache& Fonts() { return fonts; }
    TextureCache& Textures() { return textures; }
    TextCache& Texts() { return texts; }

    // Expires when this Renderer is destroyed; textures use it to know whether they may still free.
    std::weak_ptr<void> Life() const { return life; }
    // Called (in order of registration) at the start of destruction, while SDL resources still exist.
    int AddShutdownListener(std::function<void()> listener);
    void RemoveShutdownListener(int id);

private:
    // Starts a shape in render pixels: the mask works in the target's own pixels (under a render scale).
    void BeginShape();
    void AddShape(std::span<const Vector2> points, bool hole = false);
    void AddCircle(Vector2 center, float radius, bool hole = false);
    // Fills what the shape covers: whole pixels in one colour, edge pixels by their share.
    void FillShape(Color color);
    const Texture* TextTexture(std::string_view text, int pixelSize, float maxWidth, int align, bool bold);

    SDL_Renderer* sdl;
    CoverageMask mask;
    float scaleX = 1, scaleY = 1;
    std::vector<Vector2> scratch;
    std::vector<std::vector<SDL_FRect>> levels;
    RendererSettings settings;
    std::shared_ptr<int> life = std::make_shared<int>(0);
    FontCache fonts;
    TextureCache textures{*this};
    TextCache texts;
    std::map<int, std::function<void()>> shutdownListeners;
    int nextListenerId = 1;
};

}  // namespace Engine::Gfx
