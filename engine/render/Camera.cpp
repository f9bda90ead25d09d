/*
 * Turns the camera's position, orthographicSize and drawing surface into a mapping between world
 * units and pixels. The pixel size comes from the target texture or the screen; PixelsPerUnit and
 * HalfExtents derive from it, and the point conversions and WorldView build on those. Nothing is
 * cached, so a changed size or position shows in the next call.
 */
#include "engine/render/Camera.h"

#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Serialize.h"
#include "engine/platform/Screen.h"
#include "engine/render/Renderers.h"

namespace Engine {

ENGINE_REGISTER_TYPE(Camera)

Camera* Camera::main() {
    Camera* first = nullptr;
    for (Camera* c : SceneManager::FindObjectsOfType<Camera>()) {
        if (!c->isActiveAndEnabled()) continue;
        // A tagged camera ends the search at once; an untagged one is only remembered, as a tagged
        // one may still follow.
        if (c->CompareTag("MainCamera")) return c;
        if (!first) first = c;
    }
    return first;
}

int Camera::pixelWidth() const {
    RenderTexture* rt = targetTexture.get();
    return rt ? rt->width() : Screen::width();
}

int Camera::pixelHeight() const {
    RenderTexture* rt = targetTexture.get();
    return rt ? rt->height() : Screen::height();
}

float Camera::PixelsPerUnit() const {
    float h = static_cast<float>(pixelHeight());
    // 750 pixels with orthographicSize 5 give 750 / 10 = 75; a size of zero or less gives 1
    // instead of dividing by it.
    return orthographicSize > 0 ? h / (2 * orthographicSize) : 1;
}

Vector2 Camera::HalfExtents() const {
    const int w = pixelWidth(), h = pixelHeight();
    float aspect = h > 0 ? static_cast<float>(w) / h : 1;
    return {orthographicSize * aspect, orthographicSize};
}

bool Camera::Render() {
    return RenderSystem::RenderCamera(*this);
}

Rect Camera::WorldView() const {
    Vector3 c = transform()->position();
    Vector2 e = HalfExtents();
    return {c.x - e.x, c.y - e.y, 2 * e.x, 2 * e.y};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    Vector3 c = transform()->position();
    float ppu = PixelsPerUnit();
    // The camera's own position lands in the middle of the surface, hence the added half width and
    // height.
    return {(world.x - c.x) * ppu + pixelWidth() / 2.0f, (world.y - c.y) * ppu + pixelHeight() / 2.0f,
            world.z - c.z};
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
    Vector3 c = transform()->position();
    float ppu = PixelsPerUnit();
    return {(screen.x - pixelWidth() / 2.0f) / ppu + c.x, (screen.y - pixelHeight() / 2.0f) / ppu + c.y,
            c.z + screen.z};
}

void Camera::Serialize(Archive& ar) {
    Behaviour::Serialize(ar);
    ar.Field("orthographicSize", orthographicSize);
    ar.Field("backgroundColor", backgroundColor);
    ar.Field("clear", clear);
    ar.Field("depth", depth);
    ar.Field("cullingMask", cullingMask);
}

}  // namespace Engine
