#pragma once
#include <map>
#include <string>
#include <string_view>

#include "engine/base/Math.h"
#include "engine/core/Object.h"

namespace Engine {

// Named vector properties that a renderer reads when it draws. The sprite renderer reads
// "_Offset": its (x, y) shift the picture inside the sprite's box by that share of its size
// (texture coordinates), wrapping or clamping as the texture's wrap mode says. A renderer's own
// instance comes from RendererBase::material() and ends with the renderer. Main thread only.
class Material : public Object {
    ENGINE_TYPE(Material, Object, "Engine.Material")

public:
    static constexpr const char* OffsetProperty = "_Offset";

    void SetVector(std::string_view name, Vector4 value);
    // (0, 0, 0, 0) when the property was never set.
    Vector4 GetVector(std::string_view name) const;
    bool HasProperty(std::string_view name) const;

private:
    std::map<std::string, Vector4, std::less<>> vectors;
};

}  // namespace Engine
