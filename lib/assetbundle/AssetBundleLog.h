#pragma once
#include <fmt/format.h>

#include <optional>
#include <string>
#include <string_view>

#include "lib/diagnostics/ZelkDebug.h"

namespace Zelk::AssetBundle {

// The library's log channel: one named log of ZelkDebug ("Zelk.AssetBundle.AssetBundleLog", shown
// in the log viewer), so it keeps lines only in debug mode. Main thread only.
class AssetBundleLog {
public:
    static constexpr const char* LogName = "Zelk.AssetBundle.AssetBundleLog";

    // The channel, made on first use.
    static ZelkDebug& Debug();
    // The channel's full text, or "" when none exists yet.
    static std::string Output();

    template <typename T>
    static void Add(const T& log) {
        Debug().AddLog(log);
    }
    template <typename... A>
    static void Format(std::string_view format, const A&... logs) {
        Debug().AddLogFormat(format, logs...);
    }

    // "Load Succeeded: {bundle}", "Load cached: {bundle}", "Load Succeeded: {bundle} - {asset}" or
    // "Load Cached: {bundle} - {asset}".
    static void Succeeded(std::string_view assetBundleName,
                          const std::optional<std::string>& assetName = std::nullopt,
                          bool isAlreadyLoaded = false);
    // "{error}: {bundle}" or "{error}: {bundle} - {asset}", in red.
    static void Error(std::string_view error, std::string_view assetBundleName,
                      const std::optional<std::string>& assetName = std::nullopt);
    // "<color=red>{log}</color>".
    template <typename T>
    static void Error(const T& log) {
        Debug().AddLog("<color=red>" + ZelkDebug::Text(log) + "</color>");
    }
    static void AddLine();
    template <typename T>
    static void LogKey(std::string_view key, const T& log) {
        Debug().AddKey(key, log);
    }
    // Forgets the channel; the next entry makes a new one.
    static void Clear();
};

}  // namespace Zelk::AssetBundle
