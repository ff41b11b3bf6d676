// QNT: the decoder against hand-made files, the encoder's round trip, and hostile headers.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "cg/decodecg/cgsurface.h"
#include "cg/decodecg/decodecg.h"
#include "cg/decodecg/decodeqnt.h"
#include "cg/encodecg/encodecg.h"
#include "cg/encodecg/encodeqnt.h"
#include "cg/graph/surface.h"
#include "foundation/common/interfaceptr.h"
#include "tools/cgpack/cgpack.h"

namespace {

using cgpack::Image;

// The bytes in an allocation of exactly their size, so that ASan reports any read past the end.
struct ExactBuffer {
    explicit ExactBuffer(const std::vector<uint8_t>& bytes)
        : size(static_cast<int32_t>(bytes.size())), data(new uint8_t[bytes.size() ? bytes.size() : 1]) {
        if (!bytes.empty()) std::memcpy(data.get(), bytes.data(), bytes.size());
    }
    int32_t size;
    std::unique_ptr<uint8_t[]> data;
};

class QNTTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (surfacefactory::GetSurfaceFactory().IsNull()) surfacefactory::CreateSurfaceFactory();
    }

    // Decodes through a fresh QNT decoder from an exact-size copy; checks the input is untouched.
    static common::CInterfacePtr<ICGSurface> Decode(const std::vector<uint8_t>& file) {
        ExactBuffer buf(file);
        common::CInterfacePtr<ISurfaceFactory> factory = surfacefactory::GetSurfaceFactory();
        common::CInterfacePtr<ICGDecoder> decoder(decodecg::CreateDecodeQNT());
        common::CInterfacePtr<ICGSurface> out(decoder->Decode(buf.data.get(), buf.size, factory.Get()));
        // Writes to the input are caught by comparing the copy with the original after decoding.
        // The empty file is left out because an empty vector's data pointer may be null, which
        // memcmp does not accept.
        if (!file.empty()) {
            EXPECT_EQ(0, std::memcmp(buf.data.get(), file.data(), file.size()));
        }
        return out;
    }

    // Encodes through the encoder that is looked up by its GUID. A refused image comes back as an
    // empty vector, so callers have to check the size before they read header fields at fixed
    // offsets.
    static std::vector<uint8_t> Encode(const Image& image) {
        common::CInterfacePtr<IEncodeCG> encoder(encodecg::CreateEncoder(encodecg::kEncodeQNTGuid));
        EXPECT_TRUE(encoder.IsValid());
        common::CInterfacePtr<ISurface> surface(cgpack::MakeSurface(image));
        common::CInterfacePtr<IMemory> file(encoder->Encode(surface.Get(), 0));
        if (file.IsNull()) return {};
        return std::vector<uint8_t>(file->GetData(), file->GetData() + file->GetSize());
    }

    // What a decoder must give for the image: colour-only images get A = 255, alpha-only ones
    // white colour.
    static void ExpectPixels(const Image& image, ICGSurface* s, const std::string& what) {
        ASSERT_NE(s, nullptr) << what;
        ASSERT_EQ(s->GetWidth(), image.width) << what;
        ASSERT_EQ(s->GetHeight(), image.height) << what;
        EXPECT_EQ(s->HasColour(), image.hasColour) << what;
        EXPECT_EQ(s->HasAlpha(), image.hasAlpha) << what;
        for (int32_t y = 0; y < image.height; ++y) {
            for (int32_t x = 0; x < image.width; ++x) {
                const uint8_t* want = image.Pixel(x, y);
                const uint8_t* got = s->GetPixelAddress(x, y);
                for (int c = 0; c < 4; ++c) {
                    // For an alpha-only pixel (10, 20, 30, 40) this expects (255, 255, 255, 40);
                    // for a colour-only one it expects (10, 20, 30, 255), whatever alpha the
                    // source holds.
                    const uint8_t expected =
                        c == 3 ? (image.hasAlpha ? want[3] : 255) : (image.hasColour ? want[c] : 255);
                    ASSERT_EQ(got[c], expected) << what << " at " << x << "," << y << " channel " << c;
                }
            }
        }
    }
};

