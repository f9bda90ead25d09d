#include "lib/diagnostics/ZelkDebug.h"

#include <filesystem>
#include <fstream>
#include <memory>

#include "engine/base/Log.h"
#include "engine/core/Runtime.h"
#include "engine/platform/Application.h"
#include "lib/diagnostics/LogViewer.h"
#include "lib/foundation/config/BasicConfig.h"

namespace Zelk {

namespace {
// Never destroyed at exit: its destructor talks to the viewer, which may be gone by then.
std::unique_ptr<ZelkDebug>& BasicLog() {
    static auto* log = new std::unique_ptr<ZelkDebug>();
    return *log;
}

// The shared log belongs to one run of the engine; a new run starts with a fresh one.
const bool resetterRegistered = [] {
    // References from an earlier BasicLogObject call dangle after this reset, so callers should
    // ask for the log anew.
    Engine::Runtime::RegisterResetter([] { BasicLog().reset(); });
    return true;
}();
}  // namespace

// Registration is decided once, here: a log built while debug mode is off is not registered by
// this class later on.
ZelkDebug::ZelkDebug(std::string name, bool isShowGUI) : logName(std::move(name)) {
    if (!isShowGUI || !IsActiveLog()) return;
    if (LogViewer* viewer = LogViewer::CreateInstance()) {
        viewer->Add(this);
        registeredWithViewer = true;
    }
}

ZelkDebug::~ZelkDebug() {
    if (!registeredWithViewer) return;
    // Instance and not CreateInstance, so a log that outlives the viewer does not bring up a new
    // one.
    if (LogViewer* viewer = LogViewer::Instance()) viewer->Remove(this);
}

ZelkDebug& ZelkDebug::BasicLogObject() {
    auto& log = BasicLog();
    if (!log) log = std::make_unique<ZelkDebug>(BasicLogName, true);
    return *log;
}

bool ZelkDebug::IsActiveLog() {
    return BasicConfig::DebugModeEnabled();
}

void ZelkDebug::Store(Level level, std::string text) {
    switch (level) {
        case Level::Normal:
            logs.push_back(std::move(text));
            break;
        case Level::Warning:
            logs.push_back("<color=yellow>" + text + "</color>");
            break;
        case Level::Error:
            logs.push_back("<color=red>" + text + "</color>");
            break;
    }
}

void ZelkDebug::SetKey(std::string_view key, std::string value) {
    std::string k(key);
    if (auto it = keyIndex.find(k); it != keyIndex.end()) {
        keyLogs[it->second].second = std::move(value);
        return;
    }
    // The index is the slot the pair is about to take, so it is read before the append. It stays
    // valid because pairs are only appended, or cleared together with keyIndex. Keys session and
    // user get 0 and 1, and a new session value overwrites slot 0.
    keyIndex.emplace(k, keyLogs.size());
    keyLogs.emplace_back(std::move(k), std::move(value));
}

void ZelkDebug::AddLine() {
    if (IsActiveLog()) logs.emplace_back(Separator);
}

void ZelkDebug::Clear() {
    logs.clear();
    keyLogs.clear();
    keyIndex.clear();
}

std::string ZelkDebug::LogString() const {
    std::string out;
    for (size_t i = 0; i < logs.size(); ++i) {
        if (i) out += '\n';
        out += logs[i];
    }
    return out;
}

std::string ZelkDebug::Output() const {
    static const std::string Rule = std::string(57, '=') + "\n";
    std::string out = "LogName: " + logName + "\n";
    if (!keyLogs.empty()) {
        out += Rule;
        for (const auto& [key, value] : keyLogs) out += key + ": " + value + "\n";
    }
    if (!logs.empty()) {
        out += Rule;
        out += LogString();
    }
    return out;
}

void ZelkDebug::ReportBadFormat(std::string_view format, const char* why) {
    Engine::Log::Warningf("ZelkDebug: format '{}' is invalid ({}); stored unformatted", format, why);
}

bool ZelkDebug::WriteLogsToFile(const std::string& path, bool isAdditive) {
    if (!Engine::Application::isEditor()) return true;
    namespace fs = std::filesystem;
    fs::path target(path);
    if (target.is_relative()) target = fs::path(OutputLogPath) / target;
    std::error_code ec;
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    const std::string text = BasicLogObject().Output();
    if (isAdditive) {
        std::ofstream out(target, std::ios::binary | std::ios::app);
        out << text << '\n';
        if (out.flush()) return true;
    } else {
        // Written beside and renamed over, so a failed write never leaves half a file.
        fs::path temp = target;
        // This extends the file name, so basic.txt becomes basic.txt.tmp in the same folder and
        // the rename needs no move to another one.
        temp += ".tmp";
        {
            std::ofstream out(temp, std::ios::binary | std::ios::trunc);
            out << text << '\n';
            // The flush brings buffered write errors into the stream state; a stream that never
            // opened fails here too.
            if (!out.flush()) {
                out.close();
                fs::remove(temp, ec);
                Engine::Log::Errorf("ZelkDebug: could not write '{}'", target.string());
                return false;
            }
        }
        // The scope above has closed the stream, so the text is complete before it takes the
        // target's place.
        fs::rename(temp, target, ec);
        if (!ec) return true;
        fs::remove(temp, ec);
    }
    Engine::Log::Errorf("ZelkDebug: could not write '{}'", target.string());
    return false;
}

}  // namespace Zelk
