#pragma once
#include "engine/base/Math.h"
#include "engine/core/Component.h"

namespace Sdk {

// Keeps its panel (a rectangle under a screen-space canvas) on the screen's safe area: the anchors
// follow the safe area's share of the screen, and are set again whenever the screen or its safe
// area changes. A safe area reaching outside the screen is cut to it.
class SafeAreaCanvas : public Engine::Behaviour {
    ENGINE_TYPE(SafeAreaCanvas, Engine::Behaviour, "Sdk.SafeAreaCanvas")

public:
    // Which edges follow the safe area (the others stay at the screen's edge).
    bool conformX = true;
    bool conformY = true;

    // The anchors for a safe area on a screen of that size: min in x, y and max in width, height.
    static Engine::Rect AnchorsFor(Engine::Rect safeArea, float screenWidth, float screenHeight,
                                   bool conformX, bool conformY);
    void Refresh();
    void Start() override;
    void LateUpdate() override;
    void Serialize(Engine::Archive& ar) override;

private:
    Engine::Rect lastSafe{-1, -1, -1, -1};
    int lastWidth = -1, lastHeight = -1;
};

}  // namespace Sdk
