#pragma once
#include <initializer_list>
#include <string_view>

#include "engine/base/Math.h"
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"

namespace Plume {

// Frames the world camera so that the play area (a world rectangle the stages are designed in)
// fits, as large as it can, inside the usable part of the screen (the safe area above the banner
// strip), centred across and standing on its bottom. See docs/UI.md.
struct WorldFraming {
    struct Result {
        float orthographicSize;
        Engine::Vector2 cameraPosition;  // x, y of the camera
    };
    // `usable` in screen pixels (origin bottom-left); `playArea` in world units.
    static Result Frame(const Engine::Rect& usable, const Engine::Rect& playArea, float screenWidth,
                        float screenHeight);
    static void Apply(Engine::Camera& camera, const Engine::Rect& usable, const Engine::Rect& playArea);
    // A world rectangle as screen pixels through the camera.
    static Engine::Rect ToScreen(const Engine::Camera& camera, const Engine::Rect& world);
    // Bounds of the active shapes and pictures drawn under `root` (every root of the loaded scenes
    // when null), in world units, leaving out objects named in `skipNames` and what lies under
    // `skipRoot`; empty when there are none.
    static Engine::Rect WorldBounds(Engine::GameObject* root,
                                    std::initializer_list<std::string_view> skipNames = {},
                                    Engine::GameObject* skipRoot = nullptr);
};

}  // namespace Plume
