#pragma once
#include <string>

namespace ZelkBundle {

// Describes a custom manifest (each entry's name, dependencies, hash, file-name hash, size and
// flag), an engine manifest bundle (each bundle's name, dependencies, hash and file-name hash) or
// a bundle file (its assets with kinds and sizes), as text or as one JSON object. False with
// `error` when the file is none of these or is damaged.
bool Inspect(const std::string& path, bool asJson, std::string& out, std::string& error);

}  // namespace ZelkBundle
