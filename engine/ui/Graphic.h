#pragma once
#include <string>
#include <vector>

#include "engine/base/Math.h"
#include "engine/gfx/Renderer.h"
#include "engine/render/Sprite.h"
#include "engine/ui/UIBehaviour.h"

namespace Engine::UI {

// What a graphic needs to draw: the target and the screen's height (screen space is y up, the
// target y down).
struct UiDrawContext {
    Gfx::Renderer& gfx;
    float screenHeight;
    // A screen rectangle (origin bottom-left) as target pixels (origin top-left).
    Rect ToPixels(const Rect& screen) const {
        return {screen.x, screenHeight - screen.y - screen.height, screen.width, screen.height};
    }
    Vector2 ToPixels(Vector2 screen) const { return {screen.x, screenHeight - screen.y}; }
};

// Something a canvas draws in its element's rectangle. raycastTarget makes it catch pointers (and
// block what lies below it).
class Graphic : public UIBehaviour {
    ENGINE_TYPE(Graphic, UIBehaviour, "Engine.UI.Graphic")

public:
    Color color = Color::white();
    bool raycastTarget = true;
    // Multiplied into color when drawing; set by selectables for their pressed/disabled look.
    Color tint = Color::white();

    Color DrawColor() const {
        return {color.r * tint.r, color.g * tint.g, color.b * tint.b, color.a * tint.a};
    }
    virtual void OnDraw(UiDrawContext&) {}
    void Serialize(Archive& ar) override;
};

// A picture (a PNG under the assets folder, or a run-time sprite) or, without one, a drawn shape,
// optionally filled only in part.
class Image : public Graphic {
    ENGINE_TYPE(Image, Graphic, "Engine.UI.Image")

public:
    enum class Type { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };
    enum class FillMethod { Horizontal = 0, Vertical = 1, Radial90 = 2, Radial180 = 3, Radial360 = 4 };
    enum class Shape { Rectangle = 0, RoundedRectangle = 1, Ellipse = 2 };

    std::string sprite;  // path under the assets folder; empty draws the shape in color
    // Run time only: drawn in place of `sprite` while it (and its texture) lives.
    Ref<Sprite> overrideSprite;
    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    // Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top. Radial: 0 bottom, 1 right, 2 top, 3 left.
    int fillOrigin = 0;
    float fillAmount = 1;  // 0..1, used when type is Filled
    bool fillClockwise = true;
    bool preserveAspect = false;
    Shape shape = Shape::Rectangle;
    float cornerRadius = 0;  // canvas units, RoundedRectangle
    Color outlineColor = Color::clear();
    float outlineWidth = 0;  // canvas units

    void OnDraw(UiDrawContext& ctx) override;
    void Serialize(Archive& ar) override;
};

// A label drawn with the engine's font (VL Gothic: Latin and Japanese).
class Text : public Graphic {
    ENGINE_TYPE(Text, Graphic, "Engine.UI.Text")

public:
    // Where the text sits in its rectangle; the horizontal part also aligns wrapped lines.
    enum class Alignment {
        UpperLeft = 0,
        UpperCenter,
        UpperRight,
        MiddleLeft,
        MiddleCenter,
        MiddleRight,
        LowerLeft,
        LowerCenter,
        LowerRight
    };

    std::string text;
    int fontSize = 14;  // canvas units per em
    Alignment alignment = Alignment::UpperLeft;
    bool wrap = true;  // break lines at the rectangle's width
    // Normal = 0, Bold = 1 (the heavier stroke of the face).
    enum class FontStyle { Normal = 0, Bold = 1 };
    FontStyle fontStyle = FontStyle::Normal;

    Text() { raycastTarget = false; }
    void OnDraw(UiDrawContext& ctx) override;
    void Serialize(Archive& ar) override;

    // Per-character offsets, for letters that move on their own. Characters are the text's UTF-8
    // code points without its line breaks. While offsets are set, the label breaks lines at '\n'
    // only (no word wrap) and draws each character at its place plus its offset (canvas units, y up).
    int characterCount() const;
    // Whether character i shows ink (not a space).
    bool IsCharacterVisible(int i) const;
    // Fresh offsets: one per character, all zero (the text may have changed).
    void ForceMeshUpdate();
    // Out-of-range indexes are ignored.
    void SetCharacterOffset(int i, Vector2 offset);
    Vector2 CharacterOffset(int i) const;
    // Back to drawing the text whole.
    void ClearCharacterOffsets() { offsets.clear(); }
    bool HasCharacterOffsets() const { return !offsets.empty(); }

private:
    std::vector<Vector2> offsets;
};

// Clips what its element's children draw (and where they catch pointers) to its rectangle.
class RectMask2D : public UIBehaviour {
    ENGINE_TYPE(RectMask2D, UIBehaviour, "Engine.UI.RectMask2D")
};

}  // namespace Engine::UI
