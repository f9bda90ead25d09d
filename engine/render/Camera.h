#pragma once
#include "engine/base/Math.h"
#include "engine/core/Component.h"
#include "engine/render/RenderTexture.h"

namespace Engine {

// An orthographic camera looking down -Z at the XY plane. orthographicSize is half the view's
// height in world units; the view spans the whole screen. Screen points are pixels with the origin
// at the bottom-left, y up (z of a screen point is the distance from the camera, unused here).
class Camera : public Behaviour {
    ENGINE_TYPE(Camera, Behaviour, "Engine.Camera")

public:
    float orthographicSize = 5;
    Color backgroundColor{0.19f, 0.3f, 0.47f, 1};
    bool clear = true;
    float depth = 0;
    int cullingMask = -1;
    // Set: the camera draws into this texture (its size gives the view's aspect) and not onto
    // the screen. Run time only.
    Ref<RenderTexture> targetTexture;

    // The enabled camera tagged "MainCamera", else the first enabled camera; null when none.
    static Camera* main();

    Vector3 WorldToScreenPoint(Vector3 world) const;
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    float PixelsPerUnit() const;
    // Half extents of the view in world units.
    Vector2 HalfExtents() const;
    // The view in world units (x, y = bottom-left corner).
    Rect WorldView() const;
    // Pixels of what the camera draws: its target texture's, else the screen's.
    int pixelWidth() const;
    int pixelHeight() const;
    // Draws the camera's view now (RenderSystem::RenderCamera). False when nothing can draw.
    bool Render();

    void Serialize(Archive& ar) override;
};

}  // namespace Engine
