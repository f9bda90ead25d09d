#pragma once
#include <string>

namespace ZelkBundle {

// Compares two custom manifests, or two build folders (their custom manifests, platform by
// platform): bundles added, removed and changed, with sizes, and the bytes a client holding OLD
// must download to have NEW (the sizes of the added bundles and of those whose hash changed).
// Returns 0 when they are the same, 1 when they differ, 2 (with `error`) when one cannot be read.
int Diff(const std::string& oldPath, const std::string& newPath, bool asJson, std::string& out,
         std::string& error);

}  // namespace ZelkBundle
