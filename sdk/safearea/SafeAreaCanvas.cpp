/*
 * Turns the screen's safe area into anchors for the RectTransform on the same object, as fractions
 * of the screen's size. Start applies them once; after that LateUpdate compares the screen with
 * the values Refresh stored and calls it again only when something differs.
 */
#include "sdk/safearea/SafeAreaCanvas.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Serialize.h"
#include "engine/platform/Screen.h"
#include "engine/ui/RectTransform.h"

namespace Sdk {

ENGINE_REGISTER_TYPE(SafeAreaCanvas)

Engine::Rect SafeAreaCanvas::AnchorsFor(Engine::Rect safe, float w, float h, bool conformX, bool conformY) {
    if (w <= 0 || h <= 0) return {0, 0, 1, 1};
    float x0 = std::clamp(safe.x, 0.0f, w), x1 = std::clamp(safe.x + safe.width, 0.0f, w);
    float y0 = std::clamp(safe.y, 0.0f, h), y1 = std::clamp(safe.y + safe.height, 0.0f, h);
    // An empty or inverted safe area is no guide: keep the whole screen.
    if (x1 <= x0 || y1 <= y0) return {0, 0, 1, 1};
    Engine::Rect r{0, 0, 1, 1};
    if (conformX) {
        // The width field carries the right edge, not a size: a safe area from 100 to 900 on a
        // screen 1000 wide gives x 0.1 and width 0.9.
        r.x = x0 / w;
        r.width = x1 / w;
    }
    if (conformY) {
        r.y = y0 / h;
        r.height = y1 / h;
    }
    return r;
}

void SafeAreaCanvas::Refresh() {
    auto* rt = GetComponent<Engine::UI::RectTransform>();
    // Returns before the new values are stored, so LateUpdate still sees the difference and tries
    // again.
    if (!rt) return;
    lastSafe = Engine::Screen::safeArea();
    lastWidth = Engine::Screen::width();
    lastHeight = Engine::Screen::height();
    Engine::Rect a = AnchorsFor(lastSafe, static_cast<float>(lastWidth), static_cast<float>(lastHeight),
                                conformX, conformY);
    rt->anchorMin = {a.x, a.y};
    rt->anchorMax = {a.width, a.height};
    rt->sizeDelta = {0, 0};
    rt->anchoredPosition = {0, 0};
    rt->ApplyLayout();
}

void SafeAreaCanvas::Start() {
    Refresh();
}

void SafeAreaCanvas::LateUpdate() {
    if (!(Engine::Screen::safeArea() == lastSafe) || Engine::Screen::width() != lastWidth ||
        Engine::Screen::height() != lastHeight)
        Refresh();
}

void SafeAreaCanvas::Serialize(Engine::Archive& ar) {
    Behaviour::Serialize(ar);
    ar.Field("conformX", conformX);
    ar.Field("conformY", conformY);
}

}  // namespace Sdk
