#pragma once
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Graphic.h"
#include "lib/assetbundle/ResourceLoader.h"

namespace Examples {

// The resource-loader screen: the picture images/wood from three sources through one composed
// loader. The part of a name before ':' picks the source ("bundle:images/wood" from the loaded
// bundle common, "streaming:images/wood" through AssetLoader from the streaming-assets folder,
// "resources:images/wood" from the built-in resources); a reference-counting loader over the
// three shares each picture between its users. A tour of four steps, one every 2 seconds:
//   load     a first user loads the three names at once
//   share    a second user loads them again: the same pictures, two handles each
//   give     the first user gives its handles back: the pictures stay
//   release  the second gives its back: the last handles unload the bundle and the resource
// Standard output, one JSON line per step and picture:
//   {"step":"load","name":"bundle:images/wood","handles":1,"width":64,"height":64,"alive":true}
// ("share" adds "sameAsFirst"); after the last step {"released":true|false}. Windowed, the tour
// starts again; headless runs without a frame limit quit after it.
class LoaderDemo : public Engine::Behaviour {
    ENGINE_TYPE(LoaderDemo, Engine::Behaviour, "Examples.LoaderDemo")

public:
    static constexpr const char* Names[] = {"bundle:images/wood", "streaming:images/wood",
                                            "resources:images/wood"};
    static constexpr float SecondsPerStep = 2;

    Engine::Ref<Engine::UI::Text> compositionText;
    Engine::Ref<Engine::UI::Text> stepText;
    std::vector<Engine::Ref<Engine::UI::Image>> pictures;  // one per name, in order
    std::vector<Engine::Ref<Engine::UI::Text>> handleTexts;
    std::vector<Engine::Ref<Engine::UI::Text>> stateTexts;

    // Headless runs without a frame limit: quit after the tour (else it starts again).
    static void SetQuitAfterTour(bool quit);
    // Whether every step so far held what it shows.
    static bool Succeeded();

    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void Serialize(Engine::Archive& ar) override;

private:
    using Handles = Zelk::AssetBundle::ResourceHandles<Engine::Texture2D>;

    void Begin();
    void MakeLoaders(Engine::AssetBundle* common);
    void Step();
    void Load(bool firstUser, const char* step);
    void Report(const char* step);
    void GiveBack(Handles& handles);
    void Fail(const std::string& why);

    std::shared_ptr<Zelk::AssetBundle::RefCountLoader<Engine::Texture2D>> pictureLoader;
    bool holdingCommon = false;  // this screen's own hold of the bundle common
    Handles first, second;       // the two users' handles, in the order of Names
    std::vector<Engine::Ref<Engine::Texture2D>> firstTextures;
    int step = -1;
    bool busy = false;
    float stepTime = 0;
};

}  // namespace Examples
