#pragma once
#include <vector>

#include "engine/base/Math.h"
#include "engine/core/Component.h"
#include "engine/render/Camera.h"

namespace Engine::Gfx {
class Renderer;
}

namespace Engine::UI {

class Graphic;

enum class RenderMode { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1 };

// Root of an interface drawn in screen space over every camera's picture. Its rectangle is the
// screen divided by the scale factor (from a CanvasScaler on the same object, else 1); canvases draw
// in sortingOrder, then in the order they were found, and their elements in hierarchy order (a
// parent before its children). A canvas below another canvas is part of that one.
class Canvas : public Behaviour {
    ENGINE_TYPE(Canvas, Behaviour, "Engine.UI.Canvas")

public:
    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    // The camera named for ScreenSpaceCamera; screen-space maths do not need it.
    Ref<Camera> worldCamera;
    int sortingOrder = 0;

    bool isRootCanvas() const;
    // The outermost canvas this one belongs to (itself when it is a root).
    Canvas* rootCanvas() const;
    float scaleFactor() const;
    // Screen size in canvas units.
    Vector2 CanvasSize() const;

    // Places every root canvas and lays out its elements (before raycasts and drawing).
    static void ForceUpdateCanvases();
    // Active, enabled root canvases in drawing order.
    static std::vector<Canvas*> RootCanvasesInDrawOrder();

    void Awake() override;
    void Serialize(Archive& ar) override;

private:
    friend class RectTransform;
    void ApplyRootLayout();
};

// Chooses the canvas's scale factor from the screen size.
class CanvasScaler : public Behaviour {
    ENGINE_TYPE(CanvasScaler, Behaviour, "Engine.UI.CanvasScaler")

public:
    enum class ScaleMode { ConstantPixelSize = 0, ScaleWithScreenSize = 1 };
    ScaleMode uiScaleMode = ScaleMode::ConstantPixelSize;
    // ConstantPixelSize: canvas units per screen pixel.
    float scaleFactor = 1;
    // ScaleWithScreenSize: the design resolution and how much the height (1) rather than the width
    // (0) decides the scale, blended logarithmically.
    Vector2 referenceResolution{800, 600};
    float matchWidthOrHeight = 0;

    float ComputeScaleFactor(float screenWidth, float screenHeight) const;
    void Serialize(Archive& ar) override;
};

// One graphic as drawn this frame: what the event system raycasts against.
struct DrawnGraphic {
    Graphic* graphic;
    Rect clip;  // screen pixels, origin bottom-left; the whole screen when unclipped
};

// Every visible graphic of every canvas, in drawing order (the last is the topmost).
std::vector<DrawnGraphic> CollectGraphics();
// Draws every canvas into the target (registered as the render system's screen pass).
void DrawCanvases(Gfx::Renderer& gfx, int width, int height);

}  // namespace Engine::UI
