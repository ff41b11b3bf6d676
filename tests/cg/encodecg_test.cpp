// The encoder factory and the JPEG and BMP encoders, checked by decoding their output.
#include "cg/encodecg/encodecg.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <jpeglib.h>

#include "cg/decodecg/decodecg.h"
#include "cg/graph/surface.h"
#include "tests/cg/imagefixtures.h"
#include "tests/cg/imagesurface.h"

namespace {

using cgfixture::SImage;
using cgfixture::SPixel;
using cgfixture::SurfaceFrom;
using Bytes = std::vector<uint8_t>;

// Runs one encode and copies the result into a vector, so the tests never hold the encoder's
// memory block. The copy comes before the release because the pointer belongs to the block, and a
// release count of 0 shows that the caller held its only reference. A null result becomes an empty
// vector; the encoder and the surface stay with the caller to release.
Bytes Encode(IEncodeCG* encoder, ISurface* surface) {
    IMemory* mem = encoder->Encode(surface, 0);
    Bytes out;
    if (mem) {
        out.assign(mem->GetData(), mem->GetData() + mem->GetSize());
        EXPECT_EQ(0, mem->Release());
    }
    return out;
}

// Reads four bytes, lowest first: 36 00 00 00 in hex gives 54. The top byte is widened to unsigned
// before its shift, since a byte of 128 or more shifted by 24 would not fit a signed int. The
// caller must make sure that at + 3 is inside the vector.
uint32_t LE32(const Bytes& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t{b[at + 3]} << 24);
}

// A surface that reports whatever geometry it is given; pixels are never read when it is refused.
class CFakeSurface : public common::NotifyRefCounter<ISurface> {
public:
    CFakeSurface(int32_t w, int32_t h, int32_t bpp) : m_w(w), m_h(h), m_bpp(bpp) {}
    uint8_t* GetPixelAddress(int32_t, int32_t) override { return nullptr; }
    uint8_t* GetAlphaAddress(int32_t, int32_t) override { return nullptr; }
    int32_t GetWidth() override { return m_w; }
    int32_t GetHeight() override { return m_h; }
    int32_t GetBitsPerPixel() override { return m_bpp; }
    int32_t GetStride() override { return 0; }
    int32_t GetAlphaStride() override { return 0; }
    // Colour and alpha are both reported, which leaves the size and the depth as the reasons for a
    // refusal.
    bool HasColour() override { return true; }
    bool HasAlpha() override { return true; }
    void Notify(int32_t) override {}

private:
    int32_t m_w, m_h, m_bpp;
};

// Builds the surface factory and the decoder registry afresh for each test, since the encoders'
// output is checked by decoding it into new surfaces.
class EncodeCGTest : public ::testing::Test {
protected:
    void SetUp() override {
        surfacefactory::CreateSurfaceFactory();
        decodecg::CreateDecodeCG();
        m_registry = decodecg::GetDecodeCG();
    }
    void TearDown() override {
        // The fixture's own pointer goes first, then the registry, then the factory: the reverse
        // of SetUp.
        m_registry.Reset();
        decodecg::ReleaseDecodeCG();
        surfacefactory::ReleaseSurfaceFactory();
    }
    common::CInterfacePtr<IDecodeCG2> m_registry;
};

TEST_F(EncodeCGTest, FactoryKnowsExactlyTwoGuids) {
    IEncodeCG* jpeg = encodecg::CreateEncoder(encodecg::kEncodeJPEGGuid);
    IEncodeCG* qnt = encodecg::CreateEncoder(encodecg::kEncodeQNTGuid);
    ASSERT_NE(nullptr, jpeg);
    ASSERT_NE(nullptr, qnt);
    EXPECT_NE(static_cast<void*>(jpeg), static_cast<void*>(qnt));
    EXPECT_EQ(0, jpeg->Release());
    EXPECT_EQ(0, qnt->Release());

    // Near misses: a blank GUID and three that differ from a known one in the last byte, in Data3
    // or in Data1, so a comparison that skipped one of those parts would be caught.
    common::GUID others[4] = {{}, encodecg::kEncodeJPEGGuid, encodecg::kEncodeJPEGGuid, encodecg::kEncodeQNTGuid};
    others[1].Data4[7] ^= 1;
    others[2].Data3 ^= 0x100;
    others[3].Data1 += 1;
    for (const common::GUID& g : others) EXPECT_EQ(nullptr, encodecg::CreateEncoder(g));
}

