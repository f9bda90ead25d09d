/*
 * Sets the banner strip's height, chooses whether the canvas scales by width or by height, and
 * stretches a backing band up to the top of the reserved area. Awake does the first two and
 * registers a listener that repeats all three when the screen layout changes. The band waits for
 * Start, since its size depends on the strip's screen rectangle and the canvas scale.
 */
#include "game/ui/BannerAreaCanvas.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Serialize.h"
#include "engine/platform/Application.h"
#include "engine/platform/Screen.h"
#include "engine/ui/Canvas.h"

namespace Plume {

ENGINE_REGISTER_TYPE(BannerAreaCanvas)

void BannerAreaCanvas::Awake() {
    Apply();
    relayout.Listen([this] {
        Apply();
        FitBacking();
    });
}

void BannerAreaCanvas::Start() {
    FitBacking();
}

void BannerAreaCanvas::FitBacking() {
    auto* backing = bannerBackingTr.get();
    auto* canvas = GetComponent<Engine::UI::Canvas>();
    if (!backing || !canvas) return;
    Engine::UI::Canvas::ForceUpdateCanvases();
    const float scale = canvas->scaleFactor();
    // Written as a negation so that NaN is turned away along with zero and negatives before the
    // division.
    if (!(scale > 0)) return;
    // ReservedTop is in screen pixels, sizeDelta in canvas units: 400 pixels at scale 2 give 200.
    backing->sizeDelta = {backing->sizeDelta.x, ReservedTop() / scale};
    backing->ApplyLayout();
}

int BannerAreaCanvas::StripHeight() const {
    int height = normalHeight;
    const Engine::RuntimePlatform p = Engine::Application::platform();
    // The home indicator sits under the banner on iPhones (a page's bottom inset is one too); the
    // desktop editor mimics them.
    if (p == Engine::RuntimePlatform::IPhonePlayer || p == Engine::RuntimePlatform::LinuxEditor ||
        p == Engine::RuntimePlatform::WebGLPlayer)
        height += static_cast<int>(Engine::Screen::safeArea().y);
    return height;
}

float BannerAreaCanvas::ReservedTop() const {
    float top = 0;
    if (auto* strip = bannerAreaImageTr.get(); strip && strip->gameObject()->activeInHierarchy()) {
        Engine::UI::Canvas::ForceUpdateCanvases();
        top = strip->ScreenRect().yMax();
    }
    float scale = 1;
    if (auto* canvas = GetComponent<Engine::UI::Canvas>()) scale = canvas->scaleFactor();
    // With normalHeight 160 and an inset of 68, a strip of 228 units standing on the screen's
    // bottom reaches 456 pixels at scale 2, above the banner's 68 + 320 = 388. At scale 0.5 the
    // banner's 148 beats the strip's 114.
    return std::max(top, Engine::Screen::safeArea().y + normalHeight * scale);
}

void BannerAreaCanvas::Apply() {
    if (auto* strip = bannerAreaImageTr.get()) {
        const float height = static_cast<float>(StripHeight());
        strip->sizeDelta = {strip->sizeDelta.x, height};
    }
    if (auto* scaler = GetComponent<Engine::UI::CanvasScaler>()) {
        const float w = static_cast<float>(Engine::Screen::width());
        const float h = static_cast<float>(Engine::Screen::height());
        // A screen squatter than the reference matches height: 1334 / 750 is about 1.78, so 1024
        // by 1366 (1.33) gives 1, and 1170 by 2532 (2.16) gives 0.
        const bool matchHeight =
            w > 0 && h / w < static_cast<float>(ScreenHeight) / static_cast<float>(ScreenWidth);
        scaler->matchWidthOrHeight = matchHeight ? 1.0f : 0.0f;
    }
}

void BannerAreaCanvas::Serialize(Engine::Archive& ar) {
    Behaviour::Serialize(ar);
    ar.Field("ScreenHeight", ScreenHeight);
    ar.Field("ScreenWidth", ScreenWidth);
    ar.Field("bannerAreaImageTr", bannerAreaImageTr);
    ar.Field("normalHeight", normalHeight);
    ar.Field("bannerBackingTr", bannerBackingTr);
}

}  // namespace Plume
