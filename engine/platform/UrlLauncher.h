#pragma once
#include <string>

namespace Engine {

// Hands a checked http, https or mailto address to the system's browser without waiting for it:
// xdg-open on the desktop, a new tab in a page. Application::OpenURL is the caller.
void LaunchUrl(const std::string& url);

}  // namespace Engine
