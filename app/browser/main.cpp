// The game as a page. The page's script (web/page.js) opens the data folder's storage, takes the
// data-folder lock and fetches an input script, then calls main with the address's query as the one
// argument; the frames then come from the browser (Engine::Host::Start).
#include <emscripten/emscripten.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/GameOptions.h"
#include "app/UrlOptions.h"
#include "engine/base/Trace.h"
#include "engine/core/AssetDatabase.h"
#include "engine/core/Runtime.h"
#include "engine/host/Host.h"
#include "engine/platform/Application.h"
#include "engine/platform/DataFolderLock.h"
#include "engine/platform/DeviceProfile.h"
#include "engine/platform/InputScript.h"
#include "engine/platform/Screen.h"
#include "engine/platform/browser/BrowserStorage.h"

namespace {

constexpr const char* AssetsRoot = "/assets";
constexpr const char* DataFolder = "/data";

EM_JS(void, plume_page_fail, (const char* line), { Module["plumeFail"](UTF8ToString(line)); });
EM_JS(void, plume_page_finished, (int code), { Module["plumeFinished"](code); });
// The viewport in device pixels and its safe-area insets (left, top, right, bottom), also in
// device pixels; the page measures the insets from the CSS environment.
EM_JS(void, plume_viewport, (double* out), {
    var v = Module["plumeViewport"]();
    for (var i = 0; i < 7; i++) HEAPF64[(out >> 3) + i] = v[i];
});

int Fail(const std::string& line) {
    plume_page_fail(line.c_str());
    return 2;
}

// The real viewport as the device the game runs on: its size, its safe area, a page's platform.
Engine::DeviceProfile ViewportProfile() {
    double v[7] = {1334, 750, 1, 0, 0, 0, 0};
    plume_viewport(v);
    const int w = std::max(1, static_cast<int>(std::lround(v[0])));
    const int h = std::max(1, static_cast<int>(std::lround(v[1])));
    const float left = static_cast<float>(v[3]), top = static_cast<float>(v[4]);
    const float right = static_cast<float>(v[5]), bottom = static_cast<float>(v[6]);
    Engine::DeviceProfile p;
    p.name = "browser";
    p.width = w;
    p.height = h;
    p.safeArea = {left, bottom, std::max(1.0f, w - left - right), std::max(1.0f, h - top - bottom)};
    p.platform = Engine::RuntimePlatform::WebGLPlayer;
    p.model = "Web Browser";
    p.gpu = "WebGL 2";
    p.dpi = static_cast<float>(96 * v[2]);
    return p;
}

// What the run keeps until its last frame (main returns before the first one).
struct PageRun {
    Plume::App::Options options;
    Engine::DeviceProfile viewport;
    std::unique_ptr<Engine::InputPlayer> player;
    Engine::DataFolderLock lock;
    bool followsViewport = false;
};
PageRun* current = nullptr;
bool viewportChanged = false;

bool SameScreen(const Engine::DeviceProfile& a, const Engine::DeviceProfile& b) {
    return a.width == b.width && a.height == b.height && a.safeArea == b.safeArea;
}

// A rotation or a resize: the game runs on a screen of the new shape from the next frame on and
// lays its interface out again.
void FollowViewport() {
    if (!viewportChanged || !current || !current->followsViewport) return;
    viewportChanged = false;
    Engine::DeviceProfile now = ViewportProfile();
    if (SameScreen(now, current->viewport)) return;
    current->viewport = now;
    Engine::Screen::ChangeDevice(current->viewport);
}

}  // namespace

// The page's resize and orientation events (settled for a moment) end here.
extern "C" EMSCRIPTEN_KEEPALIVE void plume_viewport_changed() {
    viewportChanged = true;
}

int main(int argc, char** argv) {
    static Engine::BrowserStorage storage(Engine::FileSystem::Posix(), DataFolder);
    static Engine::ScopedFileSystem scoped(storage);

    auto url = Plume::App::ReadUrlOptions(argc > 1 ? argv[1] : "");
    if (!url.ok) return Fail(url.error);
    auto parsed = Plume::App::Parse(url.args, "plume " + Engine::Application::version());
    if (parsed.action == Plume::App::ParseResult::Action::Exit)
        return Fail(Plume::App::PageMessage(parsed.err));

    auto* run = new PageRun;
    run->options = parsed.options;
    const auto& o = run->options;
    Engine::AssetDatabase::SetRoot(AssetsRoot);

    std::vector<Engine::InputScript::Line> touches;
    if (std::string error; !o.input.empty() && !Engine::InputScript::Load(o.input, touches, error))
        return Fail("input: " + error);
    run->player = std::make_unique<Engine::InputPlayer>(std::move(touches));

    if (run->lock.Acquire(DataFolder) != Engine::DataFolderLock::Result::Locked)
        return Fail(run->lock.Error());
    if (!o.trace.empty() && !Engine::Trace::Open(o.trace)) return Fail("trace: cannot write to the console");
    Plume::App::ApplyGameOptions(o);

    Engine::HostOptions host;
    host.headless = false;
    host.fixedDelta = std::find(url.args.begin(), url.args.end(), "--fixed-dt") != url.args.end();
    host.fixedDeltaTime = o.fixedDt;
    host.device = o.device;
    const bool deviceGiven = std::find(url.args.begin(), url.args.end(), "--device") != url.args.end();
    if (!deviceGiven) {
        run->viewport = ViewportProfile();
        run->followsViewport = true;
        host.profile = &run->viewport;
    }
    current = run;
    host.assetsRoot = AssetsRoot;
    if (!o.input.empty()) host.inputPlayer = run->player.get();

    Engine::Host::Start(
        host,
        [] {
            Engine::Application::SetPersistentDataPath(DataFolder);
            // What changed in the data folder goes to the browser's storage, a commit at a time.
            Engine::Runtime::AddFrameHook(Engine::FramePhase::EndOfFrame, [] { storage.CommitIfChanged(); });
            Engine::Runtime::AddFrameHook(Engine::FramePhase::PollInput, FollowViewport, -1000);
        },
        [run](int code) {
            Engine::Trace::Close();
            plume_page_finished(code);
            current = nullptr;
            delete run;
        });
    return 0;
}
