/*
 * Ties one Runtime lifetime to one object: a constructor makes a fresh temporary folder, points
 * the config at an assets root and initializes the runtime, and the destructor shuts the runtime
 * down before it deletes the folder. Booting and stepping forward to Runtime's static functions,
 * so the object itself holds just paths and the frame delta. The dispatcher's reproducible mode is
 * switched on and off with the same lifetime.
 */
#include "tests/support/EngineHarness.h"

#include <cstdlib>
#include <fstream>
#include <random>

#include "engine/base/Log.h"
#include "engine/rx/MainThreadDispatcher.h"

namespace Engine::Testing {
namespace fs = std::filesystem;

namespace {
fs::path MakeTemp() {
    std::random_device rd;
    fs::path p = fs::temp_directory_path() / ("plume-test-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(p);
    return p;
}
}  // namespace

EngineHarness::EngineHarness() : temp(MakeTemp()), ownsTemp(true) {
    // root lies inside temp, so the destructor's removal of temp takes the assets along.
    root = (temp / "assets").string();
    fs::create_directories(root);
    RuntimeConfig config;
    config.assetsRoot = root;
    Log::SetInfoToStderr(false);
    Runtime::Initialize(config);
    Rx::MainThreadDispatcher::SetReproducible(true);
}

EngineHarness::EngineHarness(std::string assetsRoot)
    : root(std::move(assetsRoot)), temp(MakeTemp()), ownsTemp(true) {
    RuntimeConfig config;
    config.assetsRoot = root;
    Log::SetInfoToStderr(false);
    Runtime::Initialize(config);
    Rx::MainThreadDispatcher::SetReproducible(true);
}

EngineHarness::~EngineHarness() {
    Runtime::Shutdown();
    Rx::MainThreadDispatcher::SetReproducible(false);
    // With an error_code, remove_all reports a failed removal here; a filesystem_error thrown out
    // of a destructor would end the process.
    std::error_code ec;
    if (ownsTemp) fs::remove_all(temp, ec);
}

void EngineHarness::WriteAsset(const std::string& relative, const std::string& text) const {
    fs::path p = fs::path(root) / relative;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

std::string EngineHarness::TempDir() const {
    return (temp / "scratch").string();
}

void EngineHarness::SetStartupHooks(bool on) {
    Runtime::SetStartupHooksEnabled(on);
}

bool EngineHarness::Boot(const std::string& firstScene) {
    return Runtime::Boot(firstScene);
}

void EngineHarness::Step(int frames) {
    for (int i = 0; i < frames; ++i) Runtime::Step(delta);
}

std::string EngineHarness::ShippedAssets() {
    if (const char* src = std::getenv("PLUME_SOURCE_DIR")) return std::string(src) + "/assets";
    return "assets";
}

}  // namespace Engine::Testing
