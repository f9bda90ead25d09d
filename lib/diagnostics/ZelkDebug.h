#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "lib/foundation/core/StringFormat.h"

namespace Zelk {

// An in-memory debug log: lines in arrival order and the latest value per key, kept only while
// debug mode is on (BasicConfig); otherwise every write is dropped. Nothing goes to the console or a
// file. Warnings are stored as "<color=yellow>text</color>", errors as "<color=red>text</color>".
// Formats are composite formats ("{0}", "{0:D2}": StringFormat). Not copyable: the log viewer holds its
// address until the log is destroyed. Main thread only.
class ZelkDebug {
public:
    static constexpr const char* OutputLogPath = "Assets/Local";
    static constexpr const char* BasicLogName = "BasicLog";
    static constexpr const char* Separator = "---------------------------------------------------------";

    // With `isShowGUI`, and debug mode on, the log viewer is made if needed and lists this log.
    explicit ZelkDebug(std::string logName, bool isShowGUI = false);
    ~ZelkDebug();
    ZelkDebug(const ZelkDebug&) = delete;
    ZelkDebug& operator=(const ZelkDebug&) = delete;

    // The shared log "BasicLog", made on first use (and again after the engine is initialized anew).
    static ZelkDebug& BasicLogObject();
    static bool IsActiveLog();

    template <typename T>
    static void Log(const T& log) {
        BasicLogObject().AddLog(log);
    }
    template <typename T>
    static void LogWarning(const T& log) {
        BasicLogObject().AddLogWarning(log);
    }
    template <typename T>
    static void LogError(const T& log) {
        BasicLogObject().AddLogError(log);
    }
    template <typename... A>
    static void LogFormat(std::string_view format, const A&... logs) {
        BasicLogObject().AddLogFormat(format, logs...);
    }
    template <typename... A>
    static void LogWarningFormat(std::string_view format, const A&... logs) {
        BasicLogObject().AddLogWarningFormat(format, logs...);
    }
    template <typename... A>
    static void LogErrorFormat(std::string_view format, const A&... logs) {
        BasicLogObject().AddLogErrorFormat(format, logs...);
    }
    template <typename T>
    static void LogKey(std::string_view key, const T& log) {
        BasicLogObject().AddKey(key, log);
    }
    // In the editor (desktop) writes the shared log's Output to `path` (relative paths under
    // OutputLogPath), replacing the file whole or appending; on devices does nothing. False with a
    // logged error when the file cannot be written.
    static bool WriteLogsToFile(const std::string& path, bool isAdditive);

    template <typename T>
    void AddLog(const T& log) {
        Append(Level::Normal, [&] { return Text(log); });
    }
    template <typename T>
    void AddLogWarning(const T& log) {
        Append(Level::Warning, [&] { return Text(log); });
    }
    template <typename T>
    void AddLogError(const T& log) {
        Append(Level::Error, [&] { return Text(log); });
    }
    template <typename... A>
    void AddLogFormat(std::string_view format, const A&... logs) {
        Append(Level::Normal, [&] { return Format(format, logs...); });
    }
    template <typename... A>
    void AddLogWarningFormat(std::string_view format, const A&... logs) {
        Append(Level::Warning, [&] { return Format(format, logs...); });
    }
    template <typename... A>
    void AddLogErrorFormat(std::string_view format, const A&... logs) {
        Append(Level::Error, [&] { return Format(format, logs...); });
    }
    template <typename T>
    void AddKey(std::string_view key, const T& log) {
        if (IsActiveLog()) SetKey(key, Text(log));
    }
    void AddLine();
    // Also while inactive.
    void Clear();

    const std::string& LogName() const { return logName; }
    const std::deque<std::string>& Logs() const { return logs; }
    // Keys with their latest value, in the order each key first appeared.
    const std::vector<std::pair<std::string, std::string>>& Keys() const { return keyLogs; }
    // Every line joined with "\n", no trailing newline.
    std::string LogString() const;
    // "LogName: <name>\n", then the keys and then the lines, each block under a line of 57 '='.
    std::string Output() const;

    // The text form of a value, as a "{0}" item writes it ("True", "1.5").
    template <typename T>
    static std::string Text(const T& value) {
        if constexpr (std::is_convertible_v<const T&, std::string_view>) {
            return std::string(std::string_view(value));
        } else {
            return FormatValue(Detail::MakeFormatArg(value), {});
        }
    }

private:
    enum class Level { Normal, Warning, Error };

    template <typename F>
    void Append(Level level, F&& text) {
        if (IsActiveLog()) Store(level, text());
    }
    void Store(Level level, std::string text);
    void SetKey(std::string_view key, std::string value);

    // A broken format keeps the raw format text (with a note in the engine log), so nothing is lost.
    template <typename... A>
    static std::string Format(std::string_view format, const A&... logs) {
        try {
            return StringFormat(format, logs...);
        } catch (const FormatException& e) {
            ReportBadFormat(format, e.what());
            return std::string(format);
        }
    }
    static void ReportBadFormat(std::string_view format, const char* why);

    std::string logName;
    std::deque<std::string> logs;
    std::vector<std::pair<std::string, std::string>> keyLogs;
    std::unordered_map<std::string, size_t> keyIndex;
    bool registeredWithViewer = false;
};

}  // namespace Zelk
