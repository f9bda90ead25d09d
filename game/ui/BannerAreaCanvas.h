#pragma once
#include "engine/core/Component.h"
#include "engine/platform/Screen.h"
#include "engine/ui/RectTransform.h"

namespace Plume {

// Sizes the strip kept free for the bottom banner and picks how the canvas scales, once on wake.
class BannerAreaCanvas : public Engine::Behaviour {
    ENGINE_TYPE(BannerAreaCanvas, Engine::Behaviour, "Plume.BannerAreaCanvas")

public:
    int ScreenHeight = 1334;
    int ScreenWidth = 750;
    Engine::Ref<Engine::UI::RectTransform> bannerAreaImageTr;
    int normalHeight = 160;
    // A band from the screen's bottom up to ReservedTop, so the strip and a banner that reaches
    // above it read as one ground under the stage (sized when the component starts).
    Engine::Ref<Engine::UI::RectTransform> bannerBackingTr;

    // The strip's height in canvas units on the running device.
    int StripHeight() const;
    // Top of what the bottom banner may cover, screen pixels: the strip's top, or the banner's
    // own top where that is higher (the strip adds the inset in pixels to canvas units).
    float ReservedTop() const;
    void Apply();
    void FitBacking();
    void Awake() override;
    void Start() override;
    void Serialize(Engine::Archive& ar) override;

private:
    Engine::ScreenLayoutListener relayout;  // fits again when the screen changes shape
};

}  // namespace Plume
