/*
 * Holds the process-wide settings in one file-local struct that the static methods read and write.
 * The two writable folders are worked out afresh on each request, from an override where one is
 * set or else from the environment and the product name, and then created on disk. An address to
 * open is traced first, then has to pass the windowed flag and a scheme check before it reaches
 * the launcher. The product name and the pause listeners live outside the struct, so Reset leaves
 * them alone.
 */
#include "engine/platform/Application.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/Trace.h"
#include "engine/platform/Screen.h"
#include "engine/platform/UrlLauncher.h"

namespace Engine {
namespace {

// The initialisers are the defaults Reset goes back to, so a field added here is reset with no
// further code.
struct State {
    int targetFrameRate = -1;
    std::string dataPath;
    std::string persistentOverride;
    std::string version = "1.0.0";
    NetworkReachability reachability = NetworkReachability::ReachableViaLocalAreaNetwork;
    bool quit = false;
    bool windowed = false;
    bool paused = false;
    int launches = 0;
    std::string lastCreateFailure;  // logged once, not every frame that asks
};
State s;
std::string product = "plume";  // outside State: Reset keeps it

std::string HomeDirectory() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir) return pw->pw_dir;
    return {};
}

// XDG: a relative or empty variable is invalid and must be ignored.
std::string XdgFolder(const char* variable, const char* homeRelative) {
    const char* value = std::getenv(variable);
    std::filesystem::path base;
    if (value && value[0] == '/') {
        base = value;
    } else {
        std::string home = HomeDirectory();
        if (home.empty()) {
            // The user id keeps users of a shared temp folder apart. The product is appended once
            // more below: for user 1000 and /tmp the result is /tmp/plume-1000/plume.
            base = std::filesystem::temp_directory_path() / (product + "-" + std::to_string(getuid()));
            Log::Warningf("no home folder known; using {}", base.string());
        } else {
            base = std::filesystem::path(home) / homeRelative;
        }
    }
    return (base / product).string();
}

std::string Ensure(std::string path) {
    std::error_code ec;
    // A folder that already exists is no error here, and the error_code overload reports a file
    // system failure instead of throwing it.
    std::filesystem::create_directories(path, ec);
    if (ec && s.lastCreateFailure != path) {
        s.lastCreateFailure = path;
        Log::Errorf("cannot create folder {}: {}", path, ec.message());
    }
    return path;
}

bool IsLaunchableUrl(std::string_view url) {
    // Unsigned matters: where char is signed, bytes from 0x80 up would be negative, fall below
    // 0x20 and get UTF-8 text refused.
    for (unsigned char c : url) {
        if (c < 0x20 || c == 0x7f) return false;
    }
    auto hasScheme = [&](std::string_view scheme) {
        // Something must follow the scheme: a bare "mailto:" is 7 characters against 7 and is
        // refused.
        if (url.size() <= scheme.size()) return false;
        for (size_t i = 0; i < scheme.size(); ++i) {
            char c = url[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != scheme[i]) return false;
        }
        return true;
    };
    return hasScheme("http://") || hasScheme("https://") || hasScheme("mailto:");
}

}  // namespace

std::string_view ToString(RuntimePlatform platform) {
    switch (platform) {
        case RuntimePlatform::LinuxEditor:
            return "LinuxEditor";
        case RuntimePlatform::LinuxPlayer:
            return "LinuxPlayer";
        case RuntimePlatform::Android:
            return "Android";
        case RuntimePlatform::IPhonePlayer:
            return "IPhonePlayer";
        case RuntimePlatform::WebGLPlayer:
            return "WebGLPlayer";
    }
    return "Unknown";
}

int Application::targetFrameRate() {
    return s.targetFrameRate;
}
void Application::setTargetFrameRate(int fps) {
    s.targetFrameRate = fps;
}

std::string Application::dataPath() {
    // Worked out on each call while no path is set, so the default follows a later change of
    // working directory.
    if (s.dataPath.empty()) {
        std::error_code ec;
        auto cwd = std::filesystem::current_path(ec);
        return ec ? std::string("assets") : (cwd / "assets").string();
    }
    return s.dataPath;
}
void Application::SetDataPath(std::string path) {
    s.dataPath = std::move(path);
}
std::string Application::streamingAssetsPath() {
    return (std::filesystem::path(dataPath()) / "streaming").string();
}

const std::string& Application::productName() {
    return product;
}
void Application::SetProductName(std::string name) {
    // The name is joined to a base folder as a single component. One that starts with '/' would
    // replace the base altogether, as path's operator/ does.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
        Log::Errorf("'{}' is no product name for the data folders; keeping '{}'", name, product);
        return;
    }
    product = std::move(name);
}

std::string Application::persistentDataPath() {
    return Ensure(s.persistentOverride.empty() ? XdgFolder("XDG_DATA_HOME", ".local/share")
                                               : s.persistentOverride);
}
void Application::SetPersistentDataPath(std::string path) {
    s.persistentOverride = std::move(path);
}

std::string Application::temporaryCachePath() {
    return Ensure(XdgFolder("XDG_CACHE_HOME", ".cache"));
}

RuntimePlatform Application::platform() {
    return Screen::profile().platform;
}

const std::string& Application::version() {
    return s.version;
}
void Application::SetVersion(std::string version) {
    s.version = std::move(version);
}

NetworkReachability Application::internetReachability() {
    return s.reachability;
}
void Application::SetInternetReachability(NetworkReachability reachability) {
    s.reachability = reachability;
}

void Application::OpenURL(std::string_view url) {
    // Traced before the checks, so headless runs and refused addresses show up in the trace too.
    Trace::Emit("urlOpened", {{"url", std::string(url)}});
    if (!s.windowed) return;
    // The address comes from data and goes to another program: only web and mail addresses, and
    // never as an option or through a shell.
    if (!IsLaunchableUrl(url)) {
        Log::Warningf("not opening '{}': only http, https and mailto addresses go to the browser", url);
        return;
    }
    ++s.launches;
    LaunchUrl(std::string(url));
}
int Application::urlLaunchCount() {
    return s.launches;
}

void Application::Quit() {
    s.quit = true;
}
bool Application::QuitRequested() {
    return s.quit;
}

void Application::SetWindowed(bool windowed) {
    s.windowed = windowed;
}
bool Application::isWindowed() {
    return s.windowed;
}

void Application::SetPaused(bool paused) {
    if (s.paused == paused) return;
    // Stored before the listeners run: one that asks isPaused sees the new value, and one that
    // sets the same value again returns at once.
    s.paused = paused;
    Trace::Emit("applicationPause", {{"paused", paused}});
    pauseChanged().Invoke(paused);
}
bool Application::isPaused() {
    return s.paused;
}
Event<bool>& Application::pauseChanged() {
    static Event<bool> event;
    return event;
}

void Application::Reset() {
    s = State{};
}

}  // namespace Engine
