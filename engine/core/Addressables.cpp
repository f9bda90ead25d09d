/*
 * Loads assets by address in two steps: a request is only queued, and the frame loop's pump later
 * turns the address into a path, loads it through AssetDatabase and runs the waiting callbacks.
 * All calls share one static state with the catalog, the queue and a count of successful loads per
 * address. Release lowers that count and unloads the asset at zero. No lock guards the state, so
 * calls must come from one thread.
 */
#include "engine/core/Addressables.h"

#include <algorithm>
#include <filesystem>
#include <map>

#include "engine/base/Log.h"

namespace Engine {
namespace {
struct State {
    bool catalogLoaded = false;
    std::map<std::string, std::string> catalog;
    std::map<std::string, int> counts;
    std::vector<std::shared_ptr<Detail::AddressableOp>> pending;
};
State& S() {
    static State s;
    return s;
}
// The first path listed for an address wins, since emplace does not overwrite. If "hero" is mapped
// to a.json and a later file maps it to b.json, a.json stays and a warning is logged; repeating
// the same path is silent.
void AddEntries(const nlohmann::json& doc, const std::string& where) {
    State& s = S();
    for (auto& [address, path] : doc.items()) {
        if (!path.is_string()) {
            Log::Warning("Addressables: " + where + ": the address '" + address + "' has no path");
            continue;
        }
        auto [it, added] = s.catalog.emplace(address, path.get<std::string>());
        if (!added && it->second != path.get<std::string>())
            Log::Warning("Addressables: " + where + ": the address '" + address + "' is listed twice");
    }
}

// The catalog is "addressables.json" plus every "addressables/*.json", so that each area of the game
// lists its own assets.
void EnsureCatalog() {
    State& s = S();
    if (s.catalogLoaded) return;
    // Set before reading, so a missing or broken catalog is warned about once and not read again
    // until Reset.
    s.catalogLoaded = true;
    bool any = false;
    if (AssetDatabase::Exists("addressables.json")) {
        auto doc = AssetDatabase::ReadJson("addressables.json");
        if (doc && doc->is_object()) {
            AddEntries(*doc, "addressables.json");
            any = true;
        } else {
            Log::Warning("Addressables: addressables.json is not a JSON object");
        }
    }
    // With ec, a missing folder gives an empty loop instead of an exception.
    std::error_code ec;
    std::vector<std::string> parts;
    for (auto& entry : std::filesystem::directory_iterator(AssetDatabase::FullPath("addressables"), ec))
        if (entry.path().extension() == ".json") parts.push_back(entry.path().filename().string());
    // Directory order is unspecified; sorting keeps the winner of a clash the same from run to
    // run.
    std::sort(parts.begin(), parts.end());
    for (auto& name : parts) {
        std::string rel = "addressables/" + name;
        auto doc = AssetDatabase::ReadJson(rel);
        if (doc && doc->is_object()) {
            AddEntries(*doc, rel);
            any = true;
        } else {
            Log::Warning("Addressables: " + rel + " is not a JSON object");
        }
    }
    if (!any) Log::Warning("Addressables: no valid addressables.json in the assets folder");
}
}  // namespace

std::shared_ptr<Detail::AddressableOp> Addressables::Start(const std::string& address,
                                                           const TypeInfo* wanted) {
    auto op = std::make_shared<Detail::AddressableOp>();
    op->address = address;
    op->wanted = wanted;
    S().pending.push_back(op);
    return op;
}

void Addressables::Pump() {
    State& s = S();
    if (s.pending.empty()) return;
    EnsureCatalog();
    // Takes the whole queue first, so a load started by a callback below waits for the next pump.
    auto now = std::move(s.pending);
    s.pending.clear();
    for (auto& op : now) {
        // Released before its turn: nothing is loaded or counted, and done stays false.
        if (op->released) {
            op->completed.clear();
            continue;
        }
        auto it = s.catalog.find(op->address);
        Object* asset = nullptr;
        if (it == s.catalog.end()) {
            op->error = "Invalid key: no asset has the address '" + op->address + "'";
        } else if (!(asset = AssetDatabase::LoadAsset(it->second))) {
            op->error = "The asset at '" + op->address + "' (" + it->second + ") could not be loaded";
        } else if (op->wanted && !asset->GetType().IsSubclassOf(*op->wanted)) {
            op->error = "The asset at '" + op->address + "' is a " + asset->GetType().fullName + ", not a " +
                        op->wanted->fullName;
            asset = nullptr;
        }
        if (asset) {
            op->result = Ref<Object>(asset);
            op->status = AsyncOperationStatus::Succeeded;
            ++s.counts[op->address];
        } else {
            op->status = AsyncOperationStatus::Failed;
        }
        op->done = true;
        // Moved out because a callback may release this very operation, which clears op->completed
        // during the loop. The status, count and done flag are already set, so that release also
        // lowers the count.
        auto cbs = std::move(op->completed);
        op->completed.clear();
        for (auto& cb : cbs) cb();
    }
}

void Addressables::Release(const std::shared_ptr<Detail::AddressableOp>& op) {
    if (!op || op->released) return;
    op->released = true;
    // Its waiters hold the stream that holds this load: drop them, or the pair keeps itself alive.
    op->completed.clear();
    // Failed and still pending loads never raised the count.
    if (op->status != AsyncOperationStatus::Succeeded) return;
    State& s = S();
    auto it = s.counts.find(op->address);
    if (it == s.counts.end()) return;
    // Two loads of one address give a count of 2: the first release leaves 1, the second reaches 0
    // and unloads.
    if (--it->second <= 0) {
        s.counts.erase(it);
        AssetDatabase::Unload(s.catalog[op->address]);
    }
}

bool Addressables::HasAddress(const std::string& address) {
    EnsureCatalog();
    return S().catalog.count(address) > 0;
}

std::string Addressables::PathOf(const std::string& address) {
    EnsureCatalog();
    auto it = S().catalog.find(address);
    return it == S().catalog.end() ? std::string() : it->second;
}

int Addressables::ReferenceCount(const std::string& address) {
    auto it = S().counts.find(address);
    return it == S().counts.end() ? 0 : it->second;
}

size_t Addressables::PendingCount() {
    return S().pending.size();
}
// Drops queued loads without completing them and makes the next use read the catalog again; assets
// already loaded stay in AssetDatabase.
void Addressables::Reset() {
    S() = State{};
}

}  // namespace Engine
