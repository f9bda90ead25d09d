#pragma once
#include <nlohmann/json.hpp>
#include <string>

namespace Sdk::Analytics {

// Appends one JSON object per line to a file under the persistent-data folder
// ("analytics/app.jsonl"). Never throws: a file that cannot be written is logged once, until a
// write succeeds again. Main thread only.
class JsonLinesFile {
public:
    explicit JsonLinesFile(std::string relativePath) : relative(std::move(relativePath)) {}
    // Returns whether the whole line reached the file.
    bool Append(const nlohmann::json& line);
    std::string FullPath() const;

private:
    std::string relative;
    bool failing = false;
};

}  // namespace Sdk::Analytics
