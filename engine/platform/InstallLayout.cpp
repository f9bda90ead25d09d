/*
 * Finds the assets folder from an environment variable or, failing that, from the place of the
 * running executable, and words the message for when it is missing. Both paths ask the same
 * helper, so the message names the variable exactly when the variable chose the folder.
 */
#include "engine/platform/InstallLayout.h"

#include <fmt/format.h>

#include <cstdlib>
#include <system_error>

namespace Engine {
namespace {
// A null name, an unset variable and an empty value all give null, so callers test one thing.
const char* Override(const char* variable) {
    const char* value = variable ? std::getenv(variable) : nullptr;
    return value && *value ? value : nullptr;
}
}  // namespace

std::filesystem::path InstallLayout::ExecutablePath() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::canonical("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : exe;
}

std::string InstallLayout::AssetsFolder(std::string_view product, const char* overrideVariable) {
    if (const char* chosen = Override(overrideVariable)) return chosen;
    std::filesystem::path exe = ExecutablePath();
    // Without a known executable the working folder stands in for its folder.
    std::filesystem::path bin = exe.empty() ? std::filesystem::path("bin") : exe.parent_path();
    return (bin.parent_path() / "share" / std::string(product)).lexically_normal().string();
}

std::string InstallLayout::DescribeMissing(const std::string& folder, const char* overrideVariable) {
    if (Override(overrideVariable))
        return fmt::format("no assets folder at '{}' (from {})", folder, overrideVariable);
    return fmt::format(
        "no assets folder at '{}' beside the program (set {} to the assets folder to use another)", folder,
        overrideVariable);
}

}  // namespace Engine
