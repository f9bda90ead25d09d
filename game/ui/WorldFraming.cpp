/*
 * Works out an orthographic camera's size and position from a world rectangle and a screen
 * rectangle, and measures what the scene draws. Frame is pure arithmetic on its arguments; Apply
 * feeds it the current screen size and writes the result to the camera. ToScreen goes the other
 * way, from world to pixels, so it reflects a framing only once Apply has run. WorldBounds is
 * independent of the camera.
 */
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
    // The fallback for empty rectangles or a screen without height: centred on the play area, with
    // no division by zero.
    Result r{5, playArea.center()};
    if (usable.width <= 0 || usable.height <= 0 || playArea.width <= 0 || playArea.height <= 0 ||
        screenHeight <= 0)
        return r;
    // Pixels per world unit; the tighter axis decides. A 10 x 10 area in a usable 1000 x 1600
    // gives min(100, 160) = 100, and a 2000 pixel high screen then has orthographic size 2000 /
    // 200 = 10.
    const float ppu = std::min(usable.width / playArea.width, usable.height / playArea.height);
    r.orthographicSize = screenHeight / (2 * ppu);
    // Centred across; standing on the usable rectangle's bottom, so the pits sit on the banner's
    // ground and the room a taller screen leaves goes to the sky.
    const float x = (usable.center().x - screenWidth / 2) / ppu;
    // Continuing with usable.y = 200: (200 + 500 - 1000) / 100 = -3, so the camera sits 3 units
    // above the area's centre and the area's bottom edge lands on pixel 200.
    const float y = (usable.y + playArea.height * ppu / 2 - screenHeight / 2) / ppu;
    r.cameraPosition = {playArea.center().x - x, playArea.center().y - y};
    return r;
}

void WorldFraming::Apply(Engine::Camera& camera, const Engine::Rect& usable, const Engine::Rect& playArea) {
    Result r = Frame(usable, playArea, static_cast<float>(Engine::Screen::width()),
                     static_cast<float>(Engine::Screen::height()));
    camera.orthographicSize = r.orthographicSize;
    Engine::Vector3 p = camera.transform()->position();
    // The depth is kept; framing moves the camera in x and y alone.
    camera.transform()->setPosition({r.cameraPosition.x, r.cameraPosition.y, p.z});
}

Engine::Rect WorldFraming::ToScreen(const Engine::Camera& camera, const Engine::Rect& world) {
    Engine::Vector3 a = camera.WorldToScreenPoint({world.x, world.y, 0});
    Engine::Vector3 b = camera.WorldToScreenPoint({world.xMax(), world.yMax(), 0});
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
}

Engine::Rect WorldFraming::WorldBounds(Engine::GameObject* root,
                                       std::initializer_list<std::string_view> skipNames,
                                       Engine::GameObject* skipRoot) {
    bool any = false;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    auto add = [&](Engine::Vector3 p) {
        // The first point seeds all four limits; starting from zero would pull the world origin
        // into the bounds.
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
    auto skipped = [&](const Engine::Component* c) {
        const Engine::Transform* t = c->transform();
        // A name leaves out just the object that bears it, not its children; skipRoot leaves out
        // its whole subtree.
        for (std::string_view name : skipNames)
            if (c->gameObject()->name() == name) return true;
        return skipRoot && (t == skipRoot->transform() || t->IsChildOf(skipRoot->transform()));
    };
    auto box = [&](const Engine::Transform* t, Engine::Vector2 centre, Engine::Vector2 half) {
        // All four corners are transformed, because under a rotation any of them can be the
        // outermost.
        for (float sx : {-1.0f, 1.0f})
            for (float sy : {-1.0f, 1.0f})
                add(t->TransformPoint({centre.x + sx * half.x, centre.y + sy * half.y, 0}));
    };
    std::vector<Engine::ShapeRenderer*> shapes =
        root ? root->GetComponentsInChildren<Engine::ShapeRenderer>()
             : Engine::SceneManager::FindObjectsOfType<Engine::ShapeRenderer>();
    for (auto* s : shapes) {
        if (!s->isActiveAndEnabled() || skipped(s)) continue;
        Engine::Transform* t = s->transform();
        if (s->shape == Engine::ShapeRenderer::Shape::Polygon) {
            for (auto& p : s->points) add(t->TransformPoint({p.x + s->offset.x, p.y + s->offset.y, 0}));
        } else {
            // A circle's diameter is size.x on both axes; its size.y is ignored.
            const float hy = (s->shape == Engine::ShapeRenderer::Shape::Circle ? s->size.x : s->size.y) / 2;
            box(t, s->offset, {s->size.x / 2, hy});
        }
    }
    std::vector<Engine::SpriteRenderer*> pictures =
        root ? root->GetComponentsInChildren<Engine::SpriteRenderer>()
             : Engine::SceneManager::FindObjectsOfType<Engine::SpriteRenderer>();
    for (auto* p : pictures) {
        if (!p->isActiveAndEnabled() || skipped(p)) continue;
        if (Engine::Sprite* sprite = p->sprite.get()) {
            const Engine::Vector2 b = sprite->bounds(), pivot = sprite->pivot();
            // The box is centred away from the pivot: bounds 2 x 4 with pivot (0.5, 0) give centre
            // (0, 2) and half size (1, 2).
            box(p->transform(), {(0.5f - pivot.x) * b.x, (0.5f - pivot.y) * b.y}, {b.x / 2, b.y / 2});
        } else if (!p->texture.empty()) {
            box(p->transform(), {0, 0}, {p->size.x / 2, p->size.y / 2});
        }
    }
    return any ? Engine::Rect{x0, y0, x1 - x0, y1 - y0} : Engine::Rect{};
}

}  // namespace Plume
