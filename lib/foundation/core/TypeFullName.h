#pragma once
#include <string>
#include <typeinfo>

#include "engine/core/TypeInfo.h"

namespace Zelk {

// The dotted full name of a type ("Zelk.LogViewer"): the engine's type name for engine objects,
// a `static constexpr const char* FullName` when the class declares one, else the C++ name with
// "::" turned into ".".
std::string DemangledDottedName(const std::type_info& type);

template <typename T>
std::string TypeFullName() {
    if constexpr (requires { T::StaticType().fullName; }) {
        return T::StaticType().fullName;
    } else if constexpr (requires { std::string(T::FullName); }) {
        return std::string(T::FullName);
    } else {
        return DemangledDottedName(typeid(T));
    }
}

}  // namespace Zelk
