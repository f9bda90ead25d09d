#include "tools/zelk-bundle/Commands.h"

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>

#include "engine/core/AssetDatabase.h"
#include "engine/platform/InstallLayout.h"
#include "lib/assetbundle/AssetBundleConfig.h"
#include "tools/zelk-bundle/BundleTree.h"
#include "tools/zelk-bundle/Diff.h"
#include "tools/zelk-bundle/Inspect.h"

namespace ZelkBundle {

std::string AssetsRoot() { return Engine::InstallLayout::AssetsFolder("plume"); }

namespace {
int Fail(const std::string& message) {
    std::fprintf(stderr, "zelk-bundle: %s\n", message.c_str());
    return 1;
}
}  // namespace

void AddBuildCommand(CLI::App& app, Runner& run) {
    auto* sub = app.add_subcommand("build", "build the bundle tree of SRC/bundles.json into OUT, per platform folder");
    auto options = std::make_shared<BuildOptions>();
    auto extension = std::make_shared<std::string>();
    auto manifestExtension = std::make_shared<std::string>();
    auto version = std::make_shared<std::string>();
    sub->add_option("SRC", options->source, "source folder holding bundles.json")->required();
    sub->add_option("OUT", options->out, "output folder, the root a plain HTTP server serves")->required();
    sub->add_option("--platform", options->platforms, "platform folder (repeatable; default: every one)");
    sub->add_option("--extension", *extension, "bundle file extension (default: the configuration's)");
    sub->add_option("--manifest-extension", *manifestExtension, "custom manifest extension (default: the configuration's)");
    sub->add_option("--version", *version, "version folder (default: the configuration's defaultAssetVersion)");
    sub->callback([=, &run] {
        run = [=] {
            Engine::AssetDatabase::SetRoot(AssetsRoot());
            auto* config = Zelk::AssetBundle::AssetBundleConfig::Instance();
            if (!config) return Fail(fmt::format("no configuration '{}' under '{}'", Zelk::AssetBundle::AssetBundleConfig::ConfigName, AssetsRoot()));
            BuildOptions o = *options;
            o.folder = config->assetBundleFolderName;
            o.version = sub->count("--version") ? *version : config->defaultAssetVersion;
            o.extension = sub->count("--extension") ? *extension : config->filenameExtension;
            o.manifestExtension = sub->count("--manifest-extension") ? *manifestExtension : config->customManifestExtension;
            BuildResult result;
            std::string error;
            if (!BuildTree(o, result, error)) return Fail(error);
            for (const BuiltBundle& b : result.bundles) std::printf("%s %lld %s\n", b.name.c_str(), static_cast<long long>(b.size), b.hash.ToString().c_str());
            std::fprintf(stderr, "zelk-bundle: wrote %zu files under %s\n", result.written.size(), o.out.c_str());
            return 0;
        };
    });
}

void AddInspectCommand(CLI::App& app, Runner& run) {
    auto* sub = app.add_subcommand("inspect", "describe a custom manifest, an engine manifest bundle or a bundle");
    auto file = std::make_shared<std::string>();
    auto json = std::make_shared<bool>(false);
    sub->add_option("FILE", *file, "the file")->required();
    sub->add_flag("--json", *json, "one JSON object instead of text");
    sub->callback([=, &run] {
        run = [=] {
            std::string out, error;
            if (!Inspect(*file, *json, out, error)) return Fail(error);
            std::fputs(out.c_str(), stdout);
            return 0;
        };
    });
}

void AddDiffCommand(CLI::App& app, Runner& run) {
    auto* sub = app.add_subcommand("diff", "compare two manifests or two build folders (exit 0 same, 1 different, 2 trouble)");
    auto oldPath = std::make_shared<std::string>();
    auto newPath = std::make_shared<std::string>();
    auto json = std::make_shared<bool>(false);
    sub->add_option("OLD", *oldPath, "the old manifest or build folder")->required();
    sub->add_option("NEW", *newPath, "the new manifest or build folder")->required();
    sub->add_flag("--json", *json, "one JSON object instead of text");
    sub->callback([=, &run] {
        run = [=] {
            std::string out, error;
            const int code = Diff(*oldPath, *newPath, *json, out, error);
            if (code == 2) {
                std::fprintf(stderr, "zelk-bundle: %s\n", error.c_str());
                return 2;
            }
            std::fputs(out.c_str(), stdout);
            return code;
        };
    });
}

}  // namespace ZelkBundle
