/*
 * Writes and reads bundle files: a header, then an index with the bundle name and one record per
 * asset, then the assets' zlib streams end to end. BundleWriter compresses each asset in Add and
 * lays the file out in Finish. For reading, both Open functions go through Parse, which checks the
 * header and the whole index before the caller gets a BundleFile; Find then maps a name to an
 * entry number and Read inflates that entry. Offsets are not stored but summed from the stored
 * sizes, so index order and stream order must agree.
 */
#include "engine/bundle/BundleFormat.h"

#include <fmt/format.h>
#include <libdeflate.h>

#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <unordered_set>

#include "engine/base/BinaryIO.h"
#include "engine/base/PathRules.h"

namespace Engine {

namespace {

// With the version and the index size this makes a header of 8 + 4 + 8 = 20 bytes, and the index
// starts right after it.
constexpr size_t MagicSize = 8;
// magic, format version, index size
constexpr size_t HeaderSize = MagicSize + 4 + 8;
// Deflate cannot expand more than about 1032 to 1; a larger claim is a lie told before inflating.
constexpr uint64_t MaxRatio = 1100;
// Shared by Add and Parse, so a path the writer accepts is not too long for the reader.
constexpr size_t MaxNameBytes = 4096;

// "ui/hero.png" gives "hero" and "a.tar.gz" gives "a.tar". A name whose only dot comes first, such
// as ".keep", is returned whole.
std::string Stem(std::string_view path) {
    const size_t slash = path.rfind('/');
    std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const size_t dot = file.rfind('.');
    return std::string(dot == std::string_view::npos || dot == 0 ? file : file.substr(0, dot));
}

std::string WithoutExtension(std::string_view path) {
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    // The dot must belong to the file name and not start it: "v1.2/readme" and "ui/.keep" stay as
    // they are. Without a slash, slash + 1 wraps from npos to 0, so a plain ".keep" is caught by
    // the same test.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash) || dot == slash + 1)
        return std::string(path);
    return std::string(path.substr(0, dot));
}

// Frees the decompressor when its thread ends, as Read keeps one per thread. The allocation can
// yield null, which Read checks before use.
struct Decompressor {
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    ~Decompressor() { libdeflate_free_decompressor(d); }
};

}  // namespace

const char* ToString(AssetKind kind) {
    switch (kind) {
        case AssetKind::Scene:
            return "scene";
        case AssetKind::Template:
            return "template";
        case AssetKind::DataAsset:
            return "data";
        case AssetKind::Image:
            return "image";
        case AssetKind::Audio:
            return "audio";
        case AssetKind::Text:
            return "text";
    }
    // Reached only by a value outside the enum. AssetKindFromString turns this word into no kind.
    return "unknown";
}

std::optional<AssetKind> AssetKindFromString(std::string_view text) {
    // A new kind must be added here as well as in ToString, or its name will not be read back.
    for (AssetKind k : {AssetKind::Scene, AssetKind::Template, AssetKind::DataAsset, AssetKind::Image,
                        AssetKind::Audio, AssetKind::Text})
        if (text == ToString(k)) return k;
    return std::nullopt;
}

std::optional<AssetKind> DetectAssetKind(std::string_view path, std::string_view bytes, std::string& error) {
    const std::string ext = ToLowerAscii(std::filesystem::path(path).extension().string());
    if (ext == ".png" || ext == ".jpg" || ext == ".jpeg") return AssetKind::Image;
    if (ext == ".wav" || ext == ".ogg") return AssetKind::Audio;
    // Any other extension, or none, is taken as text without a look at the bytes.
    if (ext != ".json") return AssetKind::Text;
    // The last argument turns exceptions off, so malformed input comes back as a discarded value.
    const nlohmann::json doc = nlohmann::json::parse(bytes, nullptr, false);
    if (doc.is_discarded()) {
        error = "malformed JSON";
        return std::nullopt;
    }
    // The order decides when several keys are present: a document with both an "objects" array and
    // a "type" string is a scene.
    if (doc.is_object() && doc.contains("objects") && doc["objects"].is_array()) return AssetKind::Scene;
    if (doc.is_object() && doc.contains("object") && doc["object"].is_object()) return AssetKind::Template;
    if (doc.is_object() && doc.contains("type") && doc["type"].is_string()) return AssetKind::DataAsset;
    error = "JSON that is neither a scene (\"objects\"), a template (\"object\") nor a data asset (\"type\")";
    return std::nullopt;
}

BundleWriter::BundleWriter(std::string bundleName, int compressionLevel)
    : name(std::move(bundleName)), level(compressionLevel) {}

// A refused asset leaves the writer unchanged, so the caller can go on with others. entries and
// payloads grow together, and element i of one belongs to element i of the other.
bool BundleWriter::Add(AssetKind kind, std::string path, std::string_view bytes, std::string& error) {
    std::string why;
    if (!IsSafeRelativePath(path, &why)) {
        error = fmt::format("asset path '{}': {}", path, why);
        return false;
    }
    if (path.size() > MaxNameBytes) {
        error = fmt::format("asset path '{}...' is longer than {} bytes", path.substr(0, 40), MaxNameBytes);
        return false;
    }
    if (bytes.size() > BundleFile::MaxAssetSize) {
        error = fmt::format("asset '{}' is larger than {} bytes", path, BundleFile::MaxAssetSize);
        return false;
    }
    // Compared without case because Find ignores case and Parse refuses a file with two such
    // paths: "UI/Hero.png" collides with "ui/hero.png".
    const std::string lower = ToLowerAscii(path);
    for (const BundleEntry& e : entries) {
        if (ToLowerAscii(e.path) == lower) {
            error = fmt::format("asset path '{}' is already in the bundle as '{}'", path, e.path);
            return false;
        }
    }
    // libdeflate returns null for a level it does not support as well as for lack of memory, and
    // both end in bad_alloc.
    libdeflate_compressor* c = libdeflate_alloc_compressor(level);
    if (!c) throw std::bad_alloc();
    // The bound is the worst case for this input size, so the compression below always has room;
    // the string is then cut to the bytes really written.
    std::string stream(libdeflate_zlib_compress_bound(c, bytes.size()), '\0');
    const size_t n = libdeflate_zlib_compress(c, bytes.data(), bytes.size(), stream.data(), stream.size());
    libdeflate_free_compressor(c);
    stream.resize(n);
    // The offset stays 0 because it is not written to the file; Parse works it out.
    entries.push_back({kind, std::move(path), 0, n, bytes.size()});
    payloads.push_back(std::move(stream));
    return true;
}

// The index is built first because the header has to state its size. Nothing in the writer
// changes, so more assets can be added and Finish called again.
std::string BundleWriter::Finish() const {
    std::string index;
    BinaryWrite::String(index, name);
    BinaryWrite::U32(index, uint32_t(entries.size()));
    std::string entryBytes;
    for (const BundleEntry& e : entries) {
        entryBytes += char(e.kind);
        BinaryWrite::String(entryBytes, e.path);
        BinaryWrite::U64(entryBytes, e.storedSize);
        BinaryWrite::U64(entryBytes, e.rawSize);
    }
    index += entryBytes;
    std::string out(BundleFile::Magic, MagicSize);
    BinaryWrite::U32(out, BundleFile::FormatVersion);
    BinaryWrite::U64(out, index.size());
    out += index;
    // Written in the order of the index records, which is what lets Parse find each stream by
    // adding up sizes.
    for (const std::string& p : payloads) out += p;
    return out;
}

namespace {

// Reads exactly `n` bytes at `offset`; false on an error or an early end.
bool ReadExactly(ReadableFile& file, uint64_t offset, size_t n, std::string& out) {
    out.resize(n);
    size_t done = 0;
    while (done < n) {
        size_t count = 0;
        // ReadAt may deliver fewer bytes than asked, so the loop goes on from where it stopped. A
        // count of 0 means the file ended early and must fail here, or the loop would never end.
        if (file.ReadAt(offset + done, out.data() + done, n - done, count) || count == 0) {
            out.clear();
            return false;
        }
        done += count;
    }
    return true;
}

}  // namespace

std::unique_ptr<BundleFile> BundleFile::Open(std::string fileBytes, std::string& error) {
    const uint64_t size = fileBytes.size();
    auto file = Parse(std::string_view(fileBytes), size, error);
    // Moved in only after parsing, because Parse works on a view of these bytes. The entries hold
    // their own path strings and numeric offsets, so the move leaves them valid.
    if (file) file->bytes = std::move(fileBytes);
    return file;
}

std::unique_ptr<BundleFile> BundleFile::Open(std::unique_ptr<ReadableFile> source, uint64_t size,
                                             std::string& error) {
    std::string header;
    if (size < HeaderSize) {
        error = "not a bundle: shorter than its header";
        return nullptr;
    }
    if (!ReadExactly(*source, 0, HeaderSize, header)) {
        error = "cannot read the bundle header";
        return nullptr;
    }
    // The index size is checked against the file before the index is read.
    uint64_t indexSize = 0;
    // Skips 12 bytes, the magic and the version, which Parse checks later.
    BinaryReader(std::string_view(header).substr(MagicSize + 4)).U64(indexSize);
    std::string head = header;
    // With a wrong magic or an index size beyond the file, no index is read and Parse gets the
    // header alone, which it refuses with the fitting message. A 100-byte file can have an index
    // of at most 80 bytes.
    if (std::memcmp(header.data(), Magic, MagicSize) == 0 && indexSize <= size - HeaderSize) {
        std::string index;
        if (!ReadExactly(*source, HeaderSize, size_t(indexSize), index)) {
            error = "cannot read the bundle index";
            return nullptr;
        }
        head += index;
    }
    auto file = Parse(head, size, error);
    // Only a parsed file takes over the source; after a failure it is closed with the parameter.
    if (file) {
        file->source = std::move(source);
        file->sourceSize = size;
    }
    return file;
}

// head is the whole file or just the header and index, while fileSize is the size of the whole
// file, against which the asset streams are measured.
std::unique_ptr<BundleFile> BundleFile::Parse(std::string_view head, uint64_t fileSize, std::string& error) {
    auto fail = [&](std::string why) {
        error = std::move(why);
        return nullptr;
    };
    if (fileSize < HeaderSize || head.size() < HeaderSize)
        return fail("not a bundle: shorter than its header");
    if (std::memcmp(head.data(), Magic, MagicSize) != 0) return fail("not a bundle: wrong magic");
    BinaryReader header(head.substr(MagicSize, HeaderSize - MagicSize));
    uint32_t version = 0;
    uint64_t indexSize = 0;
    header.U32(version);
    header.U64(indexSize);
    if (version != FormatVersion) return fail(fmt::format("unsupported bundle format version {}", version));
    // Neither subtraction can wrap, since both sizes were found to be at least HeaderSize above.
    if (indexSize > fileSize - HeaderSize || indexSize > head.size() - HeaderSize)
        return fail("bundle index runs past the end of the file");

    auto file = std::unique_ptr<BundleFile>(new BundleFile());
    BinaryReader index(head.substr(HeaderSize, size_t(indexSize)));
    uint32_t count = 0;
    std::string_view text;
    // String gives a true value on failure, while U8, U32 and U64 give false, hence the mixed
    // tests here and in the loop.
    if (index.String(text, MaxNameBytes)) return fail("bundle name runs past the index");
    file->name = text;
    std::string why;
    if (!IsSafeRelativePath(file->name, &why))
        return fail(fmt::format("bundle name '{}': {}", file->name, why));
    if (!index.U32(count)) return fail("asset count runs past the index");
    // Each entry takes at least a kind byte, a one-byte path length, one path byte and two sizes.
    constexpr size_t MinEntryBytes = 1 + 1 + 1 + 8 + 8;
    // The minimum is 19 bytes, so 190 bytes left allow at most 10 assets. This keeps a false count
    // from driving the reserve below.
    if (count > index.Left() / MinEntryBytes)
        return fail(fmt::format("asset count {} does not fit in the index", count));

    file->entries.reserve(count);
    // Runs over the streams: with a 60-byte index and stored sizes of 100 and 50, the assets start
    // at 80 and 180 and the file must end at 230.
    uint64_t offset = HeaderSize + indexSize;
    std::unordered_set<std::string> paths;
    for (uint32_t i = 0; i < count; ++i) {
        BundleEntry e;
        uint8_t kind = 0;
        if (!index.U8(kind) || index.String(text, MaxNameBytes) || !index.U64(e.storedSize) ||
            !index.U64(e.rawSize))
            return fail(fmt::format("asset {} runs past the index", i));
        e.path = text;
        if (kind < uint8_t(AssetKind::Scene) || kind > uint8_t(AssetKind::Text))
            return fail(fmt::format("asset {}: unknown kind {}", i, kind));
        e.kind = AssetKind(kind);
        if (!IsSafeRelativePath(e.path, &why)) return fail(fmt::format("asset path '{}': {}", e.path, why));
        if (!paths.insert(ToLowerAscii(e.path)).second)
            return fail(fmt::format("asset path '{}' appears twice", e.path));
        // offset never exceeds fileSize, so this subtraction cannot wrap, whereas adding a huge
        // storedSize to offset could.
        if (e.storedSize > fileSize - offset)
            return fail(fmt::format("asset '{}' runs past the end of the file", e.path));
        // This bounds the buffer Read allocates. A stream of 10 stored bytes may claim up to 10 *
        // 1100 + 64 = 11064 bytes; the 64 leaves room for very small streams.
        if (e.rawSize > MaxAssetSize || e.rawSize > e.storedSize * MaxRatio + 64)
            return fail(fmt::format("asset '{}' claims an impossible size {}", e.path, e.rawSize));
        e.offset = offset;
        offset += e.storedSize;
        file->entries.push_back(std::move(e));
    }
    if (index.Left() != 0) return fail("bytes left over in the bundle index");
    if (offset != fileSize) return fail("bytes left over after the last asset");

    // Lookups: paths first, then paths without extension, then stems, so a path never loses to a stem.
    for (size_t i = 0; i < file->entries.size(); ++i)
        file->byName.emplace(ToLowerAscii(file->entries[i].path), i);
    for (size_t i = 0; i < file->entries.size(); ++i)
        file->byName.emplace(ToLowerAscii(WithoutExtension(file->entries[i].path)), i);
    // emplace keeps a key that is already there, so of "ui/hero.png" and "fx/hero.png" the one
    // earlier in the index answers to "hero".
    for (size_t i = 0; i < file->entries.size(); ++i)
        file->byName.emplace(ToLowerAscii(Stem(file->entries[i].path)), i);
    return file;
}

std::optional<size_t> BundleFile::Find(std::string_view assetName) const {
    // The keys were lowered in the same way, so "UI/Hero" finds "ui/hero.png".
    auto it = byName.find(ToLowerAscii(assetName));
    if (it == byName.end()) return std::nullopt;
    return it->second;
}

bool BundleFile::Read(size_t i, std::string& out, std::string& error) const {
    out.clear();
    if (i >= entries.size()) {
        error = "no such asset";
        return false;
    }
    const BundleEntry& e = entries[i];
    // Kept per thread because a libdeflate decompressor must not be used by two threads at once,
    // and reuse saves an allocation for each asset.
    thread_local Decompressor decompressor;
    if (!decompressor.d) throw std::bad_alloc();
    std::string stored;
    const char* in = bytes.data() + e.offset;
    if (source) {
        if (!ReadExactly(*source, e.offset, size_t(e.storedSize), stored)) {
            error = fmt::format("asset '{}' cannot be read from the bundle file", e.path);
            return false;
        }
        in = stored.data();
    }
    std::string raw(size_t(e.rawSize), '\0');
    size_t used = 0, made = 0;
    const libdeflate_result r = libdeflate_zlib_decompress_ex(decompressor.d, in, size_t(e.storedSize),
                                                              raw.data(), raw.size(), &used, &made);
    // Success alone is not enough: the stream must use up all its stored bytes and produce exactly
    // the size the index gave.
    if (r != LIBDEFLATE_SUCCESS || used != e.storedSize || made != e.rawSize) {
        error = fmt::format("asset '{}' is damaged", e.path);
        return false;
    }
    // Handed over only after the checks, so out stays empty on failure.
    out = std::move(raw);
    return true;
}

}  // namespace Engine
