/*
 * Tests sharing, the version name and the clipboard without a browser or a real desktop. Opened
 * addresses are observed through the engine's trace capture, and the clipboard is tried before,
 * during and after SDL's video subsystem runs. Application state is global, so the tests that
 * depend on it begin with a reset.
 */
#include "lib/foundation/config/PluginManager.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/base/Trace.h"
#include "engine/platform/Application.h"

namespace Zelk {
namespace {

// The URLs opened while `fn` runs.
template <typename F>
std::vector<std::string> OpenedUrls(F fn) {
    Engine::Trace::CaptureBegin();
    fn();
    std::vector<std::string> urls;
    // Events without an "event" or "url" member fall back to an empty string instead of throwing,
    // so unrelated trace entries are simply passed over.
    for (const auto& e : Engine::Trace::CaptureEnd())
        if (e.value("event", "") == "urlOpened") urls.push_back(e.value("url", ""));
    return urls;
}

TEST(PluginManagerTest, ShareUrlsEscapeTheTextForAQuery) {
    Engine::Application::Reset();
    // Escaping works on UTF-8 bytes, not characters: the four katakana letters take three bytes
    // each and become twelve escapes. The percent sign is itself escaped, so "100%" turns into
    // "100%25".
    struct Case {
        const char* text;
        const char* escaped;
    } cases[] = {
        {"Stage 12 cleared!", "Stage%2012%20cleared%21"},
        {"a&b=c?d#e+f/g", "a%26b%3Dc%3Fd%23e%2Bf%2Fg"},
        {"-._~AZaz09", "-._~AZaz09"},
        {"クレーン", "%E3%82%AF%E3%83%AC%E3%83%BC%E3%83%B3"},
        {"100%\nnext", "100%25%0Anext"},
        {"", ""},
    };
    for (const Case& c : cases) {
        auto urls = OpenedUrls([&] {
            PluginManager::PostToTwitter(c.text, "/tmp/ignored.png");
            PluginManager::PostTextToLine(c.text);
            PluginManager::PostImageToLine("/tmp/ignored.png");
        });
        // Comparing the whole list checks the order and also that the image call opened nothing
        // and that the ignored path left no trace in an address.
        EXPECT_EQ(urls,
                  (std::vector<std::string>{std::string("https://twitter.com/intent/tweet?text=") + c.escaped,
                                            std::string("http://line.me/R/msg/text/?") + c.escaped}))
            << c.text;
    }
    EXPECT_EQ(Engine::Application::urlLaunchCount(), 0) << "headless runs launch no browser";
}

TEST(PluginManagerTest, VersionNameIsTheApplications) {
    Engine::Application::Reset();
    EXPECT_EQ(PluginManager::GetBundleVersion(), "1.0.0");
    Engine::Application::SetVersion("2.3.1");
    EXPECT_EQ(PluginManager::GetBundleVersion(), "2.3.1");
    // Puts the default version back for tests that run later in the process.
    Engine::Application::Reset();
}

TEST(PluginManagerTest, ClipboardRoundTripWithoutAndWithAVideoSubsystem) {
    // The first round trip is meant to exercise the in-process copy alone, which needs video to be
    // down.
    ASSERT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    PluginManager::SetClipBoard("コピー 1");
    EXPECT_EQ(PluginManager::GetClipBoard(), "コピー 1");

    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();  // the dummy driver under ctest
    PluginManager::SetClipBoard("stage 7");
    EXPECT_EQ(PluginManager::GetClipBoard(), "stage 7");
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // With video gone again, the answer comes from the in-process copy made by the last set.
    EXPECT_EQ(PluginManager::GetClipBoard(), "stage 7");
}

}  // namespace
}  // namespace Zelk
