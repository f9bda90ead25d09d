/*
 * Reads, checks, queries and writes the list of bundles with their dependencies, hashes, sizes and
 * platform flags. The data is a gzip stream holding one column after another, so Load and ToBytes
 * must agree on the column order. In memory, names and infos are parallel vectors, and a hash
 * index maps a name to its position in both. Load builds everything in locals and moves it in only
 * when every check has passed. Queries go through GetInfo and give an empty or zero value for an
 * unknown name.
 */
#include "lib/assetbundle/CustomAssetBundleManifest.h"

#include <fmt/format.h>
#include <xxhash.h>

#include <chrono>
#include <cstring>
#include <random>
#include <system_error>
#include <unordered_set>

#include "engine/base/BinaryIO.h"
#include "engine/base/Gzip.h"
#include "engine/base/PathRules.h"
#include "engine/platform/FileUtil.h"
#include "lib/diagnostics/ZelkDebug.h"
#include "lib/foundation/config/BasicConfig.h"

namespace Zelk::AssetBundle {

namespace {

// Changes only the bytes A to Z, whatever the locale, so the bytes of multi-byte characters pass
// through and lengths never change.
char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Names compare as look-ups compare them: a look-up lower-cases the name it is given (ASCII only).
bool EqualFolded(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}
// `stored` is what a look-up of `requested` finds.
bool EqualLowered(std::string_view stored, std::string_view requested) {
    if (stored.size() != requested.size()) return false;
    // The stored side is taken as it is, so only entries stored in lower case can match: a stored
    // "Chara" is not found by "Chara", because the request becomes "chara".
    for (size_t i = 0; i < stored.size(); ++i)
        if (stored[i] != LowerAscii(requested[i])) return false;
    return true;
}

// Seeded once per process, so that no file can be made whose names all share one probe sequence.
uint64_t IndexSeed() {
    // A static local is initialised once, even when several threads arrive together. The seed
    // differs between runs, so slot positions must not be saved or compared across processes.
    static const uint64_t seed = [] {
        uint64_t s = uint64_t(reinterpret_cast<uintptr_t>(&seed)) * 0x9e3779b97f4a7c15ull;
        // std::random_device may throw where no source of randomness is available; the seed then
        // rests on the address alone.
        try {
            std::random_device device;
            s ^= (uint64_t(device()) << 32) ^ device();
        } catch (...) {
        }
        return s;
    }();
    return seed;
}

// The hash of a name lower-cased, so that every spelling of it meets in one probe sequence.
size_t FoldedHash(std::string_view name) {
    char small[256];
    // Names of up to 256 bytes are lowered on the stack without an allocation. Both branches must
    // hash the same lowered bytes with the same seed, or FoldedHash would depend on more than the
    // name.
    if (name.size() <= sizeof small) {
        for (size_t i = 0; i < name.size(); ++i) small[i] = LowerAscii(name[i]);
        return size_t(XXH3_64bits_withSeed(small, name.size(), IndexSeed()));
    }
    const std::string lowered = Engine::ToLowerAscii(name);
    return size_t(XXH3_64bits_withSeed(lowered.data(), lowered.size(), IndexSeed()));
}

// The first entry on a dependency cycle (a self-dependency included), or none. Iterative, so a
// chain of any depth is checked without growing the call stack.
std::optional<size_t> FindCycle(size_t n, const std::vector<size_t>& firstEdge,
                                const std::vector<int32_t>& edges) {
    // White is not visited, Grey is on the path being walked, Black is finished with everything
    // below it. Meeting a Grey node closes a cycle: with 0 to 1, 1 to 2 and 2 to 1, the walk
    // returns 1. Node i owns the edges from firstEdge[i] up to but not including firstEdge[i + 1],
    // so firstEdge needs n + 1 entries and every edge must be below n.
    enum : uint8_t { White, Grey, Black };
    std::vector<uint8_t> colour(n, White);
    std::vector<std::pair<size_t, size_t>> stack;  // node, next edge
    for (size_t start = 0; start < n; ++start) {
        if (colour[start] != White) continue;
        colour[start] = Grey;
        stack.push_back({start, firstEdge[start]});
        while (!stack.empty()) {
            auto& [node, next] = stack.back();
            if (next == firstEdge[node + 1]) {
                // A Black node is never walked again, which keeps the check linear in nodes and
                // edges.
                colour[node] = Black;
                stack.pop_back();
                continue;
            }
            // `next` refers into the stack, so it is advanced before the push below can move the
            // frames.
            const size_t to = size_t(edges[next++]);
            if (colour[to] == Grey) return to;
            if (colour[to] == White) {
                colour[to] = Grey;
                stack.push_back({to, firstEdge[to]});
            }
        }
    }
    return std::nullopt;
}

}  // namespace

// Turns a failed Load into std::runtime_error with the same message; Parse reports it through its
// result instead.
CustomAssetBundleManifest::CustomAssetBundleManifest(std::string_view data) {
    std::string error;
    if (!Load(data, error, DefaultMaxInflatedSize, DefaultMaxFileSize)) throw std::runtime_error(error);
}

std::optional<CustomAssetBundleManifest> CustomAssetBundleManifest::Parse(std::string_view data,
                                                                          std::string& error,
                                                                          size_t maxInflatedSize,
                                                                          int64_t maxFileSize) {
    CustomAssetBundleManifest m;
    if (!m.Load(data, error, maxInflatedSize, maxFileSize)) return std::nullopt;
    return m;
}

Engine::Hash128 CustomAssetBundleManifest::GetAssetBunldeFileNameHash(std::string_view assetBundleName) {
    // Read once per entry of every manifest: short names are framed on the stack.
    char small[256];
    // Names of up to 252 bytes fit with the four framing bytes. "a" becomes "_{a}_" on either
    // path, so the length does not change the scheme. The name is hashed as spelled: "A" and "a"
    // give different input.
    if (assetBundleName.size() + 4 <= sizeof small) {
        small[0] = '_';
        small[1] = '{';
        std::memcpy(small + 2, assetBundleName.data(), assetBundleName.size());
        small[assetBundleName.size() + 2] = '}';
        small[assetBundleName.size() + 3] = '_';
        return Engine::Hash128::Compute(small, assetBundleName.size() + 4);
    }
    std::string text;
    text.reserve(assetBundleName.size() + 4);
    text.append("_{").append(assetBundleName).append("}_");
    return Engine::Hash128::Compute(text);
}

// Slots hold position + 1, with 0 for empty. The capacity is a power of two so that a mask can
// replace the modulo, and at least twice the count, so a probe always meets an empty slot. A count
// of 8 gives 16 slots, 9 gives 32. The table never shrinks.
void CustomAssetBundleManifest::NameIndex::Reserve(const std::vector<std::string>& names, size_t count) {
    size_t capacity = 16;
    while (capacity < count * 2) capacity *= 2;
    if (capacity <= slots.size()) return;
    std::vector<uint32_t> old(capacity, 0);
    // After the swap `slots` is the new zeroed table and `old` holds the previous entries.
    old.swap(slots);
    const size_t mask = slots.size() - 1;
    for (uint32_t v : old) {
        if (!v) continue;
        // Entries already in the table are distinct, so they only need a free slot and no name
        // comparison.
        size_t at = FoldedHash(names[v - 1]) & mask;
        while (slots[at]) at = (at + 1) & mask;
        slots[at] = v;
    }
}

bool CustomAssetBundleManifest::NameIndex::Insert(const std::vector<std::string>& names, size_t position,
                                                  size_t* clash) {
    // Grows before the table would be more than half full: with 8 of 16 slots used, a ninth name
    // moves it to 32. The name must already stand at names[position], since the table keeps no
    // text of its own.
    if ((used + 1) * 2 > slots.size()) Reserve(names, used + 1);
    const size_t mask = slots.size() - 1;
    size_t at = FoldedHash(names[position]) & mask;
    while (slots[at]) {
        // The table is not given the name in this case, and `clash` receives the position of the
        // entry that was there first.
        if (EqualFolded(names[slots[at] - 1], names[position])) {
            if (clash) *clash = slots[at] - 1;
            return false;
        }
        at = (at + 1) & mask;
    }
    slots[at] = uint32_t(position + 1);
    ++used;
    return true;
}

std::optional<size_t> CustomAssetBundleManifest::NameIndex::Find(const std::vector<std::string>& names,
                                                                 std::string_view name,
                                                                 bool (*equal)(std::string_view stored,
                                                                               std::string_view name)) const {
    // An empty table has no valid mask: size() - 1 would wrap around.
    if (slots.empty()) return std::nullopt;
    const size_t mask = slots.size() - 1;
    // The hash ignores case, so one table serves both the lowered and the folded comparison. An
    // entry is never removed singly, so the first empty slot proves that the name is absent.
    size_t at = FoldedHash(name) & mask;
    while (slots[at]) {
        if (equal(names[slots[at] - 1], name)) return slots[at] - 1;
        at = (at + 1) & mask;
    }
    return std::nullopt;
}

std::optional<size_t> CustomAssetBundleManifest::NameIndex::FindLowered(const std::vector<std::string>& names,
                                                                        std::string_view name) const {
    return Find(names, name, EqualLowered);
}

std::optional<size_t> CustomAssetBundleManifest::NameIndex::FindFolded(const std::vector<std::string>& names,
                                                                       std::string_view name) const {
    return Find(names, name, EqualFolded);
}

bool CustomAssetBundleManifest::Load(std::string_view data, std::string& error, size_t maxInflatedSize,
                                     int64_t maxFileSize) {
    // The old content goes first, so a failed Load leaves an empty manifest rather than the
    // previous one.
    names.clear();
    infos.clear();
    index.Clear();
    auto fail = [&](std::string why) {
        error = "manifest: " + std::move(why);
        return false;
    };

    std::string payload;
    // The size limit bounds the memory that a small compressed input can ask for.
    if (const Engine::GzipStatus s = Engine::Gzip::Decompress(data, maxInflatedSize, payload);
        s != Engine::GzipStatus::Ok)
        return fail(s == Engine::GzipStatus::TooLarge
                        ? fmt::format("inflates to more than {} bytes", maxInflatedSize)
                        : Engine::Gzip::Describe(s));
    Engine::BinaryReader r(payload);

    int32_t count = 0;
    if (!r.I32(count)) return fail("no entry count");
    if (count < 0) return fail(fmt::format("negative entry count {}", count));
    // Each entry takes at least a 1-byte name, a dependency count, a 33-byte hash text, a size and a flag.
    constexpr size_t MinEntryBytes = 1 + 4 + 33 + 8 + 1;
    // Checked before the reserves below, so that a count alone cannot cause a huge allocation.
    // MinEntryBytes is 47, so 100 remaining bytes allow at most 2 entries.
    if (size_t(count) > r.Left() / MinEntryBytes)
        return fail(fmt::format("entry count {} is past the end", count));
    const size_t n = size_t(count);

    std::vector<std::string> readNames;
    std::vector<Info> readInfos;
    readNames.reserve(n);
    readInfos.reserve(n);
    const bool timed = BasicConfig::DebugModeEnabled();
    const auto started = std::chrono::steady_clock::now();
    std::string why;
    for (size_t i = 0; i < n; ++i) {
        std::string_view name;
        if (const char* problem = r.String(name)) return fail(fmt::format("name {}: {}", i, problem));
        if (!Engine::IsSafeRelativePath(name, &why))
            return fail(fmt::format("bundle name '{}': {}", name, why));
        // `name` is a view, so the manifest stores a string of its own that outlives the payload.
        readNames.emplace_back(name);
        readInfos.emplace_back().SetFileNameHash(GetAssetBunldeFileNameHash(name));
    }
    if (timed) {
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        ZelkDebug::Log(fmt::format("CreateFileNameHash:{}ms", ms));
    }

    // Running sums of the dependency counts: counts of 2, 0 and 1 give 0, 2, 2, 3, so entry 2 owns
    // reference 2 alone. All counts precede the references, which is why the offsets can be fixed
    // first.
    std::vector<size_t> firstEdge(n + 1, 0);
    for (size_t i = 0; i < n; ++i) {
        int32_t deps = 0;
        if (!r.I32(deps)) return fail(fmt::format("dependency count {} is past the end", i));
        if (deps < 0)
            return fail(fmt::format("bundle '{}' has a negative dependency count {}", readNames[i], deps));
        firstEdge[i + 1] = firstEdge[i] + size_t(deps);
    }
    // The references, hash texts, sizes and flags that must still follow.
    const size_t totalEdges = firstEdge[n];
    const size_t tail = n * (33 + 8 + 1);
    // The first test keeps the subtraction from wrapping, and dividing by 4 avoids an overflow
    // that multiplying totalEdges could cause.
    if (r.Left() < tail || totalEdges > (r.Left() - tail) / 4)
        return fail("dependency counts run past the end");
    std::vector<int32_t> edges(totalEdges);
    for (size_t e = 0; e < totalEdges; ++e) {
        // The result needs no check, since the test above showed that all references are present.
        r.I32(edges[e]);
        // FindCycle and the name look-up further down index with this value directly, so it must
        // be in range before either runs.
        if (edges[e] < 0 || size_t(edges[e]) >= n)
            return fail(
                fmt::format("dependency reference {} is out of range 0 to {}", edges[e], int64_t(n) - 1));
    }
    for (size_t i = 0; i < n; ++i) {
        std::string_view text;
        if (const char* problem = r.String(text))
            return fail(fmt::format("hash of '{}': {}", readNames[i], problem));
        const std::optional<Engine::Hash128> hash = Engine::Hash128::Parse(text);
        if (!hash) return fail(fmt::format("hash of '{}' is not 32 hex digits", readNames[i]));
        readInfos[i].SetHash(*hash);
    }
    for (size_t i = 0; i < n; ++i) {
        int64_t size = 0;
        if (!r.I64(size)) return fail("file sizes run past the end");
        // The size bounds the bundle's download: one out of range would lift that bound.
        if (size < 0 || size > maxFileSize)
            return fail(fmt::format("bundle '{}' has a file size of {}, outside 0 to {}", readNames[i], size,
                                    maxFileSize));
        readInfos[i].SetFileSize(size);
    }
    for (size_t i = 0; i < n; ++i) {
        uint8_t flag = 0;
        if (!r.U8(flag)) return fail("platform flags run past the end");
        // Any non-zero byte counts as set; ToBytes writes 0 or 1.
        readInfos[i].SetByPlatform(flag != 0);
    }
    // Whatever follows the last column is left unread: a later writer may add a column there.

    // Names that differ only in case are one name to every look-up: a dependency on either finds
    // the same entry, so the cycle check below holds for the walks only when no two such names exist.
    NameIndex readIndex;
    // Sized for all names at once, so the inserts below never rebuild the table.
    readIndex.Reserve(readNames, n);
    for (size_t i = 0; i < n; ++i) {
        size_t first = 0;
        if (readIndex.Insert(readNames, i, &first)) continue;
        if (readNames[first] == readNames[i])
            return fail(fmt::format("bundle '{}' is listed twice", readNames[i]));
        return fail(fmt::format("bundle '{}' is listed twice ('{}' differs only in case)", readNames[first],
                                readNames[i]));
    }
    if (const auto cyclic = FindCycle(n, firstEdge, edges))
        return fail(
            fmt::format("bundle '{}' depends on itself through its dependencies", readNames[*cyclic]));
    for (size_t i = 0; i < n; ++i) {
        std::vector<std::string> deps;
        deps.reserve(firstEdge[i + 1] - firstEdge[i]);
        // Positions become names here, spelled exactly as the entry they refer to.
        for (size_t e = firstEdge[i]; e < firstEdge[i + 1]; ++e) deps.push_back(readNames[size_t(edges[e])]);
        readInfos[i].SetDependencies(std::move(deps));
    }

    names = std::move(readNames);
    infos = std::move(readInfos);
    index = std::move(readIndex);
    return true;
}

// Fills `out` only on success. Add accepts dependencies unchecked, so missing names and cycles are
// found here, before any byte is produced.
bool CustomAssetBundleManifest::ToBytes(std::string& out, std::string& error, int level) const {
    const size_t n = names.size();
    std::vector<size_t> firstEdge(n + 1, 0);
    std::vector<int32_t> edges;
    for (size_t i = 0; i < n; ++i) {
        for (const std::string& dep : infos[i].Dependencies()) {
            // Names are unique ignoring case, so the entry a look-up of `dep` finds (if any) is this
            // one too; a spelling no look-up finds still names its entry.
            const std::optional<size_t> at = index.FindFolded(names, dep);
            // A dependency is written as a position, so its spelling is not kept: "Dep" pointing
            // at the entry "dep" comes back from Load as "dep".
            if (!at) {
                error = fmt::format("manifest: bundle '{}' depends on '{}', which is not in the manifest",
                                    names[i], dep);
                return false;
            }
            edges.push_back(int32_t(*at));
        }
        firstEdge[i + 1] = edges.size();
    }
    // Load refuses a cyclic manifest, so one is not written either.
    if (const auto cyclic = FindCycle(n, firstEdge, edges)) {
        error =
            fmt::format("manifest: bundle '{}' depends on itself through its dependencies", names[*cyclic]);
        return false;
    }
    std::string payload;
    payload.reserve(4 + n * 64 + edges.size() * 4);
    // The columns follow in the order Load reads them. Counts and references are written unsigned
    // and read signed, which agrees because they are never negative. A new column belongs after
    // the flags, where Load leaves extra bytes unread.
    Engine::BinaryWrite::U32(payload, uint32_t(n));
    for (const std::string& name : names) Engine::BinaryWrite::String(payload, name);
    for (size_t i = 0; i < n; ++i)
        Engine::BinaryWrite::U32(payload, uint32_t(infos[i].Dependencies().size()));
    for (int32_t e : edges) Engine::BinaryWrite::U32(payload, uint32_t(e));
    for (const Info& info : infos) Engine::BinaryWrite::String(payload, info.Hash().ToString());
    for (const Info& info : infos) Engine::BinaryWrite::U64(payload, uint64_t(info.FileSize()));
    for (const Info& info : infos) payload += char(info.ByPlatform() ? 1 : 0);
    out = Engine::Gzip::Compress(payload, level);
    return true;
}

bool CustomAssetBundleManifest::Save(const std::string& filePath, std::string* error) const {
    std::string bytes, why;
    // The bytes are complete before the file is touched, so a manifest that cannot be written out
    // leaves the file as it was.
    if (!ToBytes(bytes, why)) {
        if (error) *error = why;
        return false;
    }
    std::error_code ec;
    if (!Engine::FileUtil::WriteFileAtomic(filePath, bytes, ec)) {
        if (error) *error = fmt::format("manifest '{}': {}", filePath, ec.message());
        return false;
    }
    return true;
}

void CustomAssetBundleManifest::Add(std::string bundleName, std::vector<std::string> dependencies,
                                    Engine::Hash128 hash, int64_t fileSize, bool byPlatform) {
    // Checked before anything changes, so a refused name leaves the manifest intact. "Face" is
    // refused when "face" exists.
    if (index.FindFolded(names, bundleName))
        throw std::invalid_argument("An item with the same key has already been added. Key: " + bundleName);
    // The name must be in place before Insert, which hashes and compares names[position]. The
    // matching info is appended too, keeping both vectors in step.
    names.push_back(std::move(bundleName));
    index.Insert(names, names.size() - 1);
    infos.emplace_back(std::move(dependencies), hash, fileSize, byPlatform);
}

// Returns null for an unknown name. The pointer goes into `infos`, so a later Add may invalidate
// it.
const CustomAssetBundleManifest::Info* CustomAssetBundleManifest::GetInfo(std::string_view bundleName) const {
    const auto i = index.FindLowered(names, bundleName);
    return i ? &infos[*i] : nullptr;
}

std::vector<std::string> CustomAssetBundleManifest::GetDirectDependencies(std::string_view bundleName) const {
    const Info* info = GetInfo(bundleName);
    // An unknown bundle and one without dependencies give the same empty list.
    return info ? info->Dependencies() : std::vector<std::string>{};
}

std::vector<std::string> CustomAssetBundleManifest::GetAllDependencies(std::string_view bundleName) const {
    // Lists each dependency after its own: if a needs b and c, and b needs c, the result is c, b.
    // When a reaches c itself, c has already been seen and is skipped.
    std::vector<std::string> out;
    const Info* start = GetInfo(bundleName);
    if (!start) return out;
    // A name counts as seen when first visited, so a cycle added after load cannot loop; names are
    // seen lower-cased, as look-ups take them, so no spelling of the start comes back as its own
    // dependency.
    std::unordered_set<std::string> seen{Engine::ToLowerAscii(bundleName)};
    struct Frame {
        const std::string* name;
        const Info* info;
        size_t next;
    };
    // The null name marks the starting bundle, which is walked but not listed.
    std::vector<Frame> stack{{nullptr, start, 0}};
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next == top.info->Dependencies().size()) {
            if (top.name) out.push_back(*top.name);
            stack.pop_back();
            continue;
        }
        // `dep` refers into the manifest and not into the stack, so the pointer kept in the new
        // frame survives the stack's growth.
        const std::string& dep = top.info->Dependencies()[top.next++];
        if (!seen.insert(Engine::ToLowerAscii(dep)).second) continue;
        // A dependency that look-ups cannot find is left out of the result.
        if (const Info* info = GetInfo(dep)) stack.push_back({&dep, info, 0});
    }
    return out;
}

