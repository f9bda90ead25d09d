#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/Hash128.h"

namespace ZelkBundle {

// What `zelk-bundle build` makes: from a source folder with bundles.json, for each platform
// folder, the tree a plain HTTP server rooted at `out` serves at the network base URL
// {server}/{folder}/{version}/{platform}: the bundle files, the engine manifest bundle and the
// custom manifest. Every input is checked before anything is written; the same input gives the
// same bytes.
struct BuildOptions {
    std::string source;
    std::string out;
    std::vector<std::string> platforms;  // empty: every platform folder
    std::string folder;                  // the configuration's assetBundleFolderName
    std::string version;                 // the configuration's defaultAssetVersion unless given
    std::string extension;               // bundle file names
    std::string manifestExtension;       // the custom manifest's file name
};

struct BuiltBundle {
    std::string name;
    std::vector<std::string> dependencies;
    Engine::Hash128 hash;  // of the bundle file: its version
    int64_t size = 0;
    bool byPlatform = false;
};

struct BuildResult {
    std::vector<BuiltBundle> bundles;
    std::vector<std::string> written;  // every file, in the order written
};

// False with `error` (and nothing written) when the source is bad; false with `error` after a
// write failed (files written until then are whole: each one is replaced atomically).
bool BuildTree(const BuildOptions& options, BuildResult& result, std::string& error);

// The Linux folder only, at AssetBundles/1 with ".bundle" files: the layout the shipped
// configuration names (and the tests', benchmarks' and examples' servers serve).
BuildOptions LinuxTreeOptions(std::string source, std::string out);

// Checks a bundle name as the build requires it: safe as a relative path and a URL segment, and
// in lower case (look-ups lower-case names). Empty when fine, else the reason.
std::string CheckBundleName(const std::string& name);

// The engine manifest bundle's file name and the custom manifest's, in a platform's folder.
std::string EngineManifestFileName(const std::string& platform);
std::string CustomManifestFileName(const std::string& platform, const std::string& manifestExtension);

}  // namespace ZelkBundle
