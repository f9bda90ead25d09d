/*
 * Downloads a fixed list of asset bundles one after another, loads one thing from each and then
 * shows the three in turn. Start prepares the loader and the download sizes, Download calls itself
 * for the next bundle as each one completes, and LoadAssets starts three loads whose callbacks
 * meet in AssetReady. From then on Update and the chips switch views through Show. A failure on
 * the way goes to Fail, which keeps the show from starting. Callbacks of the loader hold a Ref to
 * the component and do nothing to it once it is gone. Progress and results are also printed as
 * JSON lines.
 */
#include "examples/bundles/BundleDemo.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "engine/base/Time.h"
#include "engine/bundle/AssetBundle.h"
#include "engine/core/ObjectBuilder.h"
#include "engine/core/RxBinding.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Serialize.h"
#include "engine/platform/Application.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "examples/common/ExampleOutput.h"
#include "lib/assetbundle/AssetBundleUtil.h"
#include "lib/assetbundle/AssetLoader.h"

namespace Examples {

ENGINE_REGISTER_TYPE(BundleDemo)

namespace {
using namespace Zelk::AssetBundle;

// A negative value lets the views take turns; 0 or more holds that one view. These settings live
// outside the component, so they can be set before it exists.
int fixedView = -1;
// 0 means that the demo keeps running.
int quitAfterShownFrames = 0;
bool succeeded = false;
// Retries on top of the first attempt, so a bundle is tried three times at most.
constexpr int RetriesPerBundle = 2;
constexpr size_t BundleCount = std::size(BundleDemo::Bundles);
const Engine::Color ChipOn{0.95f, 0.55f, 0.24f, 1}, ChipOff{0.72f, 0.68f, 0.64f, 1};

// 1023 gives "1023 B" and 1536 gives "1.5 KB". KB is the largest unit: 5 MB reads "5120.0 KB".
std::string Bytes(int64_t bytes) {
    return bytes < 1024 ? fmt::format("{} B", bytes) : fmt::format("{:.1f} KB", bytes / 1024.0);
}

// Counts the object itself too, so one with two childless children gives 3.
int CountObjects(Engine::Transform* t) {
    int n = 1;
    for (Engine::Transform* child : t->Children()) n += CountObjects(child);
    return n;
}

// One line for each entry of BundleDemo::Bundles, in the same order, since Show uses one index for
// both.
const char* const Descriptions[] = {
    "images/wood.png, a 64\u00d764 texture",
    "the template BonusStage02, placed in the world",
    "the scene BonusRoom (stage from stages, crates from common)",
};
}  // namespace

void BundleDemo::SetFixedView(int index) {
    fixedView = index;
}
void BundleDemo::SetQuitAfterShownFrames(int frames) {
    quitAfterShownFrames = frames;
}
// True only once all the assets are ready; Start and Fail set it back.
bool BundleDemo::Succeeded() {
    return succeeded;
}

void BundleDemo::Start() {
    succeeded = false;
    // Sized before the loader starts, because its callbacks write to these by bundle index.
    progress.assign(BundleCount, 0);
    sizes.assign(BundleCount, 0);
    if (serverText)
        serverText->text = "from " + AssetBundleUtil::PlatformBaseUrl().value_or("(no server configured)");
    if (showcasePanel) showcasePanel->SetActive(false);
    for (size_t i = 0; i < chips.size() && i < BundleCount; ++i) {
        if (!chips[i]) continue;
        Engine::Rx::AddTo(chips[i]->OnClickAsObservable().Subscribe([this, i](Engine::Rx::Unit) {
            // Clicks are ignored until everything is loaded, as Show needs the assets in place.
            if (showing) Show(static_cast<int>(i));
        }),
                          this);
    }
    // The loader may answer after this component is destroyed; self.get() is then null and the
    // callbacks return early.
    Engine::Ref<BundleDemo> self(this);
    AssetLoader::Initialize(
        [self] {
            BundleDemo* demo = self.get();
            if (!demo) return;
            // What each bundle adds to the download, in the order they come (dependencies first).
            std::vector<std::string> names;
            int64_t before = 0;
            for (size_t i = 0; i < BundleCount; ++i) {
                names.push_back(Bundles[i]);
                // Asks for the size of the list so far and keeps the difference, so a shared
                // dependency is counted once. Answers of 100, 340 and 340 give sizes of 100, 240
                // and 0. A negative answer is taken as 0.
                const int64_t upTo = std::max<int64_t>(0, AssetLoader::GetDownloadSize(names));
                demo->sizes[i] = upTo - before;
                before = upTo;
            }
            demo->Download(0);
        },
        [self](const AssetBundleException& e) {
            if (BundleDemo* demo = self.get())
                demo->Fail(std::string("the manifest: ") + ToString(e.GetErrorType()));
        });
}

// Handles one bundle and moves on only from its completion callback, so dependencies are there
// before the bundles that need them. An index equal to BundleCount means that all have come.
void BundleDemo::Download(size_t index) {
    if (index == BundleCount) {
        LoadAssets();
        return;
    }
    const std::string name = Bundles[index];
    // Asked before the download starts, since the completion callback reports whether the bundle
    // was there beforehand.
    const bool cached = AssetLoader::IsAlreadyDownloaded(name);
    if (index < bundleStates.size() && bundleStates[index])
        bundleStates[index]->text = cached ? "in the cache" : "downloading";
    // Shared, so that copies of the retry delegate count together. It is new for each bundle.
    auto retries = std::make_shared<int>(0);
    Engine::Ref<BundleDemo> self(this);
    // A failed download is tried again twice, then given up (the whole library stops).
    RetryHandlingDelegate retry = [self, index, retries](
                                      const AssetBundleException& e, std::function<void()> again,
                                      std::function<void()> critical, std::function<void()>) {
        BundleDemo* demo = self.get();
        if (demo && *retries < RetriesPerBundle && index < demo->bundleStates.size() &&
            demo->bundleStates[index])
            demo->bundleStates[index]->text = fmt::format("{}: trying again", ToString(e.GetErrorType()));
        // The count goes 0, 1, 2: the first two failures call again, the third calls critical. If
        // the component is gone, there is no further attempt.
        if (demo && (*retries)++ < RetriesPerBundle)
            again();
        else
            critical();
    };
    AssetLoader::DownloadAsObservable(name, retry)
        .Subscribe(
            [self, index](float value) {
                if (BundleDemo* demo = self.get()) {
                    demo->progress[index] = value;
                    demo->ShowProgress();
                }
            },
            [self, index, name](std::exception_ptr error) {
                BundleDemo* demo = self.get();
                if (!demo) return;
                const std::string kind = AssetErrorKind(error);
                PrintJsonLine({{"bundle", name}, {"state", "failed"}, {"bytes", 0}, {"error", kind}});
                if (index < demo->bundleStates.size() && demo->bundleStates[index])
                    demo->bundleStates[index]->text = "failed: " + kind;
                // Download is not called for the next index, so the chain ends here.
                demo->Fail(name + ": " + kind);
            },
            [self, index, name, cached] {
                BundleDemo* demo = self.get();
                if (!demo) return;
                // Set to 1 whatever value was reported last, so that the sum in ShowProgress can
                // reach the full total.
                demo->progress[index] = 1;
                demo->ShowProgress();
                PrintJsonLine({{"bundle", name},
                               {"state", cached ? "cached" : "downloaded"},
                               {"bytes", cached ? 0 : demo->sizes[index]}});
                if (index < demo->bundleStates.size() && demo->bundleStates[index])
                    demo->bundleStates[index]->text =
                        cached ? "in the cache" : "downloaded, " + Bytes(demo->sizes[index]);
                demo->Download(index + 1);
            });
}

// Weighs each bundle by its bytes, not by its number: with sizes of 100 and 300, the first one
// complete gives 25%, not 50%.
void BundleDemo::ShowProgress() {
    int64_t total = 0;
    double done = 0;
    for (size_t i = 0; i < BundleCount; ++i) {
        total += sizes[i];
        done += sizes[i] * static_cast<double>(progress[i]);
        if (i < bundleBars.size() && bundleBars[i]) bundleBars[i]->fillAmount = progress[i];
    }
    bool all = true;
    for (float p : progress) all = all && p >= 1;
    // With nothing to download the total is 0, so there is no division: the share stays 0 until
    // every bundle has completed, then jumps to 1.
    const double share = total > 0 ? done / static_cast<double>(total) : (all ? 1.0 : 0.0);
    if (progressBar) progressBar->fillAmount = static_cast<float>(share);
    if (progressText)
        progressText->text = total > 0 ? fmt::format("{:.0f}%  \u00b7  {} of {}", share * 100,
                                                     Bytes(static_cast<int64_t>(done)), Bytes(total))
                                       : fmt::format("{:.0f}%  \u00b7  everything in the cache", share * 100);
    // A line at each tenth of the bytes: a bundle that arrives in one frame passes several at once,
    // and each of them is said.
    const int tenths = static_cast<int>(std::floor(share * 10 + 1e-9));
    // Going from 0.25 to 0.5 prints 0.3, 0.4 and 0.5. The small amount added above keeps a share
    // that rounding left just under a tenth from being missed. shownTenths only rises, so no tenth
    // is printed twice.
    while (shownTenths < tenths) {
        ++shownTenths;
        PrintJsonLine({{"progress", shownTenths / 10.0}});
    }
}

// Starts all three loads at once. They may finish in any order, so each one reports to AssetReady
// rather than starting the next.
void BundleDemo::LoadAssets() {
    Engine::Ref<BundleDemo> self(this);
    // Builds an error callback for one asset. The name is kept as a bare pointer, so pass string
    // literals, which live as long as the program.
    auto failed = [self](const char* what) {
        return [self, what](std::exception_ptr error) {
            if (BundleDemo* demo = self.get())
                demo->Fail(std::string("loading ") + what + " (" + AssetErrorKind(error) + ")");
        };
    };
    AssetLoader::LoadAsObservable<Engine::Texture2D>("common", "wood")
        .Subscribe(
            [self](Engine::Texture2D* texture) {
                BundleDemo* demo = self.get();
                // Without a component there is nobody to tell; with one, a missing texture counts
                // as a failure.
                if (!demo || !texture) return demo ? demo->Fail("common has no wood texture") : void();
                texture->filterMode = Engine::FilterMode::Point;  // a pixel picture, drawn large
                if (demo->woodImage)
                    demo->woodImage->overrideSprite =
                        Engine::Ref<Engine::Sprite>(Engine::Sprite::Create(texture));
                PrintJsonLine({{"shown", "common"},
                               {"asset", "images/wood.png"},
                               {"kind", "texture"},
                               {"width", texture->width()},
                               {"height", texture->height()}});
                demo->AssetReady();
            },
            failed("images/wood.png"));
    AssetLoader::LoadAsObservable<Engine::GameObject>("stages", "BonusStage02")
        .Subscribe(
            [self](Engine::GameObject* original) {
                BundleDemo* demo = self.get();
                if (!demo || !original) return demo ? demo->Fail("stages has no BonusStage02") : void();
                // The loaded object is the template; the demo places and switches a copy of it.
                // The copy stays hidden until Show picks view 1.
                Engine::GameObject* copy = Engine::Instantiate(original);
                copy->SetActive(false);
                demo->stage = Engine::Ref<Engine::GameObject>(copy);
                PrintJsonLine({{"shown", "stages"},
                               {"asset", "BonusStage02"},
                               {"kind", "template"},
                               {"objects", CountObjects(copy->transform())}});
                demo->AssetReady();
            },
            failed("BonusStage02"));
    // The bundle's scene is called BonusRoom: with the bundle loaded, the scene manager finds it.
    AssetLoader::LoadAsObservable<Engine::AssetBundle>("scenes/bonus")
        .Subscribe(
            [self](Engine::AssetBundle*) {
                // Additive, so that the demo's own scene, with this component in it, stays loaded.
                auto op = Engine::SceneManager::LoadSceneAsync("BonusRoom", Engine::LoadSceneMode::Additive);
                op->OnCompleted([self, op] {
                    BundleDemo* demo = self.get();
                    if (!demo) return;
                    Engine::Scene* room = op->scene();
                    if (op->Failed() || !room) return demo->Fail("the scene BonusRoom");
                    int objects = 0;
                    for (Engine::GameObject* root : room->GetRootGameObjects()) {
                        objects += CountObjects(root->transform());
                        // Looks at root objects only, so a camera deeper in the room would not be
                        // found. If several roots have one, the last is kept.
                        if (auto* camera = root->GetComponent<Engine::Camera>())
                            demo->roomCamera = Engine::Ref<Engine::Camera>(camera);
                        demo->roomRoots.emplace_back(root);
                        // Hidden for now: Show turns the roots on together for view 2.
                        root->SetActive(false);
                    }
                    PrintJsonLine({{"shown", "scenes/bonus"},
                                   {"asset", "BonusRoom"},
                                   {"kind", "scene"},
                                   {"objects", objects}});
                    demo->AssetReady();
                });
            },
            failed("scenes/bonus"));
}

void BundleDemo::AssetReady() {
    // Each successful load adds one, and the third opens the show. After a failure the count still
    // rises, but nothing is shown.
    if (++assetsReady < static_cast<int>(BundleCount) || failed) return;
    showing = true;
    succeeded = true;
    if (loadingPanel) loadingPanel->SetActive(false);
    if (showcasePanel) showcasePanel->SetActive(true);
    Show(fixedView >= 0 ? fixedView : 0);
}

// The index must lie between 0 and BundleCount - 1, as it picks from Bundles and Descriptions
// unchecked. The wood picture is 0, the stage 1 and the room 2.
void BundleDemo::Show(int index) {
    view = index;
    // Restarted on each switch, so a view chosen by a chip also gets its full time.
    viewTime = 0;
    if (woodImage) woodImage->gameObject()->SetActive(index == 0);
    if (Engine::GameObject* s = stage.get()) s->SetActive(index == 1);
    for (auto& root : roomRoots)
        if (Engine::GameObject* r = root.get()) r->SetActive(index == 2);
    // The room brings its own camera.
    if (worldCamera) worldCamera->setEnabled(index != 2 || !roomCamera);
    for (size_t i = 0; i < chips.size(); ++i)
        if (chips[i])
            if (auto* image = chips[i]->GetComponent<Engine::UI::Image>())
                image->color = static_cast<int>(i) == index ? ChipOn : ChipOff;
    if (showingText) showingText->text = fmt::format("{} of {}: {}", index + 1, BundleCount, Bundles[index]);
    if (assetText) assetText->text = Descriptions[index];
}

// Only the first failure is reported; later ones return at once, so the message on screen names
// the first cause.
void BundleDemo::Fail(const std::string& why) {
    if (failed) return;
    failed = true;
    succeeded = false;
    std::fprintf(stderr, "zelk-example-bundles: %s failed\n", why.c_str());
    if (progressText) progressText->text = "stopped: " + why + " failed";
    // Shown frames are counted only while showing, which a failure prevents, so a run with a frame
    // limit has to quit here.
    if (quitAfterShownFrames > 0) Engine::Application::Quit();
}

void BundleDemo::Update() {
    if (!showing) return;
    viewTime += Engine::Time::deltaTime();
    // Wraps round: after view 2 of three comes view 0.
    if (fixedView < 0 && viewTime >= SecondsPerView) Show((view + 1) % static_cast<int>(BundleCount));
    // Compared with ==, so Quit is called once, on exactly that shown frame.
    if (quitAfterShownFrames > 0 && ++shownFrames == quitAfterShownFrames) Engine::Application::Quit();
}

// Lists the references to scene objects. Run-time state such as sizes, stage and roomRoots is left
// out, because Start and the loads fill it.
void BundleDemo::Serialize(Engine::Archive& ar) {
    Behaviour::Serialize(ar);
    ar.Field("worldCamera", worldCamera);
    ar.Field("loadingPanel", loadingPanel);
    ar.Field("serverText", serverText);
    ar.Field("progressBar", progressBar);
    ar.Field("progressText", progressText);
    ar.Field("bundleBars", bundleBars);
    ar.Field("bundleStates", bundleStates);
    ar.Field("showcasePanel", showcasePanel);
    ar.Field("showingText", showingText);
    ar.Field("assetText", assetText);
    ar.Field("chips", chips);
    ar.Field("woodImage", woodImage);
}

}  // namespace Examples
