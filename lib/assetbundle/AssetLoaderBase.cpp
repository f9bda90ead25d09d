/*
 * Keeps the requested asset bundles in request order and fetches them one at a time. A request
 * makes a record, or adds a hold to the one already listed under that name, and places the records
 * of its dependencies in front of it. Once a manifest is in, two per-frame hooks run the deferred
 * requests and then start the first record that is not loaded. Answers come back through callbacks
 * that compare a run number and the record now loading, so one that outlived a release has no
 * effect on the queue. A failure holds the queue until a retry, critical or ignore choice ends it.
 */
#include "lib/assetbundle/AssetLoaderBase.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <unordered_set>

#include "engine/base/CallbackGuard.h"
#include "engine/base/Log.h"
#include "engine/base/PathRules.h"
#include "engine/base/Time.h"
#include "engine/base/Trace.h"
#include "engine/bundle/BundleCache.h"
#include "engine/core/Runtime.h"
#include "engine/core/RxBinding.h"
#include "engine/rx/FrameStreams.h"
#include "lib/assetbundle/AssetBundleConfig.h"
#include "lib/assetbundle/AssetBundleLog.h"
#include "lib/assetbundle/AssetBundleUtil.h"
#include "lib/assetbundle/AssetLoader.h"
#include "lib/assetbundle/StringExtensions.h"

