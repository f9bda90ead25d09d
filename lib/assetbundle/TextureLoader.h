#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "lib/foundation/core/SingletonClass.h"

namespace Zelk {

// Downloads pictures (PNG or JPEG) by URL into textures or sprites, optionally keeping the
// downloaded file in the persistent-data folder and reusing it while its version string is
// unchanged. Every operation is static; every callback is optional. Main thread only.
//
// The cache: the raw downloaded bytes at "<persistentDataPath>/textures/<fileName>", a folder of the
// loader's own, so that no file name can replace a file of the application's ("plume.lock",
// "settings.json"), and the version in the persistent settings under VersionKey(fileName). The body
// is written to a temporary file beside the target as it arrives; the file is renamed into place
// and its version stored only after its bytes decoded, so a bad body, a failed download or a full
// disk leaves the previous file and version as they were. `fileName` is a relative path inside
// that folder ("icons/star.png"): "..", ".", empty segments, a leading "/", "\", "%" and control
// characters are refused through errorEvent, touching nothing. A symbolic link inside the folder
// is never followed: to write, the link itself is removed; a cached copy that is no plain file is
// dropped unread. Copies that older versions kept at the top of the data folder are not read (nor
// touched): they are fetched again.
//
// Limits: a body (also an error page's) is read no further than MaxBodyBytes, and every download
// ends within Engine::Web::TransferLimits' deadline for a transfer of unknown size (5 minutes).
//
// Textures and sprites go into the run-time store (Engine::RuntimeAsset): the caller destroys them
// (Object::Destroy) when done. Callbacks of the cache path and of refused arguments run inside the
// call; download outcomes run in the frame the transfer finished. Requests for a URL already being
// downloaded join that download (one GET). A callback that throws is logged; a throwing
// completeEvent sends its message to errorEvent.
//
// Trace: `textureLoaded` {fileName, source: network|cache} and `textureFailed` {fileName, error}
// per call ("" as fileName for the forms without a cache).
class TextureLoader : public SingletonClass<TextureLoader> {
public:
    using TextureCompleteEvent = std::function<void(Engine::Texture2D*)>;
    using SpriteCompleteEvent = std::function<void(Engine::Sprite*)>;
    using CompleteEvent = std::function<void()>;
    using ErrorEvent = std::function<void(const std::string&)>;

    // Prefix of the version keys in the persistent settings, so that a file name can never name
    // (and overwrite) another setting.
    static constexpr const char* VersionKeyPrefix = "Zelk.TextureLoader.Version:";

    // Whether a download is under way.
    static bool IsLoading();
    // The URLs being downloaded, each once per running download.
    static const std::vector<std::string>& LoadingList();

    // The cached copy when its version is `hash`, else a download that replaces it.
    static void LoadTextureOnCache(const std::string& filePath, const std::string& fileName,
                                   const std::string& hash, TextureCompleteEvent completeEvent = {},
                                   ErrorEvent errorEvent = {});
    static void LoadSpriteOnCache(const std::string& filePath, const std::string& fileName,
                                  const std::string& hash, SpriteCompleteEvent completeEvent = {},
                                  ErrorEvent errorEvent = {});
    // Always downloads; keeps nothing on disk.
    static void LoadTexture(const std::string& filePath, TextureCompleteEvent completeEvent = {},
                            ErrorEvent errorEvent = {});
    static void LoadSprite(const std::string& filePath, SpriteCompleteEvent completeEvent = {},
                           ErrorEvent errorEvent = {});
    // Fills the cache without making a texture. When the cached copy is current it does nothing and
    // calls neither callback.
    static void PreLoadTexture(const std::string& filePath, const std::string& fileName,
                               const std::string& hash, CompleteEvent completeEvent = {},
                               ErrorEvent errorEvent = {});

    // A texture (run-time store) of encoded picture bytes, sized as the decoder reads them (each side
    // at most Texture2D::MaxSize). Null with `error` set for fewer than 24 bytes or no picture.
    static Engine::Texture2D* GetTexture(std::span<const uint8_t> bytes, std::string* error = nullptr);

    // Where the cached copy of `fileName` lives ("<persistentDataPath>/textures/<fileName>"), and its
    // settings key.
    static std::string LocalPath(const std::string& fileName);
    static std::string VersionKey(const std::string& fileName);

    // The folder of the cached copies, under the persistent-data folder.
    static constexpr const char* FolderName = "textures";
    // The most bytes a body may have. The largest picture decoded is Texture2D::MaxSize on each
    // side; its file is at most its pixels at four bytes each, plus room for the format's headers
    // and metadata.
    static inline int64_t MaxBodyBytes =
        int64_t(Engine::Texture2D::MaxSize) * Engine::Texture2D::MaxSize * 4 + (int64_t(1) << 20);

    // Limits of every download (seconds on the monotonic clock, 0 or less: none). A transfer that
    // receives no byte for StallTimeoutSeconds fails through errorEvent.
    static inline float ConnectTimeoutSeconds = 15;
    static inline float StallTimeoutSeconds = 30;

    TextureLoader() = default;
};

}  // namespace Zelk
