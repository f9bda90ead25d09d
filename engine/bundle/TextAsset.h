#pragma once
#include <string>

#include "engine/core/Object.h"

namespace Engine {

// A file's bytes as an asset (a text, or data the engine has no type for). Its name is the file's
// name without extension. Main thread only, like every engine object.
class TextAsset : public Object {
    ENGINE_TYPE(TextAsset, Object, "Engine.TextAsset")

public:
    TextAsset() = default;
    TextAsset(std::string name, std::string data) : content(std::move(data)) { setName(std::move(name)); }

    const std::string& text() const { return content; }
    const std::string& bytes() const { return content; }

private:
    std::string content;
};

}  // namespace Engine
