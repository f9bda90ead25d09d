/*
 * Tracks one bundle from its request to its unload. Callers wait in two listener lists,
 * LoadCompleted or Error empties both, and the reference count decides when the bundle goes. Both
 * methods detach the list they are about to call, so a listener can re-enter the record. Release
 * and TotalProgress walk the dependency graph with explicit stacks. Dependencies are set only at
 * construction, from records that already exist, so the graph has no cycle and both walks end.
 */
#include "lib/assetbundle/CachedAssetBundleData.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <unordered_map>

#include "engine/base/Log.h"
#include "engine/base/PathRules.h"
#include "lib/assetbundle/AssetBundleConfig.h"
#include "lib/assetbundle/AssetBundleLog.h"

namespace Zelk::AssetBundle {

namespace {

// A throwing listener must not stop the others, nor leave the record half changed.
template <typename F, typename... A>
void CallEach(const std::string& bundleName, const char* what, std::vector<F>& listeners, const A&... args) {
    for (F& listener : listeners) {
        // Register hands its delegate over unchecked when the bundle is loaded; calling an empty
        // std::function would throw and be logged as a listener failure.
        if (!listener) continue;
        try {
            listener(args...);
        } catch (const std::exception& e) {
            Engine::Log::Errorf("bundle '{}': {} listener threw: {}", bundleName, what, e.what());
            AssetBundleLog::Error(fmt::format("{} listener threw: {}", what, e.what()), bundleName);
        } catch (...) {
            Engine::Log::Errorf("bundle '{}': {} listener threw", bundleName, what);
            AssetBundleLog::Error(fmt::format("{} listener threw", what), bundleName);
        }
    }
}

// The configuration is asked for on each call, so an extension configured later applies to
// existing records too: "Chara/Face" gives "chara/face", then "chara/face.bundle" once ".bundle"
// is set.
std::string FileName(const std::string& name) {
    std::string out = Engine::ToLowerAscii(name);
    if (AssetBundleConfig::Instance()) out += AssetBundleConfig::FilenameExtension();
    return out;
}

}  // namespace

// Takes no count on the dependencies. Whoever builds the record must call Register on each of
// them, or Release would give back a hold that belongs to someone else.
CachedAssetBundleData::CachedAssetBundleData(std::string assetBundleName, Records dependenciesAssets,
                                             CompletedDelegate completedEvent, ErrorDelegate errorEvent,
                                             RetryHandlingDelegate retryHandlingEvent)
    : dependencies(std::move(dependenciesAssets)),
      name(std::move(assetBundleName)),
      retryHandling(std::move(retryHandlingEvent)) {
    // Empty delegates stay out of the list, because Error reads a non-empty completedEvents as
    // someone waiting.
    if (completedEvent) completedEvents.push_back(std::move(completedEvent));
    if (errorEvent) errorEvents.push_back(std::move(errorEvent));
}

CachedAssetBundleData::CachedAssetBundleData(std::string assetBundleName, CompletedDelegate completedEvent,
                                             ErrorDelegate errorEvent,
                                             RetryHandlingDelegate retryHandlingEvent)
    : CachedAssetBundleData(std::move(assetBundleName), {}, std::move(completedEvent), std::move(errorEvent),
                            std::move(retryHandlingEvent)) {}

void CachedAssetBundleData::Register(CompletedDelegate completedEvent, ErrorDelegate errorEvent) {
    ++referenceCount;
    if (Engine::AssetBundle* b = bundle.get()) {
        std::vector<CompletedDelegate> now{std::move(completedEvent)};
        CallEach(name, "a completion", now, b);
        return;
    }
    if (completedEvent) completedEvents.push_back(std::move(completedEvent));
    if (errorEvent) errorEvents.push_back(std::move(errorEvent));
}

void CachedAssetBundleData::LoadCompleted(Engine::AssetBundle* loaded) {
    // Stored before the listeners run, so one that calls Register meanwhile is answered at once
    // instead of being queued.
    bundle = Engine::Ref<Engine::AssetBundle>(loaded);
    // Taken first: a listener may register, release or fail this record again.
    auto completed = std::move(completedEvents);
    completedEvents.clear();
    errorEvents.clear();
    CallEach(name, "a completion", completed, loaded);
}

void CachedAssetBundleData::Error(const AssetBundleException& exception) {
    isError = true;
    auto errors = std::move(errorEvents);
    errorEvents.clear();
    // Must be read before the next line empties the list.
    const bool waiting = !completedEvents.empty();
    completedEvents.clear();
    if (waiting) CallEach(name, "an error", errors, exception);
}

CachedAssetBundleData::Records CachedAssetBundleData::Release(bool unloadFlag, bool isForceRelease) {
    Records released;
    // Without this stop a repeated release would take a second count from each dependency.
    if (referenceCount <= 0) return released;
    --referenceCount;
    if (referenceCount > 0 && !isForceRelease) return released;
    referenceCount = 0;
    // Each record that reaches 0 releases its dependencies in array order, then itself (so the
    // result lists dependencies first). Walked with a stack of our own: a long chain of records,
    // each the last holder of the next, must not take the call stack with it.
    struct Frame {
        CachedAssetBundleData* record;
        size_t next;
    };
    std::vector<Frame> stack{{this, 0}};
    while (!stack.empty()) {
        Frame& top = stack.back();
        CachedAssetBundleData* r = top.record;
        if (top.next < r->dependencies.size()) {
            // The index moves on before any push, since push_back may reallocate the stack and
            // leave `top` dangling.
            CachedAssetBundleData* dep = r->dependencies[top.next++].get();
            if (dep->referenceCount <= 0) continue;
            // One count is taken even when the release is forced; force applies to the starting
            // record alone.
            if (--dep->referenceCount > 0) continue;
            stack.push_back({dep, 0});
            continue;
        }
        stack.pop_back();
        r->completedEvents.clear();
        r->errorEvents.clear();
        if (Engine::AssetBundle* b = r->bundle.get()) b->Unload(unloadFlag);
        r->bundle.reset();
        // Needs a record owned by a shared_ptr, otherwise this throws std::bad_weak_ptr.
        released.push_back(r->shared_from_this());
    }
    return released;
}

std::string CachedAssetBundleData::GetFilename(const CustomAssetBundleManifest&) const {
    return FileName(name);
}
std::string CachedAssetBundleData::GetFilename(const Engine::AssetBundleManifest&) const {
    return FileName(name);
}

float CachedAssetBundleData::TotalProgress() const {
    // Each dependency's own value is worked out once, bottom up, so a long chain of started but
    // unfinished records costs linear time and no deep recursion.
    std::unordered_map<const CachedAssetBundleData*, float> done;
    std::vector<std::pair<const CachedAssetBundleData*, bool>> stack{{this, false}};
    auto simple = [](const CachedAssetBundleData* r) -> std::optional<float> {
        if (r->IsLoadCompleted()) return 1.0f;
        if (!r->IsStartLoading) return 0.0f;
        return std::nullopt;
    };
    while (!stack.empty()) {
        auto [record, expanded] = stack.back();
        stack.pop_back();
        // Several dependents can push the same record before its value is known.
        if (done.count(record)) continue;
        if (auto v = simple(record)) {
            done[record] = *v;
            continue;
        }
        if (!expanded) {
            // The record goes back beneath its dependencies, so its second visit finds their
            // values in `done`.
            stack.push_back({record, true});
            for (const auto& dep : record->dependencies)
                if (!done.count(dep.get())) stack.push_back({dep.get(), false});
            continue;
        }
        float sum = record->Progress;
        for (const auto& dep : record->dependencies) sum += done[dep.get()];
        // With Progress 0.4 and two loaded dependencies this is (0.4 + 1 + 1) / 3 = 0.8.
        done[record] = std::clamp(sum / float(record->dependencies.size() + 1), 0.0f, 1.0f);
    }
    return done[this];
}

}  // namespace Zelk::AssetBundle
