/*
 * Keeps one process-wide table from full type name to TypeInfo, which Register fills and Find and
 * All read.
 */
#include "engine/core/TypeInfo.h"

#include <map>

namespace Engine {
namespace {
std::map<std::string, const TypeInfo*, std::less<>>& Table() {
    // Built on first use, so static initializers can register types in whatever order they run.
    static std::map<std::string, const TypeInfo*, std::less<>> table;
    return table;
}
}  // namespace

void TypeRegistry::Register(const TypeInfo& type) {
    Table()[type.fullName] = &type;
}

const TypeInfo* TypeRegistry::Find(std::string_view fullName) {
    auto it = Table().find(fullName);
    return it == Table().end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> TypeRegistry::All() {
    std::vector<const TypeInfo*> out;
    for (auto& [name, t] : Table()) out.push_back(t);
    return out;
}

}  // namespace Engine