namespace Zelk::AssetBundle {

namespace {

// The key form of a bundle name. The name table, the sets of names and the URLs all go through it,
// so "UI/Main" and "ui/main" mean the same record and the same address.
std::string Lower(const std::string& s) {
    return Engine::ToLowerAscii(s);
}

// Application callbacks go through here, so that one that throws does not cut short the
// bookkeeping after it. The label is handed on as a callable that captures by reference, so it is
// valid only during this call.
template <typename F>
void Guarded(F&& f, const std::string& who) {
    Engine::RunGuarded(std::forward<F>(f), [&] { return who; });
}

void TraceUnloaded(const std::string& name, bool withObjects) {
    Engine::Trace::Emit("bundleUnloaded", {{"name", name}, {"withObjects", withObjects}});
}

}  // namespace

// The list is made at the first call and never deleted. The resetter empties it instead of
// replacing it, so references handed out earlier stay valid across engine runs.
std::vector<AssetLoaderBase::Deferred>& AssetLoaderBase::ManifestLoadedEvent() {
    // Shared by every loader; those of the last engine run belong to loaders that are gone.
    static auto* deferred = [] {
        auto* d = new std::vector<Deferred>();
        Engine::Runtime::RegisterResetter([d] { d->clear(); });
        return d;
    }();
    return *deferred;
}

// One event for all loaders. It reports final outcomes: a loaded bundle, or a failure answered
// with critical or ignore. A failure answered with retry is not reported, and neither is a bundle
// released while it downloaded.
Engine::Event<const BundleResult&>& AssetLoaderBase::BundleFinished() {
    static Engine::Event<const BundleResult&> event;
    return event;
}

AssetLoaderBase::~AssetLoaderBase() = default;

// ---------------------------------------------------------------------------------------------
// Names, URLs, time-outs

float AssetLoaderBase::StallLimitSeconds() {
    // Without a configuration the answer is 0, which Tick takes as no limit.
    return AssetBundleConfig::Instance() ? AssetBundleConfig::TimeOutSeconds() : 0;
}

// Must be called once per frame, because each call with an unchanged byte count adds one frame's
// time. Any change counts as progress, also a count that restarts lower. With a limit of 10 s and
// frames of 0.5 s, the twentieth quiet call in a row returns true.
bool AssetLoaderBase::StallClock::Tick(int64_t bytes) {
    if (bytes != lastBytes) {
        lastBytes = bytes;
        stopTime = 0;
        return false;
    }
    stopTime += Engine::Time::deltaTime();
    const float limit = StallLimitSeconds();
    // 0 or less: no stall limit (every download would otherwise end at its first quiet frame).
    return limit > 0 && stopTime >= limit;
}

// The reason goes to the log only; the callback gets just the error type. An empty callback is
// allowed and leaves only the log line.
void AssetLoaderBase::Fail(const ErrorDelegate& errorEvent, ErrorType type, const std::string& why,
                           const std::string& bundle) {
    AssetBundleLog::Error(why, bundle);
    if (errorEvent)
        Guarded([&] { errorEvent(AssetBundleException(type)); }, "an asset-bundle error callback");
}

// On a refusal the error callback has already run by the time this returns false, so a caller must
// only stop and not report again.
bool AssetLoaderBase::CheckName(const std::string& name, const ErrorDelegate& errorEvent) {
    std::string why;
    if (Engine::IsSafeRelativePath(name, &why)) return true;
    Engine::Log::Warningf("asset bundle '{}' refused: {}", name, why);
    Fail(errorEvent, ErrorType::Null, "Null", name);
    return false;
}

std::string AssetLoaderBase::GetAssetBundleUrl(const std::string& name) const {
    return StringExtensions::UrlCombine(AssetBundleUtil::PlatformBaseUrl().value_or(""), Lower(name));
}

// The extension is added after lowering, so it keeps its own case. The cache lookups and the keep
// list of ClearCache both build their keys from this URL, so its form must stay the same for the
// two.
std::string AssetLoaderBase::GetAssetBundleFileUrl(const std::string& name) const {
    std::string file = Lower(name);
    if (AssetBundleConfig::Instance()) file += AssetBundleConfig::FilenameExtension();
    return StringExtensions::UrlCombine(AssetBundleUtil::PlatformBaseUrl().value_or(""), file);
}

// Gives the dependencies without duplicates, compared in lower case, each one after what it needs
// itself. Without a manifest the list is empty.
std::vector<std::string> AssetLoaderBase::GetDependenciesBundleName(const std::string& main) const {
    // The recursive definition, unrolled: GetAllDependencies lists each bundle after everything it
    // needs, so by a bundle's turn the lists of its dependencies have put out all they need, and
    // what the bundle's own list adds is only its direct dependencies not yet listed.
    if (!assetBundleManifest) return {};
    const CustomAssetBundleManifest& m = *assetBundleManifest;
    const std::vector<std::string> all = m.GetAllDependencies(main);
    std::vector<std::string> out;
    out.reserve(all.size());
    std::unordered_set<std::string> listed;
    auto add = [&](const std::string& name) {
        if (listed.insert(Lower(name)).second) out.push_back(name);
    };
    // Example: main needs B and C, B needs D, and the walk gives D, B, C. D adds nothing, B puts
    // out D, C adds nothing. Direct dependencies that the manifest does not list are skipped.
    for (const std::string& name : all)
        if (const auto* info = m.GetInfo(name))
            for (const std::string& dep : info->Dependencies())
                if (m.GetInfo(dep)) add(dep);
    // Adds what no bundle in the walk names as its own dependency, in the example B and C, which
    // only main needs. D is in the set already, so the result is D, B, C.
    for (const std::string& name : all) add(name);
    return out;
}

// ---------------------------------------------------------------------------------------------
// The request list

AssetLoaderBase::RecordPtr AssetLoaderBase::FindRecord(const std::string& name) const {
    // The table stores iterators into the request list, so the list must be a container whose
    // iterators survive inserts and erases elsewhere in it. An unknown name gives null.
    auto it = byName.find(Lower(name));
    return it == byName.end() ? nullptr : *it->second.at;
}

// The caller must have made sure that no record is listed under this name: the table entry is
// overwritten, and an older record would stay in the list but could no longer be found. Sequence
// numbers only grow, so the unloaded queue is sorted by request order without any extra work.
void AssetLoaderBase::Append(const RecordPtr& record) {
    auto it = cachedAssetList.insert(cachedAssetList.end(), record);
    const uint64_t seq = nextSeq++;
    byName[Lower(record->AssetBundleName())] = {it, seq};
    unloaded.push_back({seq, record});
}

void AssetLoaderBase::Remove(const RecordPtr& record) {
    auto it = byName.find(Lower(record->AssetBundleName()));
    // Compared by identity, not by name alone: a newer record may have taken the name, and that
    // one must stay.
    if (it == byName.end() || *it->second.at != record) return;
    cachedAssetList.erase(it->second.at);
    byName.erase(it);
}

// Keeps the sequence number with the record, so that if its bundle is unloaded later,
// FirstUnloaded can put it back at its old place in request order. A record that is no longer
// listed is not noted.
void AssetLoaderBase::NoteLoaded(const RecordPtr& record) {
    auto it = byName.find(Lower(record->AssetBundleName()));
    if (it != byName.end() && *it->second.at == record) loadedRecords.push_back({it->second.seq, record});
}

// Const for its callers, yet it tidies the indexes as it reads them. Remove does not touch these
// indexes, so entries of records that are gone or replaced are thrown out here when they are met.
AssetLoaderBase::RecordPtr AssetLoaderBase::FirstUnloaded() const {
    // False for a record that has died, was removed, or whose name now belongs to another record.
    auto listed = [this](const RecordPtr& r) { return r && FindRecord(r->AssetBundleName()) == r; };
    // The scan of the loaded records runs only when the engine's unload count has moved, so an
    // ordinary frame pays for one comparison.
    if (const uint64_t now = Engine::AssetBundle::UnloadCount(); now != unloadsSeen) {
        // Some bundle went somewhere: those of loaded records that went behind our back are
        // fetched again, each at its place in request order.
        unloadsSeen = now;
        std::vector<Pending> still;
        for (Pending& p : loadedRecords) {
            RecordPtr r = p.record.lock();
            if (!listed(r)) continue;
            if (r->IsLoadCompleted())
                still.push_back(std::move(p));
            else
                unloadedAgain.emplace(p.seq, std::move(p.record));
        }
        loadedRecords = std::move(still);
    }
    // The first unloaded record of each index; the one of them that was requested first.
    auto front = [&](auto& index, auto&& seqOf, auto&& recordOf,
                     auto&& pop) -> std::pair<uint64_t, RecordPtr> {
        // Dropping a loaded entry for good is fine, because NoteLoaded has put the record into the
        // other index, from which it returns if its bundle goes away. The record now downloading
        // stays at the front, as it is not complete yet.
        while (!index.empty()) {
            RecordPtr r = recordOf(index).lock();
            if (listed(r) && !r->IsLoadCompleted()) return {seqOf(index), r};
            pop(index);
        }
        return {0, nullptr};
    };
    auto [freshSeq, fresh] = front(
        unloaded, [](auto& q) { return q.front().seq; }, [](auto& q) { return q.front().record; },
        [](auto& q) { q.pop_front(); });
    auto [againSeq, again] = front(
        unloadedAgain, [](auto& m) { return m.begin()->first; }, [](auto& m) { return m.begin()->second; },
        [](auto& m) { m.erase(m.begin()); });
    if (!fresh) return again;
    if (!again) return fresh;
    // Example: if the front of the fresh queue has number 7 and a bundle that must be fetched
    // again has number 3, the latter goes first. The 0 of an empty index is never compared, since
    // the null checks come first.
    return againSeq < freshSeq ? again : fresh;
}

// Returns null when the name is refused or the dependencies would take too many holds; the error
// callback has run by then. Otherwise the record returned carries one more hold, which the caller
// gives back with Unload.
AssetLoaderBase::RecordPtr AssetLoaderBase::Request(const std::string& name,
                                                    BundleCompletedDelegate completedEvent,
                                                    ErrorDelegate errorEvent,
                                                    RetryHandlingDelegate retryHandlingEvent) {
    if (!CheckName(name, errorEvent)) return nullptr;
    // A listed record took its dependencies when it was made, so only the record itself gains a
    // hold here.
    if (RecordPtr existing = FindRecord(name)) {
        existing->Register(std::move(completedEvent), std::move(errorEvent));
        Engine::Trace::Emit("bundleRequested", {{"name", existing->AssetBundleName()},
                                                {"refCount", existing->ReferenceCount()}});
        return existing;
    }
    CachedAssetBundleData::Records dependencies;
    // Runs before the record is made, so the dependencies are listed in front of it and are
    // fetched first. Without a manifest nothing is known of them, and the record gets none.
    if (assetBundleManifest && !RequestDependencies(name, errorEvent, retryHandlingEvent, dependencies))
        return nullptr;
    auto record =
        std::make_shared<CachedAssetBundleData>(name, std::move(dependencies), std::move(completedEvent),
                                                std::move(errorEvent), std::move(retryHandlingEvent));
    Append(record);
    Engine::Trace::Emit("bundleRequested", {{"name", name}, {"refCount", record->ReferenceCount()}});
    return record;
}

bool AssetLoaderBase::RequestDependencies(const std::string& name, const ErrorDelegate& errorEvent,
                                          const RetryHandlingDelegate& retryHandlingEvent,
                                          CachedAssetBundleData::Records& dependencies) {
    // Each dependency is requested as a request of its own would be (a new one with everything it
    // needs, an existing one gaining a hold), without recursion: the walk lists every bundle after
    // all it needs, so their records exist by its turn. Planned first, so that a request over the
    // hold limit changes nothing.
    const CustomAssetBundleManifest& m = *assetBundleManifest;
    const std::vector<std::string> all = m.GetAllDependencies(name);
    // One entry per dependency of the request. The name points into the list above, so that list
    // must stay unchanged until the plan has been carried out.
    struct Step {
        const std::string* name;
        std::vector<std::string> needs;  // for a new record
        bool fresh = false;
    };
    std::vector<Step> plan;
    plan.reserve(all.size());
    std::unordered_set<std::string> planned;
    // Counts each hold the request would take: one per dependency for the request itself, plus
    // what each new dependency record takes. If D needs nothing, C needs D, B needs C and D, and
    // all are new, a request that needs the three takes 3 + 0 + 1 + 2 = 6.
    size_t holds = all.size();
    for (const std::string& dep : all) {
        Step step{&dep, {}, false};
        // The set catches a name that comes up twice in the walk. Only its first step makes a
        // record; a later one just adds a hold to it.
        if (!FindRecord(dep) && planned.insert(Lower(dep)).second) {
            step.fresh = true;
            step.needs = m.GetAllDependencies(dep);
            holds += step.needs.size();
        }
        // Tested in each round, so the plan stops growing as soon as the limit is passed. No
        // record has been touched yet, and so nothing has to be undone.
        if (holds > MaxDependencyHolds) {
            Engine::Log::Warningf("asset bundle '{}' refused: its dependencies would take more than {} holds",
                                  name, MaxDependencyHolds);
            Fail(errorEvent, ErrorType::Null, "Null", name);
            return false;
        }
        plan.push_back(std::move(step));
    }
    // Takes one hold on a listed record for whoever depends on it. The completion callback is
    // empty because the dependent only needs the hold, while the error callback lets it hear of a
    // failure.
    auto hold = [&](const std::string& dep) -> RecordPtr {
        RecordPtr existing = FindRecord(dep);
        if (!existing) return nullptr;  // only on a cycle, which no read manifest has
        existing->Register([](Engine::AssetBundle*) {}, errorEvent);
        Engine::Trace::Emit("bundleRequested", {{"name", existing->AssetBundleName()},
                                                {"refCount", existing->ReferenceCount()}});
        return existing;
    };
    for (Step& step : plan) {
        // A refused dependency has been reported by CheckName and is left out. The others are
        // still taken, and the request itself goes on.
        if (!CheckName(*step.name, errorEvent)) continue;
        RecordPtr r;
        if (!step.fresh) {
            r = hold(*step.name);
        } else {
            CachedAssetBundleData::Records needs;
            for (const std::string& n : step.needs)
                if (RecordPtr h = CheckName(n, errorEvent) ? hold(n) : nullptr) needs.push_back(std::move(h));
            // A dependency's failure reaches the request that brought it in.
            r = std::make_shared<CachedAssetBundleData>(
                *step.name, std::move(needs), [](Engine::AssetBundle*) {}, errorEvent, retryHandlingEvent);
            Append(r);
            Engine::Trace::Emit("bundleRequested", {{"name", *step.name}, {"refCount", r->ReferenceCount()}});
        }
        if (r) dependencies.push_back(std::move(r));
    }
    return true;
}

// Gives back a hold and takes every record that this releases off the list. Which bundles were
// loaded is written down first, since the records can no longer tell afterwards; only those are
// traced as unloaded.
void AssetLoaderBase::ReleaseRecord(const RecordPtr& record, bool unloadFlag, bool isForceRelease) {
    std::unordered_set<const CachedAssetBundleData*> loaded;
    if (record->IsLoadCompleted()) loaded.insert(record.get());
    // One level is enough, because RequestDependencies stored the whole walk in the record and not
    // just its direct dependencies.
    for (const auto& dep : record->dependenciesAssets())
        if (dep->IsLoadCompleted()) loaded.insert(dep.get());
    for (const RecordPtr& released : record->Release(unloadFlag, isForceRelease)) {
        if (loaded.count(released.get())) TraceUnloaded(released->AssetBundleName(), unloadFlag);
        Remove(released);
    }
}

// A name that is not listed is ignored, so callbacks that arrive after a release can call this
// without checking first.
void AssetLoaderBase::Unload(const std::string& mainAssetBundle, bool isForceRelease, bool unloadFlag) {
    RecordPtr record = FindRecord(mainAssetBundle);
    if (!record) return;
    ReleaseRecord(record, unloadFlag, isForceRelease);
}

// Counts requests still waiting for this loader's manifest as well as unloaded records. A listed
// bundle whose failure waits for a decision counts too, but a manifest request on its own does
// not.
bool AssetLoaderBase::IsLoading() const {
    for (const Deferred& d : ManifestLoadedEvent())
        if (d.owner.get() == this) return true;
    return FirstUnloaded() != nullptr;
}

// ---------------------------------------------------------------------------------------------
// Deferred requests and the frame work

void AssetLoaderBase::SetManifestLoadedDelegate(ManifestLoadedDelegate request, ErrorDelegate dropped) {
    // Runs in a later frame through Dispatch, even if the manifest is already there. The entry
    // refers to the loader without keeping it alive; if the loader goes first, the second callback
    // is told instead.
    ManifestLoadedEvent().push_back(
        {Engine::Ref<AssetLoaderBase>(this), std::move(request), std::move(dropped)});
}

// Calls the step each frame until it returns true. The other two callbacks serve only an early end
// by a release, so a step that finishes must do its own reporting and tidying up before it returns
// true.
void AssetLoaderBase::WatchEachFrame(std::function<bool()> poll, ErrorDelegate dropped,
                                     std::function<void()> cleanup) {
    const uint64_t id = ++nextWatch;
    // Bound to this component: nothing runs after it is gone.
    auto subscription = Engine::Rx::EveryUpdate().Subscribe([this, id, poll = std::move(poll)](int64_t) {
        auto it = watches.find(id);
        // A release has emptied the table, and ReleaseAll has taken care of this watch.
        if (it == watches.end()) return;
        // Out of the table while it runs: a release that its callbacks cause must not also tell it.
        Watch w = std::move(it->second);
        watches.erase(it);
        // While the step runs, its watch is not in the table, so ReleaseAll cannot see it. The
        // counter shows it instead: if it was 4 before the step and is 5 after it, the watch is
        // not put back, and an unfinished one is cleaned up and told here.
        const uint64_t at = releases;
        const bool done = poll();
        if (!done && releases == at) {
            watches[id] = std::move(w);
            return;
        }
        if (w.subscription) w.subscription->Dispose();
        if (!done) {
            // Released from inside its own step before it finished.
            if (w.cleanup) w.cleanup();
            if (w.dropped)
                Guarded([&] { w.dropped(AssetBundleException(ErrorType::Null)); },
                        "an asset-bundle error callback");
        }
    });
    Engine::Rx::AddTo(subscription, this);
    watches[id] = {subscription, std::move(dropped), std::move(cleanup)};
}

void AssetLoaderBase::StartRequest() {
    // The flag is cleared only when the scheduler hook ends. A loader that is released and gets a
    // new manifest before the hooks' next frame keeps the pair it has, and no second pair starts.
    if (hooksRunning) return;
    hooksRunning = true;
    // Two subscriptions in this order, so each frame runs the dispatcher, then the scheduler; both
    // end in the first frame without a manifest. The component keeps them: a hook holding its own
    // subscription would keep itself alive for ever.
    dispatcherHook = Engine::Rx::EveryUpdate().Subscribe([this](int64_t) {
        if (!Dispatch() && dispatcherHook) dispatcherHook->Dispose();
    });
    schedulerHook = Engine::Rx::EveryUpdate().Subscribe([this](int64_t) {
        if (!Schedule() && schedulerHook) {
            // Cleared as the hook ends, so that the next manifest can start a new pair.
            hooksRunning = false;
            schedulerHook->Dispose();
        }
    });
    Engine::Rx::AddTo(dispatcherHook, this);
    Engine::Rx::AddTo(schedulerHook, this);
}

// Returns false only when there is no manifest, which ends the hook; an empty list keeps it
// running.
bool AssetLoaderBase::Dispatch() {
    if (!assetBundleManifest) return false;
    auto& all = ManifestLoadedEvent();
    if (all.empty()) return true;
    // Taken first: requests added while these run wait for the next frame. Only this loader's own
    // (another loader may still lack its manifest); those of loaders that are gone are dropped.
    std::vector<Deferred> mine, orphaned;
    std::vector<Deferred> rest;
    for (Deferred& d : all) {
        if (d.owner.get() == this)
            mine.push_back(std::move(d));
        else if (!d.owner)
            orphaned.push_back(std::move(d));
        else
            rest.push_back(std::move(d));
    }
    // Put back before any callback runs, because a callback may add to the shared list. Requests
    // of other living loaders keep their order.
    all = std::move(rest);
    for (Deferred& d : orphaned)
        if (d.dropped)
            Guarded([&] { d.dropped(AssetBundleException(ErrorType::Null)); },
                    "an asset-bundle error callback");
    // These entries have left the shared list, so a release caused by one of them cannot find the
    // rest. That is why the manifest is tested again at each turn.
    for (Deferred& d : mine) {
        if (!assetBundleManifest) {
            // Released by an earlier request of this batch.
            if (d.dropped)
                Guarded([&] { d.dropped(AssetBundleException(ErrorType::Null)); },
                        "an asset-bundle error callback");
            continue;
        }
        if (d.run) Guarded(d.run, "a deferred asset-bundle request");
    }
    return true;
}

void AssetLoaderBase::SetLoadingAssetFlag(const RecordPtr& record) {
    loadingAsset = record;
    record->IsStartLoading = true;
}

// Starts at most one download, and none while one is out or a failure waits for its decision. The
// result only tells whether the hook should go on, not whether something was started.
bool AssetLoaderBase::Schedule() {
    if (!assetBundleManifest) return false;
    // Trails the loading record by one run of this method, which is how DownloadProgress
    // recognises the moment of a change.
    previousAsset = loadingAsset;
    if (loadingAsset || exception) return true;
    RecordPtr record = FirstUnloaded();
    if (!record) return true;
    SetLoadingAssetFlag(record);
    // Asked before the load starts, since afterwards the bundle could be in the cache because of
    // this very download.
    const bool cached = IsAlreadyDownloaded(record->AssetBundleName(), false);
    Engine::Trace::Emit("bundleDownload", {{"name", record->AssetBundleName()},
                                           {"url", GetAssetBundleFileUrl(record->AssetBundleName())},
                                           {"cached", cached}});
    // Numbers this attempt. A retry of the same record gets a new number, so answers and decisions
    // from the attempt before it no longer match.
    const uint64_t run = ++serial;
    Engine::Ref<AssetLoaderBase> self(this);
    // The number and the loading record are set before this call, so that an answer given from
    // inside it already passes the checks below.
    LoadBundle(
        record,
        [self, record, run, cached](Engine::AssetBundle* bundle) {
            AssetLoaderBase* loader = self.get();
            if (loader && loader->serial == run && loader->loadingAsset == record) {
                loader->OnBundleLoaded(record, bundle, cached, record->FromCache);
            } else if (bundle) {
                // Nobody is left to take it (the loader was released meanwhile).
                bundle->Unload(true);
            }
        },
        [self, record, run](const AssetBundleException& e) {
            // A failure that comes too late is dropped silently: unlike a late bundle, it leaves
            // nothing to give back.
            AssetLoaderBase* loader = self.get();
            if (loader && loader->serial == run && loader->loadingAsset == record)
                loader->OnBundleFailed(record, e);
        });
    return true;
}

// Completing the record comes last among the reports, because it runs application callbacks, and
// these may release the record or the whole loader.
void AssetLoaderBase::OnBundleLoaded(const RecordPtr& record, Engine::AssetBundle* bundle, bool cached,
                                     bool fromCache) {
    const std::string& name = record->AssetBundleName();
    if (!bundle) {
        // A back end that reports success must give a bundle.
        OnBundleFailed(record, AssetBundleException(ErrorType::Null));
        return;
    }
    AssetBundleLog::Succeeded(name, std::nullopt, cached);
    const int64_t bytes = int64_t(bundle->FileSize());
    if (record->IsReleased()) {
        // Released while it downloaded: not resurrected.
        bundle->Unload(true);
        TraceUnloaded(name, true);
    } else {
        // The log line tells what was noted before the download; the trace and the result tell
        // where the bytes came from (a damaged entry is fetched again over the network).
        Engine::Trace::Emit("bundleLoaded", {{"name", name}, {"cached", fromCache}, {"bytes", bytes}});
        BundleFinished().Invoke({name, true, fromCache, bytes, ErrorType::None, false});
        // Noted while the record is surely still listed as it was; a callback run by the next call
        // may drop its last hold. FirstUnloaded throws the entry out in that case.
        NoteLoaded(record);
        record->LoadCompleted(bundle);
    }
    // Compared first, as a callback above may have released the loader and cleared this already.
    // Clearing it lets Schedule start the next record in a later frame.
    if (loadingAsset == record) loadingAsset = nullptr;
}

void AssetLoaderBase::OnBundleFailed(const RecordPtr& record, const AssetBundleException& e) {
    const std::string name = record->AssetBundleName();
    Engine::Trace::Emit("bundleFailed", {{"name", name}, {"kind", ToString(e.GetErrorType())}});
    // Every failure pauses the queue and asks, also one of a bundle released while it downloaded:
    // the application may still want to hear of it (retry then simply goes on with the queue, as
    // the released record is no longer listed).
    exception = e;
    AssetBundleLog::Error(e.Message(), name);
    // Schedule starts nothing while a failure waits, so this number stays the same until the
    // decision is made or the loader is released.
    const uint64_t at = serial;
    // Shared by the copies of the closure below, so that one choice shuts out the other two.
    auto decided = std::make_shared<bool>(false);
    Engine::Ref<AssetLoaderBase> self(this);
    // Each choice counts once, and only while this failure is the one waiting.
    auto take = [self, record, at, decided](const char* choice) -> AssetLoaderBase* {
        AssetLoaderBase* loader = self.get();
        // The flag stops a second choice for this failure; TakeDecision stops one that comes after
        // a release or after a newer attempt.
        if (*decided || !loader || !loader->TakeDecision(at, record)) {
            Engine::Log::Warningf(
                "asset bundle '{}': the '{}' decision came after another or too late; ignored",
                record->AssetBundleName(), choice);
            return nullptr;
        }
        *decided = true;
        Engine::Trace::Emit("bundleDecision", {{"name", record->AssetBundleName()}, {"choice", choice}});
        return loader;
    };
    // Nothing is requested anew here. The record is still listed and not loaded, so once the pause
    // ends, FirstUnloaded finds it again at its place.
    auto retry = [take] {
        if (AssetLoaderBase* loader = take("retry")) loader->EndDecision();
    };
    auto critical = [take, record, e] {
        AssetLoaderBase* loader = take("critical");
        if (!loader) return;
        Guarded([&] { record->Error(e); }, "an asset-bundle error callback");
        AssetBundleLog::Error("Error", record->AssetBundleName());
        BundleFinished().Invoke({record->AssetBundleName(), false, false, 0, e.GetErrorType(), true});
        loader->EndDecision();
        // The whole library goes; every other waiting request hears this error.
        AssetLoader::Release(loader, e);
    };
    auto ignore = [take, self, record, e] {
        AssetLoaderBase* loader = take("ignore");
        if (!loader) return;
        Guarded([&] { record->Error(e); }, "an asset-bundle error callback");
        AssetBundleLog::Error("Ignore", record->AssetBundleName());
        BundleFinished().Invoke({record->AssetBundleName(), false, false, 0, e.GetErrorType(), false});
        // The callbacks may have released the loader.
        if (AssetLoaderBase* still = self.get()) {
            // Without this, FirstUnloaded would pick the same record again in the next frame. A
            // later request under this name makes a new record.
            still->Remove(record);
            still->EndDecision();
        }
    };
    // The choice may be made during this call or many frames later, so the closures hold a
    // reference that turns null when the loader is gone.
    AssetLoader::RetryHandling(e, retry, critical, ignore, record->RetryHandlingEvent());
}

// Only tests, in spite of its name. Marking the decision as taken is left to the caller.
bool AssetLoaderBase::TakeDecision(uint64_t at, const RecordPtr& record) const {
    return serial == at && loadingAsset == record && exception.has_value();
}

// Clearing the stored error lets Schedule work again. The previous record is cleared with the
// loading one, so that DownloadProgress gives 0 until the next start; left set, the two would
// differ and it would give 1.
void AssetLoaderBase::EndDecision() {
    loadingAsset = nullptr;
    previousAsset = nullptr;
    exception.reset();
}

// ---------------------------------------------------------------------------------------------
// Operations

void AssetLoaderBase::Initialize(std::function<void()> completedEvent, ErrorDelegate errorEvent) {
    // With a manifest in place the completion callback runs before this returns, and nothing is
    // fetched.
    if (assetBundleManifest) {
        if (completedEvent) Guarded(completedEvent, "an Initialize callback");
        return;
    }
    initializeWaiters.push_back({std::move(completedEvent), std::move(errorEvent)});
    if (initializing) return;  // joins the request that is out
    initializing = true;
    // For a platform folder named "Android" the file is CustomAndroidManifest, followed by the
    // configured extension if there is a configuration.
    const std::string url = StringExtensions::UrlCombine(
        AssetBundleUtil::PlatformBaseUrl().value_or(""),
        fmt::format("Custom{}Manifest", AssetBundleUtil::PlatformFolderForAssetBundles()) +
            (AssetBundleConfig::Instance() ? AssetBundleConfig::CustomManifestExtension() : std::string()));
    AssetBundleLog::Format("LoadManifest: {0}", url);
    // No download starts without a manifest, so only a release can change this number while the
    // request is out.
    const uint64_t at = serial;
    Engine::Ref<AssetLoaderBase> self(this);
    // Takes either a manifest or an error, and reads the error only when the manifest is null.
    auto finish = [self, at, url](CustomAssetBundleManifest* manifest,
                                  std::optional<AssetBundleException> error) {
        AssetLoaderBase* loader = self.get();
        // The last test lets only the first answer count, and it also ignores an answer for a
        // request that a release has ended.
        if (!loader || loader->serial != at || !loader->initializing) return;
        loader->initializing = false;
        // Moved out before any callback runs, because a callback may call Initialize again and add
        // to the list.
        auto waiters = std::move(loader->initializeWaiters);
        loader->initializeWaiters.clear();
        if (manifest) {
            Engine::Trace::Emit("bundleManifest", {{"url", url}, {"entries", manifest->Count()}});
            loader->assetBundleManifest = std::make_unique<CustomAssetBundleManifest>(std::move(*manifest));
            // The manifest is stored and the hooks are running before the waiters hear of it, so
            // they can make requests from their callbacks at once.
            loader->StartRequest();
            for (Waiter& w : waiters)
                if (w.completed) Guarded(w.completed, "an Initialize callback");
        } else {
            Engine::Trace::Emit("bundleManifest", {{"url", url}, {"kind", ToString(error->GetErrorType())}});
            for (Waiter& w : waiters)
                if (w.error) Guarded([&] { w.error(*error); }, "an Initialize callback");
        }
    };
    if (url.empty()) {
        // No configuration: no address to ask.
        finish(nullptr, AssetBundleException(ErrorType::Null));
        return;
    }
    LoadCustomManifest(
        url, [finish](CustomAssetBundleManifest manifest) { finish(&manifest, std::nullopt); },
        [finish](const AssetBundleException& e) { finish(nullptr, e); });
}

// For callers that receive nothing they could give a hold back with. The hold goes first, then the
// error is passed on. If Request refused the name, no record is listed and the Unload does
// nothing.
ErrorDelegate AssetLoaderBase::DropHoldThen(const std::string& bundle, ErrorDelegate errorEvent) {
    Engine::Ref<AssetLoaderBase> self(this);
    return [self, bundle, errorEvent](const AssetBundleException& e) {
        if (AssetLoaderBase* loader = self.get()) loader->Unload(bundle);
        if (errorEvent) errorEvent(e);
    };
}

// On success the hold stays with the caller, who must call Unload later, unless auto-unload was
// asked for.
void AssetLoaderBase::LoadFile(const std::string& bundle, const std::string& assetName, bool isAutoUnload,
                               const AssetType& type, AssetCompletedDelegate completedEvent,
                               ErrorDelegate errorEvent, RetryHandlingDelegate retry) {
    Engine::Ref<AssetLoaderBase> self(this);
    Request(
        bundle,
        [self, bundle, assetName, isAutoUnload, type, completedEvent,
         errorEvent](Engine::AssetBundle* loaded) {
            Engine::Object* asset = nullptr;
            // The bundle itself is the result here, and the asset name is not looked up. Otherwise
            // an asset that the cast turns into null is treated like a missing one.
            if (type.wholeBundle)
                asset = loaded;
            else if (loaded && loaded->Contains(assetName))
                asset = type.cast(loaded->LoadAsset(assetName));
            if (asset) {
                // Guarded, so that the auto-unload below still happens.
                if (completedEvent) Guarded([&] { completedEvent(asset); }, "an asset callback");
            } else {
                AssetBundleLog::Error("Null", bundle, assetName);
                if (errorEvent) errorEvent(AssetBundleException(ErrorType::Null));
            }
            // Without an asset the caller has nothing to give the hold back with.
            if (isAutoUnload || !asset)
                if (AssetLoaderBase* loader = self.get()) loader->Unload(bundle);
        },
        DropHoldThen(bundle, errorEvent), std::move(retry));
}

// Waits twice, first for the bundle and then, frame by frame, for the scene. The hold is kept
// after success, since the scene lives from the bundle; UnloadScene gives it back.
void AssetLoaderBase::LoadSceneFile(const std::string& bundle, const std::string& sceneName,
                                    Engine::LoadSceneMode sceneMode, SceneCompletedDelegate completedEvent,
                                    ErrorDelegate errorEvent) {
    Engine::Ref<AssetLoaderBase> self(this);
    Request(
        bundle,
        [self, bundle, sceneName, sceneMode, completedEvent, errorEvent](Engine::AssetBundle*) {
            AssetLoaderBase* loader = self.get();
            if (!loader) return;
            auto op = Engine::SceneManager::LoadSceneAsync(sceneName, sceneMode);
            loader->WatchEachFrame(
                [self, op, bundle, sceneName, completedEvent, errorEvent] {
                    if (!op->IsDone()) return false;
                    if (op->Failed()) {
                        // A scene that did not load is no success, and holds its bundle no longer.
                        if (AssetLoaderBase* l = self.get()) l->Unload(bundle);
                        Fail(errorEvent, ErrorType::Null, "Null", sceneName);
                        return true;
                    }
                    if (completedEvent)
                        Guarded([&] { completedEvent(Engine::SceneManager::GetSceneByName(sceneName)); },
                                "a scene callback");
                    return true;
                },
                errorEvent);
        },
        DropHoldThen(bundle, errorEvent));
}

// Without a scene to unload, the hold goes at once. Otherwise it goes only when the scene is gone,
// so that the scene does not lose its bundle while it is still being taken down.
void AssetLoaderBase::UnloadScene(const std::string& bundle, const std::string& sceneName, bool isUnloadScene,
                                  std::function<void()> completedEvent) {
    if (!isUnloadScene) {
        Unload(bundle);
        return;
    }
    // Stays null if no such scene is found. The first step of the watch then gives the hold back
    // straight away.
    std::shared_ptr<Engine::AsyncOperation> op;
    if (Engine::SceneManager::GetSceneByName(sceneName))
        op = Engine::SceneManager::UnloadSceneAsync(sceneName);
    Engine::Ref<AssetLoaderBase> self(this);
    WatchEachFrame([self, op, bundle, completedEvent] {
        if (op && !op->IsDone()) return false;
        if (AssetLoaderBase* loader = self.get()) loader->Unload(bundle);
        if (completedEvent) Guarded(completedEvent, "an UnloadScene callback");
        return true;
    });
}

// Serves to fetch a bundle without keeping it: the hold is given back as soon as the bundle
// arrives, before the caller is told. It stays loaded only if someone else holds it.
AssetLoaderBase::RecordPtr AssetLoaderBase::Download(const std::string& bundle,
                                                     std::function<void()> completedEvent,
                                                     ErrorDelegate errorEvent, RetryHandlingDelegate retry) {
    Engine::Ref<AssetLoaderBase> self(this);
    return Request(
        bundle,
        [self, bundle, completedEvent](Engine::AssetBundle*) {
            if (AssetLoaderBase* loader = self.get()) loader->Unload(bundle);
            if (completedEvent) completedEvent();
        },
        std::move(errorEvent), std::move(retry));
}

// Example: when A starts, the two records differ and this gives 1. From the next Schedule on both
// are A, and A's own progress is returned. When A is done they differ again, which gives 1, and
// with nothing left to load it falls to 0.
float AssetLoaderBase::DownloadProgress() const {
    if (loadingAsset != previousAsset) return 1;
    if (previousAsset) return DownloadProgress(previousAsset->AssetBundleName());
    return 0;
}

float AssetLoaderBase::DownloadProgress(const std::string& name) const {
    RecordPtr r = FindRecord(name);
    return r ? r->TotalProgress() : 0;
}

// The cache is asked for the URL together with the manifest's hash, so a bundle whose hash has
// changed does not count as downloaded. An unsafe name never counts.
bool AssetLoaderBase::IsAlreadyDownloaded(const std::string& name, bool isDependencies) const {
    if (!assetBundleManifest) return false;
    auto cached = [this](const std::string& n) {
        if (!Engine::IsSafeRelativePath(n)) return false;
        return Engine::BundleCache::IsVersionCached(GetAssetBundleFileUrl(n),
                                                    assetBundleManifest->GetAssetBundleHash(n));
    };
    if (!cached(name)) return false;
    if (!isDependencies) return true;
    for (const std::string& dep : GetDependenciesBundleName(name))
        if (!cached(dep)) return false;
    return true;
}

// Adds up what is not in the cache yet, dependencies included; -1 means that there is no manifest
// to ask. A shared dependency counts once: if A (10) and B (20) both need C (5), the result is 35,
// not 40.
int64_t AssetLoaderBase::GetDownloadSize(const std::vector<std::string>& names) const {
    if (!assetBundleManifest) return -1;
    std::unordered_set<std::string> seen;
    int64_t total = 0;
    auto count = [&](const std::string& n) {
        const std::string key = Lower(n);
        if (!seen.insert(key).second || !Engine::IsSafeRelativePath(key)) return;
        const auto* info = assetBundleManifest->GetInfo(key);
        if (!info || Engine::BundleCache::IsVersionCached(GetAssetBundleFileUrl(key), info->Hash())) return;
        // A read manifest holds sizes up to its cap only, but one built by hand may hold any.
        const int64_t size = std::max<int64_t>(0, info->FileSize());
        // Stops at the largest value instead of overflowing. The test subtracts, so it cannot
        // overflow itself: were the maximum 100, a total of 90 and a size of 20 would compare 20
        // with 10 and give 100.
        total = size > std::numeric_limits<int64_t>::max() - total ? std::numeric_limits<int64_t>::max()
                                                                   : total + size;
    };
    for (const std::string& n : names) {
        if (!Engine::IsSafeRelativePath(n)) continue;
        for (const std::string& dep : GetDependenciesBundleName(n)) count(dep);
        count(n);
    }
    return total;
}

// Removes from the cache all but a keep list made of the loaded bundles and the one now
// downloading.
int AssetLoaderBase::ClearCache(bool onlyUnlisted) const {
    std::vector<std::pair<std::string, Engine::Hash128>> keep;
    auto hashOf = [this](const std::string& n) {
        return assetBundleManifest ? assetBundleManifest->GetAssetBundleHash(n) : Engine::Hash128{};
    };
    for (const RecordPtr& r : cachedAssetList)
        if (r->IsLoadCompleted() || r == loadingAsset)
            keep.emplace_back(GetAssetBundleFileUrl(r->AssetBundleName()), hashOf(r->AssetBundleName()));
    // Needed for a bundle that was released while it downloads: it is no longer listed, so the
    // loop above misses it. One that is still listed just appears twice.
    if (loadingAsset)
        keep.emplace_back(GetAssetBundleFileUrl(loadingAsset->AssetBundleName()),
                          hashOf(loadingAsset->AssetBundleName()));
    // Also keeps whatever the manifest names, so only entries it does not know are removed.
    if (onlyUnlisted && assetBundleManifest)
        for (const std::string& n : assetBundleManifest->GetAllAssetBundles())
            keep.emplace_back(GetAssetBundleFileUrl(n), hashOf(n));
    return Engine::BundleCache::ClearExcept(keep);
}

// ---------------------------------------------------------------------------------------------
// Release

void AssetLoaderBase::Release() {
    Release(AssetBundleException(ErrorType::Null));
}

void AssetLoaderBase::Release(const AssetBundleException& cause) {
    ReleaseAll(cause, true);
}

// Everything is moved into locals and the members are cleared before any callback runs. Callbacks
// then find an empty loader, and what they request anew is not swept away with the old. After that
// the waits end, the waiting callers are told if asked for, and the bundles go last.
void AssetLoaderBase::ReleaseAll(const AssetBundleException& cause, bool tell) {
    ++serial;  // every callback of what is out now is stale
    // Tells a watch step that is running right now that its loader was released under it.
    ++releases;
    auto records = std::move(cachedAssetList);
    cachedAssetList.clear();
    byName.clear();
    unloaded.clear();
    unloadedAgain.clear();
    loadedRecords.clear();
    loadingAsset = previousAsset = nullptr;
    exception.reset();
    assetBundleManifest.reset();
    initializing = false;
    auto waiters = std::move(initializeWaiters);
    initializeWaiters.clear();
    auto ended = std::move(watches);
    watches.clear();
    std::vector<Deferred> dropped;
    auto& all = ManifestLoadedEvent();
    for (auto it = all.begin(); it != all.end();) {
        if (it->owner.get() == this) {
            dropped.push_back(std::move(*it));
            it = all.erase(it);
        } else {
            ++it;
        }
    }
    // Transfers and waits end now (a download in flight is aborted and leaves no .part).
    for (auto& [id, w] : ended) {
        // Ended before the cleanup, so that no further step can run on what the cleanup takes
        // away.
        if (w.subscription) w.subscription->Dispose();
        if (w.cleanup) w.cleanup();
    }

    if (tell) {
        // Everyone still waiting hears why, once.
        const char* who = "an asset-bundle error callback";
        // Loaded records are passed over, as their callers have had their completion already.
        for (const RecordPtr& r : records)
            if (!r->IsLoadCompleted()) Guarded([&] { r->Error(cause); }, who);
        for (Deferred& d : dropped)
            if (d.dropped) Guarded([&] { d.dropped(cause); }, who);
        for (Waiter& w : waiters)
            if (w.error) Guarded([&] { w.error(cause); }, who);
        for (auto& entry : ended) {
            auto& w = entry.second;  // a structured binding cannot be captured by clang
            if (w.dropped) Guarded([&] { w.dropped(cause); }, who);
        }
    }
    // Every listed bundle goes, also one held twice.
    for (const RecordPtr& r : records) {
        // Read before the forced release, which may change it. If the release gives back an empty
        // list, this call released nothing and no unload is traced.
        const bool wasLoaded = r->IsLoadCompleted();
        if (!r->Release(true, true).empty() && wasLoaded) TraceUnloaded(r->AssetBundleName(), true);
    }
    Engine::Trace::Emit("bundleLoaderReleased");
}

// After an earlier Release the condition is false, and nothing is released or traced twice. A
// loader that has only deferred requests is passed over as well: its entries lose their owner, and
// the next Dispatch of a loader with a manifest tells them.
void AssetLoaderBase::OnDestroy() {
    // Gone without Release (destroyed by hand, or the engine's end): give back what is held.
    // Callers hear of it unless the whole engine is being torn down.
    if (assetBundleManifest || !cachedAssetList.empty() || !watches.empty() || initializing)
        ReleaseAll(AssetBundleException(ErrorType::Null), !Engine::Runtime::IsShuttingDown());
}

}  // namespace Zelk::AssetBundle