Engine::Hash128 CustomAssetBundleManifest::GetAssetBundleHash(std::string_view bundleName) const {
    const Info* info = GetInfo(bundleName);
    // The default hash stands for an unknown bundle, so a caller who must tell the cases apart has
    // to ask GetInfo.
    return info ? info->Hash() : Engine::Hash128{};
}

Engine::Hash128 CustomAssetBundleManifest::GetAssetBundleFileNameHash(std::string_view bundleName) const {
    const Info* info = GetInfo(bundleName);
    return info ? info->FileNameHash() : Engine::Hash128{};
}

int64_t CustomAssetBundleManifest::GetAssetBundleFileSize(std::string_view bundleName) const {
    const Info* info = GetInfo(bundleName);
    // 0 is also a size that Load accepts, so it does not prove that the bundle is unknown.
    return info ? info->FileSize() : 0;
}

bool CustomAssetBundleManifest::GetAssetBundleByPlayformFlag(std::string_view bundleName) const {
    const Info* info = GetInfo(bundleName);
    return info && info->ByPlatform();
}

std::vector<std::string> CustomAssetBundleManifest::GetAllAssetBundles() const {
    // A copy in manifest order with the stored spelling; later changes to the manifest do not
    // reach it.
    return names;
}

}  // namespace Zelk::AssetBundle
