/*
 * Draws images and labels into a target whose y axis points down, from elements laid out in screen
 * space with y up. OnDraw first asks Place for the element's unrotated screen rectangle, its
 * centre, turn and scale. Shapes are built and clipped in that unrotated rectangle, then turned
 * about the centre and flipped to target pixels just before they are drawn, so the clipping can
 * work with plain horizontal and vertical limits. Image prefers a texture and falls back to a
 * shape, while Text picks an anchor point from its alignment and passes the string to the
 * renderer.
 */
#include "engine/ui/Graphic.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/AssetDatabase.h"
#include "engine/core/GameObject.h"
#include "engine/core/Serialize.h"
#include "engine/core/Transform.h"
#include "engine/ui/RectTransform.h"

namespace Engine::UI {

ENGINE_REGISTER_TYPE(Graphic)
ENGINE_REGISTER_TYPE(Image)
ENGINE_REGISTER_TYPE(Text)
ENGINE_REGISTER_TYPE(RectMask2D)

namespace {
constexpr float Pi = 3.14159265358979f;

// Screen rectangle and turn of an element (rotation only from its Transform chain).
struct Placement {
    Rect screen;     // unrotated rectangle in screen pixels (origin bottom-left)
    Vector2 center;  // screen
    float angle;     // degrees, counter-clockwise
    float scale;     // canvas units -> pixels
};

// GetWorldCorners brings the layout up to date, so it is called before rotation and scale are
// read. Corners 0 and 2 are opposite ones, so their midpoint is the centre at any turn, wherever
// the pivot is. Width and height use absolute scales, so a mirrored element keeps a positive scale
// factor here.
Placement Place(const RectTransform* rt) {
    auto c = rt->GetWorldCorners();
    Transform* t = rt->transform();
    float angle = t->rotation();
    Vector3 ls = t->lossyScale();
    Rect r = rt->rect();
    float w = r.width * std::fabs(ls.x), h = r.height * std::fabs(ls.y);
    Vector2 center{(c[0].x + c[2].x) * 0.5f, (c[0].y + c[2].y) * 0.5f};
    return {{center.x - w / 2, center.y - h / 2, w, h}, center, angle, std::fabs(ls.y)};
}

// Turns screen points (y up) about `about`, then makes them target points (y down), in place.
void ToPixels(const UiDrawContext& ctx, std::vector<Vector2>& pts, Vector2 about, float degrees);

// Expects y up, where a positive angle turns counter-clockwise. With degrees 90 and about at the
// origin, (1, 0) becomes (0, 1).
Vector2 Rotate(Vector2 p, Vector2 about, float degrees) {
    if (degrees == 0) return p;
    float a = degrees * Pi / 180, cs = std::cos(a), sn = std::sin(a);
    Vector2 d{p.x - about.x, p.y - about.y};
    return {about.x + d.x * cs - d.y * sn, about.y + d.x * sn + d.y * cs};
}

void ToPixels(const UiDrawContext& ctx, std::vector<Vector2>& pts, Vector2 about, float degrees) {
    // The turn comes before the flip: once y points down, the same formula would turn the points
    // the other way.
    for (auto& v : pts) v = ctx.ToPixels(Rotate(v, about, degrees));
}

std::vector<Vector2> RectOutline(const Rect& r) {
    return {{r.x, r.y}, {r.xMax(), r.y}, {r.xMax(), r.yMax()}, {r.x, r.yMax()}};
}

// Outline of a rounded rectangle or ellipse, counter-clockwise, in screen space.
std::vector<Vector2> ShapeOutline(Image::Shape shape, const Rect& r, float radius) {
    std::vector<Vector2> pts;
    if (shape == Image::Shape::Ellipse) {
        // The longer half axis decides the number of points, so a flat ellipse is as smooth as a
        // circle of its larger size.
        int n = Gfx::Renderer::CircleSegments(std::max(r.width, r.height) / 2);
        Vector2 c = r.center();
        for (int i = 0; i < n; ++i) {
            float a = 2 * Pi * i / n;
            pts.push_back({c.x + std::cos(a) * r.width / 2, c.y + std::sin(a) * r.height / 2});
        }
        return pts;
    }
    // Half the shorter side is the largest radius at which the corner arcs don't overlap: a 40 x
    // 20 rectangle with radius 15 gets 10, which makes its short sides half circles.
    radius = std::clamp(radius, 0.0f, std::min(r.width, r.height) / 2);
    if (shape != Image::Shape::RoundedRectangle || radius <= 0.5f) return RectOutline(r);
    // A quarter of a full circle's segments goes to each corner, but at least 3, so small corners
    // still look round.
    int n = std::max(3, Gfx::Renderer::CircleSegments(radius) / 4);
    // Arc centres in the order bottom right, top right, top left, bottom left. Arc q runs from q *
    // 90 - 90 degrees to q * 90, so q = 0 goes from straight down to straight right, and the order
    // here must match those angles.
    const Vector2 centers[4] = {{r.xMax() - radius, r.y + radius},
                                {r.xMax() - radius, r.yMax() - radius},
                                {r.x + radius, r.yMax() - radius},
                                {r.x + radius, r.y + radius}};
    for (int q = 0; q < 4; ++q) {
        // Both ends of the arc are included; the straight sides are the joins between one arc's
        // last point and the next arc's first.
        for (int i = 0; i <= n; ++i) {
            float a = (q * 90.0f - 90.0f + 90.0f * i / n) * Pi / 180;
            pts.push_back({centers[q].x + std::cos(a) * radius, centers[q].y + std::sin(a) * radius});
        }
    }
    return pts;
}

// Keeps the part of the outline inside the half plane n.p >= d (convex clipping).
std::vector<Vector2> ClipHalfPlane(const std::vector<Vector2>& poly, Vector2 n, float d) {
    std::vector<Vector2> out;
    for (size_t i = 0; i < poly.size(); ++i) {
        Vector2 a = poly[i], b = poly[(i + 1) % poly.size()];
        float da = n.x * a.x + n.y * a.y - d, db = n.x * b.x + n.y * b.y - d;
        if (da >= 0) out.push_back(a);
        if ((da >= 0) != (db >= 0)) {
            // da and db lie on different sides here, so their difference is not zero. With da = 3
            // and db = -1, t is 0.75, three quarters of the way from a to b.
            float t = da / (da - db);
            out.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
        }
    }
    return out;
}
}  // namespace

// tint is left out: it is a run-time look and not part of the saved element.
void Graphic::Serialize(Archive& ar) {
    Behaviour::Serialize(ar);
    ar.Field("color", color);
    ar.Field("raycastTarget", raycastTarget);
}

void Image::OnDraw(UiDrawContext& ctx) {
    auto* rt = rectTransform();
    if (!rt) return;
    Placement p = Place(rt);
    Color col = DrawColor();
    // A transparent fill alone doesn't end the drawing, since the outline has its own color and
    // may still show.
    if (col.a <= 0 && outlineColor.a <= 0) return;
    Rect r = p.screen;
    Sprite* runtime = overrideSprite.get();
    Texture2D* runtimeTexture = runtime ? runtime->texture() : nullptr;
    // A live run-time sprite with a texture wins over the path. Filled images skip this branch and
    // are drawn as shapes, even when a sprite is set.
    if ((runtimeTexture || !sprite.empty()) && type != Type::Filled) {
        Gfx::Texture tex = runtimeTexture ? runtimeTexture->GpuTexture(ctx.gfx)
                                          : ctx.gfx.Textures().Get(AssetDatabase::FullPath(sprite));
        const Rect source =
            runtimeTexture ? runtime->TopDownRect() : Rect(0, 0, float(tex.Width()), float(tex.Height()));
        // A texture that is missing or has no size falls through to the shape below, so the
        // element still shows its color.
        if (source.width > 0 && source.height > 0 && tex) {
            Rect dest = r;
            if (preserveAspect) {
                // The smaller ratio makes the whole picture fit, centred. A 50 x 50 source in a
                // 200 x 100 rectangle gets k = 2 and is drawn 100 x 100.
                float k = std::min(r.width / source.width, r.height / source.height);
                dest = {r.center().x - source.width * k / 2, r.center().y - source.height * k / 2,
                        source.width * k, source.height * k};
            }
            Rect px = ctx.ToPixels(dest);
            // The angle changes sign because p.angle is counter-clockwise with y up and the
            // target's y points down. Only a run-time sprite passes a source rectangle, as it may
            // cover just part of its texture.
            ctx.gfx.DrawTexture(tex, {px.x + px.width / 2, px.y + px.height / 2}, {px.width, px.height},
                                -p.angle, col, runtimeTexture ? &source : nullptr);
            return;
        }
    }
    // cornerRadius is in canvas units and the rectangle is in pixels, so the radius is scaled to
    // match.
    std::vector<Vector2> poly = ShapeOutline(shape, r, cornerRadius * p.scale);
    if (type == Type::Filled) {
        float f = std::clamp(fillAmount, 0.0f, 1.0f);
        if (f <= 0)
            poly.clear();
        else if (fillMethod == FillMethod::Horizontal) {
            // "x at most the limit" is written as -x >= -limit to suit n.p >= d. With r.x = 100,
            // width 200 and f = 0.25, origin 0 keeps x up to 150 and the other origin keeps x from
            // 250.
            poly = fillOrigin == 0 ? ClipHalfPlane(poly, {-1, 0}, -(r.x + r.width * f))
                                   : ClipHalfPlane(poly, {1, 0}, r.xMax() - r.width * f);
        } else if (fillMethod == FillMethod::Vertical) {
            poly = fillOrigin == 0 ? ClipHalfPlane(poly, {0, -1}, -(r.y + r.height * f))
                                   : ClipHalfPlane(poly, {0, 1}, r.yMax() - r.height * f);
        } else if (f < 1) {
            // Radial: a pie from the origin's direction, swept by the fill.
            float span = fillMethod == FillMethod::Radial90    ? 90.0f
                         : fillMethod == FillMethod::Radial180 ? 180.0f
                                                               : 360.0f;
            const float startDeg[4] = {270, 0, 90, 180};  // bottom, right, top, left
            float start = startDeg[std::clamp(fillOrigin, 0, 3)];
            // Angles grow counter-clockwise, so a clockwise sweep is negative: Radial360 at f =
            // 0.25 from the top goes from 90 to 0 degrees.
            float sweep = span * f * (fillClockwise ? -1.0f : 1.0f);
            Vector2 c = r.center();
            // Width plus height is more than half the diagonal, so the pie's rim lies outside the
            // shape and doesn't cut into it.
            float reach = r.width + r.height;
            std::vector<Vector2> pie{c};
            // Keeps each step under 10 degrees, with at least two steps: a sweep of 45 gives 5
            // steps of 9 degrees.
            int steps = std::max(2, static_cast<int>(std::fabs(sweep) / 10) + 1);
            for (int i = 0; i <= steps; ++i) {
                float a = (start + sweep * i / steps) * Pi / 180;
                pie.push_back({c.x + std::cos(a) * reach, c.y + std::sin(a) * reach});
            }
            // The pie is not convex past 180 degrees: draw it as triangles clipped one by one.
            std::vector<Vector2> tris;
            for (size_t i = 1; i + 1 < pie.size(); ++i) {
                std::vector<Vector2> tri{pie[0], pie[i], pie[i + 1]};
                if (!fillClockwise) std::swap(tri[1], tri[2]);
                std::vector<Vector2> clipped = poly;
                for (int e = 0; e < 3 && !clipped.empty(); ++e) {
                    Vector2 a = tri[e], b = tri[(e + 1) % 3];
                    Vector2 n{-(b.y - a.y), b.x - a.x};
                    clipped = ClipHalfPlane(clipped, n, n.x * a.x + n.y * a.y);
                }
                for (size_t k = 1; k + 1 < clipped.size(); ++k) {
                    tris.push_back(clipped[0]);
                    tris.push_back(clipped[k]);
                    tris.push_back(clipped[k + 1]);
                }
            }
            for (auto& v : tris) v = ctx.ToPixels(Rotate(v, p.center, p.angle));
            if (col.a > 0) ctx.gfx.FillTriangles(tris, col);
            return;
        }
    }
    ToPixels(ctx, poly, p.center, p.angle);
    // A fill of zero leaves no points, so nothing is filled, but the outline below is still drawn.
    if (poly.size() >= 3 && col.a > 0) ctx.gfx.FillPolygon(poly, col);
    if (outlineWidth > 0 && outlineColor.a > 0) {
        // Built afresh because poly may have been clipped by the fill and is already in target
        // pixels; the outline follows the whole shape.
        std::vector<Vector2> outline = ShapeOutline(shape, r, cornerRadius * p.scale);
        ToPixels(ctx, outline, p.center, p.angle);
        ctx.gfx.DrawPolyline(outline, outlineWidth * p.scale, outlineColor, true);
    }
}

void Image::Serialize(Archive& ar) {
    Graphic::Serialize(ar);
    ar.Field("sprite", sprite);
    // Enums pass through an int because Field takes a reference: it may read the value or replace
    // it, so it is cast back afterwards. The same v is loaded anew for each enum.
    int v = static_cast<int>(type);
    ar.Field("type", v);
    type = static_cast<Type>(v);
    v = static_cast<int>(fillMethod);
    ar.Field("fillMethod", v);
    fillMethod = static_cast<FillMethod>(v);
    ar.Field("fillOrigin", fillOrigin);
    ar.Field("fillAmount", fillAmount);
    ar.Field("fillClockwise", fillClockwise);
    ar.Field("preserveAspect", preserveAspect);
    v = static_cast<int>(shape);
    ar.Field("shape", v);
    shape = static_cast<Shape>(v);
    ar.Field("cornerRadius", cornerRadius);
    ar.Field("outlineColor", outlineColor);
    ar.Field("outlineWidth", outlineWidth);
}

void Text::OnDraw(UiDrawContext& ctx) {
    auto* rt = rectTransform();
    if (!rt || text.empty()) return;
    Placement p = Place(rt);
    Color col = DrawColor();
    if (col.a <= 0) return;
    // The font size is rounded to whole pixels and kept at 1 or more: size 14 at scale 1.5 gives
    // 21.
    int px = std::max(1, static_cast<int>(std::lround(fontSize * p.scale)));
    const Rect& r = p.screen;
    // Alignment counts row by row, three to a row, and anchors below uses the same order.
    // MiddleRight is 5, so col3 = 2 and row = 1: the right edge at mid height, with anchors[5].
    int a = static_cast<int>(alignment);
    int col3 = a % 3, row = a / 3;  // row 0 upper (screen y max)
    Vector2 at{col3 == 0   ? r.x
               : col3 == 1 ? r.center().x
                           : r.xMax(),
               row == 0   ? r.yMax()
               : row == 1 ? r.center().y
                          : r.y};
    static const Gfx::TextAnchor anchors[9] = {
        Gfx::TextAnchor::TopLeft,    Gfx::TextAnchor::Top,    Gfx::TextAnchor::TopRight,
        Gfx::TextAnchor::Left,       Gfx::TextAnchor::Center, Gfx::TextAnchor::Right,
        Gfx::TextAnchor::BottomLeft, Gfx::TextAnchor::Bottom, Gfx::TextAnchor::BottomRight};
    const bool bold = fontStyle == FontStyle::Bold;
    if (!offsets.empty()) {
        std::vector<Vector2> pixels;
        pixels.reserve(offsets.size());
        // Offsets are canvas units with y up, so they are scaled and y is negated for the target.
        for (Vector2 o : offsets) pixels.push_back({o.x * p.scale, -o.y * p.scale});
        ctx.gfx.DrawTextGlyphs(text, ctx.ToPixels(at), px, col, anchors[a], pixels, bold);
        return;
    }
    ctx.gfx.DrawText(text, ctx.ToPixels(at), px, col, anchors[a], wrap ? r.width : 0, bold);
}

namespace {
// Starts of the text's characters (UTF-8 code points other than '\n'), in bytes.
std::vector<size_t> CharacterStarts(const std::string& text) {
    std::vector<size_t> starts;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // Bytes of the form 10xxxxxx continue a character and are skipped. In "aé\nb" the starts
        // are 0, 1 and 4.
        if ((c & 0xC0) == 0x80 || c == '\n') continue;
        starts.push_back(i);
    }
    return starts;
}
}  // namespace

