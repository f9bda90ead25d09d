#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace Engine {

// Where a program's shipped files are: beside its executable, the same way installed
// (P/bin/NAME with P/share/PRODUCT/) and built (build/<preset>/bin/ with build/<preset>/share/,
// which links to the source tree), so a moved or installed program still finds them.
class InstallLayout {
public:
    // The running executable, links resolved; empty when the system does not tell.
    static std::filesystem::path ExecutablePath();

    // The value of `overrideVariable` when it is set and not empty; else
    // <folder of the executable>/../share/<product>, normalized. The folder may not exist:
    // callers that cannot run without it say so (DescribeMissing).
    static std::string AssetsFolder(std::string_view product, const char* overrideVariable = "PLUME_ASSETS");

    // One line for a missing assets folder: where it was looked for and how to choose another.
    static std::string DescribeMissing(const std::string& folder,
                                       const char* overrideVariable = "PLUME_ASSETS");
};

}  // namespace Engine
