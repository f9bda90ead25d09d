#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/rx/Observable.h"
#include "engine/rx/Unit.h"
#include "engine/ui/Graphic.h"

namespace Plume {

// The full-screen "loading" cover shown between scenes, with a row of dots that runs by itself
// while the view is up. While it shows it takes every touch: nothing under it (the title, the
// stage) can be tapped through it.
class LoadingView : public Engine::Behaviour {
    ENGINE_TYPE(LoadingView, Engine::Behaviour, "Plume.LoadingView")

public:
    Engine::Ref<Engine::UI::Text> loadingAnimationText;
    // Seconds per dot step of the self-running animation.
    float dotInterval = 0.5f;

    // Shows the view until HideLoading.
    void ShowLoading();
    void HideLoading();
    // Shows the view for loadingTime seconds (rounded up to 0.5 s steps), then hides it and
    // reports once.
    Engine::Rx::Observable<Engine::Rx::Unit> ShowLoading(float loadingTime);
    static std::string GetPointCountToString(int count);
    int PointCount() const { return pointCount; }

    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void OnDestroy() override;
    void Serialize(Engine::Archive& ar) override;

private:
    void SetPointCount(int count);
    int pointCount = 1;
    float dotTime = 0;
    bool timed = false;  // the timed show drives the dots itself
    int captureId = 0;
};

}  // namespace Plume
