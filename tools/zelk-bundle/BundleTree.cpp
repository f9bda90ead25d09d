/*
 * Packs the files listed in bundles.json into bundles and writes them, with two manifests, once
 * for each platform folder. BuildTree drives the work: it reads the list, checks names, options
 * and the dependency graph, packs every bundle in memory, and only then starts writing. The source
 * list, the packed bytes and the result's bundles run in the same order and are matched by
 * position. The first problem stops the build, and its text travels up through the shared `error`
 * string.
 */
#include "tools/zelk-bundle/BundleTree.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <unordered_map>
#include <utility>

#include "engine/base/PathRules.h"
#include "engine/bundle/AssetBundleManifest.h"
#include "engine/bundle/BundleFormat.h"
#include "engine/platform/FileUtil.h"
#include "lib/assetbundle/AssetBundleUtil.h"
#include "lib/assetbundle/CustomAssetBundleManifest.h"
#include "tools/zelk-bundle/Progress.h"

namespace ZelkBundle {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

namespace {

// Refuses repeated keys, which a plain parse would silently keep only the last of.
class StrictSax : public nlohmann::json_sax<json> {
public:
    // The key that stopped the parse. ReadSources uses it to tell a repeated key from a syntax
    // error, since both make sax_parse return false.
    std::string duplicate;
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    // Each open object gets its own set of keys, so "files" may appear in every bundle but only
    // once within one.
    bool start_object(std::size_t) override {
        keys.emplace_back();
        return true;
    }
    bool key(string_t& k) override {
        // insert reports whether the key was new. Returning false from the handler makes the
        // parser stop at once.
        if (!keys.back().insert(k).second) {
            duplicate = k;
            return false;
        }
        return true;
    }
    bool end_object() override {
        keys.pop_back();
        return true;
    }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

private:
    // A stack with the innermost open object's keys at the back. start_object pushes and
    // end_object pops, so it is not empty when a key arrives.
    std::vector<std::set<std::string>> keys;
};

// The name an asset has inside its bundle, in lower case: "ui/Menu.png" gives "menu". Only the
// last extension goes, so "a.tar.gz" gives "a.tar".
std::string StemLower(const std::string& path) {
    return Engine::ToLowerAscii(fs::path(path).stem().string());
}

// Creates the parent folders first, because a bundle name may contain '/' and so lead into a
// subfolder that does not exist yet.
bool WriteOut(const std::string& path, std::string_view bytes, std::string& error) {
    std::error_code ec;
    if ((ec = Engine::FileSystem::Current().CreateFolders(fs::path(path).parent_path().string()))) {
        error = fmt::format("cannot make the folder of '{}': {}", path, ec.message());
        return false;
    }
    if (!Engine::FileUtil::WriteFileAtomic(path, bytes, ec)) {
        error = fmt::format("cannot write '{}': {}", path, ec.message());
        return false;
    }
    // A tree for a web server: readable by the server's user too.
    fs::permissions(
        path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read,
        fs::perm_options::replace, ec);
    return true;
}

// One entry of bundles.json. A key left out of the file keeps its default here: no files, no
// dependencies, byPlatform false.
struct Source {
    std::string name;
    std::vector<std::string> files;
    std::vector<std::string> dependencies;
    bool byPlatform = false;
};

// Checks the shape of bundles.json and appends its entries to `out`. Whether the names, paths and
// dependencies make sense is left to BuildTree. On failure `out` may already hold some entries.
bool ReadSources(const std::string& sourceFolder, std::vector<Source>& out, std::string& error) {
    const std::string listPath = (fs::path(sourceFolder) / "bundles.json").string();
    std::string text;
    std::error_code ec;
    if (!Engine::FileUtil::ReadFile(listPath, text, ec)) {
        error = fmt::format("cannot read '{}': {}", listPath, ec.message());
        return false;
    }
    // The text is parsed twice. This pass only looks for syntax errors and repeated keys, which
    // the finished document could no longer show.
    StrictSax sax;
    if (!json::sax_parse(text, &sax)) {
        error = sax.duplicate.empty()
                    ? fmt::format("'{}' is not valid JSON", listPath)
                    : fmt::format("'{}': the key '{}' appears twice in one object", listPath, sax.duplicate);
        return false;
    }
    // The text has passed the first parse, so this one is not expected to throw on its syntax.
    const json doc = json::parse(text);
    // The size test refuses any key next to "bundles", so a misspelt or misplaced one is reported
    // instead of ignored.
    if (!doc.is_object() || !doc.contains("bundles") || !doc["bundles"].is_object() || doc.size() != 1) {
        error = fmt::format(
            "'{}' must be {{\"bundles\": {{\"NAME\": {{\"files\": [...], \"dependencies\": [...]}}}}}}",
            listPath);
        return false;
    }
    // Shared by both list keys. `what` names the list in the message, for example "the files of
    // 'ui'".
    auto strings = [&](const json& v, const std::string& what, std::vector<std::string>& into) {
        if (!v.is_array()) {
            error = fmt::format("'{}': {} must be a list of strings", listPath, what);
            return false;
        }
        for (const json& s : v) {
            if (!s.is_string()) {
                error = fmt::format("'{}': {} must be a list of strings", listPath, what);
                return false;
            }
            into.push_back(s.get<std::string>());
        }
        return true;
    };
    // ordered_json keeps the order of the file, so bundles are packed, listed in the manifests and
    // written in the order in which they were authored.
    for (const auto& [name, entry] : doc["bundles"].items()) {
        Source s;
        s.name = name;
        if (!entry.is_object()) {
            error = fmt::format("'{}': bundle '{}' must be an object", listPath, name);
            return false;
        }
        for (const auto& [key, value] : entry.items()) {
            if (key == "files") {
                if (!strings(value, fmt::format("the files of '{}'", name), s.files)) return false;
            } else if (key == "dependencies") {
                if (!strings(value, fmt::format("the dependencies of '{}'", name), s.dependencies))
                    return false;
            } else if (key == "byPlatform" && value.is_boolean()) {
                s.byPlatform = value.get<bool>();
            } else {
                error =
                    fmt::format("'{}': bundle '{}' has an unknown key '{}' (files, dependencies, byPlatform)",
                                listPath, name, key);
                return false;
            }
        }
        out.push_back(std::move(s));
    }
    return true;
}

// The first bundle on a dependency cycle, or "". Iterative.
std::string FindCycle(const std::vector<Source>& sources,
                      const std::unordered_map<std::string, size_t>& index) {
    // 0 is not visited, 1 is on the path being followed, 2 is finished with everything below it.
    // Meeting a 1 again closes a cycle: for a -> b -> c -> b the walk finds b still at 1 when it
    // looks at c, and returns "b".
    std::vector<int> colour(sources.size(), 0);
    for (size_t start = 0; start < sources.size(); ++start) {
        if (colour[start]) continue;
        // Each entry holds a bundle and the position of its next dependency to follow. An explicit
        // stack keeps a long dependency chain from using up the call stack.
        std::vector<std::pair<size_t, size_t>> stack{{start, 0}};
        colour[start] = 1;
        while (!stack.empty()) {
            // These are references into the vector, which push_back below may move. So `next` is
            // advanced before the push, and neither name is used after it.
            auto& [node, next] = stack.back();
            if (next == sources[node].dependencies.size()) {
                colour[node] = 2;
                stack.pop_back();
                continue;
            }
            // at throws for an unknown name, so BuildTree must first check that every dependency
            // is in the index.
            const size_t to = index.at(sources[node].dependencies[next++]);
            if (colour[to] == 1) return sources[to].name;
            if (colour[to] == 0) {
                colour[to] = 1;
                stack.push_back({to, 0});
            }
        }
    }
    return {};
}

// For values that become exactly one folder or part of a file name. A value with '/' would add a
// level to the tree, so it is refused even if it is a valid relative path.
bool CheckSegment(const std::string& value, const char* what, std::string& error) {
    std::string why;
    if (!Engine::IsSafeRelativePath(value, &why) || value.find('/') != std::string::npos) {
        error = fmt::format("{} '{}' is not a single safe path segment{}", what, value,
                            why.empty() ? "" : ": " + why);
        return false;
    }
    return true;
}

}  // namespace

// Unlike a folder or version, a bundle name may contain '/': "ui/menu" is fine and puts the file
// into a subfolder "ui". "UI/menu" is refused for its capitals.
std::string CheckBundleName(const std::string& name) {
    std::string why;
    if (!Engine::IsSafeRelativePath(name, &why)) return why;
    for (char c : name) {
        if (c >= 'A' && c <= 'Z') return "capital letters (names are looked up in lower case)";
        const bool ok =
            (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == '/';
        if (!ok)
            return fmt::format("the character '{}' (use lower-case letters, digits, '-', '_', '.' and '/')",
                               c);
    }
    return {};
}

// The bare platform name without any extension, so the Linux folder holds a file called "Linux".
// The same string is the bundle name written inside that file.
std::string EngineManifestFileName(const std::string& platform) {
    return platform;
}

// For "Linux" and an empty extension this gives "CustomLinuxManifest".
std::string CustomManifestFileName(const std::string& platform, const std::string& manifestExtension) {
    return fmt::format("Custom{}Manifest", platform) + manifestExtension;
}

// The values are matched to the fields of BuildOptions by position, so reordering those fields
// changes what they mean here.
BuildOptions LinuxTreeOptions(std::string source, std::string out) {
    return BuildOptions{std::move(source), std::move(out), {"Linux"}, "AssetBundles", "1", ".bundle", ""};
}

// The order of the steps matters: dependencies are looked up in the finished index, the cycle
// search relies on that look-up having succeeded, and no file is written until all bundles and the
// custom manifest exist in memory.
bool BuildTree(const BuildOptions& options, BuildResult& result, std::string& error) {
    // Drops what an earlier call left, so a reused result does not mix two builds.
    result = {};
    std::vector<Source> sources;
    if (!ReadSources(options.source, sources, error)) return false;

    // Platforms, folder, version and extensions become parts of paths and URLs.
    const auto& known = Zelk::AssetBundle::AssetBundleUtil::AllPlatformFolders();
    std::vector<std::string> platforms;
    for (const std::string& p : options.platforms.empty() ? known : options.platforms) {
        if (std::find(known.begin(), known.end(), p) == known.end()) {
            error = fmt::format("unknown platform '{}' (one of: {})", p, fmt::join(known, ", "));
            return false;
        }
        // Repeated platforms are dropped and the first mention keeps its place, so no folder is
        // written twice.
        if (std::find(platforms.begin(), platforms.end(), p) == platforms.end()) platforms.push_back(p);
    }
    if (!CheckSegment(options.folder, "the bundle folder", error) ||
        !CheckSegment(options.version, "the version", error))
        return false;
    for (const std::string* ext : {&options.extension, &options.manifestExtension})
        if (!ext->empty() && !CheckSegment("x" + *ext, "the extension", error)) return false;

    // Maps a bundle's name to its position in `sources`. Names cannot collide here, because the
    // strict parse has refused repeated keys.
    std::unordered_map<std::string, size_t> index;
    for (size_t i = 0; i < sources.size(); ++i) {
        if (const std::string why = CheckBundleName(sources[i].name); !why.empty()) {
            error = fmt::format("bundle name '{}': {}", sources[i].name, why);
            return false;
        }
        index.emplace(sources[i].name, i);
        for (const std::string& p : platforms) {
            // Compared in lower case so that the files stay distinct where case is ignored. With
            // an empty extension a bundle "linux" would clash with the manifest "Linux"; with
            // ".bundle" it does not.
            const std::string file = Engine::ToLowerAscii(sources[i].name + options.extension);
            if (file == Engine::ToLowerAscii(EngineManifestFileName(p)) ||
                file == Engine::ToLowerAscii(CustomManifestFileName(p, options.manifestExtension))) {
                error = fmt::format("bundle '{}' would have the file name of the {} manifest",
                                    sources[i].name, p);
                return false;
            }
        }
    }
    // A separate pass, after the index is complete, so a bundle may depend on one that comes later
    // in the file.
    for (const Source& s : sources) {
        std::set<std::string> seen;
        for (const std::string& dep : s.dependencies) {
            if (dep == s.name) {
                error = fmt::format("bundle '{}' depends on itself", s.name);
                return false;
            }
            if (!index.count(dep)) {
                error = fmt::format("bundle '{}' depends on '{}', which is not in bundles.json", s.name, dep);
                return false;
            }
            if (!seen.insert(dep).second) {
                error = fmt::format("bundle '{}' lists the dependency '{}' twice", s.name, dep);
                return false;
            }
        }
    }
    if (const std::string cyclic = FindCycle(sources, index); !cyclic.empty()) {
        error = fmt::format("bundle '{}' depends on itself through its dependencies", cyclic);
        return false;
    }

    // Asset names: unique paths across all bundles, unique names (file names without extension)
    // inside each, since assets are loaded by either.
    std::unordered_map<std::string, std::string> pathOwner;
    std::vector<std::string> bundleBytes;
    // One step for each bundle packed, then for each platform one per bundle file plus two
    // manifests. 5 bundles and 2 platforms make 5 + 2 * (5 + 2) = 19 steps.
    Progress progress("build", int64_t(sources.size() + platforms.size() * (sources.size() + 2)));
    int64_t step = 0;
    for (const Source& s : sources) {
        std::unordered_map<std::string, std::string> stems;
        Engine::BundleWriter writer(s.name);
        for (const std::string& path : s.files) {
            std::string why;
            if (!Engine::IsSafeRelativePath(path, &why)) {
                error = fmt::format("bundle '{}': file '{}': {}", s.name, path, why);
                return false;
            }
            const std::string lower = Engine::ToLowerAscii(path);
            // The key is in lower case, so "ui/A.png" and "UI/a.png" count as the same asset. A
            // path listed twice within one bundle is caught here as well.
            if (auto [it, fresh] = pathOwner.emplace(lower, s.name); !fresh) {
                error = fmt::format("the asset '{}' is listed in bundle '{}' and in bundle '{}'", path,
                                    it->second, s.name);
                return false;
            }
            // Catches files that differ only in folder or extension: "icons/menu.png" and
            // "text/menu.json" would both be called "menu". The same name in two different bundles
            // is allowed.
            if (auto [it, fresh] = stems.emplace(StemLower(path), path); !fresh) {
                error = fmt::format("bundle '{}': the assets '{}' and '{}' have the same name", s.name,
                                    it->second, path);
                return false;
            }
            const std::string full = (fs::path(options.source) / path).string();
            std::error_code ec;
            if (!fs::is_regular_file(full, ec)) {
                error = fmt::format("bundle '{}': file '{}' is not a file under '{}'", s.name, path,
                                    options.source);
                return false;
            }
            std::string bytes;
            if (!Engine::FileUtil::ReadFile(full, bytes, ec)) {
                error = fmt::format("cannot read '{}': {}", full, ec.message());
                return false;
            }
            const std::optional<Engine::AssetKind> kind = Engine::DetectAssetKind(path, bytes, why);
            if (!kind) {
                error = fmt::format("bundle '{}': file '{}': {}", s.name, path, why);
                return false;
            }
            if (!writer.Add(*kind, path, bytes, why)) {
                error = fmt::format("bundle '{}': {}", s.name, why);
                return false;
            }
        }
        // The finished bytes are kept, so every platform receives the very bytes that the hash and
        // size below describe. All bundles are therefore in memory at the same time.
        bundleBytes.push_back(writer.Finish());
        result.bundles.push_back({s.name, s.dependencies, Engine::Hash128::Compute(bundleBytes.back()),
                                  int64_t(bundleBytes.back().size()), s.byPlatform});
        progress.Step(++step, s.name);
    }

    Engine::AssetBundleManifest engineManifest;
    Zelk::AssetBundle::CustomAssetBundleManifest customManifest;
    // Both manifests carry the same content for every platform, so they are filled once, outside
    // the platform loop. The two Add calls take the hash and the dependencies in a different
    // order.
    for (const BuiltBundle& b : result.bundles) {
        engineManifest.Add(b.name, b.hash, b.dependencies);
        customManifest.Add(b.name, b.dependencies, b.hash, b.size, b.byPlatform);
    }
    // Serialised before the first write, so a failure here leaves the output folder as it was.
    std::string customBytes;
    if (!customManifest.ToBytes(customBytes, error)) return false;

    // Bundles first and the manifests last, so that a client never reads a manifest that names a
    // file not yet written.
    for (const std::string& platform : platforms) {
        // For example OUT/AssetBundles/1/Linux with the options from LinuxTreeOptions.
        const fs::path root = fs::path(options.out) / options.folder / options.version / platform;
        // What the bar shows: the file's place in the served tree, not the whole output path.
        const auto shown = [&](const std::string& name) {
            return (fs::path(options.folder) / options.version / platform / name).string();
        };
        for (size_t i = 0; i < sources.size(); ++i) {
            const std::string path = (root / (sources[i].name + options.extension)).string();
            if (!WriteOut(path, bundleBytes[i], error)) return false;
            // Recorded only after the write succeeded, so when a later write fails the list still
            // names just the files that were written.
            result.written.push_back(path);
            progress.Step(++step, shown(sources[i].name + options.extension));
        }
        // The engine's manifest is itself a bundle holding a single JSON data asset, while the
        // custom manifest is written as plain bytes.
        Engine::BundleWriter manifestBundle(EngineManifestFileName(platform));
        std::string why;
        manifestBundle.Add(Engine::AssetKind::DataAsset,
                           std::string(Engine::AssetBundleManifest::AssetName) + ".json",
                           engineManifest.ToJson(), why);
        const std::string enginePath = (root / EngineManifestFileName(platform)).string();
        if (!WriteOut(enginePath, manifestBundle.Finish(), error)) return false;
        result.written.push_back(enginePath);
        progress.Step(++step, shown(EngineManifestFileName(platform)));
        const std::string customPath =
            (root / CustomManifestFileName(platform, options.manifestExtension)).string();
        if (!WriteOut(customPath, customBytes, error)) return false;
        result.written.push_back(customPath);
        progress.Step(++step, shown(CustomManifestFileName(platform, options.manifestExtension)));
    }
    progress.Finish();
    return true;
}

}  // namespace ZelkBundle