int32_t Field(const std::vector<uint8_t>& f, size_t at) {
    int32_t v;
    std::memcpy(&v, f.data() + at, 4);
    return v;
}

void SetField(std::vector<uint8_t>& f, size_t at, int32_t v) { std::memcpy(f.data() + at, &v, 4); }

std::vector<uint8_t> ZlibCompress(const std::vector<uint8_t>& raw) {
    uLongf n = compressBound(raw.size());
    std::vector<uint8_t> out(n);
    EXPECT_EQ(compress2(out.data(), &n, raw.data(), raw.size(), 9), Z_OK);
    out.resize(n);
    return out;
}

// The raw size is part of the check: longer data does not fit the output and makes uncompress
// fail, shorter data leaves n below rawSize.
std::vector<uint8_t> ZlibInflate(const uint8_t* data, size_t size, size_t rawSize) {
    std::vector<uint8_t> out(rawSize);
    uLongf n = rawSize;
    EXPECT_EQ(uncompress(out.data(), &n, data, size), Z_OK);
    EXPECT_EQ(n, rawSize);
    return out;
}

// The stored form of one channel, written straight from the definition: padded grid, stored
// value = predictor - value, then either plain rows or 2x2 blocks.
std::vector<uint8_t> OracleChannel(const Image& image, int channel, bool blocks) {
    // Odd sides are rounded up to the next even number so that 2x2 blocks fit exactly: 5x3 becomes
    // 6x4. The added cells keep the zero they are filled with.
    const int32_t W = image.width + (image.width & 1), H = image.height + (image.height & 1);
    auto v = [&](int32_t x, int32_t y) -> int { return image.Pixel(x, y)[channel]; };
    std::vector<uint8_t> grid(static_cast<size_t>(W) * H, 0);
    for (int32_t y = 0; y < image.height; ++y)
        for (int32_t x = 0; x < image.width; ++x) {
            int pred;
            // The first pixel has no neighbour. A predictor of twice its value makes pred - v come
            // out as v, so it is stored as it is. The first row then predicts from the left, the
            // first column from above, and the rest from the average of both, rounded down: 3 and
            // 4 give 3.
            if (x == 0 && y == 0)
                pred = 2 * v(0, 0);  // s = v
            else if (y == 0)
                pred = v(x - 1, 0);
            else if (x == 0)
                pred = v(0, y - 1);
            else
                pred = (v(x - 1, y) + v(x, y - 1)) / 2;
            // The cast keeps the low 8 bits, and that loses nothing. With a predictor of 5 and a
            // value of 10 the result is -5, stored as 251; a decoder takes 5 - 251 = -246, whose
            // low 8 bits are 10 again.
            grid[static_cast<size_t>(y) * W + x] = static_cast<uint8_t>(pred - v(x, y));
        }
    if (!blocks) return grid;
    // Within a block the pixels go down before they go right. In a grid 4 wide the first block
    // takes cells 0, 4, 1 and 5. W and H are even, so the step to dx = 1 or dy = 1 stays inside
    // the grid.
    std::vector<uint8_t> out;
    for (int32_t y = 0; y < H; y += 2)
        for (int32_t x = 0; x < W; x += 2)
            for (auto [dx, dy] : {std::pair{0, 0}, {0, 1}, {1, 0}, {1, 1}})
                out.push_back(grid[static_cast<size_t>(y + dy) * W + x + dx]);
    return out;
}

std::vector<uint8_t> OracleColour(const Image& image) {
    std::vector<uint8_t> out;
    // The layers follow one another whole, without interleaving. A 5x3 image gives 6 * 4 = 24
    // bytes per layer, 72 in all.
    for (int channel : {2, 1, 0}) {  // blue, green, red layers
        auto layer = OracleChannel(image, channel, true);
        out.insert(out.end(), layer.begin(), layer.end());
    }
    return out;
}

struct RoundTripCase {
    int32_t width, height;
    bool colour, alpha;
};

}  // namespace

