/*
 * Plays a tour of four steps in which two users load the same pictures through one
 * reference-counting loader and then give their handles back. Start initializes the asset loader,
 * Begin loads the bundle and has the loaders built, and Step does one step per call. Loads finish
 * in callbacks, and `busy` keeps Update from moving on until they have. `first` and `second` own
 * the handles, while `firstTextures` only watches the textures, which is how a released picture is
 * noticed.
 */
#include "examples/loaders/LoaderDemo.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "engine/base/Time.h"
#include "engine/bundle/AssetBundle.h"
#include "engine/core/Serialize.h"
#include "engine/platform/Application.h"
#include "engine/render/Sprite.h"
#include "examples/common/ExampleOutput.h"
#include "lib/assetbundle/AssetBundleException.h"
#include "lib/assetbundle/AssetLoader.h"

namespace Examples {

ENGINE_REGISTER_TYPE(LoaderDemo)

namespace {
using namespace Zelk::AssetBundle;
using Engine::Texture2D;

bool quitAfterTour = false;
bool failed = false;
constexpr size_t NameCount = std::size(LoaderDemo::Names);
const char* const StepCaptions[] = {
    "1 of 4 \u00b7 a first user loads the three names at once",
    "2 of 4 \u00b7 a second user loads them again: the same pictures, shared",
    "3 of 4 \u00b7 the first user gives its handles back: the pictures stay",
    "4 of 4 \u00b7 the second gives its back: the last handles release each picture",
};

// Whether a name comes from `source`: "bundle:images/wood" comes from "bundle".
IfThenElseLoader<Texture2D>::Predicate SourceIs(std::string source) {
    return [prefix = source + ":"](const std::string& name) { return name.starts_with(prefix); };
}

// The leaf loaders know paths only: this one hands them the name after its source.
ResourceLoaderPtr<Texture2D> WithoutSource(ResourceLoaderPtr<Texture2D> leaf) {
    // Cuts at the first colon: in "bundle:images/wood" it is at 6, and substr(7) gives
    // "images/wood". A name without one passes unchanged.
    auto path = [](const std::string& name) {
        const size_t colon = name.find(':');
        return colon == std::string::npos ? name : name.substr(colon + 1);
    };
    return ResourceLoader::Create<Texture2D>(
        [leaf, path](const std::string& name) { return leaf->LoadAsync(path(name)); },
        [leaf, path](const std::string& name) { return leaf->Load(path(name)); });
}

}  // namespace

void LoaderDemo::SetQuitAfterTour(bool quit) {
    quitAfterTour = quit;
}
// True as long as Fail has not been called since Start, so it is to be read after the run.
bool LoaderDemo::Succeeded() {
    return !failed;
}

void LoaderDemo::Start() {
    failed = false;
    if (compositionText)
        compositionText->text =
            "ToRefCountLoader( If(resources:, ResourcesDirLoader, If(streaming:, CreateFromAssetLoader, "
            "ResourceLoaderFromAssetBundle)) )";
    busy = true;
    // The callbacks may come after this component is destroyed; `self` then gives null and they do
    // nothing.
    Engine::Ref<LoaderDemo> self(this);
    AssetLoader::Initialize(
        [self] {
            if (LoaderDemo* demo = self.get()) demo->Begin();
        },
        [self](const AssetBundleException& e) {
            if (LoaderDemo* demo = self.get())
                demo->Fail(std::string("the manifest: ") + ToString(e.GetErrorType()));
        });
}

// The bundle common from the streaming-assets folder, held by this screen for its bundle leaf,
// then the tour.
void LoaderDemo::Begin() {
    busy = true;
    Engine::Ref<LoaderDemo> self(this);
    AssetLoader::LoadAsObservable<Engine::AssetBundle>("common").Subscribe(
        [self](Engine::AssetBundle* common) {
            LoaderDemo* demo = self.get();
            if (!demo) return;
            // Marks one load of common that must be matched by one UnloadAsset, in the last step
            // or in OnDestroy.
            demo->holdingCommon = true;
            demo->MakeLoaders(common);
            // Step counts up first, so -1 makes the tour begin at 0.
            demo->step = -1;
            // Cleared before Step, because Step starts a load that sets it again.
            demo->busy = false;
            demo->Step();
        },
        [self](std::exception_ptr error) {
            if (LoaderDemo* demo = self.get()) demo->Fail("the bundle common: " + AssetErrorKind(error));
        });
}

// `common` must stay loaded while the bundle leaf is in use; each tour calls this again with the
// bundle it has just loaded. The source is tested on the full name, resources first, then
// streaming, and whatever matches neither goes to the bundle leaf. The prefix is cut off only
// below these tests.
void LoaderDemo::MakeLoaders(Engine::AssetBundle* common) {
    // One leaf loader per source; each takes the picture's path ("images/wood").
    auto fromBundle = std::make_shared<ResourceLoaderFromAssetBundle<Texture2D>>(common);
    auto fromStreamingAssets = ResourceLoader::CreateFromAssetLoader<Texture2D>("common");
    auto fromResources = std::make_shared<ResourcesDirLoader<Texture2D>>("");
    // The screen's loader: the name's source routes it, and each picture is shared by its users
    // until the last handle goes.
    pictureLoader = ResourceLoader::ToRefCountLoader<Texture2D>(ResourceLoader::If<Texture2D>(
        SourceIs("resources"), WithoutSource(fromResources),
        ResourceLoader::If<Texture2D>(SourceIs("streaming"), WithoutSource(fromStreamingAssets),
                                      WithoutSource(fromBundle))));
}

// The caller keeps `step` below 3, since it is counted up and then used as the index of the four
// captions. The two loading steps report from their callbacks, the other two at once.
void LoaderDemo::Step() {
    ++step;
    stepTime = 0;
    if (stepText) stepText->text = StepCaptions[step];
    switch (step) {
        case 0:
            return Load(true, "load");
        case 1:
            return Load(false, "share");
        case 2:
            GiveBack(first);
            return Report("give");
        case 3: {
            GiveBack(second);
            // The screen's own hold on the bundle goes after the handles, and clearing the flag
            // keeps OnDestroy from giving it back twice.
            if (holdingCommon) AssetLoader::UnloadAsset("common", false, true);
            holdingCommon = false;
            Report("release");
            bool released = true;
            for (const auto& texture : firstTextures) released = released && !texture.get();
            const bool commonLoaded = Engine::AssetBundle::FindLoaded("common") != nullptr;
            PrintJsonLine({{"released", released}, {"commonLoaded", commonLoaded}});
            if (!released || commonLoaded) Fail("a picture or its bundle outlived the last handle");
            if (quitAfterTour) Engine::Application::Quit();
            return;
        }
    }
}

// `name` is kept as a pointer until the load ends, so it must outlive it; Step passes string
// literals.
void LoaderDemo::Load(bool firstUser, const char* name) {
    busy = true;
    Engine::Ref<LoaderDemo> self(this);
    const std::vector<std::string> names(std::begin(Names), std::end(Names));
    ResourceLoader::LoadAsync<Texture2D>(pictureLoader, names)
        .Subscribe(
            [self, firstUser, name](const Handles& handles) {
                LoaderDemo* demo = self.get();
                if (!demo) {
                    // With the screen gone no one would own these handles, so they are given back
                    // here; otherwise the pictures would stay counted.
                    for (const auto& h : handles)
                        if (h) h->Dispose();
                    return;
                }
                (firstUser ? demo->first : demo->second) = handles;
                if (firstUser) {
                    demo->firstTextures.clear();
                    for (const auto& h : handles) demo->firstTextures.emplace_back(h ? h->Value() : nullptr);
                }
                // Cleared before Report, since Report may call Fail, which sets it to stop the
                // tour; the other order would undo that.
                demo->busy = false;
                demo->Report(name);
            },
            [self](std::exception_ptr error) {
                if (LoaderDemo* demo = self.get())
                    demo->Fail("loading the pictures: " + AssetErrorKind(error));
            });
}

// Clearing the list makes a second call do nothing, as when OnDestroy follows a finished tour.
void LoaderDemo::GiveBack(Handles& handles) {
    for (const auto& h : handles)
        if (h) h->Dispose();
    handles.clear();
}

void LoaderDemo::Report(const char* stepName) {
    for (size_t i = 0; i < NameCount; ++i) {
        // Each term is 0 or 1: both users holding gives 2, the second alone 0 + 1 = 1. The size
        // checks matter because GiveBack empties the lists.
        const int handles = (i < first.size() && first[i]) + (i < second.size() && second[i]);
        Texture2D* texture = i < firstTextures.size() ? firstTextures[i].get() : nullptr;
        nlohmann::ordered_json line{{"step", stepName}, {"name", Names[i]}, {"handles", handles}};
        if (texture) {
            line["width"] = texture->width();
            line["height"] = texture->height();
        }
        line["alive"] = texture != nullptr;
        // Compares addresses, so it is true only when both users got the very same texture object.
        if (step == 1) line["sameAsFirst"] = i < second.size() && second[i] && second[i]->Value() == texture;
        PrintJsonLine(line);
        if (!texture && handles > 0) Fail(std::string(Names[i]) + " did not load");

        if (i < pictures.size() && pictures[i]) {
            Engine::UI::Image* picture = pictures[i].get();
            // A new sprite is made only when the texture differs from the one shown, so repeated
            // reports of a picture keep its sprite.
            if (!texture) {
                picture->overrideSprite = {};
            } else if (!picture->overrideSprite || picture->overrideSprite->texture() != texture) {
                texture->filterMode = Engine::FilterMode::Point;  // a pixel picture, drawn large
                picture->overrideSprite = Engine::Ref<Engine::Sprite>(Engine::Sprite::Create(texture));
            }
            picture->color = texture ? Engine::Color{1, 1, 1, 1} : Engine::Color{1, 1, 1, 0};
        }
        if (i < handleTexts.size() && handleTexts[i])
            handleTexts[i]->text = handles == 1 ? "1 handle" : std::to_string(handles) + " handles";
        if (i < stateTexts.size() && stateTexts[i]) {
            std::string state = !texture    ? (i == 2 ? "released: the resource is unloaded"
                                                      : "released: the bundle common is unloaded")
                                : step == 1 ? "both users hold the same picture"
                                            : "loaded";
            if (texture && i == 1 && firstTextures.size() > 0 && firstTextures[0].get() == texture)
                state += "\nthe same texture as the bundle's";
            stateTexts[i]->text = state;
        }
    }
}

void LoaderDemo::Fail(const std::string& why) {
    failed = true;
    std::fprintf(stderr, "zelk-example-loaders: %s\n", why.c_str());
    if (stepText) stepText->text = "stopped: " + why;
    step = 100;  // no further steps
    // Update returns at once while this is set, so the tour neither goes on nor starts over and
    // the message stays.
    busy = true;
    if (quitAfterTour) Engine::Application::Quit();
}

void LoaderDemo::Update() {
    if (busy) return;
    // Time counts only while nothing is loading, so a slow load does not shorten how long its step
    // is seen.
    stepTime += Engine::Time::deltaTime();
    if (stepTime < SecondsPerStep) return;
    if (step < 3)
        Step();
    else
        Begin();  // windowed: the tour again
}

// The handles go first, then the loader, and last the bundle its leaf reads from.
void LoaderDemo::OnDestroy() {
    GiveBack(first);
    GiveBack(second);
    if (pictureLoader) pictureLoader->Dispose();
    if (holdingCommon) AssetLoader::UnloadAsset("common", false, true);
}

// Holds the screen's references only; the tour's own state is built by Start and Begin. Entry i of
// each list belongs to Names[i], and Report skips entries that are missing.
void LoaderDemo::Serialize(Engine::Archive& ar) {
    Behaviour::Serialize(ar);
    ar.Field("compositionText", compositionText);
    ar.Field("stepText", stepText);
    ar.Field("pictures", pictures);
    ar.Field("handleTexts", handleTexts);
    ar.Field("stateTexts", stateTexts);
}

}  // namespace Examples
