#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "engine/base/Log.h"
#include "engine/base/Trace.h"
#include "engine/core/Runtime.h"
#include "engine/core/WallClockFrames.h"
#include "engine/gfx/ImageCodec.h"
#include "engine/platform/Application.h"
#include "engine/platform/FileUtil.h"
#include "engine/platform/PersistentSettings.h"
#include "lib/assetbundle/TextureLoader.h"
#include "tools/zelk-bundle/Commands.h"

namespace ZelkBundle {
namespace {

struct TextureOptions {
    std::string url, fileName, hash, dataDir, trace;
    bool preload = false;
};

// Shared by the command and the loader's callbacks. A set `error` means failure; `done` alone only
// says that waiting is over.
struct Result {
    bool done = false;
    std::optional<std::string> error;
    int width = 0, height = 0;
};

// The size of the cached copy, read from its header.
bool CachedSize(const std::string& fileName, Result& r) {
    std::string bytes, why;
    std::error_code ec;
    if (!Engine::FileUtil::ReadRegularFile(Zelk::TextureLoader::LocalPath(fileName),
                                           uint64_t(Zelk::TextureLoader::MaxBodyBytes), bytes, ec)) {
        r.error = "cannot read the cached copy: " + ec.message();
        return false;
    }
    const std::span<const uint8_t> view(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    if (!Engine::Gfx::ImageCodec::ReadHeader(view, r.width, r.height, why)) {
        r.error = "the cached copy is no picture: " + why;
        return false;
    }
    return true;
}

int RunTexture(const TextureOptions& o) {
    if (!o.trace.empty() && !Engine::Trace::Open(o.trace)) {
        std::fprintf(stderr, "zelk-bundle: --trace: cannot write '%s'\n", o.trace.c_str());
        return 2;
    }
    FILE* out = Engine::Trace::ToStdout() ? stderr : stdout;
    Engine::Application::SetPersistentDataPath(o.dataDir);
    Engine::PersistentSettings::Reset();
    Engine::RuntimeConfig runtime;
    runtime.assetsRoot = AssetsRoot();
    Engine::Runtime::Initialize(runtime);

    auto r = std::make_shared<Result>();
    bool insideCall = true;
    bool fromNetwork = false;
    auto onError = [r](const std::string& e) {
        r->error = e;
        r->done = true;
    };
    if (o.preload) {
        Zelk::TextureLoader::PreLoadTexture(
            o.url, o.fileName, o.hash,
            [r, &fromNetwork] {
                fromNetwork = true;
                r->done = true;
            },
            onError);
        // A current copy calls neither callback and starts nothing.
        if (!r->done && !Zelk::TextureLoader::IsLoading()) r->done = true;
    } else {
        Zelk::TextureLoader::LoadTextureOnCache(
            o.url, o.fileName, o.hash,
            [r, &insideCall, &fromNetwork](Engine::Texture2D* t) {
                fromNetwork = !insideCall;
                r->width = t->width();
                r->height = t->height();
                r->done = true;
                Engine::Object::Destroy(t);
            },
            onError);
    }
    insideCall = false;
    if (!r->done) std::fprintf(stderr, "zelk-bundle: downloading %s\n", o.url.c_str());
    Engine::WallClockFrames().RunUntil([&] { return r->done; });
    if (!r->error && o.preload) CachedSize(o.fileName, *r);

    int code = 0;
    if (r->error) {
        std::fprintf(stderr, "zelk-bundle: texture %s: %s\n", o.fileName.c_str(), r->error->c_str());
        code = 1;
    } else {
        std::fprintf(out, "%s %s %dx%d\n", o.fileName.c_str(), fromNetwork ? "network" : "cache", r->width,
                     r->height);
    }
    Engine::Runtime::Shutdown();
    Engine::Trace::Close();
    return code;
}

}  // namespace

void AddTextureCommand(CLI::App& app, Runner& run) {
    auto* sub = app.add_subcommand(
        "texture",
        "load one picture by URL through the texture loader, from the cache when its version is current");
    auto o = std::make_shared<TextureOptions>();
    sub->add_option("URL", o->url, "the picture's URL (http, https or file://)")->required();
    sub->add_option("--file-name", o->fileName, "the cached copy's path under the data folder")->required();
    sub->add_option("--hash", o->hash, "the version of the picture; the cached copy is used while it matches")
        ->required();
    sub->add_option("--data-dir", o->dataDir, "the persistent-data folder (cached files and their versions)")
        ->required();
    sub->add_flag("--preload", o->preload, "only fill the cache (no texture is made)");
    sub->add_option("--trace", o->trace, "JSON Lines trace to this file, or - for stdout");
    sub->callback([o, &run] { run = [o] { return RunTexture(*o); }; });
}

}  // namespace ZelkBundle
