/*
 * Keeps a picture as RGBA pixels in main memory and copies it to the GPU when it is drawn.
 * Loading, block writes and screen reads all change the same pixel vector, whose length must stay
 * w * h. Pixel edits do not mark the texture as changed, so Apply must follow them before
 * GpuTexture is sure to upload the new pixels; LoadImage and Reinitialize mark it themselves. The
 * format decides the raw byte layout and whether alpha is kept, not how the pixels are stored.
 */
#include "engine/render/Texture2D.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "engine/base/Log.h"
#include "engine/core/AssetDatabase.h"
#include "engine/gfx/Display.h"
#include "engine/gfx/Renderer.h"
#include "engine/platform/FileUtil.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Renderers.h"

namespace Engine {

using Gfx::Color32;

// The pixel vector is handed to SDL and the PNG codec as packed RGBA bytes.
static_assert(sizeof(Color32) == 4 && alignof(Color32) == 1);

namespace {

bool SizeOk(int w, int h) {
    return w >= 1 && h >= 1 && w <= Texture2D::MaxSize && h <= Texture2D::MaxSize;
}

// An RGB24 texture holds alpha 255 in all its pixels, from here on through SetPixel32, PutRow and
// Fill.
Color32 Blank(TextureFormat f) {
    return f == TextureFormat::RGB24 ? Color32{0, 0, 0, 255} : Color32{0, 0, 0, 0};
}

int BytesPerPixel(TextureFormat f) {
    return f == TextureFormat::RGB24 ? 3 : 4;
}

// With n = 4, Clamp turns -1 into 0 and 5 into 3, while repeating turns them into 3 and 1. In C++
// -1 % 4 is -1, hence the extra n for negative results.
int Wrap(int v, int n, TextureWrapMode mode) {
    if (mode == TextureWrapMode::Clamp) return std::clamp(v, 0, n - 1);
    int m = v % n;
    return m < 0 ? m + n : m;
}

void SetError(std::string* error, const std::string& message) {
    if (error) *error = message;
}

// Pictures under the assets folder load as textures (Resources, AssetDatabase), owned by the cache.
const bool loadersRegistered = [] {
    // Both failures are logged with the path and give null. The caller owns the returned texture,
    // which does not enter the run-time store.
    auto load = [](const std::string& fullPath) -> std::unique_ptr<Object> {
        std::string bytes, why;
        std::error_code ec;
        if (!FileUtil::ReadFile(fullPath, bytes, ec)) {
            Log::Errorf("picture '{}': {}", fullPath, ec.message());
            return nullptr;
        }
        auto t = Texture2D::DecodeImage({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, &why);
        if (!t) Log::Errorf("picture '{}': {}", fullPath, why);
        return t;
    };
    // Runs during static initialisation, so RegisterLoader has to work before main begins.
    for (const char* ext : {".png", ".jpg", ".jpeg"}) AssetDatabase::RegisterLoader(ext, load);
    return true;
}();

}  // namespace

// A constructor cannot return null, so a bad size is logged and clamped: 0 x 10 becomes 1 x 10.
// That keeps the pixel vector from being empty. Create refuses such sizes before getting here. The
// last parameter is ignored.
Texture2D::Texture2D(int width, int height, TextureFormat format, bool) : fmt(format) {
    if (!SizeOk(width, height)) Log::Errorf("Texture2D: size {}x{} is outside 1..{}", width, height, MaxSize);
    w = std::clamp(width, 1, MaxSize);
    h = std::clamp(height, 1, MaxSize);
    pixels.assign(size_t(w) * size_t(h), Blank(fmt));
}

Texture2D* Texture2D::Create(int width, int height, TextureFormat format, bool mipChain) {
    if (!SizeOk(width, height)) {
        Log::Errorf("Texture2D: size {}x{} is outside 1..{}", width, height, MaxSize);
        return nullptr;
    }
    return RuntimeAsset::Create<Texture2D>(width, height, format, mipChain);
}

std::unique_ptr<Texture2D> Texture2D::DecodeImage(std::span<const uint8_t> bytes, std::string* error) {
    // The 1 x 1 size is only a start; LoadImage replaces size, format and pixels.
    auto t = std::make_unique<Texture2D>(1, 1);
    if (!t->LoadImage(bytes, error)) return nullptr;
    return t;
}

Texture2D* Texture2D::CreateFromImage(std::span<const uint8_t> bytes, std::string* error) {
    auto t = DecodeImage(bytes, error);
    if (!t) return nullptr;
    // DecodeImage leaves ownership with its caller. Here it passes to the run-time store, and the
    // caller gets a plain pointer.
    return static_cast<Texture2D*>(RuntimeAsset::Adopt(std::move(t)));
}

bool Texture2D::LoadImage(std::span<const uint8_t> bytes, std::string* error) {
    std::string why;
    // Straight from the decoder's rows into the pixels: one copy of a picture that may be large.
    const bool ok = Gfx::ImageCodec::Decode(
        bytes,
        [this](int width, int height, const uint8_t* rgba, size_t pitch) {
            const auto* rows = reinterpret_cast<const Color32*>(rgba);
            const size_t count = size_t(width) * size_t(height);
            // Rows may carry padding: a picture 3 wide needs 12 bytes a row, and with a pitch of
            // 16 a single block copy would take 4 stray bytes into each row. Such pictures are
            // copied row by row.
            if (pitch == size_t(width) * sizeof(Color32)) {
                pixels.assign(rows, rows + count);
            } else {
                pixels.clear();
                pixels.reserve(count);
                for (int y = 0; y < height; ++y) {
                    const auto* row = reinterpret_cast<const Color32*>(rgba + size_t(y) * pitch);
                    pixels.insert(pixels.end(), row, row + width);
                }
            }
            // Size and pixels change together, because the bounds checks rely on w and h matching
            // the vector.
            w = width;
            h = height;
        },
        why);
    if (!ok) {
        SetError(error, why);
        return false;
    }
    // A decoded picture has four channels, so an RGB24 or ARGB32 texture becomes RGBA32 here.
    fmt = TextureFormat::RGBA32;
    Changed();
    return true;
}

// Drops the old pixels but keeps the format. A bad size leaves the texture untouched.
bool Texture2D::Reinitialize(int width, int height) {
    if (!SizeOk(width, height)) {
        Log::Errorf("Texture2D.Reinitialize: size {}x{} is outside 1..{}", width, height, MaxSize);
        return false;
    }
    w = width;
    h = height;
    pixels.assign(size_t(w) * size_t(h), Blank(fmt));
    Changed();
    return true;
}

// Reading outside the texture follows wrapMode, while SetPixel32 ignores a write there.
Color32 Texture2D::GetPixel32(int x, int y) const {
    return pixels[Index(Wrap(x, w, wrapMode), Wrap(y, h, wrapMode))];
}

void Texture2D::SetPixel32(int x, int y, Color32 c) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    if (fmt == TextureFormat::RGB24) c.a = 255;
    pixels[Index(x, y)] = c;
}

bool Texture2D::InsideBlock(int x, int y, int bw, int bh) const {
    // Comparing x with w - bw avoids the overflow that x + bw could hit with huge values. For w =
    // 10 and bw = 4, x may be 0 to 6.
    return bw >= 0 && bh >= 0 && x >= 0 && y >= 0 && x <= w - bw && y <= h - bh;
}

std::vector<Color32> Texture2D::GetPixels32() const {
    return GetPixels32(0, 0, w, h);
}

std::vector<Color32> Texture2D::GetPixels32(int x, int y, int bw, int bh) const {
    if (!InsideBlock(x, y, bw, bh)) {
        Log::Errorf("Texture2D.GetPixels: block ({}, {}, {}, {}) is not inside {}x{}", x, y, bw, bh, w, h);
        return {};
    }
    std::vector<Color32> out;
    out.reserve(size_t(bw) * size_t(bh));
    // Rows come out from y upward, each from left to right; SetPixels32 expects the same order.
    for (int row = y; row < y + bh; ++row) {
        const Color32* src = &pixels[Index(x, row)];
        out.insert(out.end(), src, src + bw);
    }
    return out;
}

bool Texture2D::SetPixels32(std::span<const Color32> px) {
    return SetPixels32(0, 0, w, h, px);
}

bool Texture2D::SetPixels32(int x, int y, int bw, int bh, std::span<const Color32> px) {
    // The block and the count are both checked before the first write, so a refused call changes
    // nothing.
    if (!InsideBlock(x, y, bw, bh) || px.size() != size_t(bw) * size_t(bh)) {
        Log::Errorf("Texture2D.SetPixels: {} pixels for block ({}, {}, {}, {}) of {}x{}", px.size(), x, y, bw,
                    bh, w, h);
        return false;
    }
    for (int row = 0; row < bh; ++row) PutRow(x, y + row, px.data() + ptrdiff_t(row) * bw, bw);
    return true;
}

// The caller must have checked that the run fits. SetPixels32 and ReadPixels both write through
// here, so the alpha rule for RGB24 holds for either source.
void Texture2D::PutRow(int x, int y, const Color32* src, int n) {
    Color32* dst = &pixels[Index(x, y)];
    std::copy_n(src, n, dst);
    if (fmt == TextureFormat::RGB24)
        for (int i = 0; i < n; ++i) dst[i].a = 255;
}

std::vector<Color> Texture2D::GetPixels() const {
    std::vector<Color> out;
    out.reserve(pixels.size());
    for (const Color32& c : GetPixels32()) out.push_back(c.ToColor());
    return out;
}

bool Texture2D::SetPixels(std::span<const Color> px) {
    std::vector<Color32> c;
    c.reserve(px.size());
    for (const Color& p : px) c.push_back(Color32::From(p));
    // A wrong number of colours is caught and logged by SetPixels32.
    return SetPixels32(c);
}

void Texture2D::Fill(Color32 c) {
    if (fmt == TextureFormat::RGB24) c.a = 255;
    std::fill(pixels.begin(), pixels.end(), c);
}

std::vector<uint8_t> Texture2D::GetRawTextureData() const {
    const int bpp = BytesPerPixel(fmt);
    std::vector<uint8_t> out;
    out.reserve(pixels.size() * size_t(bpp));
    // Goes through GetPixels32 so that the bytes start at row y = 0, the order LoadRawTextureData
    // reads back.
    for (const Color32& c : GetPixels32()) {
        switch (fmt) {
            case TextureFormat::RGB24:
                out.insert(out.end(), {c.r, c.g, c.b});
                break;
            case TextureFormat::RGBA32:
                out.insert(out.end(), {c.r, c.g, c.b, c.a});
                break;
            case TextureFormat::ARGB32:
                // Pixels in memory are always r, g, b, a; only the raw bytes put alpha first.
                out.insert(out.end(), {c.a, c.r, c.g, c.b});
                break;
        }
    }
    return out;
}

bool Texture2D::LoadRawTextureData(std::span<const uint8_t> bytes) {
    const int bpp = BytesPerPixel(fmt);
    // The size must match exactly: 2 x 2 pixels take 12 bytes in RGB24 and 16 in the other
    // formats.
    if (bytes.size() != pixels.size() * size_t(bpp)) {
        Log::Errorf("Texture2D.LoadRawTextureData: {} bytes for {}x{} pixels of {} bytes", bytes.size(), w, h,
                    bpp);
        return false;
    }
    std::vector<Color32> px(pixels.size());
    for (size_t i = 0; i < px.size(); ++i) {
        const uint8_t* b = &bytes[i * size_t(bpp)];
        switch (fmt) {
            case TextureFormat::RGB24:
                px[i] = {b[0], b[1], b[2], 255};
                break;
            case TextureFormat::RGBA32:
                px[i] = {b[0], b[1], b[2], b[3]};
                break;
            case TextureFormat::ARGB32:
                px[i] = {b[1], b[2], b[3], b[0]};
                break;
        }
    }
    return SetPixels32(px);
}

// Both flags are ignored. The call marks the pixels as changed and uploads nothing itself; that
// waits for the next GpuTexture.
void Texture2D::Apply(bool, bool) {
    Changed();
}

// Copies from the active render texture, or from the display's target if there is none. Only the
// pixels in main memory change, so Apply is needed before the result is drawn.
bool Texture2D::ReadPixels(const Rect& source, int destX, int destY) {
    Gfx::Display* display = RenderSystem::CurrentDisplay();
    if (!display) {
        Log::Error("Texture2D.ReadPixels: nothing has been drawn (no display)");
        return false;
    }
    Gfx::Renderer& gfx = display->GetRenderer();
    RenderTexture* rt = RenderTexture::active();
    Gfx::Texture rtTarget = rt ? rt->Target(gfx) : Gfx::Texture{};
    if (rt && !rtTarget) return false;
    const int srcW = rt ? rt->width() : display->RenderWidth();
    const int srcH = rt ? rt->height() : display->RenderHeight();
    // Fractions are cut off, so the checks below work on the whole pixels that will really be
    // read.
    const int sx = int(source.x), sy = int(source.y), bw = int(source.width), bh = int(source.height);
    const bool inSource = bw > 0 && bh > 0 && sx >= 0 && sy >= 0 && sx <= srcW - bw && sy <= srcH - bh;
    if (!inSource || !InsideBlock(destX, destY, bw, bh)) {
        Log::Errorf("Texture2D.ReadPixels: block ({}, {}, {}, {}) of {}x{} does not fit {}x{} at ({}, {})",
                    sx, sy, bw, bh, srcW, srcH, w, h, destX, destY);
        return false;
    }
    SDL_Renderer* sdl = gfx.Sdl();
    SDL_Texture* previous = SDL_GetRenderTarget(sdl);
    SDL_Texture* from = rt ? rtTarget.Sdl() : display->Target();
    SDL_Rect viewport;
    // Saved before the target changes, because SDL switches the viewport along with it.
    SDL_RenderGetViewport(sdl, &viewport);
    if (from != previous) SDL_SetRenderTarget(sdl, from);
    // SDL clips a read to the viewport, so a smaller one would leave part of the block unread.
    SDL_RenderSetViewport(sdl, nullptr);
    // The target's rows run from the top.
    SDL_Rect area{sx, srcH - sy - bh, bw, bh};
    std::vector<Color32> block(size_t(bw) * size_t(bh));
    const int rc = SDL_RenderReadPixels(sdl, &area, SDL_PIXELFORMAT_RGBA32, block.data(), bw * 4);
    // Target first, then viewport, since the viewport belongs to the current target. Both are put
    // back before rc is looked at, so a failed read leaves the renderer as it was.
    if (from != previous) SDL_SetRenderTarget(sdl, previous);
    SDL_RenderSetViewport(sdl, &viewport);
    if (rc != 0) {
        Log::Errorf("Texture2D.ReadPixels: cannot read the target: {}", SDL_GetError());
        return false;
    }
    // Row `row` of the block, counted from its top, lands on texture row destY + bh - 1 - row.
    for (int row = 0; row < bh; ++row)
        PutRow(destX, destY + bh - 1 - row, block.data() + ptrdiff_t(row) * bw, bw);
    return true;
}

std::vector<uint8_t> Texture2D::EncodeToPNG() const {
    std::vector<uint8_t> out;
    std::string error;
    if (!Gfx::ImageCodec::EncodePng(w, h, reinterpret_cast<const uint8_t*>(pixels.data()),
                                    fmt != TextureFormat::RGB24, out, error)) {
        Log::Errorf("Texture2D.EncodeToPNG: {}", error);
        // An empty result is the sign of failure that SaveToPng tests for, so partial output must
        // not remain.
        out.clear();
    }
    return out;
}

bool Texture2D::SaveToPng(const std::string& path, std::string* error) const {
    std::vector<uint8_t> png = EncodeToPNG();
    if (png.empty()) {
        SetError(error, "cannot encode the texture as PNG");
        return false;
    }
    std::error_code ec;
    if (!FileUtil::WriteFileAtomic(
            path, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()), ec)) {
        SetError(error, "cannot write '" + path + "': " + ec.message());
        return false;
    }
    return true;
}