// The decoder reads a file built from the format's definition alone, and the encoder writes the
// same stored bytes: neither can agree with the other on a wrong layout.
TEST_F(QNTTest, HandMadeFileAndEncoderFollowTheLayout) {
    for (auto [w, h] : {std::pair{1, 1}, {3, 2}, {5, 3}, {4, 4}}) {
        const Image image = cgpack::MakeTestImage(w, h, true, true, 7);
        const std::string what = std::to_string(w) + "x" + std::to_string(h);
        decodecg::SQNTHeader header;
        header.version = 2;
        header.headerSize = decodecg::kQNTHeaderSizeV2;
        header.width = w;
        header.height = h;
        header.bitsPerPixel = 24;
        const auto colourRaw = OracleColour(image);
        const auto alphaRaw = OracleChannel(image, 3, false);
        auto file = cgpack::BuildQNT(header, ZlibCompress(colourRaw), ZlibCompress(alphaRaw));
        auto s = Decode(file);
        ExpectPixels(image, s.Get(), what);

        const auto encoded = Encode(image);
        ASSERT_GE(encoded.size(), 68u);
        const size_t colourSize = static_cast<size_t>(Field(encoded, 36));
        // The inflated bytes are compared and not the files, because different deflate streams can
        // hold the same data. The colour part starts right after the 68-byte header, and its
        // length at offset 36 tells where alpha begins.
        EXPECT_EQ(ZlibInflate(encoded.data() + 68, colourSize, colourRaw.size()), colourRaw) << what;
        EXPECT_EQ(
            ZlibInflate(encoded.data() + 68 + colourSize, static_cast<size_t>(Field(encoded, 40)), alphaRaw.size()),
            alphaRaw)
            << what;
    }
    // 1x1: the colour part is 12 bytes, blue layer first.
    Image one(1, 1);
    std::memcpy(one.Pixel(0, 0), "\x10\x20\x30\x40", 4);
    const auto encoded = Encode(one);
    // The pixel is the first value of each layer, so it is stored unchanged, and the other three
    // cells of the 2x2 block are padding. Three layers of 4 bytes make 12.
    auto raw = ZlibInflate(encoded.data() + 68, static_cast<size_t>(Field(encoded, 36)), 12);
    EXPECT_EQ(raw, (std::vector<uint8_t>{0x30, 0, 0, 0, 0x20, 0, 0, 0, 0x10, 0, 0, 0}));
}

TEST_F(QNTTest, EncoderRoundTripKeepsEveryPixel) {
    const RoundTripCase cases[] = {
        {1, 1, true, true},   {1, 1, true, false}, {1, 1, false, true}, {3, 2, true, false},
        {3, 3, true, false},  {2, 3, true, true},  {7, 5, true, true},  {7, 5, false, true},
        {64, 33, true, true}, {1, 9, true, true},  {9, 1, false, true}, {130, 67, true, false},
    };
    for (const auto& c : cases) {
        const Image image = cgpack::MakeTestImage(c.width, c.height, c.colour, c.alpha, 3);
        const std::string what = std::to_string(c.width) + "x" + std::to_string(c.height) +
                                 (c.colour ? " colour" : "") + (c.alpha ? " alpha" : "");
        const auto file = Encode(image);
        ASSERT_GE(file.size(), 68u) << what;
        EXPECT_EQ(Field(file, 4), 2) << what;
        EXPECT_EQ(Field(file, 8), 68) << what;
        // The header states 24 bits for alpha-only images too; which parts exist is told by the
        // two sizes at 36 and 40, where 0 stands for an absent part.
        EXPECT_EQ(Field(file, 28), 24) << what;
        EXPECT_EQ(Field(file, 36) > 0, c.colour) << what;
        EXPECT_EQ(Field(file, 40) > 0, c.alpha) << what;
        EXPECT_EQ(file.size(), 68u + Field(file, 36) + Field(file, 40)) << what;
        auto s = Decode(file);
        ExpectPixels(image, s.Get(), what);
        EXPECT_EQ(s->GetOffsetX(), 0);
        EXPECT_EQ(s->GetOffsetY(), 0);
    }
}

