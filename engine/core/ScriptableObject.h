#pragma once
#include "engine/core/Object.h"

namespace Engine {

// Base of data assets (configuration records, lists of templates): a JSON file
// {"type": "Dotted.Name", "fields": {...}} read through the type's Serialize.
class ScriptableObject : public Object {
    ENGINE_TYPE(ScriptableObject, Object, "Engine.ScriptableObject")
};

}  // namespace Engine
