/*
 * Turns JSON arrays or objects into floats for the vector-like fields, and counts and logs the
 * fields that fail to read.
 */
#include "engine/core/Serialize.h"

#include "engine/base/Log.h"

namespace Engine {

// On false, out may be partly written: {x, y} read with n = 3 stores two floats before z is
// missed. The key tables limit n to 4 for objects.
bool Detail::ReadFloats(const Json& j, float* out, int n) {
    if (j.is_array()) {
        if (static_cast<int>(j.size()) != n) return false;
        for (int i = 0; i < n; ++i) {
            if (!j[i].is_number()) return false;
            out[i] = j[i].get<float>();
        }
        return true;
    }
    if (j.is_object()) {
        static const char* const xyzw[] = {"x", "y", "z", "w"};
        static const char* const rgba[] = {"r", "g", "b", "a"};
        const char* const* keys = j.contains("r") ? rgba : xyzw;
        for (int i = 0; i < n; ++i) {
            auto it = j.find(keys[i]);
            if (it == j.end() || !it->is_number()) return false;
            out[i] = it->get<float>();
        }
        return true;
    }
    return false;
}

void Archive::ReportError(const std::string& field, const std::string& problem) {
    // A nested archive points at its parent's counter, so the outermost ErrorCount() covers the
    // whole record.
    ++(errors ? *errors : ownErrors);
    Log::Errorf("{}: field '{}': {}", location.empty() ? std::string("json") : location, field, problem);
}

}  // namespace Engine