// A flat picture packs near deflate's limit; the decoder's plausibility test on part sizes must
// still let it through.
TEST_F(QNTTest, FlatImagesPackTightAndStillDecode) {
    for (bool alpha : {true, false}) {
        Image image(1280, 720, true, alpha);
        // In a single-coloured picture the predictor equals the value everywhere after the first
        // pixel, so the stored difference is 0. Here colour is all zeros and alpha is one 255
        // followed by zeros.
        for (size_t i = 0; i < image.rgba.size(); i += 4) std::memcpy(&image.rgba[i], "\x00\x00\x00\xFF", 4);
        const auto file = Encode(image);
        ASSERT_FALSE(file.empty());
        // 1280 * 720 * 4 / 900 is 4096, so the file has to stay below 4164 bytes, a ratio of
        // nearly 900 to 1 for the image with alpha. Deflate itself tops out at about 1032 to 1.
        EXPECT_LT(file.size(), 68u + 1280u * 720u * 4u / 900u);
        ExpectPixels(image, Decode(file).Get(), alpha ? "flat with alpha" : "flat");
    }
}

TEST_F(QNTTest, OlderHeadersAndOffsetsDecode) {
    const Image image = cgpack::MakeTestImage(5, 4, true, true, 11);
    struct Case {
        int32_t version, headerSize, x, y;
    } cases[] = {{0, 48, 0, 0}, {0, 48, -10, 20}, {1, 68, 3, -4}, {1, 100, 0, 0}, {2, 44, -10, 20}};
    // The headers differ in length: the 100-byte one is longer than the fields need, and the
    // 44-byte one ends right after the alpha size at offset 40. The parts have to be found through
    // the header's length, not at a fixed offset. The x and y values check that negative offsets
    // keep their sign.
    for (const auto& c : cases) {
        cgpack::QNTOptions opt;
        opt.version = c.version;
        opt.headerSize = c.headerSize;
        opt.x = c.x;
        opt.y = c.y;
        std::vector<uint8_t> file;
        ASSERT_TRUE(cgpack::WriteQNT(image, opt, file));
        const std::string what = "version " + std::to_string(c.version) + " header " + std::to_string(c.headerSize);
        if (c.version == 0) {
            EXPECT_EQ(Field(file, 16), 5) << "width at 16 in version 0";
        }
        auto s = Decode(file);
        ExpectPixels(image, s.Get(), what);
        EXPECT_EQ(s->GetOffsetX(), c.x) << what;
        EXPECT_EQ(s->GetOffsetY(), c.y) << what;
    }
}

TEST_F(QNTTest, RegistryFindsAndSizesQNT) {
    decodecg::CreateDecodeCG();
    common::CInterfacePtr<IDecodeCG2> registry = decodecg::GetDecodeCG();
    ASSERT_TRUE(registry.IsValid());
    const Image image = cgpack::MakeTestImage(300, 200, true, true, 5);
    const auto file = Encode(image);
    EXPECT_EQ(registry->DetectType(file.data(), static_cast<int32_t>(file.size())), decodecg::kTypeQNT);
    common::CInterfacePtr<ICGSurface> s(registry->Decode(file.data(), static_cast<int32_t>(file.size())));
    ExpectPixels(image, s.Get(), "registry");
    // Size queries read only the head of a file.
    int32_t w = -1, h = -1;
    // A size query must work from 200 bytes without asking whether the parts named in the header
    // are there. With 39 bytes it fails, and it also sets the width to 0 instead of leaving the
    // 300 from the call before.
    EXPECT_TRUE(registry->GetSize(file.data(), 200, &w, &h));
    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, 200);
    EXPECT_FALSE(registry->GetSize(file.data(), 39, &w, &h));
    EXPECT_EQ(w, 0);
    decodecg::ReleaseDecodeCG();
}