// Quality 80 is checked by comparing the file's quantisation tables with the ones the library
// derives for quality 80.
void ExpectQuality80Tables(const Bytes& jpg) {
    jpeg_compress_struct ref;
    jpeg_error_mgr refErr;
    ref.err = jpeg_std_error(&refErr);
    jpeg_create_compress(&ref);
    // Set before the defaults, which depend on it; the quality comes after them because they
    // install tables of their own.
    ref.in_color_space = JCS_RGB;
    jpeg_set_defaults(&ref);
    jpeg_set_quality(&ref, 80, TRUE);

    jpeg_decompress_struct dec;
    jpeg_error_mgr decErr;
    dec.err = jpeg_std_error(&decErr);
    jpeg_create_decompress(&dec);
    jpeg_mem_src(&dec, jpg.data(), static_cast<unsigned long>(jpg.size()));
    // Reading the header is enough to load the tables, so no pixels are decoded.
    ASSERT_EQ(JPEG_HEADER_OK, jpeg_read_header(&dec, TRUE));
    EXPECT_EQ(3, dec.num_components);
    for (int t = 0; t < 2; ++t) {
        ASSERT_NE(nullptr, dec.quant_tbl_ptrs[t]);
        for (int i = 0; i < DCTSIZE2; ++i)
            ASSERT_EQ(ref.quant_tbl_ptrs[t]->quantval[i], dec.quant_tbl_ptrs[t]->quantval[i])
                << "table " << t << " entry " << i;
    }
    jpeg_destroy_decompress(&dec);
    jpeg_destroy_compress(&ref);
}

TEST_F(EncodeCGTest, JPEGAtQuality80DecodesBackWithinToleranceAndDropsAlpha) {
    const SImage img = cgfixture::MakeSmooth(64, 48);  // alpha varies across the image
    ISurface* surface = SurfaceFrom(img);
    IEncodeCG* encoder = encodecg::CreateEncoder(encodecg::kEncodeJPEGGuid);
    const Bytes jpg = Encode(encoder, surface);
    encoder->Release();
    surface->Release();
    ASSERT_FALSE(jpg.empty());

    EXPECT_EQ(decodecg::kTypeJPEG, m_registry->DetectType(jpg.data(), static_cast<int32_t>(jpg.size())));
    ExpectQuality80Tables(jpg);

    ICGSurface* back = m_registry->Decode(jpg.data(), static_cast<int32_t>(jpg.size()));
    ASSERT_NE(nullptr, back);
    ASSERT_EQ(64, back->GetWidth());
    ASSERT_EQ(48, back->GetHeight());
    EXPECT_TRUE(back->HasColour());
    // JPEG stores no alpha, so the varying alpha of the source is gone and the decoded pixels
    // below must read 255.
    EXPECT_FALSE(back->HasAlpha());
    int worst = 0;
    long total = 0;
    for (int32_t y = 0; y < 48; ++y)
        for (int32_t x = 0; x < 64; ++x) {
            const uint8_t* p = back->GetPixelAddress(x, y);
            const SPixel& want = img.At(x, y);
            ASSERT_EQ(255, p[3]);
            for (int c = 0; c < 3; ++c) {
                // Indexes from r through g to b, which relies on the three lying next to each
                // other in SPixel.
                const int d = std::abs(p[c] - (&want.r)[c]);
                worst = std::max(worst, d);
                total += d;
            }
        }
    // Smooth gradients lose little at quality 80; a channel swap or row flip would not pass.
    EXPECT_LE(worst, 10);
    // There are 9216 samples, and the integer division lets through any mean below 3.
    EXPECT_LE(total / (64 * 48 * 3), 2);
    back->Release();
}

