#include "lib/assetbundle/TextureLoader.h"

#include <unistd.h>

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
#include "engine/web/TransferLimits.h"
#include "engine/web/WebRequest.h"
#include "lib/diagnostics/ZelkDebug.h"
#include "lib/foundation/core/StringFormat.h"

namespace Zelk {
namespace {

using Engine::Texture2D;

// One call waiting for a download (or served from the cache).
struct Waiter {
    std::string fileName;  // "" for the forms that keep nothing
    // The version the caller expects. It is compared with the one saved for fileName and never
    // computed from the bytes.
    std::string hash;
    // Set by the cached and preload forms: Finish then writes the body to disk before it answers
    // this waiter.
    bool store = false;
    // Texture forms: called with the texture (null when the call gave no completeEvent, so no
    // texture is made). Preload: onDone instead.
    bool wantsTexture = true;
    std::function<void(Texture2D*)> onTexture;
    TextureLoader::CompleteEvent onDone;
    TextureLoader::ErrorEvent onError;
};

// An error answer's page is read no further than this: nobody uses it.
constexpr int64_t MaxErrorBodyBytes = 64 * 1024;
// What the temporary file is written in (network chunks are small).
constexpr size_t WriteStep = size_t(256) << 10;

struct Download {
    std::string url;
    std::unique_ptr<Engine::Web::WebRequest> request;
    std::vector<Waiter> waiters;
    // The body: into a temporary file beside the first storing caller's target as it arrives, or
    // in memory (no caller stores, or the file cannot be written).
    std::string target, temp;
    std::unique_ptr<Engine::WritableFile> file;
    std::string pending;  // appended, not yet in the file
    int64_t flushed = 0;  // bytes in the file whole
    std::string body;
    int64_t received = 0, errorBytes = 0;
    std::string sinkError;  // why the body was refused

