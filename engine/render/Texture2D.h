#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/base/Math.h"
#include "engine/core/RuntimeAsset.h"
#include "engine/gfx/Color32.h"
#include "engine/gfx/ImageCodec.h"
#include "engine/gfx/Texture.h"

namespace Engine {

namespace Gfx {
class Renderer;
}

// How pixels are laid out in GetRawTextureData / LoadRawTextureData (values as the engine this
// game was designed on numbers them). Every format keeps 8 bits per channel; RGB24 has no alpha
// (it reads as 255).
enum class TextureFormat { RGB24 = 3, RGBA32 = 4, ARGB32 = 5 };
// What a texture shows outside 0..1 of its coordinates (a scrolled material offset).
enum class TextureWrapMode { Repeat = 0, Clamp = 1 };
enum class FilterMode { Point = 0, Bilinear = 1 };

// A picture made while the game runs: CPU pixels that the engine uploads to the renderer the first
// time something draws it, and again after each Apply. Headless runs that draw nothing never need a
// renderer. SpriteRenderer and UI::Image draw it through a Sprite.
//
// Coordinates: pixel (0, 0) is the bottom-left, as for screen points; the pixel arrays of
// GetPixels32 / SetPixels32 / GetRawTextureData run from the bottom row up, left to right. Image
// bytes (PNG, JPEG) are top row first; decoding and encoding turn them.
//
// Lifetime: Create / CreateFromImage put the texture in the run-time store (Object::Destroy ends it
// at the end of the frame; Refs then read null). DecodeImage gives an unowned one to owners with a
// store of their own (asset bundles). Main thread only.
//
// Reuse: an asset bundle or a texture loader decodes downloaded bytes with DecodeImage or
// CreateFromImage (PNG and JPEG; each side at most MaxSize, checked from the header before any
// pixel memory is taken), wraps the result in Sprite::Create(texture) for interface images, and
// destroys the texture when its reference count ends.
class Texture2D : public RuntimeAsset {
    ENGINE_TYPE(Texture2D, RuntimeAsset, "Engine.Texture2D")

public:
    static constexpr int MaxSize = Gfx::ImageCodec::MaxSide;

    // Transparent black pixels (opaque black for RGB24). Sizes are clamped to 1..MaxSize (logged).
    explicit Texture2D(int width = 1, int height = 1, TextureFormat format = TextureFormat::RGBA32,
                       bool mipChain = false);

    // In the run-time store. Null, with a logged error, for sizes outside 1..MaxSize.
    static Texture2D* Create(int width, int height, TextureFormat format = TextureFormat::RGBA32,
                             bool mipChain = false);
    // PNG or JPEG bytes, decoded now, in the run-time store, format RGBA32. Null with `error` set
    // (when given) and nothing stored when the bytes are no such picture or too big.
    static Texture2D* CreateFromImage(std::span<const uint8_t> bytes, std::string* error = nullptr);
    // The same, owned by the caller.
    static std::unique_ptr<Texture2D> DecodeImage(std::span<const uint8_t> bytes,
                                                  std::string* error = nullptr);

    // Replaces size and pixels with the decoded picture (format becomes RGBA32). False with `error`,
    // and the texture untouched, on failure. Shown from the next draw (no Apply needed).
    bool LoadImage(std::span<const uint8_t> bytes, std::string* error = nullptr);
    // New size, every pixel cleared. False (logged, nothing changed) outside 1..MaxSize.
    bool Reinitialize(int width, int height);

    int width() const { return w; }
    int height() const { return h; }
    Vector2 size() const { return {float(w), float(h)}; }
    TextureFormat format() const { return fmt; }
    // Always 1: the engine keeps no mipmaps (a 2D game draws near its own size); `mipChain` is
    // accepted for callers.
    int mipmapCount() const { return 1; }
    TextureWrapMode wrapMode = TextureWrapMode::Repeat;
    FilterMode filterMode = FilterMode::Bilinear;

