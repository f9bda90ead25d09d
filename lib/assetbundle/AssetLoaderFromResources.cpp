/*
 * Serves loads from the engine's resources folder, with no bundles, manifest or reference counts
 * behind them. Both asset loads build a path and pass it to LoadResources, which polls the request
 * each frame and, on a miss, starts over with the next variant path until the variants run out and
 * the error callback hears Null. Scenes go straight to the scene manager and are polled the same
 * way. Initialize and Download complete inside the call, while manifest and bundle requests fail
 * there with Null.
 */
#include "lib/assetbundle/AssetLoaderFromResources.h"

#include <fmt/format.h>

#include "engine/base/CallbackGuard.h"
#include "engine/base/PathRules.h"
#include "engine/core/Resources.h"
#include "lib/assetbundle/AssetBundleLog.h"
#include "lib/assetbundle/AssetLoader.h"

namespace Zelk::AssetBundle {

namespace {
// The label goes in as a function, so its string is built only if RunGuarded asks for it.
template <typename F>
void Guarded(F&& f, const char* who) {
    Engine::RunGuarded(std::forward<F>(f), [who] { return std::string(who); });
}
}  // namespace

// The bundle name serves as a folder: "ui/shop" and "icon" load "ui/shop/icon". The auto-unload
// flag and the retry handler are ignored, as no bundle is held and no download can be retried.
void AssetLoaderFromResources::Load(const std::string& bundle, const std::string& assetName, bool,
                                    const AssetType& type, AssetCompletedDelegate completed,
                                    ErrorDelegate error, RetryHandlingDelegate) {
    LoadResources(fmt::format("{}/{}", bundle, assetName), type, std::move(completed), std::move(error), 0);
}

// Here the bundle name is the whole path; its last segment is not repeated as an asset name.
void AssetLoaderFromResources::Load(const std::string& bundle, bool, const AssetType& type,
                                    AssetCompletedDelegate completed, ErrorDelegate error,
                                    RetryHandlingDelegate) {
    LoadResources(bundle, type, std::move(completed), std::move(error), 0);
}

// Gives the path to try after `path`, moving the variant suffix one segment to the right each
// time. With variant "hd" at index 0, "ui/shop" gives "ui.hd/shop", then "ui/shop.hd", then
// "ui/shop" again with nextIndex 1, from where the next variant begins. The path itself carries
// the state between calls.
std::string AssetLoaderFromResources::NextVariantPath(const std::string& path, const std::string& variant,
                                                      int index, int& nextIndex) {
    std::vector<std::string> segments;
    for (size_t start = 0;;) {
        const size_t slash = path.find('/', start);
        segments.push_back(
            path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    for (size_t i = 0; i < segments.size(); ++i) {
        if (const size_t dot = segments[i].find('.'); dot != std::string::npos) {
            // Going on to the next segment lets that one take the suffix in this same pass.
            segments[i].resize(dot);  // this segment's suffix goes
            continue;
        }
        // A suffix further right means this segment had its turn already, so it stays plain.
        bool laterHasDot = false;
        for (size_t j = i + 1; j < segments.size(); ++j)
            laterHasDot = laterHasDot || segments[j].find('.') != std::string::npos;
        if (!laterHasDot) {
            segments[i] += "." + variant;
            break;
        }
    }
    std::string joined;
    for (size_t i = 0; i < segments.size(); ++i) joined += (i ? "/" : "") + segments[i];
    // No dot left means the suffix has passed the last segment, so this variant is used up.
    nextIndex = joined.find('.') == std::string::npos ? index + 1 : index;
    return joined;
}

void AssetLoaderFromResources::LoadResources(const std::string& path, const AssetType& type,
                                             AssetCompletedDelegate completed, ErrorDelegate error,
                                             int variantIndex) {
    // A path from outside must stay inside the resources folder.
    if (!CheckName(path, error)) return;
    // Raised only once the name is accepted, and lowered once per attempt: by the poll when the
    // request is done, or by the cleanup when a release ends the watch first.
    ++loadingCount;
    auto request = Engine::Resources::LoadAsync(path);
    Engine::Ref<AssetLoaderFromResources> self(this);
    WatchEachFrame(
        [self, request, path, type, completed, error, variantIndex] {
            if (!request->IsDone()) return false;
            // Lowered before any callback runs, so a callback no longer sees this load as pending;
            // a further variant raises it again.
            --loadingCount;
            // A whole bundle cannot come from resources, so such a request counts as a miss. So
            // does an asset of another type, which then moves on to the variants.
            Engine::Object* result = type.wholeBundle ? nullptr : type.cast(request->asset());
            if (result) {
                if (completed) Guarded([&] { completed(result); }, "an asset callback");
                AssetBundleLog::Succeeded(path);
                return true;
            }
            const auto& variants = AssetLoader::Variants();
            AssetLoaderFromResources* loader = self.get();
            // Without variants the first miss is final. The loader is checked too, since the next
            // attempt needs it alive.
            if (loader && variants && variantIndex < int(variants->size())) {
                int next = variantIndex;
                const std::string candidate =
                    NextVariantPath(path, (*variants)[size_t(variantIndex)], variantIndex, next);
                loader->LoadResources(candidate, type, completed, error, next);
                return true;
            }
            AssetBundleLog::Error("Null", path);
            if (error)
                Guarded([&] { error(AssetBundleException(ErrorType::Null)); },
                        "an asset-bundle error callback");
            return true;
        },
        error, [] { --loadingCount; });
}

void AssetLoaderFromResources::LoadScene(const std::string&, const std::string& sceneName,
                                         Engine::LoadSceneMode sceneMode, SceneCompletedDelegate completed,
                                         ErrorDelegate error) {
    // The bundle name plays no part; the scene is found by its own name.
    auto op = Engine::SceneManager::LoadSceneAsync(sceneName, sceneMode);
    WatchEachFrame(
        [op, sceneName, completed, error] {
            if (!op->IsDone()) return false;
            if (op->Failed()) {
                Fail(error, ErrorType::Null, "Null", sceneName);
            } else if (completed) {
                Guarded([&] { completed(Engine::SceneManager::GetSceneByName(sceneName)); },
                        "a scene callback");
            }
            return true;
        },
        error);
}

void AssetLoaderFromResources::UnloadScene(const std::string&, const std::string& sceneName,
                                           bool isUnloadScene, std::function<void()> completed) {
    // With no bundle hold to drop, there is nothing to do unless the scene itself should go, and
    // `completed` is not called.
    if (!isUnloadScene) return;
    auto op = Engine::SceneManager::UnloadSceneAsync(sceneName);
    WatchEachFrame([op, completed] {
        if (!op->IsDone()) return false;
        if (completed) Guarded(completed, "an UnloadScene callback");
        return true;
    });
}

void AssetLoaderFromResources::LoadManifest(const std::string& url, BundleCompletedDelegate,
                                            ErrorDelegate error) {
    Fail(error, ErrorType::Null, "Null", url);
}

void AssetLoaderFromResources::LoadCustomManifest(const std::string& url, ManifestCompletedDelegate,
                                                  ErrorDelegate error) {
    Fail(error, ErrorType::Null, "Null", url);
}

void AssetLoaderFromResources::LoadBundle(const RecordPtr& record, BundleCompletedDelegate,
                                          ErrorDelegate error) {
    Fail(error, ErrorType::Null, "Null", record->AssetBundleName());
}

// Replaces the core's start entirely: no manifest is fetched and the error callback is never used.
void AssetLoaderFromResources::Initialize(std::function<void()> completed, ErrorDelegate) {
    if (completed) Guarded(completed, "an Initialize callback");
}

// Nothing needs fetching, so it reports completion at once. The returned record is null, and
// callers must not rely on one.
AssetLoaderBase::RecordPtr AssetLoaderFromResources::Download(const std::string&,
                                                              std::function<void()> completed, ErrorDelegate,
                                                              RetryHandlingDelegate) {
    if (completed) Guarded(completed, "a Download callback");
    return nullptr;
}

// ReleaseInstance names the base class's Release explicitly, so the call does not come back to
// this override.
void AssetLoaderFromResources::Release(const AssetBundleException& cause) {
    ReleaseInstance<AssetLoaderFromResources>(cause);
}

}  // namespace Zelk::AssetBundle
