#include "engine/gfx/JpegReader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <jpeglib.h>

#include "engine/gfx/ImageCodec.h"

namespace Engine::Gfx {
namespace {

enum class Layout { Rgb, Grey, Cmyk };

// A 16x8 JPEG at quality 100 without chroma subsampling: left half red, right half blue (grey:
// black and white). CMYK is written inverted, as pictures with an Adobe marker store it.
// `scans` replaces the scan script (progressive).
std::vector<uint8_t> MakeJpeg(Layout layout, bool progressive = false,
                              const std::vector<jpeg_scan_info>& scans = {}) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    const int w = 16, h = 8;
    c.image_width = w;
    c.image_height = h;
    c.input_components = layout == Layout::Grey ? 1 : layout == Layout::Cmyk ? 4 : 3;
    c.in_color_space = layout == Layout::Grey ? JCS_GRAYSCALE : layout == Layout::Cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 100, TRUE);
    for (int i = 0; i < c.num_components; ++i)
        c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
    if (progressive) jpeg_simple_progression(&c);
    if (!scans.empty()) {
        c.scan_info = scans.data();
        c.num_scans = int(scans.size());
    }
    jpeg_start_compress(&c, TRUE);
    std::vector<uint8_t> row(size_t(w) * c.input_components);
    while (c.next_scanline < c.image_height) {
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &row[size_t(x) * c.input_components];
            const bool left = x < w / 2;
            if (layout == Layout::Grey) {
                p[0] = left ? 0 : 255;
            } else if (layout == Layout::Rgb) {
                p[0] = left ? 255 : 0, p[1] = 0, p[2] = left ? 0 : 255;
            } else {
                // Inks (inverted): red is magenta and yellow, blue is cyan and magenta.
                p[0] = left ? 255 : 0, p[1] = 0, p[2] = left ? 0 : 255, p[3] = 255;
            }
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    std::vector<uint8_t> bytes(out, out + size);
    jpeg_destroy_compress(&c);
    std::free(out);
    return bytes;
}

std::vector<uint8_t> Seed(const char* name) {
    const char* root = std::getenv("PLUME_SOURCE_DIR");
    std::ifstream in(std::string(root ? root : ".") + "/fuzz/corpus/image_decode/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

struct Pixel {
    int r, g, b, a;
};

Pixel At(const ImageCodec::Image& image, int x, int y) {
    const uint8_t* p = &image.rgba[(size_t(y) * image.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

bool Near(Pixel p, Pixel want) {
    return std::abs(p.r - want.r) <= 8 && std::abs(p.g - want.g) <= 8 && std::abs(p.b - want.b) <= 8 &&
           p.a == want.a;
}

TEST(JpegReaderTest, DecodesEveryColourLayoutToRgbaWithTheTopRowFirst) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        Pixel left, right;
    } cases[] = {
        {"colour", MakeJpeg(Layout::Rgb), {255, 0, 0, 255}, {0, 0, 255, 255}},
        {"grey", MakeJpeg(Layout::Grey), {0, 0, 0, 255}, {255, 255, 255, 255}},
        {"cmyk", MakeJpeg(Layout::Cmyk), {255, 0, 0, 255}, {0, 0, 255, 255}},
        {"progressive", MakeJpeg(Layout::Rgb, true), {255, 0, 0, 255}, {0, 0, 255, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int w = 0, h = 0;
        std::string error;
        ASSERT_TRUE(ImageCodec::ReadHeader(c.bytes, w, h, error)) << error;
        EXPECT_EQ(w, 16);
        EXPECT_EQ(h, 8);
        ImageCodec::Image image;
        ASSERT_TRUE(ImageCodec::Decode(c.bytes, image, error)) << error;
        ASSERT_EQ(image.rgba.size(), 16u * 8 * 4);
        for (int y : {0, 7}) {
            EXPECT_TRUE(Near(At(image, 2, y), c.left)) << y;
            EXPECT_TRUE(Near(At(image, 13, y), c.right)) << y;
        }
    }
}

TEST(JpegReaderTest, OnlyTheFrameTheDecoderReadsCountsAndHostileFilesEndAsErrors) {
    const std::vector<uint8_t> good = MakeJpeg(Layout::Rgb);
    // 128 scans: DC, then every AC coefficient on its own in two passes of successive
    // approximation, each pass a scan.
    std::vector<jpeg_scan_info> many{{1, {0}, 0, 0, 0, 0}};
    for (int k = 1; k < 64; ++k) {
        many.push_back({1, {0}, k, k, 0, 1});
        many.push_back({1, {0}, k, k, 1, 0});
    }
    const std::vector<uint8_t> manyScans = MakeJpeg(Layout::Grey, true, many);
    // A frame header of 60000x60000 in place of the real one.
    std::vector<uint8_t> huge = good;
    for (size_t i = 0; i + 9 < huge.size(); ++i)
        if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {
            huge[i + 5] = huge[i + 7] = 0xEA;
            huge[i + 6] = huge[i + 8] = 0x60;
            break;
        }
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* says;
    } cases[] = {
        // Fuzzer finds: stray bytes hide a second frame header from a reader of the marker chain,
        // and the decoder, which skips them, takes a frame of 8.5 GB of pixels.
        {"two frames", Seed("jpeg_two_frames_8gb.jpg"), "image size 64524x43782 is outside 1..8192"},
        {"small", Seed("jpeg_8gb_small.jpg"), "image size 49932x55551 is outside 1..8192"},
        {"huge frame", huge, "image size 60000x60000 is outside 1..8192"},
        {"many scans", manyScans, "more than 100 scans"},
        {"cut in the header", std::vector<uint8_t>(good.begin(), good.begin() + 40),
         "cannot decode the JPEG"},
        {"start only", {0xFF, 0xD8, 0xFF}, "cannot decode the JPEG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.empty());
        int w = -1, h = -1;
        std::string headerError, error;
        const bool header = ImageCodec::ReadHeader(c.bytes, w, h, headerError);
        ImageCodec::Image image;
        image.width = 7;
        EXPECT_FALSE(ImageCodec::Decode(c.bytes, image, error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_EQ(image.width, 7) << "untouched";
        // The header check and the decoder read the same header: what one refuses for its size
        // or form, the other refuses too.
        if (header) {
            EXPECT_TRUE(w >= 1 && w <= ImageCodec::MaxSide && h >= 1 && h <= ImageCodec::MaxSide);
        } else {
            EXPECT_FALSE(headerError.empty());
        }
    }
    int w = 0, h = 0;
    std::string error;
    EXPECT_FALSE(ImageCodec::ReadHeader(std::span(good).first(40), w, h, error));
    EXPECT_EQ(error.rfind("JPEG header is truncated or damaged: ", 0), 0u) << error;
    EXPECT_TRUE(JpegReader::ReadSize(good, 16, w, h, error)) << error;
    EXPECT_FALSE(JpegReader::ReadSize(good, 15, w, h, error));
    EXPECT_EQ(error, "image size 16x8 is outside 1..15");
}

}  // namespace
}  // namespace Engine::Gfx
