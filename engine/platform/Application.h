#pragma once
#include <string>
#include <string_view>

#include "engine/base/Event.h"

namespace Engine {

// WebGLPlayer: the game in a page (any browser, phone or desktop).
enum class RuntimePlatform { LinuxEditor, LinuxPlayer, Android, IPhonePlayer, WebGLPlayer };
enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };

// "LinuxEditor", "Android", ... as in --device list lines.
std::string_view ToString(RuntimePlatform platform);

// Process-wide application facts and requests. Main thread only.
class Application {
public:
    // Frames per second the loop paces to; -1 (default) = as fast as vsync or pacing allows.
    static int targetFrameRate();
    static void setTargetFrameRate(int fps);

    // The shipped assets folder. Default: "assets" under the working directory, made absolute.
    static std::string dataPath();
    static void SetDataPath(std::string path);
    static std::string streamingAssetsPath();  // dataPath()/streaming

    // The program's own name for its folders below ("plume" unless the program sets another at
    // start: an application of the library gets folders of its own). Reset keeps it. A name that
    // is empty, "." or "..", or holds a '/', is refused (logged) and the old one kept.
    static const std::string& productName();
    static void SetProductName(std::string name);

    // $XDG_DATA_HOME/<product> (default ~/.local/share/plume), or the --data-dir folder once set.
    // Created on first call; a failure to create it is logged and the path still returned.
    static std::string persistentDataPath();
    static void SetPersistentDataPath(std::string path);  // empty = back to the XDG default
    // $XDG_CACHE_HOME/<product> (default ~/.cache/plume); created on first call.
    static std::string temporaryCachePath();

    // Follows the applied device profile (Screen::Apply).
    static RuntimePlatform platform();
    static bool isEditor() { return platform() == RuntimePlatform::LinuxEditor; }

    static const std::string& version();  // default "1.0.0"
    static void SetVersion(std::string version);

    static NetworkReachability internetReachability();  // default ReachableViaLocalAreaNetwork
    static void SetInternetReachability(NetworkReachability reachability);

    // Emits the trace event "urlOpened". Only in windowed runs the system browser is launched
    // (xdg-open, detached, never blocking); headless runs launch nothing.
    static void OpenURL(std::string_view url);
    // Launch attempts made by OpenURL since Reset (tests check that headless launches nothing).
    static int urlLaunchCount();

    // Asks the frame loop to stop after the current frame.
    static void Quit();
    static bool QuitRequested();

    static void SetWindowed(bool windowed);
    static bool isWindowed();

    // The application was put in the background (its window minimised or left) or came back, as
    // a phone reports it. SetPaused traces "applicationPause" and tells the listeners on a change
    // only; listeners are kept across Reset.
    static void SetPaused(bool paused);
    static bool isPaused();
    static Event<bool>& pauseChanged();

    // Tests: every setting back to its default.
    static void Reset();
};

}  // namespace Engine