Gfx::Texture Texture2D::GpuTexture(Gfx::Renderer& renderer) const {
    // A GPU copy can be reused only with the same renderer and size. After an edit it is updated
    // in place; after Reinitialize to another size a new one is made.
    const bool fresh = gpu && gpuRenderer == &renderer && gpu.Width() == w && gpu.Height() == h;
    if (fresh && gpuVersion == version) {
        // A new filter mode needs no upload, only a switch on the existing copy.
        if (gpuFilter != filterMode) gpu.SetSmooth(filterMode == FilterMode::Bilinear);
        gpuFilter = filterMode;
        return gpu;
    }
    const auto* rgba = reinterpret_cast<const uint8_t*>(pixels.data());
    if (fresh) {
        // Returns before gpuVersion is set, so the next call tries the upload again.
        if (!gpu.Update(rgba)) return {};
    } else {
        gpu = Gfx::Texture::FromPixels(renderer, w, h, rgba);
        gpuRenderer = &renderer;
        if (!gpu) return {};
    }
    gpu.SetSmooth(filterMode == FilterMode::Bilinear);
    gpuFilter = filterMode;
    // Recorded only after a successful upload; from now on calls return the cached copy until the
    // version moves.
    gpuVersion = version;
    ++uploads;
    return gpu;
}

}  // namespace Engine
