#include "game/ui/WorldFraming.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneManager.h"
#include "engine/core/Transform.h"
#include "engine/platform/Screen.h"
#include "engine/render/Renderers.h"

namespace Plume {

WorldFraming::Result WorldFraming::Frame(const Engine::Rect& usable, const Engine::Rect& playArea,
                                         float screenWidth, float screenHeight) {
    Result r{5, playArea.center()};
    if (usable.width <= 0 || usable.height <= 0 || playArea.width <= 0 || playArea.height <= 0 ||
        screenHeight <= 0)
        return r;
    const float ppu = std::min(usable.width / playArea.width, usable.height / playArea.height);
    r.orthographicSize = screenHeight / (2 * ppu);
    // Centred across; standing on the usable rectangle's bottom, so the pits sit on the banner's
    // ground and the room a taller screen leaves goes to the sky.
    const float x = (usable.center().x - screenWidth / 2) / ppu;
    const float y = (usable.y + playArea.height * ppu / 2 - screenHeight / 2) / ppu;
    r.cameraPosition = {playArea.center().x - x, playArea.center().y - y};
    return r;
}

void WorldFraming::Apply(Engine::Camera& camera, const Engine::Rect& usable, const Engine::Rect& playArea) {
    Result r = Frame(usable, playArea, static_cast<float>(Engine::Screen::width()),
                     static_cast<float>(Engine::Screen::height()));
    camera.orthographicSize = r.orthographicSize;
    Engine::Vector3 p = camera.transform()->position();
    camera.transform()->setPosition({r.cameraPosition.x, r.cameraPosition.y, p.z});
}

Engine::Rect WorldFraming::ToScreen(const Engine::Camera& camera, const Engine::Rect& world) {
    Engine::Vector3 a = camera.WorldToScreenPoint({world.x, world.y, 0});
    Engine::Vector3 b = camera.WorldToScreenPoint({world.xMax(), world.yMax(), 0});
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
}

Engine::Rect WorldFraming::WorldBounds(Engine::GameObject* root, std::string_view skipName,
                                       Engine::GameObject* skipRoot) {
    bool any = false;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    auto add = [&](Engine::Vector3 p) {
        if (!any) {
            x0 = x1 = p.x;
            y0 = y1 = p.y;
            any = true;
        }
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    };
    std::vector<Engine::ShapeRenderer*> shapes =
        root ? root->GetComponentsInChildren<Engine::ShapeRenderer>()
             : Engine::SceneManager::FindObjectsOfType<Engine::ShapeRenderer>();
    for (auto* s : shapes) {
        if (!s->isActiveAndEnabled()) continue;
        Engine::Transform* t = s->transform();
        if (!skipName.empty() && s->gameObject()->name() == skipName) continue;
        if (skipRoot && (t == skipRoot->transform() || t->IsChildOf(skipRoot->transform()))) continue;
        if (s->shape == Engine::ShapeRenderer::Shape::Polygon) {
            for (auto& p : s->points) add(t->TransformPoint({p.x, p.y, 0}));
        } else {
            const float hx = s->size.x / 2,
                        hy = (s->shape == Engine::ShapeRenderer::Shape::Circle ? s->size.x : s->size.y) / 2;
            for (float sx : {-1.0f, 1.0f})
                for (float sy : {-1.0f, 1.0f}) add(t->TransformPoint({sx * hx, sy * hy, 0}));
        }
    }
    return any ? Engine::Rect{x0, y0, x1 - x0, y1 - y0} : Engine::Rect{};
}

}  // namespace Plume
