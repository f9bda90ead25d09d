#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lib/diagnostics/ZelkDebug.h"

namespace Zelk::Network {

class CommandBase;

// A debug log per executed command (named after its API path), kept for the whole process in
// creation order. Lines follow ZelkDebug: kept only in debug mode. Writes do nothing before the
// first Start. Nothing secret is written here: callers mask session ids, keys and passwords.
// Main thread only.
class NetworkLog {
public:
    static void Start(const CommandBase& command);
    static void Add(std::string_view log);
    template <typename... A>
    static void Format(std::string_view format, const A&... logs) {
        if (ZelkDebug* c = Current()) c->AddLogFormat(format, logs...);
    }
    static void AddLine();
    static void Error(std::string_view log);

    static std::vector<std::string> LogIndexes();
    // Every log's Output, each followed by "\n".
    static std::string Output();
    // The first log of that name's text, or "".
    static std::string GetLog(std::string_view logName);
    static void Clear();
    // Does nothing.
    static void WriteLogsToFile(const std::string& path, bool isAdditive = false);

    static ZelkDebug* Current();
};

}  // namespace Zelk::Network
