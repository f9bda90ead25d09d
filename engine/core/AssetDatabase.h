#pragma once
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/GameObject.h"

namespace Engine {

class Scene;

// A place assets come from beside the assets folder (a loaded asset bundle). Paths are the same
// relative form as under the assets folder ("templates/Crane.json"), matched ignoring case.
class AssetSource {
public:
    virtual ~AssetSource() = default;
    // Null when this source has no such asset (or it cannot be built).
    virtual Object* FindAsset(std::string_view path) = 0;
    virtual GameObject* FindTemplate(std::string_view path) = 0;
    // The scene file of a scene name ("Mvrp"), if this source holds one.
    virtual std::optional<nlohmann::json> FindScene(std::string_view name) = 0;
    // For messages: "bundle 'chara/face'".
    virtual std::string Describe() const = 0;
};

// Files under the assets folder, by path relative to it ("templates/Crane.json"), loaded once and
// cached. Templates (JSON {"object": {...}}) live in the template store; data assets
// (JSON {"type": ..., "fields": ...}) and other kinds (pictures, sounds: loaders registered by
// their modules) are owned here. Failures are logged with the path and return null.
class AssetDatabase {
public:
    static void SetRoot(std::string path);
    static const std::string& Root();
    static std::string FullPath(std::string_view relative);
    static bool Exists(std::string_view relative);

    static GameObject* LoadTemplate(std::string_view path);
    // Any asset: a data asset, a template root, or what a registered loader makes.
    static Object* LoadAsset(std::string_view path);
    template <typename T>
    static T* Load(std::string_view path) {
        return dynamic_cast<T*>(LoadAsset(path));
    }
    // Drops a cached asset (its Refs read null afterwards).
    static void Unload(std::string_view path);
    // The same for a loaded asset or template root given by itself; false when the cache does not
    // hold it (an asset of a bundle, a scene object).
    static bool Unload(const Object* asset);
    static void UnloadAll();

    // A JSON file, parsed; nullopt with a logged error when missing or malformed.
    static std::optional<nlohmann::json> ReadJson(std::string_view path, bool logMissing = true);
    // Builds a data asset of a registered type from {"type", "fields"}; null (logged) on failure.
    static std::unique_ptr<Object> MakeDataAsset(const nlohmann::json& doc, const std::string& where);

    // Sources are asked only for references made by their own content (inside a SourceScope): the
    // scope's source first, then every added source in the order added, then the assets folder.
    // Plain loads of the game never look into a source.
    static void AddSource(AssetSource* source);
    static void RemoveSource(AssetSource* source);
    // Each added source in turn, for scene loads by name.
    static AssetSource* FindSceneSource(std::string_view name, nlohmann::json& doc);
    // While alive, references resolve in `source` first.
    class SourceScope {
    public:
        explicit SourceScope(AssetSource* source);
        ~SourceScope();
        SourceScope(const SourceScope&) = delete;
        SourceScope& operator=(const SourceScope&) = delete;
    };

    using Loader = std::function<std::unique_ptr<Object>(const std::string& fullPath)>;
    // Loader for files with this extension (".png", ".wav").
    static void RegisterLoader(std::string extension, Loader loader);
};

}  // namespace Engine