TEST_F(QNTTest, BadFilesGiveNull) {
    const Image image = cgpack::MakeTestImage(6, 5, true, true, 9);
    const auto good = Encode(image);
    ASSERT_TRUE(Decode(good).IsValid());
    const int32_t colourSize = Field(good, 36);

    struct Case {
        const char* what;
        // A plain function pointer accepts only lambdas without captures, which is why the colour
        // size is passed in as an argument.
        void (*mend)(std::vector<uint8_t>&, int32_t colourSize);
    } cases[] = {
        {"version 3", [](auto& f, int32_t) { SetField(f, 4, 3); }},
        {"version -1", [](auto& f, int32_t) { SetField(f, 4, -1); }},
        {"bpp 32 with colour", [](auto& f, int32_t) { SetField(f, 28, 32); }},
        {"no parts", [](auto& f, int32_t) { SetField(f, 36, 0), SetField(f, 40, 0); }},
        {"header size past the end", [](auto& f, int32_t) { SetField(f, 8, 0x7FFFFFF0); }},
        {"header size smaller than its fields", [](auto& f, int32_t) { SetField(f, 8, 40); }},
        {"negative header size", [](auto& f, int32_t) { SetField(f, 8, -68); }},
        {"colour part past the end", [](auto& f, int32_t c) { SetField(f, 36, c + 1000); }},
        {"alpha part past the end", [](auto& f, int32_t) { SetField(f, 40, 0x7FFFFFFF); }},
        {"part sizes overflowing 32 bits",
         [](auto& f, int32_t) {
             // Added in 32 bits these two come to 0xFFFFFFFE, which is -2 as a signed number and
             // would slip under a test against the file size.
             SetField(f, 36, 0x7FFFFFFF);
             SetField(f, 40, 0x7FFFFFFF);
         }},
        {"negative colour size", [](auto& f, int32_t) { SetField(f, 36, -20); }},
        {"negative width", [](auto& f, int32_t) { SetField(f, 20, -6); }},
        {"zero height", [](auto& f, int32_t) { SetField(f, 24, 0); }},
        {"w*h*3 beyond 32 bits", [](auto& f, int32_t) { SetField(f, 20, 65536), SetField(f, 24, 65536); }},
        {"w*h*3 beyond 64 bits",
         [](auto& f, int32_t) {
             // The product is about 1.38 * 10^19, above the signed 64-bit limit of about 9.22 *
             // 10^18.
             SetField(f, 20, 0x7FFFFFFF);
             SetField(f, 24, 0x7FFFFFFF);
         }},
        {"large size the parts cannot hold", [](auto& f, int32_t) { SetField(f, 20, 8000), SetField(f, 24, 8000); }},
        {"parts inflate short", [](auto& f, int32_t) { SetField(f, 20, 8); }},
        {"parts inflate long", [](auto& f, int32_t) { SetField(f, 20, 4); }},
        {"damaged colour stream", [](auto& f, int32_t) { f[68 + 10] ^= 0x5A; }},
        {"damaged alpha checksum", [](auto& f, int32_t) { f.back() ^= 1; }},
    };
    // A width of 8 or 4 changes the expected raw size but not the streams. The 6x5 image pads to
    // 6x6 and holds 36 * 3 = 108 colour bytes, while width 8 needs 8 * 6 * 3 = 144 and width 4
    // needs 72. A stream must therefore fill its space exactly.
    for (const auto& c : cases) {
        auto file = good;
        c.mend(file, colourSize);
        EXPECT_TRUE(Decode(file).IsNull()) << c.what;
    }
    // Every truncation, the header included.
    for (size_t n = 0; n < good.size(); ++n) {
        std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_TRUE(Decode(cut).IsNull()) << "cut to " << n;
    }
    common::CInterfacePtr<ICGDecoder> decoder(decodecg::CreateDecodeQNT());
    EXPECT_EQ(decoder->Decode(good.data(), static_cast<int32_t>(good.size()), nullptr), nullptr);
    EXPECT_EQ(decoder->Decode(nullptr, 100, surfacefactory::GetSurfaceFactory().Get()), nullptr);
}