    // Outside the texture: the nearest edge pixel (Clamp) or the wrapped one (Repeat).
    Gfx::Color32 GetPixel32(int x, int y) const;
    Color GetPixel(int x, int y) const { return GetPixel32(x, y).ToColor(); }
    // Outside the texture: ignored. RGB24 drops the alpha.
    void SetPixel32(int x, int y, Gfx::Color32 c);
    void SetPixel(int x, int y, Color c) { SetPixel32(x, y, Gfx::Color32::From(c)); }

    // Every pixel, bottom row first.
    std::vector<Gfx::Color32> GetPixels32() const;
    // A block of `bw` x `bh` from (x, y). Empty, with a logged error, unless it lies inside.
    std::vector<Gfx::Color32> GetPixels32(int x, int y, int bw, int bh) const;
    // width x height pixels, bottom row first. False (logged, nothing changed) on another count.
    bool SetPixels32(std::span<const Gfx::Color32> pixels);
    // A block of `bw` x `bh` at (x, y). False (logged, nothing changed) unless it lies inside and
    // `pixels` holds bw x bh.
    bool SetPixels32(int x, int y, int bw, int bh, std::span<const Gfx::Color32> pixels);
    std::vector<Color> GetPixels() const;
    bool SetPixels(std::span<const Color> pixels);
    // Fills every pixel.
    void Fill(Gfx::Color32 c);

    // Bytes in the format's channel order, bottom row first, rows tightly packed.
    std::vector<uint8_t> GetRawTextureData() const;
    // False (logged, nothing changed) unless it holds exactly width x height pixels of the format.
    bool LoadRawTextureData(std::span<const uint8_t> bytes);

    // Makes the pixels set since the last upload the ones drawn. The arguments are accepted for
    // callers; there are no mipmaps and the CPU copy is always kept.
    void Apply(bool updateMipmaps = true, bool makeNoLongerReadable = false);

    // Copies `source` (pixels, origin bottom-left) of what is being drawn (the active
    // RenderTexture, else the screen) to (destX, destY) of this texture. Needs a renderer (the
    // host opens one on demand headless). False, logged, with nothing copied, when there is none or
    // the block does not lie inside both.
    bool ReadPixels(const Rect& source, int destX, int destY);

    // PNG of the pixels (RGB for RGB24). Empty, logged, on failure.
    std::vector<uint8_t> EncodeToPNG() const;
    // Writes EncodeToPNG atomically: the file appears whole or not at all. False with `error`.
    bool SaveToPng(const std::string& path, std::string* error = nullptr) const;

    // Tightly packed RGBA, top row first (the layout of image files and of the renderer).
    std::span<const Gfx::Color32> TopDownPixels() const { return pixels; }
    // Mutable; call Apply afterwards to have it drawn. Writes here keep no format rule (RGB24 alpha).
    std::span<Gfx::Color32> TopDownPixelsMutable() { return pixels; }

    // The renderer's copy, uploaded (again) when it is missing, made by another renderer or older
    // than the last Apply. Empty when the upload fails (logged).
    Gfx::Texture GpuTexture(Gfx::Renderer& renderer) const;
    // How many uploads the pixels have had (tests: "uploaded on first draw").
    int UploadCount() const { return uploads; }

private:
    size_t Index(int x, int y) const { return size_t(h - 1 - y) * size_t(w) + size_t(x); }
    bool InsideBlock(int x, int y, int bw, int bh) const;
    // n pixels to row y (origin bottom-left) from column x, keeping the format's alpha rule.
    void PutRow(int x, int y, const Gfx::Color32* src, int n);
    void Changed() { ++version; }

    int w = 1;
    int h = 1;
    TextureFormat fmt = TextureFormat::RGBA32;
    std::vector<Gfx::Color32> pixels;  // top row first
    uint64_t version = 1;              // bumped by Apply and by whole replacements
    mutable Gfx::Texture gpu;
    mutable const Gfx::Renderer* gpuRenderer = nullptr;
    mutable uint64_t gpuVersion = 0;
    mutable FilterMode gpuFilter = FilterMode::Bilinear;
    mutable int uploads = 0;
};

}  // namespace Engine
