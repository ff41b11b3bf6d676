// cgpack takes any PNG libpng reads, not only the kinds the runner's decoder takes: 16-bit samples
// scaled to 8 bits, palettes (with their transparency), grey at low bit depths, grey with alpha.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <png.h>

#include "cg/decodecg/decodecg.h"
#include "cg/graph/surface.h"
#include "foundation/wembly/zlibcodec.h"
#include "tests/support/tempdir.h"
#include "tools/cgpack/cgpack.h"
#include "tools/cgpack/toolio.h"

namespace {

// One PNG to write and the pixels it must decode to. Sixteen-bit samples are stored high byte
// first, so two RGB pixels take 12 bytes, while two 2-bit grey pixels share one byte.
struct SPng {
    const char* name;
    int colourType;
    int bitDepth;
    std::vector<uint8_t> rows;           // 2 x 1 pixels, packed as the PNG stores them
    std::vector<png_color> palette;      // palette images
    std::vector<png_byte> transparency;  // palette alpha
    bool alpha;                          // the image cgpack makes has alpha
    uint8_t expected[8];                 // RGBA of the two pixels
};

// Returns false if the file can't be opened, libpng reports an error or the final close fails.
bool WritePng(const std::string& path, const SPng& p) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here, so this has to be set before the calls below
    // that may fail.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, 2, 1, p.bitDepth, p.colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Palette and transparency must be set before png_write_info, which writes their chunks ahead
    // of the pixels.
    if (!p.palette.empty()) png_set_PLTE(png, info, p.palette.data(), static_cast<int>(p.palette.size()));
    if (!p.transparency.empty())
        png_set_tRNS(png, info, p.transparency.data(), static_cast<int>(p.transparency.size()), nullptr);
    png_write_info(png, info);
    std::vector<uint8_t> row = p.rows;
    png_write_row(png, row.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered bytes may reach the disk only now, so a failed close counts as a failed write.
    return std::fclose(f) == 0;
}

class CgpackPng : public testsupport::TempDirTest {
protected:
    CgpackPng() : TempDirTest("cgpackpng") {
        surfacefactory::CreateSurfaceFactory();
        decodecg::CreateDecodeCG();
    }
    // Releases in the reverse of the order of creation, so the decoder doesn't outlive the surface
    // factory.
    ~CgpackPng() override {
        decodecg::ReleaseDecodeCG();
        surfacefactory::ReleaseSurfaceFactory();
    }
};

TEST_F(CgpackPng, AnyKindLibpngReadsBecomesEightBitRgba) {
    // Sample 0x8000 becomes 128 and 0xABCD becomes 171; for these samples rounding and keeping the
    // high byte agree. The palette row {1, 0} picks entry 1 first, whose alpha is 0 but whose
    // colour must survive. In grey2, 0xC0 starts with the bits 11 00, so the pixels are 3 of 3,
    // white, and 0, black.
    const std::vector<SPng> cases = {
        {"rgb16",
         PNG_COLOR_TYPE_RGB,
         16,
         {0xFF, 0xFF, 0x80, 0x00, 0x00, 0x00, 0x12, 0x34, 0xAB, 0xCD, 0x00, 0x00},
         {},
         {},
         false,
         {255, 128, 0, 255, 18, 171, 0, 255}},
        {"rgba16",
         PNG_COLOR_TYPE_RGBA,
         16,
         {0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x80, 0x80, 0x10, 0x00, 0x20, 0x00, 0x30, 0x00, 0x40, 0x00},
         {},
         {},
         true,
         {0, 0, 255, 128, 16, 32, 48, 64}},
        {"palette",
         PNG_COLOR_TYPE_PALETTE,
         8,
         {1, 0},
         {{10, 20, 30}, {200, 100, 50}},
         {255, 0},
         true,
         {200, 100, 50, 0, 10, 20, 30, 255}},
        {"grey2", PNG_COLOR_TYPE_GRAY, 2, {0xC0}, {}, {}, false, {255, 255, 255, 255, 0, 0, 0, 255}},
        {"greyalpha16",
         PNG_COLOR_TYPE_GRAY_ALPHA,
         16,
         {0x80, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00},
         {},
         {},
         true,
         {128, 128, 128, 255, 0, 0, 0, 0}},
    };
    for (const SPng& c : cases) {
        const std::string path = N(std::string(c.name) + ".png").string();
        ASSERT_TRUE(WritePng(path, c)) << c.name;
        cgpack::Image image;
        ASSERT_TRUE(cgpack::LoadImage("cgpack", path, image)) << c.name;
        // The sizes are asserted first because the loop below reads 2 x 1 x 4 = 8 bytes; images
        // without alpha still carry 255 as the fourth.
        ASSERT_EQ(image.width, 2) << c.name;
        ASSERT_EQ(image.height, 1) << c.name;
        EXPECT_EQ(image.hasAlpha, c.alpha) << c.name;
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(image.rgba[static_cast<size_t>(i)], c.expected[i]) << c.name << " byte " << i;
    }
}

// A PNG larger than the runner decodes is refused as a limit, naming the size and the bound: it is
// no damage (its header alone tells).
TEST_F(CgpackPng, APngPastTheDecodableSizeIsRefusedAsALimit) {
    // Builds a PNG of signature, IHDR and IEND with no pixel data, so huge sizes cost only a few
    // bytes. Numbers are big-endian: 5793 is written as 00 00 16 A1.
    const auto header = [](uint32_t width, uint32_t height) {
        std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
        for (const uint32_t v : {width, height})
            for (int k = 3; k >= 0; --k) png.push_back(static_cast<uint8_t>(v >> (8 * k)));
        // Eight bits a sample, colour type 2 (RGB), then the compression, filter and interlace
        // methods, all zero.
        png.insert(png.end(), {8, 2, 0, 0, 0});
        // The checksum covers the chunk's type and data but not its length: it starts after 8
        // signature and 4 length bytes and runs for 4 + 13 = 17.
        const uint32_t crc = wembly::Crc32(png.data() + 12, 17);
        for (int k = 3; k >= 0; --k) png.push_back(static_cast<uint8_t>(crc >> (8 * k)));
        png.insert(png.end(), {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82});
        return png;
    };
    // At 4 bytes a pixel, 128 MiB holds 33554432 pixels. 5792 squared is 33547264 and fits, 5793
    // squared is 33558849 and doesn't; 8192 x 4097 is one row over. 16385 x 1 breaks only the
    // limit on a side.
    for (const auto& [width, height] : {std::pair<uint32_t, uint32_t>{5793, 5793}, {16385, 1}, {8192, 4097}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        const std::string path = N("large.png").string();
        ASSERT_TRUE(cgpack::WriteFile(path, header(width, height)));
        cgpack::Image image;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(cgpack::LoadImage("cgpack", path, image));
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("cgpack: " + path + " is " + std::to_string(width) + " x " + std::to_string(height) +
                            " px, larger than the runner decodes (16384 px a side and 128 MiB of pixels: 5792 x "
                            "5792 at most)\n"),
                  std::string::npos)
            << said;
        // The refusal must come from the size check alone, with no libpng complaint about the
        // absent pixel data.
        EXPECT_EQ(said.find("libpng"), std::string::npos) << said;
    }
}

TEST_F(CgpackPng, APngCutShortIsRefused) {
    SPng p{"cut", PNG_COLOR_TYPE_RGB, 16, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {}, {}, false, {}};
    const std::string path = N("cut.png").string();
    ASSERT_TRUE(WritePng(path, p));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(cgpack::ReadFile(path, bytes));
    // Half the file keeps the PNG signature but loses the end of the pixel data and IEND, so it
    // still looks like a PNG when loading starts.
    bytes.resize(bytes.size() / 2);
    ASSERT_TRUE(cgpack::WriteFile(path, bytes));
    cgpack::Image image;
    EXPECT_FALSE(cgpack::LoadImage("cgpack", path, image));
}

}  // namespace