int Text::characterCount() const {
    return static_cast<int>(CharacterStarts(text).size());
}

bool Text::IsCharacterVisible(int i) const {
    auto starts = CharacterStarts(text);
    if (i < 0 || i >= static_cast<int>(starts.size())) return false;
    // One byte is enough, since the blanks tested for are single-byte characters. Each call scans
    // the whole text again.
    const char c = text[starts[static_cast<size_t>(i)]];
    return c != ' ' && c != '\t' && c != '\r';
}

// Must be called again after text changes, as nothing else resizes the offsets. Until it has been
// called, SetCharacterOffset has no effect; with an empty text the list stays empty and the label
// counts as having no offsets.
void Text::ForceMeshUpdate() {
    offsets.assign(static_cast<size_t>(characterCount()), Vector2{});
}

void Text::SetCharacterOffset(int i, Vector2 offset) {
    if (i >= 0 && i < static_cast<int>(offsets.size())) offsets[static_cast<size_t>(i)] = offset;
}

Vector2 Text::CharacterOffset(int i) const {
    return i >= 0 && i < static_cast<int>(offsets.size()) ? offsets[static_cast<size_t>(i)] : Vector2{};
}

void Text::Serialize(Archive& ar) {
    Graphic::Serialize(ar);
    ar.Field("text", text);
    ar.Field("fontSize", fontSize);
    int v = static_cast<int>(alignment);
    ar.Field("alignment", v);
    // OnDraw uses the alignment as an index into nine anchors, so a stored number outside 0 to 8
    // must not get through.
    alignment = static_cast<Alignment>(std::clamp(v, 0, 8));
    ar.Field("wrap", wrap);
    int style = static_cast<int>(fontStyle);
    ar.Field("fontStyle", style);
    fontStyle = style == 1 ? FontStyle::Bold : FontStyle::Normal;
}

}  // namespace Engine::UI
