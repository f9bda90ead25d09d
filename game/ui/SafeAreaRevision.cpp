/*
 * Refits the rectangle on its own object to the current screen, at start and again when the layout
 * listener fires. Apply works in order: it cuts the safe area to the screen, letterboxes narrow
 * screens and stops there, otherwise revises for the safe area, and last limits very wide screens.
 * Later steps overwrite anchors set by earlier ones, so their order decides the result.
 */
#include "game/ui/SafeAreaRevision.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Serialize.h"
#include "engine/core/Transform.h"
#include "engine/platform/Screen.h"
#include "engine/ui/RectTransform.h"
#include "game/core/GameModel.h"

namespace Plume {

ENGINE_REGISTER_TYPE(SafeAreaRevision)

void SafeAreaRevision::Start() {
    Apply();
    relayout.Listen([this] { Apply(); });
}

void SafeAreaRevision::Apply() {
    auto* rt = GetComponent<Engine::UI::RectTransform>();
    if (!rt) return;
    const float screenW = static_cast<float>(Engine::Screen::width());
    const float screenH = static_cast<float>(Engine::Screen::height());
    if (screenW <= 0 || screenH <= 0) return;
    // A safe area reaching past the screen (or empty) would push the panel off it: cut it to the
    // screen, and take the whole screen when nothing is left.
    Engine::Rect safe = Engine::Screen::safeArea();
    {
        // For x -50 and width 1434 on a 1334 wide screen, xMax is 1384, so the edges become 0 and
        // 1334.
        const float x0 = std::clamp(safe.x, 0.0f, screenW), x1 = std::clamp(safe.xMax(), 0.0f, screenW);
        const float y0 = std::clamp(safe.y, 0.0f, screenH), y1 = std::clamp(safe.yMax(), 0.0f, screenH);
        safe = x1 > x0 && y1 > y0 ? Engine::Rect{x0, y0, x1 - x0, y1 - y0}
                                  : Engine::Rect{0, 0, screenW, screenH};
    }
    const float aspect = screenW / screenH;
    // Narrow screens get full width and the ideal height, centred. The return keeps the safe-area
    // step from replacing these anchors.
    if (aspect < GameModel::IdealAspectRate() && isLetterBox) {
        rt->anchorMin = {0, 0.5f};
        rt->anchorMax = {1, 0.5f};
        rt->pivot = {0.5f, 0.5f};
        rt->anchoredPosition = {0, 0};
        rt->sizeDelta = {0, GameModel::IdealScreenSize.y};
        return;
    }
    if (isRevisionX && (safe.width != screenW || safe.height != screenH)) {
        if (revisionType == SafeAreaRevisionType::Anchor) {
            const float w = static_cast<float>(Engine::Screen::displayWidth());
            const float h = static_cast<float>(Engine::Screen::displayHeight());
            if (w > 0 && h > 0) {
                // Anchors are fractions of the display size: a left edge of 141 on 2532 gives
                // 0.0557.
                rt->anchorMin = {safe.x / w, safe.y / h};
                rt->anchorMax = {(safe.x + safe.width) / w, (safe.y + safe.height) / h};
            }
        } else {
            const float h = safe.height / screenH;
            if (h > 0) {
                if (isFit) {
                    rt->anchorMin = rt->anchorMax = {0.5f, 1};
                    // Dividing by h cancels the scale set below: on 2532x1170 with a safe height
                    // of 1107, h is 0.946, and a height of 792.7 scaled by h is 750 again.
                    rt->sizeDelta = {GameModel::IdealScreenSize.y / screenH * screenW / h,
                                     GameModel::IdealScreenSize.y / h};
                } else {
                    // Half the difference of the two shares is taken off each side: 0.9462 for the
                    // height and 0.8886 for the width give m = 0.0288.
                    const float m = (h - safe.width / screenW) * 0.5f;
                    rt->anchorMin = {m, 0};
                    rt->anchorMax = {1 - m, 1};
                }
                rt->pivot = {0.5f, 1};
                transform()->setLocalScale({h, h, h});
            }
        }
    }
    // Replaces the anchors, pivot and size from the step above, but a scale set there stays.
    if (aspect > GameModel::MaxAspectRate()) {
        rt->anchorMin = rt->anchorMax = {0.5f, 0.5f};
        rt->pivot = {0.5f, 0.5f};
        rt->anchoredPosition = {0, 0};
        rt->sizeDelta = GameModel::MaxScreenSize;
    }
}

void SafeAreaRevision::Serialize(Engine::Archive& ar) {
    Behaviour::Serialize(ar);
    int type = static_cast<int>(revisionType);
    ar.Field("revisionType", type);
    // A stored number other than 1 becomes Scale, so an unknown value cannot leave the enum out of
    // range.
    revisionType = type == 1 ? SafeAreaRevisionType::Anchor : SafeAreaRevisionType::Scale;
    ar.Field("isRevisionX", isRevisionX);
    ar.Field("isFit", isFit);
    ar.Field("isLetterBox", isLetterBox);
}

}  // namespace Plume
