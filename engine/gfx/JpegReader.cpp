#include "engine/gfx/JpegReader.h"

#include <csetjmp>
#include <cstdio>
#include <new>

#include <jpeglib.h>

#include <fmt/format.h>

namespace Engine::Gfx {
namespace {

// The decoder's working memory (coefficient buffers of a progressive picture, row buffers) past
// which it fails instead of allocating: a four-channel progressive picture of the largest size
// allowed needs about 540 MB.
constexpr long MaxDecoderMemory = 768L << 20;

// libjpeg reports a fatal error by calling error_exit, which must not return: it jumps back to the
// setjmp in Run. Nothing with a destructor is made between that setjmp and a call into libjpeg;
// everything that outlives a jump lives in the Session.
struct Session {
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr errorManager{};
    jpeg_progress_mgr progress{};
    std::jmp_buf jump{};
    char message[JMSG_LENGTH_MAX] = {};
    bool created = false;

    Session() = default;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session() {
        if (created) jpeg_destroy_decompress(&cinfo);
    }
};

Session& SessionOf(j_common_ptr cinfo) {
    // cinfo is the first member.
    return *reinterpret_cast<Session*>(cinfo);
}

[[noreturn]] void OnError(j_common_ptr cinfo) {
    Session& s = SessionOf(cinfo);
    (*cinfo->err->format_message)(cinfo, s.message);
    std::longjmp(s.jump, 1);
}

// Warnings (data cut short, stray bytes before a marker) are not failures: the picture decodes as
// far as its data goes, the rest grey, as every viewer shows it.
void OnMessage(j_common_ptr, int) {}

void OnProgress(j_common_ptr cinfo) {
    if (!cinfo->is_decompressor) return;
    if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > JpegReader::MaxScans) {
        Session& s = SessionOf(cinfo);
        std::snprintf(s.message, sizeof s.message, "more than %d scans", JpegReader::MaxScans);
        std::longjmp(s.jump, 1);
    }
}

// CMYK rows in place to RGBA. Pictures with an Adobe marker store the inks inverted.
void CmykToRgba(uint8_t* p, size_t count, bool inverted) {
    for (size_t i = 0; i < count; ++i, p += 4) {
        unsigned c = p[0], m = p[1], y = p[2], k = p[3];
        if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
        p[0] = uint8_t(c * k / 255);
        p[1] = uint8_t(m * k / 255);
        p[2] = uint8_t(y * k / 255);
        p[3] = 255;
    }
}

enum class Stage { Header, Pixels };

// Reads the header (and for Stage::Pixels the picture into `rgba`, resized here). The message of a
// failure is left in s.message; `sizeError` is set when the failure is the size.
bool Run(Session& s, std::span<const uint8_t> bytes, int maxSide, Stage stage, std::vector<uint8_t>& rgba,
         bool& sizeError) {
    jpeg_decompress_struct& cinfo = s.cinfo;
    cinfo.err = jpeg_std_error(&s.errorManager);
    s.errorManager.error_exit = OnError;
    s.errorManager.emit_message = OnMessage;
    if (setjmp(s.jump)) return false;
    jpeg_create_decompress(&cinfo);
    s.created = true;
    cinfo.mem->max_memory_to_use = MaxDecoderMemory;
    s.progress.progress_monitor = OnProgress;
    cinfo.progress = &s.progress;
    jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    const JDIMENSION w = cinfo.image_width, h = cinfo.image_height;
    if (w < 1 || h < 1 || w > JDIMENSION(maxSide) || h > JDIMENSION(maxSide)) {
        std::snprintf(s.message, sizeof s.message, "image size %ux%u is outside 1..%d", unsigned(w),
                      unsigned(h), maxSide);
        sizeError = true;
        return false;
    }
    if (cinfo.num_components != 1 && cinfo.num_components != 3 && cinfo.num_components != 4) {
        std::snprintf(s.message, sizeof s.message, "JPEG with %d colour components", cinfo.num_components);
        return false;
    }
    if (stage == Stage::Header) return true;

    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    jpeg_start_decompress(&cinfo);
    if (cinfo.output_width != w || cinfo.output_height != h || cinfo.output_components != 4) {
        std::snprintf(s.message, sizeof s.message, "decoded size differs from the header");
        return false;
    }
    const size_t row = size_t(w) * 4;
    rgba.resize(row * h);
    while (cinfo.output_scanline < h) {
        JSAMPROW at = rgba.data() + row * cinfo.output_scanline;
        if (jpeg_read_scanlines(&cinfo, &at, 1) != 1) {
            std::snprintf(s.message, sizeof s.message, "the decoder stopped at row %u",
                          unsigned(cinfo.output_scanline));
            return false;
        }
    }
    jpeg_finish_decompress(&cinfo);
    if (cmyk) CmykToRgba(rgba.data(), size_t(w) * h, cinfo.saw_Adobe_marker);
    return true;
}

bool Read(std::span<const uint8_t> bytes, int maxSide, Stage stage, int& width, int& height,
          std::vector<uint8_t>& rgba, std::string& error) {
    if (bytes.empty()) {
        error = "JPEG header is truncated or damaged";
        return false;
    }
    Session s;
    bool sizeError = false;
    bool ok = false;
    try {
        ok = Run(s, bytes, maxSide, stage, rgba, sizeError);
    } catch (const std::bad_alloc&) {
        error = "not enough memory to decode the JPEG";
        return false;
    }
    if (!ok) {
        if (sizeError)
            error = s.message;
        else if (stage == Stage::Header)
            error = fmt::format("JPEG header is truncated or damaged: {}", s.message);
        else
            error = fmt::format("cannot decode the JPEG: {}", s.message);
        return false;
    }
    width = int(s.cinfo.image_width);
    height = int(s.cinfo.image_height);
    return true;
}

}  // namespace

bool JpegReader::ReadSize(std::span<const uint8_t> bytes, int maxSide, int& width, int& height,
                          std::string& error) {
    std::vector<uint8_t> none;
    return Read(bytes, maxSide, Stage::Header, width, height, none, error);
}

bool JpegReader::Decode(std::span<const uint8_t> bytes, int maxSide, int& width, int& height,
                        std::vector<uint8_t>& rgba, std::string& error) {
    std::vector<uint8_t> pixels;
    int w = 0, h = 0;
    if (!Read(bytes, maxSide, Stage::Pixels, w, h, pixels, error)) return false;
    width = w;
    height = h;
    rgba = std::move(pixels);
    return true;
}

}  // namespace Engine::Gfx
