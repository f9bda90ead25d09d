#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/platform/FileSystem.h"

namespace Engine {

// What an asset in a bundle is, and so how it is built when loaded.
enum class AssetKind : uint8_t {
    Scene = 1,      // JSON {"objects": [...]}: loaded through the scene manager
    Template = 2,   // JSON {"object": {...}}
    DataAsset = 3,  // JSON {"type": ..., "fields": ...}
    Image = 4,      // PNG or JPEG: a Texture2D
    Audio = 5,      // WAV or Ogg Vorbis
    Text = 6,       // any other file: bytes as they are
};
const char* ToString(AssetKind kind);
// Parses the names ToString gives; nullopt for anything else.
std::optional<AssetKind> AssetKindFromString(std::string_view text);
// The kind of a source file from its extension and, for JSON, its top-level shape. Nullopt (with
// `error`) for JSON that is malformed or of no known shape.
std::optional<AssetKind> DetectAssetKind(std::string_view path, std::string_view bytes, std::string& error);

// One asset's place in a bundle file.
struct BundleEntry {
    AssetKind kind = AssetKind::Text;
    std::string path;         // relative, '/'-separated, as given to the writer
    uint64_t offset = 0;      // of its zlib stream, from the start of the file
    uint64_t storedSize = 0;  // bytes of the zlib stream
    uint64_t rawSize = 0;     // bytes once inflated
};

// Writes bundle files (format in docs/BUNDLES.md): the same inputs in the same order give the same
// bytes. Not thread-safe.
class BundleWriter {
public:
    static constexpr int DefaultLevel = 9;
    explicit BundleWriter(std::string bundleName, int level = DefaultLevel);

    // False with `error` when the path is unsafe, already present (ignoring case), or too large.
    bool Add(AssetKind kind, std::string path, std::string_view bytes, std::string& error);
    // The whole file.
    std::string Finish() const;

private:
    std::string name;
    int level;
    std::vector<BundleEntry> entries;
    std::vector<std::string> payloads;
};

// A bundle file with its checked index, held in memory or read from an open file. Opening checks
// the magic, the format version, every count, length, name and offset against the file's size,
// before anything is allocated from them; payloads are read and inflated one at a time on request
// (from a file, at their offsets: only the index stays in memory). Immutable once open: any thread
// may read.
class BundleFile {
public:
    static constexpr char Magic[9] = "ZELKBNDL";
    static constexpr uint32_t FormatVersion = 1;
    // The most bytes one asset may inflate to.
    static constexpr uint64_t MaxAssetSize = uint64_t(1) << 30;

    // Null with `error` when the bytes are not a whole, well-formed bundle.
    static std::unique_ptr<BundleFile> Open(std::string bytes, std::string& error);
    // The same over an open file of `size` bytes, which the bundle keeps open and reads at offsets.
    static std::unique_ptr<BundleFile> Open(std::unique_ptr<ReadableFile> file, uint64_t size,
                                            std::string& error);

    const std::string& Name() const { return name; }
    const std::vector<BundleEntry>& Entries() const { return entries; }
    uint64_t FileSize() const { return source ? sourceSize : bytes.size(); }

    // The entry for a name: a path ("chara/face.png"), the path without its extension, or the
    // file name without extension ("face"), all ignoring case; the first entry wins a shared stem.
    std::optional<size_t> Find(std::string_view name) const;
    // Inflates one entry; false with `error` when its data is damaged.
    bool Read(size_t index, std::string& out, std::string& error) const;

private:
    BundleFile() = default;
    // Checks the header and index in `head` (the file's first bytes) against the file's size.
    static std::unique_ptr<BundleFile> Parse(std::string_view head, uint64_t fileSize, std::string& error);
    std::string bytes;
    std::unique_ptr<ReadableFile> source;
    uint64_t sourceSize = 0;
    std::string name;
    std::vector<BundleEntry> entries;
    std::unordered_map<std::string, size_t> byName;
};

}  // namespace Engine
