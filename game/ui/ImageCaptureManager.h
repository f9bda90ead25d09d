#pragma once
#include "engine/base/Math.h"
#include "engine/core/Component.h"
#include "engine/render/Texture2D.h"
#include "engine/tasks/CancellationToken.h"
#include "engine/tasks/Task.h"
#include "lib/foundation/core/SingletonClass.h"

namespace Engine {
class Camera;
}

namespace Plume {

// Pictures of what the game draws, for sharing or saving: a camera's view at a chosen size, the
// whole screen after the current frame, a crop, and a blend of two pictures. Without state. Every
// texture returned is new, in the run-time store, without mipmaps; the caller owns it (ends it with
// Engine::Object::Destroy). Failures return null (or fail the task) with a logged error and leave
// nothing behind. Save one with Texture2D::SaveToPng. Main thread only.
class ImageCaptureManager : public SingletonClass<ImageCaptureManager> {
public:
    // A `width` x `height` texture of the camera's view, drawn now (a headless run opens a hidden
    // display for it). The camera's target and the active read source are as before afterwards.
    // Traced as captured {width, height}.
    Engine::Texture2D* CaptureTexture2D(Engine::Camera* camera, int width, int height,
                                        Engine::TextureFormat textureFormat);
    // Completes in the update phase one frame later (or once the frame asked for has been drawn, if
    // it was asked after this frame's render point) with a screen-sized texture of the screen's
    // pixels; a headless run draws that frame for it. Fails with the error of a failed wait (a
    // cancel) or read (nothing drawn). Traced as captured {width, height}.
    Engine::Tasks::Task<Engine::Texture2D*> CaptureTexture2D(Engine::TextureFormat textureFormat,
                                                             Engine::Tasks::CancellationToken token = {});
    // The block of rect.width x rect.height (truncated) whose centre is (rect.x, rect.y) (truncated)
    // from the base's centre, halves in integer division. Null with an error when the block does not
    // lie inside the base or has no pixels.
    Engine::Texture2D* TrimTexture2D(Engine::Texture2D* baseTexture, Engine::Rect rect,
                                     Engine::TextureFormat textureFormat);
    // `additiveTexture` over `baseTexture`, each pixel base x (1 - a) + additive x a in all four
    // channels (a: the additive pixel's alpha), as a new ARGB32 texture of the base's size. Null
    // with an error when either is missing or their sizes differ.
    Engine::Texture2D* MergeTexture(Engine::Texture2D* baseTexture, Engine::Texture2D* additiveTexture);
};

// Settings for writing camera pictures to files from the editor; it does nothing in the game.
class EncodePngFromCamera : public Engine::Behaviour {
    ENGINE_TYPE(EncodePngFromCamera, Engine::Behaviour, "Plume.EncodePngFromCamera")

public:
    int width = 1280;
    int height = 720;
    bool saveColor = true;
    bool saveEXR = true;
    bool saveDepth = true;
    float minColor = 0;
    float maxColor = 1;
    std::string folderPath;
    std::string baseFilename;

    void Serialize(Engine::Archive& ar) override;
};

}  // namespace Plume
