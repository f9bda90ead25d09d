/*
 * Makes new textures from a camera, the screen or other textures. A camera capture draws into a
 * temporary target and reads it back within the call, while a screen capture is a coroutine that
 * asks for a frame and reads the pixels once it has been drawn. Trim and merge work on pixels
 * already in memory. Bad arguments are turned away before an output texture is made, and a failed
 * read destroys the texture made for it.
 */
#include "game/ui/ImageCaptureManager.h"

#include <stdexcept>

#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/base/Trace.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Serialize.h"
#include "engine/gfx/Display.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Renderers.h"
#include "engine/tasks/Awaiters.h"

namespace Plume {

ENGINE_REGISTER_TYPE(EncodePngFromCamera)

using Engine::Texture2D;

namespace {
void TraceCaptured(const Texture2D& t) {
    Engine::Trace::Emit("captured", {{"width", t.width()}, {"height", t.height()}});
}
}  // namespace

Texture2D* ImageCaptureManager::CaptureTexture2D(Engine::Camera* camera, int width, int height,
                                                 Engine::TextureFormat textureFormat) {
    if (!camera) {
        Engine::Log::Error("ImageCaptureManager.CaptureTexture2D: no camera");
        return nullptr;
    }
    Engine::RenderTexture* rt = Engine::RenderTexture::Create(width, height, 24);
    // Neither the camera nor the active target has been touched yet, so there is nothing to put
    // back.
    if (!rt) return nullptr;
    rt->antiAliasing = 8;
    Texture2D* texture = Texture2D::Create(width, height, textureFormat);
    // Put back what the caller had: a camera that already drew into a texture keeps doing so.
    Engine::Ref<Engine::RenderTexture> previousTarget = camera->targetTexture;
    // The active target is global state, so it is saved along with the camera's own.
    Engine::Ref<Engine::RenderTexture> previousActive(Engine::RenderTexture::active());
    camera->targetTexture = rt;
    bool ok = camera->Render();
    // ReadPixels takes its pixels from the active target, so this must come before the read. A
    // failed render skips the read, but not the clean-up below.
    Engine::RenderTexture::SetActive(rt);
    ok = ok && texture->ReadPixels(Engine::Rect(0, 0, float(width), float(height)), 0, 0);
    // Both targets are put back before the temporary one is destroyed; otherwise the camera would
    // be left pointing at a dead texture. This runs on success and failure alike.
    camera->targetTexture = previousTarget;
    Engine::RenderTexture::SetActive(previousActive.get());
    Engine::Object::DestroyImmediate(rt);
    if (!ok) {
        Engine::Log::Errorf("ImageCaptureManager.CaptureTexture2D: cannot capture camera '{}'",
                            camera->gameObject()->name());
        Engine::Object::DestroyImmediate(texture);
        return nullptr;
    }
    texture->Apply();
    TraceCaptured(*texture);
    return texture;
}

Engine::Tasks::Task<Texture2D*> ImageCaptureManager::CaptureTexture2D(
    Engine::TextureFormat textureFormat, Engine::Tasks::CancellationToken token) {
    // Suppose the call comes in frame 10. Before that frame's render point, frame 10 is drawn and
    // the code resumes in frame 11 with nothing more to wait for. After it, frame 11 is drawn and
    // the wait below ends in frame 12. If nothing draws, the wait gives up in frame 13.
    const long long asked = Engine::Time::frameCount();
    Engine::RenderSystem::RequestFrame();
    co_await Engine::Tasks::NextFrame(token);
    // Asked after this frame's render point: the next frame is the one drawn; wait for it, but not
    // for ever when nothing draws at all.
    if (Engine::Runtime::LastRenderedFrame() < asked) {
        co_await Engine::Tasks::WaitUntil(
            [asked] {
                return Engine::Runtime::LastRenderedFrame() >= asked ||
                       Engine::Time::frameCount() > asked + 2;
            },
            token);
    }
    Engine::Gfx::Display* display = Engine::RenderSystem::CurrentDisplay();
    // The wait also ends when it gives up, so the drawn frame has to be checked again. Throwing
    // here makes the task fail.
    if (!display || Engine::Runtime::LastRenderedFrame() < asked)
        throw std::runtime_error("screen capture: no frame was drawn");
    const int w = display->RenderWidth(), h = display->RenderHeight();
    Texture2D* texture = Texture2D::Create(w, h, textureFormat);
    if (!texture || !texture->ReadPixels(Engine::Rect(0, 0, float(w), float(h)), 0, 0)) {
        Engine::Object::DestroyImmediate(texture);
        throw std::runtime_error("screen capture: cannot read the screen");
    }
    texture->Apply();
    TraceCaptured(*texture);
    co_return texture;
}

Texture2D* ImageCaptureManager::TrimTexture2D(Texture2D* baseTexture, Engine::Rect rect,
                                              Engine::TextureFormat textureFormat) {
    if (!baseTexture) {
        Engine::Log::Error("ImageCaptureManager.TrimTexture2D: no texture");
        return nullptr;
    }
    const int w = int(rect.width), h = int(rect.height);
    // In a 100x100 base, the rect (10, -20, 30, 10) starts at x = 50 + 10 - 15 = 45 and y = 50 -
    // 20 - 5 = 25.
    const int x = baseTexture->width() / 2 + int(rect.x) - w / 2;
    const int y = baseTexture->height() / 2 + int(rect.y) - h / 2;
    // Comparing x with width - w avoids the sum x + w, which could overflow. A 50 wide block at x
    // 55 of a 100 wide base fails because 55 > 50.
    if (w <= 0 || h <= 0 || x < 0 || y < 0 || x > baseTexture->width() - w || y > baseTexture->height() - h) {
        Engine::Log::Errorf(
            "ImageCaptureManager.TrimTexture2D: block ({}, {}, {}, {}) is not inside the {}x{} texture", x, y,
            w, h, baseTexture->width(), baseTexture->height());
        return nullptr;
    }
    Texture2D* cut = Texture2D::Create(w, h, textureFormat);
    cut->SetPixels32(baseTexture->GetPixels32(x, y, w, h));
    cut->Apply();
    return cut;
}

Texture2D* ImageCaptureManager::MergeTexture(Texture2D* baseTexture, Texture2D* additiveTexture) {
    // The null checks come first because the size checks read through both pointers. Equal sizes
    // are what let one index serve all three pixel arrays in the loop.
    if (!baseTexture || !additiveTexture || baseTexture->width() != additiveTexture->width() ||
        baseTexture->height() != additiveTexture->height()) {
        Engine::Log::Errorf(
            "ImageCaptureManager.MergeTexture: needs two textures of one size ({} and {})",
            baseTexture ? fmt::format("{}x{}", baseTexture->width(), baseTexture->height()) : "none",
            additiveTexture ? fmt::format("{}x{}", additiveTexture->width(), additiveTexture->height())
                            : "none");
        return nullptr;
    }
    auto base = baseTexture->TopDownPixels();
    auto add = additiveTexture->TopDownPixels();
    Texture2D* merged =
        Texture2D::Create(baseTexture->width(), baseTexture->height(), Engine::TextureFormat::ARGB32);
    auto out = merged->TopDownPixelsMutable();
    for (size_t i = 0; i < out.size(); ++i) {
        const Engine::Color b = base[i].ToColor(), o = add[i].ToColor();
        const float a = o.a;
        // Alpha is mixed like the colours, so a half-clear additive lowers an opaque base's alpha.
        // With a = 0.25, red 0.8 under 0.4 gives 0.6 + 0.1 = 0.7, and base alpha 1 gives 0.75 +
        // 0.0625 = 0.8125.
        out[i] = Engine::Gfx::Color32::From({b.r * (1 - a) + o.r * a, b.g * (1 - a) + o.g * a,
                                             b.b * (1 - a) + o.b * a, b.a * (1 - a) + o.a * a});
    }
    merged->Apply();
    return merged;
}

void EncodePngFromCamera::Serialize(Engine::Archive& ar) {
    Behaviour::Serialize(ar);
    ar.Field("width", width);
    ar.Field("height", height);
    ar.Field("saveColor", saveColor);
    ar.Field("saveEXR", saveEXR);
    ar.Field("saveDepth", saveDepth);
    ar.Field("minColor", minColor);
    ar.Field("maxColor", maxColor);
    ar.Field("folderPath", folderPath);
    ar.Field("baseFilename", baseFilename);
}

}  // namespace Plume
