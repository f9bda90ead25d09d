#pragma once
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "engine/base/Log.h"
#include "engine/base/PathRules.h"
#include "engine/bundle/AssetBundle.h"
#include "engine/core/Resources.h"
#include "engine/rx/FrameStreams.h"
#include "lib/assetbundle/ArgumentException.h"
#include "lib/assetbundle/DisposableResource.h"
#include "lib/assetbundle/IResourceLoader.h"

namespace Zelk::AssetBundle {

// Built-in resources (the assets folder's "resources/") under `rootDir`: a name is the resource's
// path below it. A handle's disposal unloads the resource (if it still exists); nothing found, or
// nothing of type T, is none. Names are relative paths: one that would leave the folder ("..", a
// leading "/", "\") is refused as the stream's error (none from Load), logged as a warning.
template <typename T>
class ResourcesDirLoader : public IResourceLoader<T> {
public:
    // Throws ArgumentNullException("rootDir") for none.
    explicit ResourcesDirLoader(std::optional<std::string> rootDir = std::string()) {
        if (!rootDir) throw ArgumentNullException("rootDir");
        this->rootDir = std::move(*rootDir);
    }

    // Shared between its subscribers.
    Engine::Rx::Observable<DisposableResourcePtr<T>> LoadAsync(const std::string& name) override {
        using Stream = Engine::Rx::Observable<DisposableResourcePtr<T>>;
        std::string why;
        const std::string path = PathOf(name, why);
        if (path.empty()) {
            Engine::Log::Warning(why);
            return Stream::Throw(ArgumentException(why, "name"));
        }
        return Stream::Create([path](const Engine::Rx::ObserverPtr<DisposableResourcePtr<T>>& observer) {
                   auto request = Engine::Resources::LoadAsync(path);
                   return Engine::Rx::EveryUpdate()
                       .First([request](int64_t) { return request->IsDone(); })
                       .Subscribe([observer, request](int64_t) { observer->OnNext(Wrap(request->asset())); },
                                  [observer](std::exception_ptr e) { observer->OnError(e); },
                                  [observer] { observer->OnCompleted(); });
               })
            .DoOnError([path](std::exception_ptr e) {
                Engine::Log::Warning("ResourcesDirLoader: loading '" + path + "' failed: " + Describe(e));
            })
            .Share();
    }

    DisposableResourcePtr<T> Load(const std::string& name) override {
        std::string why;
        const std::string path = PathOf(name, why);
        if (path.empty()) {
            Engine::Log::Warning(why);
            return nullptr;
        }
        return Wrap(Engine::Resources::Exists(path) ? Engine::Resources::Load(path) : nullptr);
    }

    const std::string& RootDir() const { return rootDir; }

private:
    // rootDir joined with name ("/" between), or "" with `why` for a name that is no safe path.
    std::string PathOf(const std::string& name, std::string& why) const {
        std::string rule;
        if (!Engine::IsSafeRelativePath(name, &rule)) {
            why = "ResourcesDirLoader: name '" + name + "' is refused: " + rule;
            return {};
        }
        if (rootDir.empty()) return name;
        return rootDir.back() == '/' ? rootDir + name : rootDir + "/" + name;
    }

    static DisposableResourcePtr<T> Wrap(Engine::Object* loaded) {
        T* asset = Engine::AssetBundle::As<T>(loaded);
        if (!asset) return nullptr;
        Engine::Ref<T> ref(asset);
        return DisposableResource::Create<T>(
            [ref] {
                if (T* alive = ref.get()) Engine::Resources::UnloadAsset(alive);
            },
            [ref] { return ref.get(); });
    }

    static std::string Describe(const std::exception_ptr& e) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& x) {
            return x.what();
        } catch (...) {
            return "unknown error";
        }
    }

    std::string rootDir;
};

}  // namespace Zelk::AssetBundle
