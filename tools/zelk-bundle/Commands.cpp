#include "tools/zelk-bundle/Commands.h"

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>

#include "engine/base/NumberText.h"
#include "engine/base/PathRules.h"
#include "engine/core/AssetDatabase.h"
#include "engine/platform/DeviceProfile.h"
#include "engine/platform/InstallLayout.h"
#include "engine/web/ServerUrl.h"
#include "lib/assetbundle/AssetBundleConfig.h"
#include "tools/zelk-bundle/BundleTree.h"
#include "tools/zelk-bundle/Diff.h"
#include "tools/zelk-bundle/Fetch.h"
#include "tools/zelk-bundle/Inspect.h"

namespace ZelkBundle {

std::string AssetsRoot() {
    return Engine::InstallLayout::AssetsFolder("plume");
}

namespace {
// Returns 1 so that a closure can report and leave in one statement. Diff and fetch give 1 a
// meaning of their own, so they do not use it for their errors.
int Fail(const std::string& message) {
    std::fprintf(stderr, "zelk-bundle: %s\n", message.c_str());
    return 1;
}
}  // namespace

void AddBuildCommand(CLI::App& app, Runner& run) {
    auto* sub = app.add_subcommand("build",
                                   "build the bundle tree of SRC/bundles.json into OUT, per platform folder");
    auto options = std::make_shared<BuildOptions>();
    auto extension = std::make_shared<std::string>();
    auto manifestExtension = std::make_shared<std::string>();
    auto version = std::make_shared<std::string>();
    sub->add_option("SRC", options->source, "source folder holding bundles.json")->required();
    sub->add_option("OUT", options->out, "output folder, the root a plain HTTP server serves")->required();
    sub->add_option("--platform", options->platforms, "platform folder (repeatable; default: every one)");
    sub->add_option("--extension", *extension, "bundle file extension (default: the configuration's)");
    sub->add_option("--manifest-extension", *manifestExtension,
                    "custom manifest extension (default: the configuration's)");
    sub->add_option("--version", *version,
                    "version folder (default: the configuration's defaultAssetVersion)");
    sub->callback([=, &run] {
        run = [=] {
            Engine::AssetDatabase::SetRoot(AssetsRoot());
            auto* config = Zelk::AssetBundle::AssetBundleConfig::Instance();
            if (!config)
                return Fail(fmt::format("no configuration '{}' under '{}'",
                                        Zelk::AssetBundle::AssetBundleConfig::ConfigName, AssetsRoot()));
            BuildOptions o = *options;
            o.folder = config->assetBundleFolderName;
            o.version = sub->count("--version") ? *version : config->defaultAssetVersion;
            o.extension = sub->count("--extension") ? *extension : config->filenameExtension;
            o.manifestExtension =
                sub->count("--manifest-extension") ? *manifestExtension : config->customManifestExtension;
            BuildResult result;
            std::string error;
            if (!BuildTree(o, result, error)) return Fail(error);
            for (const BuiltBundle& b : result.bundles)
                std::printf("%s %lld %s\n", b.name.c_str(), static_cast<long long>(b.size),
                            b.hash.ToString().c_str());
            std::fprintf(stderr, "zelk-bundle: wrote %zu files under %s\n", result.written.size(),
                         o.out.c_str());
            return 0;
        };
    });
}

void AddInspectCommand(CLI::App& app, Runner& run) {
    auto* sub =
        app.add_subcommand("inspect", "describe a custom manifest, an engine manifest bundle or a bundle");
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
    auto* sub = app.add_subcommand(
        "diff", "compare two manifests or two build folders (exit 0 same, 1 different, 2 trouble)");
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

void AddFetchCommand(CLI::App& app, Runner& run) {
    auto* sub = app.add_subcommand(
        "fetch",
        "load bundles with their dependencies from a bundle server through the library's own loader "
        "(exit 0 all loaded, 1 some failed, 3 critical error, 4 manifest failed)");
    auto o = std::make_shared<FetchOptions>();
    auto onError = std::make_shared<std::string>("critical");
    auto timeout = std::make_shared<std::string>();
    auto deadline = std::make_shared<std::string>();
    auto version = std::make_shared<std::string>();
    sub->add_option("--server", o->server, "the bundle server's address (http://HOST:PORT/)")->required();
    sub->add_option("--device", o->device,
                    "device profile, for the platform folder (default desktop: Linux)");
    sub->add_option("--version", *version,
                    "version folder (default: the configuration's defaultAssetVersion)");
    sub->add_option("--bundle", o->bundles,
                    "load this bundle with its dependencies (repeatable; none: every bundle)");
    sub->add_option("--download", o->downloads, "only get this bundle into the cache (repeatable)");
    sub->add_option("--cache-dir", o->cacheDir,
                    "the bundle cache's folder (default: the user's cache folder)");
    sub->add_flag("--size", o->size, "print 'download N bytes' for the named bundles and stop");
    sub->add_flag("--clear-cache", o->clearCache, "empty the bundle cache first");
    sub->add_option("--on-error", *onError,
                    "after a failed download: retry:K (K times, then ignore), ignore, critical (default)");
    sub->add_flag("--offline", o->offline,
                  "the device reports no internet: failed transfers are NotConnected");
    sub->add_option("--timeout", *timeout,
                    "seconds without a new byte before a download times out (0: never)");
    sub->add_option("--deadline", *deadline,
                    "seconds a transfer may take in all (default: 30 plus its size at 16 KiB/s, 300 "
                    "when the size is not known; 0: no limit)");
    sub->add_option("--trace", o->trace, "JSON Lines of events to a file, or - for standard output");
    sub->callback([=, &run] {
        run = [=] {
            auto usage = [](const std::string& message) {
                std::fprintf(stderr, "zelk-bundle fetch: %s\nRun 'zelk-bundle fetch --help' for usage.\n",
                             message.c_str());
                return int(FetchUsage);
            };
            FetchOptions options = *o;
            if (!ParseOnError(*onError, options))
                return usage(fmt::format("--on-error: '{}' is not retry:K, ignore or critical", *onError));
            if (std::string why; !Engine::Web::IsServerUrl(options.server, &why))
                return usage(fmt::format("--server: '{}' {}", options.server, why));
            if (sub->count("--timeout")) {
                // As the float the loader keeps: a limit that became 0 there would mean none.
                std::string why;
                auto s = Engine::ParseDecimalFloat(*timeout, &why);
                if (!s && why.rfind("is too small", 0) == 0)
                    return usage(fmt::format("--timeout: '{}' {} (0: never)", *timeout, why));
                if (!s || *s > 86400)
                    return usage(
                        fmt::format("--timeout: '{}' is not a number of seconds from 0 to 86400", *timeout));
                options.timeout = *s;
            }
            if (sub->count("--deadline")) {
                // As --timeout: a value that rounds to 0 as a float would mean no limit at all.
                std::string why;
                auto s = Engine::ParseDecimalFloat(*deadline, &why);
                if (!s && why.rfind("is too small", 0) == 0)
                    return usage(fmt::format("--deadline: '{}' {} (0: no limit)", *deadline, why));
                if (!s || *s > 86400)
                    return usage(fmt::format("--deadline: '{}' is not a number of seconds from 0 to 86400",
                                             *deadline));
                options.deadline = *s;
            }
            if (sub->count("--version")) {
                if (version->find('/') != std::string::npos || !Engine::IsSafeRelativePath(*version))
                    return usage(fmt::format("--version: '{}' is not one folder name", *version));
                options.version = *version;
            }
            if (!Engine::DeviceProfile::Find(options.device))
                return usage(fmt::format("--device: unknown profile '{}'", options.device));
            for (const auto* names : {&options.bundles, &options.downloads})
                for (const std::string& name : *names) {
                    std::string why;
                    if (!Engine::IsSafeRelativePath(name, &why))
                        return usage(fmt::format("bundle name '{}': {}", name, why));
                }
            if (sub->count("--trace") && options.trace.empty())
                return usage("--trace: needs a file name or '-'");
            return Fetch(options);
        };
    });
}

}  // namespace ZelkBundle