TEST_F(QNTTest, GetSizeReadsTheHeaderOnly) {
    cgpack::QNTOptions v0;
    v0.version = 0;
    std::vector<uint8_t> file;
    ASSERT_TRUE(cgpack::WriteQNT(cgpack::MakeTestImage(17, 9), v0, file));
    common::CInterfacePtr<ICGDecoder> decoder(decodecg::CreateDecodeQNT());
    int32_t w = 0, h = 0;
    // Forty bytes are enough for a size query on a version 0 file as well, and one byte less is
    // not. The exact allocation lets the sanitizer catch a read beyond the head.
    ExactBuffer head(std::vector<uint8_t>(file.begin(), file.begin() + 40));
    EXPECT_TRUE(decoder->GetSize(head.data.get(), head.size, &w, &h));
    EXPECT_EQ(w, 17);
    EXPECT_EQ(h, 9);
    ExpectPixels(cgpack::MakeTestImage(17, 9), Decode(file).Get(), "version 0");
    ExactBuffer shortHead(std::vector<uint8_t>(file.begin(), file.begin() + 39));
    EXPECT_FALSE(decoder->GetSize(shortHead.data.get(), shortHead.size, &w, &h));
    auto v3 = file;
    SetField(v3, 4, 3);
    EXPECT_FALSE(decoder->GetSize(v3.data(), static_cast<int32_t>(v3.size()), &w, &h));
}

namespace {

// A surface the factory would never make: 24 bits per pixel.
class C24BitSurface : public common::SuicideRefCounter<ISurface> {
public:
    // Three bytes per pixel and 12 per row, so pixel (3, 3) starts at 9 + 36 = 45 and ends on the
    // last of the 48 bytes. The surface is consistent in itself, which leaves its bit depth as the
    // reason for the encoder to refuse it.
    uint8_t* GetPixelAddress(int32_t x, int32_t y) override { return m_pixels + 3 * x + 12 * y; }
    uint8_t* GetAlphaAddress(int32_t, int32_t) override { return nullptr; }
    int32_t GetWidth() override { return 4; }
    int32_t GetHeight() override { return 4; }
    int32_t GetBitsPerPixel() override { return 24; }
    int32_t GetStride() override { return 12; }
    int32_t GetAlphaStride() override { return 0; }
    bool HasColour() override { return true; }
    bool HasAlpha() override { return false; }

private:
    uint8_t m_pixels[48] = {};
};

}  // namespace

TEST_F(QNTTest, EncoderRefusesWhatItCannotWrite) {
    common::CInterfacePtr<IEncodeCG> encoder(encodecg::CreateEncodeQNT());
    common::CInterfacePtr<ISurface> s24(new C24BitSurface());
    EXPECT_EQ(encoder->Encode(s24.Get(), 0), nullptr);
    EXPECT_EQ(encoder->Encode(nullptr, 0), nullptr);
    encodecg::CBMPInfo info;
    EXPECT_FALSE(info.Capture(s24.Get()));

    // The snapshot swaps R and B and points at the parts the surface has.
    Image image(2, 1, false, true);
    std::memcpy(image.rgba.data(), "\x01\x02\x03\x04\x05\x06\x07\x08", 8);
    common::CInterfacePtr<ISurface> s(cgpack::MakeSurface(image));
    ASSERT_TRUE(info.Capture(s.Get()));
    EXPECT_EQ(info.bitsPerPixel, 32);
    EXPECT_EQ(info.colour, nullptr);
    // Colour is reported as null although the colour bytes are still in the snapshot. Alpha points
    // into that buffer at the fourth byte of the first pixel, so it is valid only as long as the
    // buffer is neither reallocated nor destroyed.
    ASSERT_EQ(info.alpha, info.bytes.data() + 3);
    EXPECT_EQ(std::vector<uint8_t>(info.bytes.begin(), info.bytes.begin() + 8),
              (std::vector<uint8_t>{3, 2, 1, 4, 7, 6, 5, 8}));
}
