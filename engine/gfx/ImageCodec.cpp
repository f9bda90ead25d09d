/*
 * Turns PNG and JPEG bytes into RGBA rows, and RGBA pixels into PNG bytes. The leading bytes
 * choose the path: a JPEG goes straight to JpegReader, while a PNG must pass ReadHeader before
 * SDL_image decodes it and the result is brought to RGBA32. Both paths end in the caller's sink,
 * and the Image overload is just a sink that packs the rows tightly. Encoding lets SDL_image write
 * through a custom stream into a vector.
 */
#include "engine/gfx/ImageCodec.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>
#include <memory>

#include <fmt/format.h>

#include "engine/gfx/JpegReader.h"

namespace Engine::Gfx {
namespace {

constexpr uint8_t PngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Casting before the shift matters: a byte of 0x80 or more, promoted to int and shifted by 24,
// would reach the sign bit.
uint32_t Be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

enum class Kind { None, Png, Jpeg };

// Looks at the leading bytes only, so a match says nothing about the rest. The size tests come
// first, and short or empty input gives None.
Kind KindOf(std::span<const uint8_t> b) {
    if (b.size() >= 8 && std::memcmp(b.data(), PngSignature, 8) == 0) return Kind::Png;
    if (b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return Kind::Jpeg;
    return Kind::None;
}

// Frees the surfaces on every return path of Decode and EncodePng.
struct SurfaceFree {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceFree>;

// An SDL stream that appends to a byte vector (IMG_SavePNG_RW writes through it).
struct VectorSink {
    // Borrowed from EncodePng; the vector must outlive the stream.
    std::vector<uint8_t>* bytes;
    size_t position = 0;
};

Sint64 SinkSize(SDL_RWops* rw) {
    return Sint64(static_cast<VectorSink*>(rw->hidden.unknown.data1)->bytes->size());
}

// Seeking past the end is allowed: the next write grows the vector and zeros fill the gap. A
// target before the start returns -1 and leaves the position alone.
Sint64 SinkSeek(SDL_RWops* rw, Sint64 offset, int whence) {
    auto* sink = static_cast<VectorSink*>(rw->hidden.unknown.data1);
    Sint64 base = whence == RW_SEEK_SET ? 0 : whence == RW_SEEK_CUR ? Sint64(sink->position) : SinkSize(rw);
    Sint64 to = base + offset;
    if (to < 0) return -1;
    sink->position = size_t(to);
    return to;
}

// The stream is only written to; 0 tells SDL that nothing was read.
size_t SinkRead(SDL_RWops*, void*, size_t, size_t) {
    return 0;
}

size_t SinkWrite(SDL_RWops* rw, const void* data, size_t size, size_t count) {
    auto* sink = static_cast<VectorSink*>(rw->hidden.unknown.data1);
    const size_t n = size * count;
    // Grows only by what reaches past the end: with 10 bytes and position 6, writing 8 overwrites
    // 4 and leaves 14.
    if (sink->bytes->size() < sink->position + n) sink->bytes->resize(sink->position + n);
    std::memcpy(sink->bytes->data() + sink->position, data, n);
    sink->position += n;
    // SDL expects the number of items written, not bytes.
    return count;
}

// Frees the stream alone; the bytes stay with EncodePng.
int SinkClose(SDL_RWops* rw) {
    SDL_FreeRW(rw);
    return 0;
}

}  // namespace

bool ImageCodec::ReadHeader(std::span<const uint8_t> bytes, int& width, int& height, std::string& error) {
    uint32_t w = 0, h = 0;
    switch (KindOf(bytes)) {
        case Kind::Png:
            // The first chunk must be IHDR: length, "IHDR", width, height.
            if (bytes.size() < 24 || std::memcmp(&bytes[12], "IHDR", 4) != 0) {
                error = "PNG header is truncated or damaged";
                return false;
            }
            // 8 signature bytes, 4 of chunk length and 4 of "IHDR" put the width at 16 and the
            // height at 20, hence the 24 bytes required above.
            w = Be32(&bytes[16]);
            h = Be32(&bytes[20]);
            break;
        case Kind::Jpeg:
            // The decoder's own header reading: a file may hold several frame headers, and only the
            // one it decodes counts.
            return JpegReader::ReadSize(bytes, MaxSide, width, height, error);
        case Kind::None:
            error = "not a PNG or JPEG image";
            return false;
    }
    // Compared unsigned, so a side of 0x80000000 is refused here instead of turning negative in
    // the casts below. JPEG sizes do not get this far; their limit is passed to JpegReader.
    if (w == 0 || h == 0 || w > uint32_t(MaxSide) || h > uint32_t(MaxSide)) {
        error = fmt::format("image size {}x{} is outside 1..{}", w, h, MaxSide);
        return false;
    }
    width = int(w);
    height = int(h);
    return true;
}

bool ImageCodec::Decode(std::span<const uint8_t> bytes, const RowsSink& take, std::string& error) {
    int w = 0, h = 0;
    if (KindOf(bytes) == Kind::Jpeg) {
        std::vector<uint8_t> rgba;
        if (!JpegReader::Decode(bytes, MaxSide, w, h, rgba, error)) return false;
        // The pixels live only until this function returns, so the sink has to copy them.
        take(w, h, rgba.data(), size_t(w) * 4);
        return true;
    }
    // Also turns away anything that is not a PNG. With both sides capped at 8192, the RGBA pixels
    // take at most 256 MiB.
    if (!ReadHeader(bytes, w, h, error)) return false;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
    if (!rw) {
        error = SDL_GetError();
        return false;
    }
    // The PNG loader itself: IMG_LoadTyped_RW would hand bytes it does not take for the named
    // format to whichever other decoder claims them (SVG, TGA, ...), which we never meant to run.
    SurfacePtr decoded(IMG_LoadPNG_RW(rw));
    // The PNG loader does not close the stream, so it is freed here whether or not decoding
    // worked.
    SDL_FreeRW(rw);
    if (!decoded) {
        error = fmt::format("cannot decode the image: {}", IMG_GetError());
        return false;
    }
    // Pictures with alpha usually decode as RGBA already: no conversion (a whole copy) then.
    SurfacePtr converted;
    SDL_Surface* rgba = decoded.get();
    if (rgba->format->format != SDL_PIXELFORMAT_RGBA32) {
        converted.reset(SDL_ConvertSurfaceFormat(decoded.get(), SDL_PIXELFORMAT_RGBA32, 0));
        rgba = converted.get();
    }
    // Null means the conversion failed. The size is compared because the sink should only see
    // dimensions that ReadHeader accepted.
    if (!rgba || rgba->w != w || rgba->h != h) {
        error = rgba ? "decoded size differs from the header"
                     : fmt::format("cannot convert the image: {}", SDL_GetError());
        return false;
    }
    // Some surfaces expose their pixels only while locked, so the lock has to last through the
    // call to `take`.
    if (SDL_MUSTLOCK(rgba) && SDL_LockSurface(rgba) != 0) {
        error = fmt::format("cannot read the image: {}", SDL_GetError());
        return false;
    }
    take(w, h, static_cast<const uint8_t*>(rgba->pixels), size_t(rgba->pitch));
    if (SDL_MUSTLOCK(rgba)) SDL_UnlockSurface(rgba);
    return true;
}

bool ImageCodec::Decode(std::span<const uint8_t> bytes, Image& out, std::string& error) {
    return Decode(
        bytes,
        [&out](int w, int h, const uint8_t* rgba, size_t pitch) {
            // Filled apart and moved at the end, so `out` never holds a half-copied picture.
            Image img;
            img.width = w;
            img.height = h;
            img.rgba.resize(size_t(w) * size_t(h) * 4);
            const size_t row = size_t(w) * 4;
            // Row by row because the source pitch may be wider than a row: at width 3 a row is 12
            // bytes, whatever the pitch.
            for (int y = 0; y < h; ++y)
                std::memcpy(img.rgba.data() + size_t(y) * row, rgba + size_t(y) * pitch, row);
            out = std::move(img);
        },
        error);
}

bool ImageCodec::EncodePng(int width, int height, const uint8_t* rgba, bool withAlpha,
                           std::vector<uint8_t>& out, std::string& error) {
    if (width <= 0 || height <= 0 || !rgba) {
        error = fmt::format("cannot encode a {}x{} image", width, height);
        return false;
    }
    // The surface borrows the caller's pixels without copying or freeing them. The cast only
    // satisfies SDL's signature, as they are just read here.
    SurfacePtr source(SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(rgba), width, height, 32,
                                                         width * 4, SDL_PIXELFORMAT_RGBA32));
    SurfacePtr rgb;
    // Converting to RGB24 drops the alpha channel before saving. If either surface cannot be made,
    // the null check below reports it.
    if (source && !withAlpha) rgb.reset(SDL_ConvertSurfaceFormat(source.get(), SDL_PIXELFORMAT_RGB24, 0));
    SDL_Surface* surface = withAlpha ? source.get() : rgb.get();
    if (!surface) {
        error = fmt::format("cannot prepare the image: {}", SDL_GetError());
        return false;
    }
    std::vector<uint8_t> bytes;
    VectorSink sink{&bytes};
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) {
        error = SDL_GetError();
        return false;
    }
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->hidden.unknown.data1 = &sink;
    rw->size = SinkSize;
    rw->seek = SinkSeek;
    rw->read = SinkRead;
    rw->write = SinkWrite;
    rw->close = SinkClose;
    // The 1 makes the save close the stream, which ends in SinkClose, so it is not freed here. A
    // save that wrote nothing counts as failed too.
    if (IMG_SavePNG_RW(surface, rw, 1) != 0 || bytes.empty()) {
        error = fmt::format("cannot encode PNG: {}", IMG_GetError());
        return false;
    }
    // Replaced only on success; after an error `out` keeps what it held.
    out = std::move(bytes);
    return true;
}

}  // namespace Engine::Gfx
