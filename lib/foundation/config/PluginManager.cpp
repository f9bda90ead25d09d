/*
 * Wraps version, clipboard and sharing calls as static functions over the engine's Application and
 * SDL. The clipboard pair shares one in-process string, which is written on every set and read
 * whenever SDL has no text to give. Sharing appends the escaped text to a fixed address and hands
 * the result to OpenURL.
 */
#include "lib/foundation/config/PluginManager.h"

#include <SDL2/SDL.h>

#include "engine/base/Log.h"
#include "engine/platform/Application.h"

namespace Zelk {

namespace {
std::string& LocalClipboard() {
    // Built on the first call and kept until the process ends.
    static std::string text;
    return text;
}
bool SystemClipboardAvailable() {
    return SDL_WasInit(SDL_INIT_VIDEO) != 0;
}
}  // namespace

std::string PluginManager::GetBundleVersion() {
    return Engine::Application::version();
}

void PluginManager::SetClipBoard(std::string_view text) {
    // Stored before SDL is tried, so the text survives a missing or refusing system clipboard. The
    // copy also supplies the terminating zero that a string_view does not promise and SDL needs.
    LocalClipboard() = std::string(text);
    if (!SystemClipboardAvailable()) return;
    if (SDL_SetClipboardText(LocalClipboard().c_str()) != 0)
        Engine::Log::Warningf("PluginManager: the system clipboard refused the text: {}", SDL_GetError());
}

std::string PluginManager::GetClipBoard() {
    if (!SystemClipboardAvailable()) return LocalClipboard();
    char* raw = SDL_GetClipboardText();
    // SDL answers "" both for an empty clipboard and for a failure; the local copy covers the latter.
    std::string text = raw ? raw : "";
    // SDL hands over ownership of the buffer, so it is freed once its text has been copied.
    SDL_free(raw);
    return text.empty() ? LocalClipboard() : text;
}

void PluginManager::PostToTwitter(std::string_view text, std::string_view /*path*/) {
    Engine::Application::OpenURL(std::string(TwitterIntentUrl) + EscapeUrl(text));
}

void PluginManager::PostTextToLine(std::string_view text) {
    Engine::Application::OpenURL(std::string(LineMessageUrl) + EscapeUrl(text));
}

void PluginManager::PostImageToLine(std::string_view /*path*/) {}

std::string PluginManager::EscapeUrl(std::string_view text) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string out;
    // Room for the worst case, in which every byte becomes three characters.
    out.reserve(text.size() * 3);
    // The bytes must be unsigned: with a signed char, a byte from 0x80 up would shift to a
    // negative index into Hex. Byte 0xE3 gives indexes 14 and 3, hence "%E3".
    for (unsigned char c : text) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += Hex[c >> 4];
            out += Hex[c & 0xF];
        }
    }
    return out;
}

}  // namespace Zelk
