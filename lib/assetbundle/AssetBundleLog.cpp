#include "lib/assetbundle/AssetBundleLog.h"

#include <memory>

#include "engine/core/Runtime.h"

namespace Zelk::AssetBundle {

namespace {
// Never destroyed at exit: its destructor talks to the log viewer, which may be gone by then.
std::unique_ptr<ZelkDebug>& Channel() {
    // Only the holder lives until exit; the channel inside it is still destroyed by Clear() and by
    // the resetter.
    static auto* channel = new std::unique_ptr<ZelkDebug>();
    return *channel;
}
const bool resetterRegistered = [] {
    Engine::Runtime::RegisterResetter([] { Channel().reset(); });
    return true;
}();
}  // namespace

// The reference is good until Clear() or an engine reset destroys the channel, so it should not be
// kept.
ZelkDebug& AssetBundleLog::Debug() {
    auto& c = Channel();
    if (!c) c = std::make_unique<ZelkDebug>(LogName, true);
    return *c;
}

std::string AssetBundleLog::Output() {
    return Channel() ? Channel()->Output() : std::string();
}

void AssetBundleLog::Succeeded(std::string_view bundle, const std::optional<std::string>& asset,
                               bool isAlreadyLoaded) {
    if (asset)
        Format(isAlreadyLoaded ? "Load Cached: {0} - {1}" : "Load Succeeded: {0} - {1}", bundle, *asset);
    else
        Format(isAlreadyLoaded ? "Load cached: {0}" : "Load Succeeded: {0}", bundle);
}

void AssetBundleLog::Error(std::string_view error, std::string_view bundle,
                           const std::optional<std::string>& asset) {
    if (asset)
        Error(fmt::format("{}: {} - {}", error, bundle, *asset));
    else
        Error(fmt::format("{}: {}", error, bundle));
}

void AssetBundleLog::AddLine() {
    Debug().AddLine();
}

void AssetBundleLog::Clear() {
    Channel().reset();
}

}  // namespace Zelk::AssetBundle
