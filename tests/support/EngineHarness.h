#pragma once
#include <filesystem>
#include <string>

#include "engine/core/Runtime.h"

namespace Engine::Testing {

// Runs the engine headless at a fixed delta, frame by frame, over an assets folder of the test's
// own (a fresh temporary folder) or the shipped one; workers' expected answers land at fixed frames,
// as in a headless run. One harness at a time.
class EngineHarness {
public:
    // An empty temporary assets folder.
    EngineHarness();
    explicit EngineHarness(std::string assetsRoot);
    ~EngineHarness();

    // Writes a file under the assets folder (creating folders).
    void WriteAsset(const std::string& relative, const std::string& text) const;
    const std::string& AssetsRoot() const { return root; }
    // A scratch folder removed with the harness.
    std::string TempDir() const;

    // Runs the start-up hooks (unless turned off with SetStartupHooks) and loads the first scene.
    bool Boot(const std::string& firstScene = {});
    // Whether Boot runs the registered start-up hooks (the game's boot work); on by default.
    void SetStartupHooks(bool on);
    void Step(int frames = 1);
    // Steps until pred() or `maxFrames`; returns whether pred became true.
    template <typename P>
    bool StepUntil(P pred, int maxFrames = 600) {
        for (int i = 0; i < maxFrames; ++i) {
            if (pred()) return true;
            Step();
        }
        return pred();
    }
    float delta = 1.0f / 60.0f;

    // The shipped assets folder of this checkout.
    static std::string ShippedAssets();

private:
    std::string root;
    std::filesystem::path temp;
    bool ownsTemp = false;
};

}  // namespace Engine::Testing
