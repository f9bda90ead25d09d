#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"

namespace Examples {

// The asset-bundle screen: downloads the sample bundles (common, stages, scenes/bonus) through
// Zelk's AssetLoader with a progress bar, then shows an asset of each in turn: common's texture
// images/wood.png, stages' template BonusStage02 placed in the world, and the scene BonusRoom of
// scenes/bonus (whose stage and crates come from the other two). Each view stays 4 seconds; the
// chips choose one. Standard output, one JSON line each:
//   {"progress":P}                                       each tenth of the whole download reached
//   {"bundle":"common","state":"downloaded|cached|failed","bytes":N[,"error":"Timeout"]}
//   {"shown":"common","asset":"images/wood.png","kind":"texture","width":64,"height":64}
//   {"shown":"stages","asset":"BonusStage02","kind":"template","objects":N}
//   {"shown":"scenes/bonus","asset":"BonusRoom","kind":"scene","objects":N}
class BundleDemo : public Engine::Behaviour {
    ENGINE_TYPE(BundleDemo, Engine::Behaviour, "Examples.BundleDemo")

public:
    static constexpr const char* Bundles[] = {"common", "stages", "scenes/bonus"};
    static constexpr float SecondsPerView = 4;

    Engine::Ref<Engine::Camera> worldCamera;
    Engine::Ref<Engine::GameObject> loadingPanel;
    Engine::Ref<Engine::UI::Text> serverText;
    Engine::Ref<Engine::UI::Image> progressBar;  // filled horizontally
    Engine::Ref<Engine::UI::Text> progressText;
    std::vector<Engine::Ref<Engine::UI::Image>> bundleBars;  // one per bundle, in order
    std::vector<Engine::Ref<Engine::UI::Text>> bundleStates;
    Engine::Ref<Engine::GameObject> showcasePanel;
    Engine::Ref<Engine::UI::Text> showingText;
    Engine::Ref<Engine::UI::Text> assetText;
    std::vector<Engine::Ref<Engine::UI::Button>> chips;  // one per bundle
    Engine::Ref<Engine::UI::Image> woodImage;

    // Shows only this bundle's asset (no turns); -1: every one in turn.
    static void SetFixedView(int index);
    // Headless runs without a frame limit: quit this many frames after the assets are shown (0: never).
    static void SetQuitAfterShownFrames(int frames);
    // Whether every bundle was downloaded and every asset shown.
    static bool Succeeded();

    void Start() override;
    void Update() override;
    void Serialize(Engine::Archive& ar) override;

private:
    void Download(size_t index);
    void ShowProgress();
    void LoadAssets();
    void AssetReady();
    void Show(int index);
    void Fail(const std::string& why);

    std::vector<float> progress;
    std::vector<int64_t> sizes;
    int shownTenths = -1;
    int assetsReady = 0;
    bool showing = false;
    bool failed = false;
    int view = -1;
    float viewTime = 0;
    int shownFrames = 0;
    Engine::Ref<Engine::GameObject> stage;
    std::vector<Engine::Ref<Engine::GameObject>> roomRoots;
    Engine::Ref<Engine::Camera> roomCamera;
};

}  // namespace Examples
