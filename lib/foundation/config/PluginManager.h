#pragma once
#include <string>
#include <string_view>

namespace Zelk {

// Calls into the operating system that the engine does not offer itself: version name, clipboard
// and sharing a text through the web endpoints of Twitter and LINE. Main thread only.
class PluginManager {
public:
    // Share endpoints (public web addresses of the services).
    static constexpr const char* TwitterIntentUrl = "https://twitter.com/intent/tweet?text=";
    static constexpr const char* LineMessageUrl = "http://line.me/R/msg/text/?";

    // The application's version name.
    static std::string GetBundleVersion();

    // The system clipboard when a video subsystem runs; always also an in-process copy, which is
    // what GetClipBoard reads when there is no system clipboard (headless runs).
    static void SetClipBoard(std::string_view text);
    static std::string GetClipBoard();

    // Opens the compose page of Twitter with `text`; `path` (an image) is not used by the web intent.
    static void PostToTwitter(std::string_view text, std::string_view path = {});
    // Opens LINE's send-a-message page with `text`.
    static void PostTextToLine(std::string_view text);
    // Sharing an image needs the native share sheet, which the web endpoint lacks: does nothing.
    static void PostImageToLine(std::string_view path);

    // Percent-encodes UTF-8 bytes for a URL query: letters, digits and "-._~" stay, every other
    // byte (space included) becomes %XX with upper-case hex.
    static std::string EscapeUrl(std::string_view text);
};

}  // namespace Zelk
