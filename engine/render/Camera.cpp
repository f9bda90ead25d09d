#include "engine/render/Camera.h"

#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Serialize.h"
#include "engine/platform/Screen.h"

namespace Engine {

ENGINE_REGISTER_TYPE(Camera)

Camera* Camera::main() {
    Camera* first = nullptr;
    for (Camera* c : SceneManager::FindObjectsOfType<Camera>()) {
        if (!c->isActiveAndEnabled()) continue;
        if (c->CompareTag("MainCamera")) return c;
        if (!first) first = c;
    }
    return first;
}

float Camera::PixelsPerUnit() const {
    float h = static_cast<float>(Screen::height());
    return orthographicSize > 0 ? h / (2 * orthographicSize) : 1;
}

Vector2 Camera::HalfExtents() const {
    float aspect = Screen::height() > 0 ? static_cast<float>(Screen::width()) / Screen::height() : 1;
    return {orthographicSize * aspect, orthographicSize};
}

Rect Camera::WorldView() const {
    Vector3 c = transform()->position();
    Vector2 e = HalfExtents();
    return {c.x - e.x, c.y - e.y, 2 * e.x, 2 * e.y};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    Vector3 c = transform()->position();
    float ppu = PixelsPerUnit();
    return {(world.x - c.x) * ppu + Screen::width() / 2.0f, (world.y - c.y) * ppu + Screen::height() / 2.0f,
            world.z - c.z};
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
    Vector3 c = transform()->position();
    float ppu = PixelsPerUnit();
    return {(screen.x - Screen::width() / 2.0f) / ppu + c.x, (screen.y - Screen::height() / 2.0f) / ppu + c.y,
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