TEST_F(EncodeCGTest, JPEGRefusalsAndLibraryErrorsGiveNull) {
    IEncodeCG* encoder = encodecg::CreateEncodeJPEG();
    // Each fake breaks one condition alone: no width, no height, or 24 bits per pixel instead of
    // 32.
    CFakeSurface zeroWide(0, 10, 32), zeroHigh(10, 0, 32), notThirtyTwo(10, 10, 24);
    EXPECT_EQ(nullptr, encoder->Encode(nullptr, 0));
    EXPECT_EQ(nullptr, encoder->Encode(&zeroWide, 0));
    EXPECT_EQ(nullptr, encoder->Encode(&zeroHigh, 0));
    EXPECT_EQ(nullptr, encoder->Encode(&notThirtyTwo, 0));
    // Wider than a JPEG frame can be: the library raises an error, which must come back as a
    // null result with the process still running (and nothing leaked).
    ISurface* tooWide = surfacefactory::NewSurface(70000, 1, true, false);
    // Encoding a null surface also gives null, so without this check a failed allocation would
    // pass as the library error under test.
    ASSERT_NE(nullptr, tooWide);
    EXPECT_EQ(nullptr, encoder->Encode(tooWide, 0));
    tooWide->Release();
    // The encoder is still usable afterwards.
    ISurface* ok = SurfaceFrom(cgfixture::MakePattern(3, 2));
    EXPECT_FALSE(Encode(encoder, ok).empty());
    ok->Release();
    encoder->Release();
}

TEST_F(EncodeCGTest, BMPHasTheScreenshotLayoutAndRoundTripsExactly) {
    // The widths cover the row padding: 15 bytes padded to 16, 12 bytes that need none, and 3
    // padded to 4.
    for (const auto& [w, h] : {std::pair{5, 3}, std::pair{4, 2}, std::pair{1, 1}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        const SImage img = cgfixture::MakePattern(w, h);
        ISurface* surface = SurfaceFrom(img);
        IEncodeCG* encoder = encodecg::CreateEncodeBMP();
        const Bytes bmp = Encode(encoder, surface);
        encoder->Release();
        surface->Release();

        // Rounds up to a multiple of four: for width 5, 15 + 3 = 18, and clearing the low two bits
        // leaves 16.
        const uint32_t rowBytes = (w * 3 + 3) & ~3u;
        // 54 is the 14-byte file header and the 40-byte info header; 5 x 3 comes to 54 + 48 = 102
        // bytes.
        ASSERT_EQ(54 + rowBytes * h, bmp.size());
        EXPECT_EQ('B', bmp[0]);
        EXPECT_EQ('M', bmp[1]);
        EXPECT_EQ(bmp.size(), LE32(bmp, 2));
        EXPECT_EQ(0u, LE32(bmp, 6));
        EXPECT_EQ(54u, LE32(bmp, 10));
        EXPECT_EQ(40u, LE32(bmp, 14));
        EXPECT_EQ(uint32_t(w), LE32(bmp, 18));
        // A positive height marks the rows as stored bottom up.
        EXPECT_EQ(uint32_t(h), LE32(bmp, 22));
        EXPECT_EQ(1, bmp[26] | (bmp[27] << 8));
        EXPECT_EQ(24, bmp[28] | (bmp[29] << 8));
        EXPECT_EQ(0u, LE32(bmp, 30));
        EXPECT_EQ(rowBytes * h, LE32(bmp, 34));
        for (size_t i = 38; i < 54; ++i) EXPECT_EQ(0, bmp[i]);
        for (int32_t row = 0; row < h; ++row)
            for (uint32_t pad = w * 3; pad < rowBytes; ++pad) EXPECT_EQ(0, bmp[54 + row * rowBytes + pad]);
        // The first stored row is the bottom one, as B, G, R.
        EXPECT_EQ(img.At(0, h - 1).b, bmp[54]);
        EXPECT_EQ(img.At(0, h - 1).r, bmp[56]);

        ICGSurface* back = m_registry->Decode(bmp.data(), static_cast<int32_t>(bmp.size()));
        ASSERT_NE(nullptr, back);
        EXPECT_TRUE(back->HasColour());
        EXPECT_FALSE(back->HasAlpha());
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const uint8_t* p = back->GetPixelAddress(x, y);
                const SPixel& want = img.At(x, y);
                // No tolerance as for JPEG: the format is lossless, so each channel must come back
                // equal.
                ASSERT_TRUE(p[0] == want.r && p[1] == want.g && p[2] == want.b && p[3] == 255) << x << "," << y;
            }
        back->Release();
    }
    IEncodeCG* encoder = encodecg::CreateEncodeBMP();
    CFakeSurface zero(0, 3, 32), notThirtyTwo(3, 3, 24);
    EXPECT_EQ(nullptr, encoder->Encode(nullptr, 0));
    EXPECT_EQ(nullptr, encoder->Encode(&zero, 0));
    EXPECT_EQ(nullptr, encoder->Encode(&notThirtyTwo, 0));
    encoder->Release();
}

}  // namespace
