/*
 * Appends records to a log file, opening and closing it on each call so that no handle stays open
 * between records. Every failure ends up in one error string, and the failing flag reduces a run
 * of failures to a single log entry.
 */
#include "sdk/analytics/JsonLinesFile.h"

#include <cstdio>
#include <filesystem>

#include "engine/base/Log.h"
#include "engine/platform/Application.h"

namespace Sdk::Analytics {

std::string JsonLinesFile::FullPath() const {
    return (std::filesystem::path(Engine::Application::persistentDataPath()) / relative).string();
}

bool JsonLinesFile::Append(const nlohmann::json& line) {
    std::string error;
    const std::string path = FullPath();
    try {
        std::error_code ec;
        // A failure here is only noted: the open below decides the outcome, and ec then supplies
        // the reason.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
        // Indent -1 keeps the record on one line, and invalid UTF-8 is replaced instead of making
        // dump throw.
        const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
        // One write of the whole line in append mode, so a reader never sees half a record from us.
        if (FILE* f = std::fopen(path.c_str(), "ab")) {
            const size_t written = std::fwrite(text.data(), 1, text.size(), f);
            const bool flushed = std::fflush(f) == 0;
            // Closes even after a failed write, so the handle is released before the results are
            // judged.
            const bool closed = std::fclose(f) == 0;
            if (written != text.size() || !flushed || !closed) error = "the disk is full or the write failed";
        } else {
            error = ec ? ec.message() : "it cannot be opened for appending";
        }
    } catch (const std::exception& e) {
        error = e.what();
    }
    if (error.empty()) {
        failing = false;
        return true;
    }
    // Failures in a row log once: fail, fail, success, fail gives two entries.
    if (!failing) Engine::Log::Error("Analytics file '" + path + "' could not be written: " + error);
    failing = true;
    return false;
}

}  // namespace Sdk::Analytics
