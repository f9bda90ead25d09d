#pragma once
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/base/Hash128.h"

namespace Zelk::AssetBundle {

// The library's own manifest of a bundle tree: every bundle with its direct dependencies, version
// hash, file size and platform flag, in file order. File format (one gzip stream, columns) in
// docs/BUNDLES.md. Look-ups lower-case the name they are given, so names are stored in lower case.
//
// The file is outside input: reading checks every count and length against the bytes left before
// anything is allocated from it, refuses unsafe names, references out of range, hash texts that
// are not 32 hex digits, file sizes outside 0 .. the reader's cap, names that repeat (compared as
// look-ups compare them: ignoring ASCII case) and dependency cycles, and keeps the table whole or
// empty. Bytes after the last column are left unread, so that a later writer may add a column.
// Walks over dependencies are iterative. Copyable value; not thread-safe.
class CustomAssetBundleManifest {
public:
    class Info {
    public:
        Info() = default;
        Info(std::vector<std::string> dependencies, Engine::Hash128 hash, int64_t fileSize, bool byPlatform)
            : dependencies_(std::move(dependencies)),
              hash_(hash),
              fileSize_(fileSize),
              byPlatform_(byPlatform) {}

        const std::vector<std::string>& Dependencies() const { return dependencies_; }
        void SetDependencies(std::vector<std::string> v) { dependencies_ = std::move(v); }
        Engine::Hash128 Hash() const { return hash_; }
        void SetHash(Engine::Hash128 v) { hash_ = v; }
        Engine::Hash128 FileNameHash() const { return fileNameHash_; }
        void SetFileNameHash(Engine::Hash128 v) { fileNameHash_ = v; }
        int64_t FileSize() const { return fileSize_; }
        void SetFileSize(int64_t v) { fileSize_ = v; }
        bool ByPlatform() const { return byPlatform_; }
        void SetByPlatform(bool v) { byPlatform_ = v; }

    private:
        std::vector<std::string> dependencies_;
        Engine::Hash128 hash_;
        Engine::Hash128 fileNameHash_;
        int64_t fileSize_ = 0;
        bool byPlatform_ = false;
    };

    // The most bytes the gzip stream may inflate to, unless a reader asks for another cap.
    static constexpr size_t DefaultMaxInflatedSize = size_t(256) << 20;
    // The largest bundle file size a manifest may list, unless a reader asks for another cap (the
    // loaders pass their configured maximum bundle size).
    static constexpr int64_t DefaultMaxFileSize = int64_t(1) << 30;

    CustomAssetBundleManifest() = default;
    // Throws std::runtime_error with the reason when the bytes are not a good manifest.
    explicit CustomAssetBundleManifest(std::string_view data);

    // Nullopt with `error` when the bytes are not a good manifest.
    static std::optional<CustomAssetBundleManifest> Parse(std::string_view data, std::string& error,
                                                          size_t maxInflatedSize = DefaultMaxInflatedSize,
                                                          int64_t maxFileSize = DefaultMaxFileSize);

    // The file's bytes, gzip at `level`. False with `error` (nothing produced) when an entry depends
    // on a name that is not in the table, or the table holds a dependency cycle. A dependency names
    // the entry a look-up of it finds, or else the one equal to it ignoring case.
    bool ToBytes(std::string& out, std::string& error, int level = 6) const;
    // Replaces the file atomically: either the old file stays or the whole new one is there.
    bool Save(const std::string& filePath, std::string* error = nullptr) const;

    // Adds an entry (its FileNameHash zero). A name already present, also in another case, throws
    // std::invalid_argument: the file could not be read back otherwise.
    void Add(std::string bundleName, std::vector<std::string> dependencies, Engine::Hash128 hash,
             int64_t fileSize, bool byPlatform);

    // The entry of the lower-cased name, or null.
    const Info* GetInfo(std::string_view bundleName) const;
    std::vector<std::string> GetDirectDependencies(std::string_view bundleName) const;
    // Everything the bundle needs, each after its own dependencies (post-order), first occurrence
    // kept, the bundle itself left out; empty for a name not in the table.
    std::vector<std::string> GetAllDependencies(std::string_view bundleName) const;
    Engine::Hash128 GetAssetBundleHash(std::string_view bundleName) const;
    Engine::Hash128 GetAssetBundleFileNameHash(std::string_view bundleName) const;
    int64_t GetAssetBundleFileSize(std::string_view bundleName) const;
    bool GetAssetBundleByPlayformFlag(std::string_view bundleName) const;
    std::vector<std::string> GetAllAssetBundles() const;
    size_t Count() const { return names.size(); }

    // Hash128 of "_{" + name + "}_", the name as given.
    static Engine::Hash128 GetAssetBunldeFileNameHash(std::string_view assetBundleName);

private:
    bool Load(std::string_view data, std::string& error, size_t maxInflatedSize, int64_t maxFileSize);

    // Open addressing over positions in `names` (position + 1; 0 is empty), so that copies stay
    // valid and building it costs no allocation per entry. Names are hashed ignoring ASCII case, so
    // that a name and its look-up (lower-cased) meet in one probe sequence.
    class NameIndex {
    public:
        // Room for `count` names without rehashing.
        void Reserve(const std::vector<std::string>& names, size_t count);
        // Indexes names[position]; false (and `clash`, when given, the position already there) when
        // a name equal to it ignoring ASCII case is indexed.
        bool Insert(const std::vector<std::string>& names, size_t position, size_t* clash = nullptr);
        // What a look-up finds: the entry spelled exactly as `name` lower-cased.
        std::optional<size_t> FindLowered(const std::vector<std::string>& names, std::string_view name) const;
        // The entry equal to `name` ignoring ASCII case.
        std::optional<size_t> FindFolded(const std::vector<std::string>& names, std::string_view name) const;
        void Clear() {
            slots.clear();
            used = 0;
        }

    private:
        std::optional<size_t> Find(const std::vector<std::string>& names, std::string_view name,
                                   bool (*equal)(std::string_view stored, std::string_view name)) const;

        std::vector<uint32_t> slots;
        size_t used = 0;
    };

    std::vector<std::string> names;
    std::vector<Info> infos;
    NameIndex index;
};

}  // namespace Zelk::AssetBundle
