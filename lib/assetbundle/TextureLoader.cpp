#include "lib/assetbundle/TextureLoader.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <set>
#include <utility>

#include "engine/base/CallbackGuard.h"
#include "engine/base/Log.h"
#include "engine/base/PathRules.h"
#include "engine/base/Trace.h"
#include "engine/core/Runtime.h"
#include "engine/platform/Application.h"
#include "engine/platform/FileSystem.h"
#include "engine/platform/FileUtil.h"
#include "engine/platform/PersistentSettings.h"
#include "engine/web/WebRequest.h"
#include "lib/diagnostics/ZelkDebug.h"
#include "lib/foundation/core/StringFormat.h"

namespace Zelk {
namespace {

using Engine::Texture2D;

// One call waiting for a download (or served from the cache).
struct Waiter {
    std::string fileName;  // "" for the forms that keep nothing
    std::string hash;
    bool store = false;
    // Texture forms: called with the texture (null when the call gave no completeEvent, so no
    // texture is made). Preload: onDone instead.
    bool wantsTexture = true;
    std::function<void(Texture2D*)> onTexture;
    TextureLoader::CompleteEvent onDone;
    TextureLoader::ErrorEvent onError;
};

struct Download {
    std::string url;
    std::unique_ptr<Engine::Web::WebRequest> request;
    std::vector<Waiter> waiters;
};

struct State {
    std::vector<std::unique_ptr<Download>> downloads;
    std::vector<std::string> loadingList;
};

// Never destroyed: running requests must not be torn down after the transport at exit.
State& S() {
    static State* s = new State;
    return *s;
}

// A new run forgets (and aborts) the downloads of the last.
const bool resetRegistered = [] {
    Engine::Runtime::RegisterResetter([] {
        State& s = S();
        s.downloads.clear();
        s.loadingList.clear();
    });
    return true;
}();

std::span<const uint8_t> AsBytes(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

std::string ExceptionText(const std::exception_ptr& e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& x) {
        return x.what();
    } catch (...) {
        return "unknown exception";
    }
}

// Decodes without putting anything in the run-time store; the size is the decoder's.
std::unique_ptr<Texture2D> Decode(std::span<const uint8_t> bytes, std::string& why) {
    if (bytes.size() < 24) {
        why = StringFormat("TextureLoader: {0} bytes are too few for a picture", bytes.size());
        return nullptr;
    }
    std::string decodeError;
    auto t = Texture2D::DecodeImage(bytes, &decodeError);
    if (!t) why = "TextureLoader: " + decodeError;
    return t;
}

Texture2D* Copy(const Texture2D& from) {
    Texture2D* t = Texture2D::Create(from.width(), from.height());
    if (!t) return nullptr;
    auto src = from.TopDownPixels();
    std::copy(src.begin(), src.end(), t->TopDownPixelsMutable().begin());
    t->Apply();
    return t;
}

void Fail(const Waiter& w, const std::string& error) {
    Engine::Trace::Emit("textureFailed", {{"fileName", w.fileName}, {"error", error}});
    if (!w.onError) return;
    Engine::RunGuarded([&] { w.onError(error); }, [] { return std::string("TextureLoader errorEvent"); });
}

// Hands the result to one waiter; a completeEvent that throws sends its message to errorEvent
// (and gives false).
bool Succeed(const Waiter& w, Texture2D* texture, const char* source) {
    Engine::Trace::Emit("textureLoaded", {{"fileName", w.fileName}, {"source", source}});
    try {
        if (w.wantsTexture) {
            if (w.onTexture) w.onTexture(texture);
        } else if (w.onDone) {
            w.onDone();
        }
    } catch (...) {
        const std::string why = ExceptionText(std::current_exception());
        if (w.onError)
            Engine::RunGuarded([&] { w.onError(why); },
                               [] { return std::string("TextureLoader errorEvent"); });
        else
            Engine::Log::Errorf("TextureLoader completeEvent threw: {}", why);
        return false;
    }
    return true;
}

bool CheckFileName(const Waiter& w) {
    std::string why;
    if (Engine::IsSafeRelativePath(w.fileName, &why)) return true;
    Fail(w, StringFormat("TextureLoader: file name '{0}' is refused: {1}", w.fileName, why));
    return false;
}

bool CacheIsCurrent(const std::string& fileName, const std::string& hash, const std::string& localPath) {
    const std::string stored = Engine::PersistentSettings::GetString(TextureLoader::VersionKey(fileName));
    if (stored.empty() || stored != hash) return false;
    Engine::FileInfo info;
    return !Engine::FileSystem::Current().GetInfo(localPath, info) && !info.isFolder;
}

// Forgets a cached copy that can no longer be used, so that the download replaces it.
void DropCached(const std::string& fileName, const std::string& localPath, const std::string& why) {
    Engine::Log::Warningf("TextureLoader: cached '{}' is unusable ({}); fetching it again", localPath, why);
    Engine::PersistentSettings::DeleteKey(TextureLoader::VersionKey(fileName));
    Engine::PersistentSettings::Save();
    Engine::FileSystem::Current().Remove(localPath);
}

// Writes the file, then its version: the version names only bytes that are on disk whole.
bool Store(const std::string& fileName, const std::string& hash, const std::string& body, std::string& why) {
    const std::string localPath = TextureLoader::LocalPath(fileName);
    Engine::FileSystem& fs = Engine::FileSystem::Current();
    std::error_code ec;
    const auto slash = localPath.rfind('/');
    if (slash != std::string::npos) ec = fs.CreateFolders(localPath.substr(0, slash));
    if (!ec) Engine::FileUtil::WriteFileAtomic(localPath, body, ec, fs);
    if (ec) {
        why = StringFormat("TextureLoader: cannot write '{0}': {1}", localPath, ec.message());
        return false;
    }
    Engine::PersistentSettings::SetString(TextureLoader::VersionKey(fileName), hash);
    Engine::PersistentSettings::Save();
    return true;
}

void Finish(Download* finished) {
    State& s = S();
    // Out of the tables before any callback runs, so a callback that asks again starts afresh.
    std::unique_ptr<Download> own;
    auto it =
        std::find_if(s.downloads.begin(), s.downloads.end(), [&](auto& d) { return d.get() == finished; });
    if (it == s.downloads.end()) return;
    own = std::move(*it);
    s.downloads.erase(it);
    auto listed = std::find(s.loadingList.begin(), s.loadingList.end(), own->url);
    if (listed != s.loadingList.end()) s.loadingList.erase(listed);

    Engine::Web::WebRequest& r = *own->request;
    if (r.IsNetworkError() || r.IsHttpError()) {
        const std::string error =
            r.Error().empty() ? std::string("TextureLoader: download failed") : r.Error();
        for (const Waiter& w : own->waiters) Fail(w, error);
        return;
    }
    const std::string body = r.TakeBody();
    std::string why;
    std::unique_ptr<Texture2D> decoded = Decode(AsBytes(body), why);
    if (!decoded) {
        for (const Waiter& w : own->waiters) Fail(w, why);
        return;
    }

    // Every call gets a texture of its own, as if it had downloaded alone: copies of the decoded
    // pixels, the decoded texture itself for the last.
    int texturesLeft = 0;
    for (const Waiter& w : own->waiters) texturesLeft += w.wantsTexture && w.onTexture ? 1 : 0;
    std::set<std::pair<std::string, std::string>> written;
    for (const Waiter& w : own->waiters) {
        const bool wantsOne = w.wantsTexture && w.onTexture;
        if (w.store && !written.count({w.fileName, w.hash})) {
            std::string storeError;
            if (Store(w.fileName, w.hash, body, storeError)) {
                written.insert({w.fileName, w.hash});
            } else if (!w.wantsTexture) {
                // Filling the cache is all a preload is for.
                Fail(w, storeError);
                continue;
            } else {
                // The picture arrived whole: it is still handed out, only the cache keeps the old copy.
                Engine::Log::Warning(storeError + "; the cached copy stays as it was");
            }
        }
        Texture2D* texture = nullptr;
        if (wantsOne) {
            texture = --texturesLeft == 0
                          ? static_cast<Texture2D*>(Engine::RuntimeAsset::Adopt(std::move(decoded)))
                          : Copy(*decoded);
        }
        Succeed(w, texture, "network");
    }
}

void StartOrJoin(const std::string& url, Waiter waiter) {
    State& s = S();
    for (auto& d : s.downloads) {
        if (d->url == url) {
            d->waiters.push_back(std::move(waiter));
            return;
        }
    }
    Engine::Web::WebRequestOptions options;
    options.connectTimeoutSeconds = TextureLoader::ConnectTimeoutSeconds;
    options.stallTimeoutSeconds = TextureLoader::StallTimeoutSeconds;
    auto d = std::make_unique<Download>();
    d->url = url;
    d->waiters.push_back(std::move(waiter));
    d->request = Engine::Web::WebRequest::Get(url, {}, options);
    Download* raw = d.get();
    d->request->OnDone([raw](Engine::Web::WebRequest&) { Finish(raw); });
    s.downloads.push_back(std::move(d));
    s.loadingList.push_back(url);
}

// The cached forms: the file when current, else a download that replaces it.
void LoadCached(const std::string& filePath, Waiter w) {
    if (!CheckFileName(w)) return;
    const std::string localPath = TextureLoader::LocalPath(w.fileName);
    if (CacheIsCurrent(w.fileName, w.hash, localPath)) {
        if (!w.wantsTexture) {
            Engine::Trace::Emit("textureLoaded", {{"fileName", w.fileName}, {"source", "cache"}});
            return;
        }
        std::string bytes, why;
        std::error_code ec;
        std::unique_ptr<Texture2D> decoded;
        if (Engine::FileUtil::ReadFile(localPath, bytes, ec))
            decoded = Decode(AsBytes(bytes), why);
        else
            why = ec.message();
        if (decoded) {
            Texture2D* texture =
                w.onTexture ? static_cast<Texture2D*>(Engine::RuntimeAsset::Adopt(std::move(decoded)))
                            : nullptr;
            if (Succeed(w, texture, "cache")) ZelkDebug::LogFormat("Read: {0}", localPath);
            return;
        }
        DropCached(w.fileName, localPath, why);
    }
    StartOrJoin(filePath, std::move(w));
}

Waiter TextureWaiter(TextureLoader::TextureCompleteEvent complete, TextureLoader::ErrorEvent error) {
    Waiter w;
    w.onTexture = std::move(complete);
    w.onError = std::move(error);
    return w;
}

Waiter SpriteWaiter(TextureLoader::SpriteCompleteEvent complete, TextureLoader::ErrorEvent error) {
    Waiter w;
    if (complete) {
        w.onTexture = [complete = std::move(complete)](Texture2D* texture) {
            complete(Engine::Sprite::Create(
                texture, Engine::Rect{0, 0, float(texture->width()), float(texture->height())},
                {0.5f, 0.5f}));
        };
    }
    w.onError = std::move(error);
    return w;
}

}  // namespace

bool TextureLoader::IsLoading() {
    return !S().loadingList.empty();
}

const std::vector<std::string>& TextureLoader::LoadingList() {
    return S().loadingList;
}

std::string TextureLoader::LocalPath(const std::string& fileName) {
    return StringFormat("{0}/{1}", Engine::Application::persistentDataPath(), fileName);
}

std::string TextureLoader::VersionKey(const std::string& fileName) {
    return VersionKeyPrefix + fileName;
}

Texture2D* TextureLoader::GetTexture(std::span<const uint8_t> bytes, std::string* error) {
    std::string why;
    std::unique_ptr<Texture2D> t = Decode(bytes, why);
    if (!t) {
        if (error) *error = why;
        return nullptr;
    }
    return static_cast<Texture2D*>(Engine::RuntimeAsset::Adopt(std::move(t)));
}

void TextureLoader::LoadTextureOnCache(const std::string& filePath, const std::string& fileName,
                                       const std::string& hash, TextureCompleteEvent completeEvent,
                                       ErrorEvent errorEvent) {
    Waiter w = TextureWaiter(std::move(completeEvent), std::move(errorEvent));
    w.fileName = fileName;
    w.hash = hash;
    w.store = true;
    LoadCached(filePath, std::move(w));
}

void TextureLoader::LoadSpriteOnCache(const std::string& filePath, const std::string& fileName,
                                      const std::string& hash, SpriteCompleteEvent completeEvent,
                                      ErrorEvent errorEvent) {
    Waiter w = SpriteWaiter(std::move(completeEvent), std::move(errorEvent));
    w.fileName = fileName;
    w.hash = hash;
    w.store = true;
    LoadCached(filePath, std::move(w));
}

void TextureLoader::LoadTexture(const std::string& filePath, TextureCompleteEvent completeEvent,
                                ErrorEvent errorEvent) {
    StartOrJoin(filePath, TextureWaiter(std::move(completeEvent), std::move(errorEvent)));
}

void TextureLoader::LoadSprite(const std::string& filePath, SpriteCompleteEvent completeEvent,
                               ErrorEvent errorEvent) {
    StartOrJoin(filePath, SpriteWaiter(std::move(completeEvent), std::move(errorEvent)));
}

void TextureLoader::PreLoadTexture(const std::string& filePath, const std::string& fileName,
                                   const std::string& hash, CompleteEvent completeEvent,
                                   ErrorEvent errorEvent) {
    Waiter w;
    w.fileName = fileName;
    w.hash = hash;
    w.store = true;
    w.wantsTexture = false;
    w.onDone = std::move(completeEvent);
    w.onError = std::move(errorEvent);
    LoadCached(filePath, std::move(w));
}

}  // namespace Zelk
