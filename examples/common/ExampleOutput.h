#pragma once
// What the examples write for scripts and tests.
#include <cstdio>
#include <exception>
#include <nlohmann/json.hpp>
#include <string>

#include "lib/assetbundle/AssetBundleException.h"

namespace Examples {

// One JSON object per line on standard output, flushed at once (a reader sees each as it comes).
inline void PrintJsonLine(const nlohmann::ordered_json& line) {
    std::printf("%s\n", line.dump().c_str());
    std::fflush(stdout);
}

// The kind of a failed asset stream: its ErrorType's name ("Null", "Timeout"), or what else was
// thrown. (Needs zelk_assetbundle.)
inline std::string AssetErrorKind(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const Zelk::AssetBundle::AssetBundleException& e) {
        return Zelk::AssetBundle::ToString(e.GetErrorType());
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
    }
    return "unknown error";
}

}  // namespace Examples