    ~Download() { DropTemp(); }
    void DropTemp() {
        file.reset();
        if (!temp.empty()) Engine::FileSystem::Current().Remove(temp);
        temp.clear();
    }
    bool OnChunk(std::string_view chunk);
    bool FlushPending();
    // After a refused write: the body goes on in memory; false when the file cannot be read back.
    bool Salvage();
    // The whole body in memory at the end (read back from the file); false with `why`.
    bool TakeBody(std::string& out, std::string& why);
};

struct State {
    // Held by pointer, so the raw Download* captured in the request's callback stays valid when
    // the vector grows or loses an element.
    std::vector<std::unique_ptr<Download>> downloads;
    // The URLs of `downloads`, kept in step with it: StartOrJoin adds to both, Finish removes from
    // both and the resetter clears both.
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

// A view, not a copy: the string must outlive it and stay unchanged meanwhile.
std::span<const uint8_t> AsBytes(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Needs a non-null exception pointer, since rethrowing a null one is undefined.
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

// Leaves `from` untouched, so one decoded picture can be copied for several waiters. Both sides
// use top-down rows, so nothing is flipped. Gives null when no texture can be created.
Texture2D* Copy(const Texture2D& from) {
    Texture2D* t = Texture2D::Create(from.width(), from.height());
    if (!t) return nullptr;
    auto src = from.TopDownPixels();
    std::copy(src.begin(), src.end(), t->TopDownPixelsMutable().begin());
    t->Apply();
    return t;
}

void Fail(const Waiter& w, const std::string& error) {
    // Traced before the handler is looked at, so a failure leaves a record even when the call gave
    // no errorEvent.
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

// Reports a refusal to the waiter itself, so the caller just has to stop.
bool CheckFileName(const Waiter& w) {
    std::string why;
    if (Engine::IsSafeRelativePath(w.fileName, &why)) return true;
    Fail(w, StringFormat("TextureLoader: file name '{0}' is refused: {1}", w.fileName, why));
    return false;
}

// The loader's folder and the folders of `fileName` in it, outermost first.
std::vector<std::string> FoldersOf(const std::string& fileName) {
    std::vector<std::string> out{Engine::Application::persistentDataPath() + "/" + TextureLoader::FolderName};
    for (size_t slash = fileName.find('/'); slash != std::string::npos; slash = fileName.find('/', slash + 1))
        out.push_back(out.front() + "/" + fileName.substr(0, slash));
    return out;
}

// Whether every folder on the way to `fileName` is a real folder of ours (no link followed).
bool FoldersAreReal(const std::string& fileName) {
    Engine::FileSystem& fs = Engine::FileSystem::Current();
    for (const std::string& folder : FoldersOf(fileName)) {
        Engine::FileInfo info;
        if (fs.GetLinkInfo(folder, info) || !info.isFolder) return false;
    }
    return true;
}

// Makes the folders on the way to `fileName`; whatever stands in the way and is no real folder (a
// planted link above all) is removed itself, never followed.
std::error_code MakeFolders(const std::string& fileName) {
    Engine::FileSystem& fs = Engine::FileSystem::Current();
    if (auto ec = fs.CreateFolders(Engine::Application::persistentDataPath())) return ec;
    for (const std::string& folder : FoldersOf(fileName)) {
        Engine::FileInfo info;
        const std::error_code missing = fs.GetLinkInfo(folder, info);
        if (!missing && info.isFolder) continue;
        if (!missing) {
            Engine::Log::Warningf("TextureLoader: '{}' is not a folder of its own; removed", folder);
            if (auto ec = fs.Remove(folder)) return ec;
        }
        if (auto ec = fs.CreateFolders(folder)) return ec;
        if (fs.GetLinkInfo(folder, info) || !info.isFolder)
            return std::make_error_code(std::errc::not_a_directory);
    }
    return {};
}

bool CacheIsCurrent(const std::string& fileName, const std::string& hash, const std::string& localPath) {
    const std::string stored = Engine::PersistentSettings::GetString(TextureLoader::VersionKey(fileName));
    if (stored.empty() || stored != hash || !FoldersAreReal(fileName)) return false;
    // Anything at the path counts: what is not a plain file is dropped when it is read.
    Engine::FileInfo info;
    return !Engine::FileSystem::Current().GetLinkInfo(localPath, info) && !info.isFolder;
}

// Forgets a cached copy that can no longer be used, so that the download replaces it.
void DropCached(const std::string& fileName, const std::string& localPath, const std::string& why) {
    Engine::Log::Warningf("TextureLoader: cached '{}' is unusable ({}); fetching it again", localPath, why);
    Engine::PersistentSettings::DeleteKey(TextureLoader::VersionKey(fileName));
    Engine::PersistentSettings::Save();
    if (FoldersAreReal(fileName)) Engine::FileSystem::Current().Remove(localPath);
}

void StoreVersion(const std::string& fileName, const std::string& hash) {
    Engine::PersistentSettings::SetString(TextureLoader::VersionKey(fileName), hash);
    Engine::PersistentSettings::Save();
}

// Writes the file, then its version: the version names only bytes that are on disk whole.
bool Store(const std::string& fileName, const std::string& hash, const std::string& body, std::string& why) {
    const std::string localPath = TextureLoader::LocalPath(fileName);
    Engine::FileSystem& fs = Engine::FileSystem::Current();
    std::error_code ec = MakeFolders(fileName);
    if (!ec) Engine::FileUtil::WriteFileAtomic(localPath, body, ec, fs);
    if (ec) {
        why = StringFormat("TextureLoader: cannot write '{0}': {1}", localPath, ec.message());
        return false;
    }
    StoreVersion(fileName, hash);
    return true;
}

// Puts the downloaded temporary file in place of the target (then its version), as Store does.
bool StoreTemp(Download& d, const std::string& fileName, const std::string& hash, std::string& why) {
    Engine::FileSystem& fs = Engine::FileSystem::Current();
    std::error_code ec = d.file->Sync();
    if (!ec) ec = d.file->Close();
    d.file.reset();
    // The folders were made for the temporary file; a link planted since is not followed.
    if (!ec && !FoldersAreReal(fileName)) ec = std::make_error_code(std::errc::not_a_directory);
    if (!ec) ec = fs.Rename(d.temp, d.target);
    if (ec) {
        d.DropTemp();
        why = StringFormat("TextureLoader: cannot write '{0}': {1}", d.target, ec.message());
        return false;
    }
    d.temp.clear();
    if ((ec = fs.SyncFolder(d.target.substr(0, d.target.rfind('/'))))) {
        why = StringFormat("TextureLoader: cannot write '{0}': {1}", d.target, ec.message());
        return false;
    }
    StoreVersion(fileName, hash);
    return true;
}

bool Download::FlushPending() {
    if (pending.empty() || !file) return true;
    if (file->Append(pending)) return false;
    flushed += int64_t(pending.size());
    pending.clear();
    return true;
}

bool Download::OnChunk(std::string_view chunk) {
    if (request && request->Status() >= 400) {
        errorBytes += int64_t(chunk.size());
        return errorBytes <= MaxErrorBodyBytes;
    }
    received += int64_t(chunk.size());
    if (received > TextureLoader::MaxBodyBytes ||
        (request && request->BytesExpected() > TextureLoader::MaxBodyBytes)) {
        sinkError = StringFormat("TextureLoader: '{0}' is longer than the largest picture ({1} bytes)", url,
                                 TextureLoader::MaxBodyBytes);
        DropTemp();
        body.clear();
        body.shrink_to_fit();
        return false;
    }
    if (!file) {
        body.append(chunk);
        return true;
    }
    pending.append(chunk);
    if (pending.size() < WriteStep || FlushPending()) return true;
    if (Salvage()) return true;
    sinkError = StringFormat("TextureLoader: cannot write '{0}' nor read it back", temp);
    DropTemp();
    return false;
}

bool Download::Salvage() {
    // The disk refused: on in memory, with what reached the file whole and what had not.
    std::string kept;
    std::error_code ec;
    file.reset();
    if (!Engine::FileUtil::ReadRegularFile(temp, uint64_t(flushed) + uint64_t(pending.size()), kept, ec) ||
        kept.size() < size_t(flushed))
        return false;
    kept.resize(size_t(flushed));
    body = std::move(kept);
    body += pending;
    pending.clear();
    Engine::Log::Warningf("TextureLoader: cannot write '{}'; the picture is kept in memory", temp);
    DropTemp();
    return true;
}

bool Download::TakeBody(std::string& out, std::string& why) {
    out.clear();
    if (file && !FlushPending() && !Salvage()) {
        why = StringFormat("TextureLoader: cannot write '{0}' nor read it back", temp);
        DropTemp();
        return false;
    }
    if (!file) {
        out = std::move(body);
        return true;
    }
    // The bytes just written, read back whole to decode (at most the largest picture).
    std::error_code ec;
    Engine::FileUtil::ReadRegularFile(temp, uint64_t(TextureLoader::MaxBodyBytes), out, ec);
    if (ec) {
        why = StringFormat("TextureLoader: cannot read back '{0}': {1}", temp, ec.message());
        DropTemp();
        return false;
    }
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
        std::string error = r.Error().empty() ? std::string("TextureLoader: download failed") : r.Error();
        if (r.Status() >= 400 && !r.IsHttpError())  // an error page read no further
            error = StringFormat("HTTP {0}", r.Status());
        else if (!own->sinkError.empty())
            error = own->sinkError;
        for (const Waiter& w : own->waiters) Fail(w, error);
        return;
    }
    std::string body, why;
    if (!own->TakeBody(body, why)) {
        for (const Waiter& w : own->waiters) Fail(w, why);
        return;
    }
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
            // The first storing caller's file is the one that was written as it arrived.
            const bool stored = own->file && TextureLoader::LocalPath(w.fileName) == own->target
                                    ? StoreTemp(*own, w.fileName, w.hash, storeError)
                                    : Store(w.fileName, w.hash, body, storeError);
            if (stored) {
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
    auto d = std::make_unique<Download>();
    d->url = url;
    if (waiter.store) {
        // Straight to a temporary file beside the target; in memory when that cannot be made.
        static unsigned counter = 0;
        d->target = TextureLoader::LocalPath(waiter.fileName);
        d->temp = StringFormat("{0}.tmp.{1}.{2}", d->target, ::getpid(), counter++);
        std::error_code ec = MakeFolders(waiter.fileName);
        if (!ec) {
            // What a process that died mid-download left beside the target goes first.
            Engine::FileUtil::RemoveStaleTemporaries(d->target);
            ec = Engine::FileSystem::Current().CreateNew(d->temp, 0600, d->file);
        }
        if (ec) {
            Engine::Log::Warningf("TextureLoader: cannot write '{}' ({}); the picture is kept in memory",
                                  d->temp, ec.message());
            d->file.reset();
            d->temp.clear();
        }
    }
    d->waiters.push_back(std::move(waiter));
    Engine::Web::WebRequestOptions options;
    options.connectTimeoutSeconds = TextureLoader::ConnectTimeoutSeconds;
    options.stallTimeoutSeconds = TextureLoader::StallTimeoutSeconds;
    options.deadlineSeconds = Engine::Web::TransferLimits::DeadlineFor(-1);
    Download* raw = d.get();
    options.onData = [raw](std::string_view chunk) { return raw->OnChunk(chunk); };
    d->request = Engine::Web::WebRequest::Get(url, {}, options);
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
        // Only a plain file, and no more of it than the largest picture.
        if (Engine::FileUtil::ReadRegularFile(localPath, uint64_t(TextureLoader::MaxBodyBytes), bytes, ec))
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

// Leaves the file name empty and `store` false, which suits the uncached form; LoadTextureOnCache
// fills them in afterwards.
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
    return StringFormat("{0}/{1}/{2}", Engine::Application::persistentDataPath(), FolderName, fileName);
}

std::string TextureLoader::VersionKey(const std::string& fileName) {
    return VersionKeyPrefix + fileName;
}

Texture2D* TextureLoader::GetTexture(std::span<const uint8_t> bytes, std::string* error) {
    std::string why;
    std::unique_ptr<Texture2D> t = Decode(bytes, why);
    if (!t) {
        // Written on failure alone, so a caller's string keeps its old text when a texture comes
        // back.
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
