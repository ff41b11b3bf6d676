// Decoder registry and the BMP, TGA, PNG and JPEG decoders: detection and every decoder's
// variants in one table (each shown pixel for pixel, or refused with the variant named), then
// damaged input.
#include "cg/decodecg/decodecg.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "cg/encodecg/encodecg.h"
#include "cg/graph/surface.h"
#include "tests/cg/imagefixtures.h"
#include "tests/cg/imagesurface.h"

namespace {

using cgfixture::SImage;
using cgfixture::SPixel;
using Bytes = std::vector<uint8_t>;

// What a decoded pixel should be, given the source pixel.
enum class EExpect {
    Null,         // Decode gives null
    Opaque,       // R, G, B, 255 (colour only)
    OpaqueRGBA,   // R, G, B, 255 on a colour-and-alpha surface (32-bit BMP)
    ColourAlpha,  // R, G, B, A
    Mask,         // 255, 255, 255, A (alpha only)
};

// One row of the decoder table. The loop at the end of the test runs make, compares the answers of
// DetectType and GetSize, then decodes and checks either the pixels or the refusal. The last three
// fields have defaults, so a row that needs none of them ends at sizeKnown.
struct SDecodeCase {
    const char* name;
    // Called once, from the loop, while the test's locals are still alive; that is why the rows
    // may capture them by reference.
    std::function<Bytes()> make;
    // The number DetectType must answer, or -1 when the leading bytes match no type. A type can be
    // recognised and still have nothing that decodes it, so 0 or 2 here goes with EExpect::Null.
    int32_t type;
    EExpect expect;
    // When false, the test also requires GetSize to have set both outputs to 0.
    bool sizeKnown;                  // GetSize answers true with the image's size
    int tolerance = 0;               // lossy formats: largest channel difference allowed
    const SImage* source = nullptr;  // what the file shows; Pattern() when null
    const char* why = nullptr;       // Null: what the refusal must name
};

// Odd width: BMP rows need padding, PNG and surfaces strides differ from width * 4.
const SImage& Pattern() {
    // A function static, so the address stays the same for the whole run and table rows can point
    // at it.
    static const SImage img = cgfixture::MakePattern(5, 3);
    return img;
}
const SImage& Smooth() {
    // Soft gradients rather than a hard pattern, because the JPEG rows compare within a tolerance
    // and sharp edges lose more in lossy coding.
    static const SImage img = cgfixture::MakeSmooth(40, 24);
    return img;
}
// Long runs of equal pixels for run-length packets.
const SImage& Wide() {
    static const SImage img = [] {
        SImage i = cgfixture::MakeSmooth(300, 4);
        // Columns 100 to 259 of row 1 become 160 equal pixels. A TGA run packet holds at most 128,
        // so the run cannot fit in one packet and the decoder has to join at least two.
        for (int32_t x = 100; x < 260; ++x) i.At(x, 1) = {9, 8, 7, 6};
        return i;
    }();
    return img;
}

// Encodes through the project's own encoder, so the JPEG rows also check that its output can be
// read back. Returns an empty vector when Encode gives null; the table loop stops on that with its
// check for empty bytes.
Bytes OurJPEG(const SImage& img) {
    ISurface* s = cgfixture::SurfaceFrom(img);
    IEncodeCG* enc = encodecg::CreateEncoder(encodecg::kEncodeJPEGGuid);
    IMemory* mem = enc->Encode(s, 0);
    Bytes out;
    // The bytes are copied out before mem is released, since the pointer from GetData belongs to
    // that object.
    if (mem) out.assign(mem->GetData(), mem->GetData() + mem->GetSize());
    if (mem) mem->Release();
    enc->Release();
    s->Release();
    return out;
}

// The length is passed in because several inputs contain zero bytes: measured as a C string, "PM"
// followed by six zeros would shrink from 8 bytes to 2.
Bytes Text(const char* s, size_t n) { return Bytes(s, s + n); }

// Builds a fresh surface factory and decoder registry for each test and takes both down
// afterwards, so a test may replace or release the globals without touching the next one.
class DecodeCGTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The factory has to come first: a registry made while no factory exists cannot hand one
        // to its decoders, and its Decode gives null.
        surfacefactory::CreateSurfaceFactory();
        decodecg::CreateDecodeCG();
        m_registry = decodecg::GetDecodeCG();
        ASSERT_TRUE(m_registry.IsValid());
    }
    void TearDown() override {
        // The fixture drops its own reference first, then the globals go in the reverse order of
        // SetUp. NullArgumentsAndMissingFactory has already released both globals when this runs,
        // so the two release calls must accept being made again.
        m_registry.Reset();
        decodecg::ReleaseDecodeCG();
        surfacefactory::ReleaseSurfaceFactory();
    }

    // Decodes from an exact-size heap copy, so ASan sees any read past the end, and checks that
    // the caller's bytes are unchanged afterwards.
    ICGSurface* Decode(const Bytes& bytes) {
        // Empty input still gets one byte of storage, while the length passed to Decode stays 0.
        std::unique_ptr<unsigned char[]> copy(new unsigned char[bytes.size() ? bytes.size() : 1]);
        // Skipped for empty input because data() of an empty vector may be null, which memcpy does
        // not permit even for a length of 0.
        if (!bytes.empty()) std::memcpy(copy.get(), bytes.data(), bytes.size());
        ICGSurface* s = m_registry->Decode(copy.get(), static_cast<int32_t>(bytes.size()));
        EXPECT_EQ(0, bytes.empty() ? 0 : std::memcmp(copy.get(), bytes.data(), bytes.size()))
            << "decoder wrote to its input";
        return s;
    }

    // Holds a reference of its own, so the registry object outlives ReleaseDecodeCG until this
    // pointer is reset or reassigned.
    common::CInterfacePtr<IDecodeCG2> m_registry;
};

// Compares a decoded surface with the expected picture: size first, then the surface's properties,
// then the pixels. A failed size check returns from this helper at once, because the loops below
// would otherwise address pixels the surface does not have. The caller carries on and still
// releases the surface.
void ExpectPixels(ICGSurface* s, const SImage& img, EExpect expect, int tolerance, const char* name) {
    ASSERT_EQ(img.width, s->GetWidth()) << name;
    ASSERT_EQ(img.height, s->GetHeight()) << name;
    EXPECT_EQ(32, s->GetBitsPerPixel()) << name;
    // A mask is the one kind without colour. Its pixels still read as white with the mask value in
    // the alpha byte, which the loop below checks.
    EXPECT_EQ(expect != EExpect::Mask, s->HasColour()) << name;
    // OpaqueRGBA counts as having alpha although its pixels are all 255: a 32-bit BMP gives a
    // surface with an alpha channel even when the file's fourth byte is ignored.
    EXPECT_EQ(expect == EExpect::ColourAlpha || expect == EExpect::OpaqueRGBA || expect == EExpect::Mask, s->HasAlpha())
        << name;
    EXPECT_EQ(0, s->GetOffsetX()) << name;
    EXPECT_EQ(0, s->GetOffsetY()) << name;
    EXPECT_EQ(0, s->ReservedQuery(0)) << name;
    EXPECT_EQ(0, s->ReservedQuery(12345)) << name;
    // Largest red, green or blue difference over the whole picture, judged once after the loops so
    // that a lossy failure reports its worst value instead of the first one found.
    int worst = 0;
    for (int32_t y = 0; y < img.height; ++y)
        for (int32_t x = 0; x < img.width; ++x) {
            const SPixel& p = img.At(x, y);
            // Starts as the opaque case, which serves both Opaque and OpaqueRGBA; the two lines
            // below change it for the kinds that carry the file's alpha.
            SPixel want = {p.r, p.g, p.b, 255};
            if (expect == EExpect::ColourAlpha) want.a = p.a;
            if (expect == EExpect::Mask) want = {255, 255, 255, p.a};
            // Four bytes in the order red, green, blue, alpha.
            const uint8_t* got = s->GetPixelAddress(x, y);
            const int d[4] = {std::abs(got[0] - want.r), std::abs(got[1] - want.g), std::abs(got[2] - want.b),
                              std::abs(got[3] - want.a)};
            for (int c = 0; c < 3; ++c) worst = std::max(worst, d[c]);
            // Alpha must match exactly even for lossy formats, since JPEG stores none and the
            // decoder fills in 255. With a tolerance of 0 a colour difference of 1 also fails
            // here; with 12 it is left to the check after the loops.
            if (d[3] || (tolerance == 0 && (d[0] || d[1] || d[2]))) {
                ADD_FAILURE() << name << " at " << x << "," << y << ": got " << int(got[0]) << "," << int(got[1]) << ","
                              << int(got[2]) << "," << int(got[3]) << " want " << int(want.r) << "," << int(want.g)
                              << "," << int(want.b) << "," << int(want.a);
                // Stops at the first wrong pixel, so a picture decoded wrongly gives one message
                // instead of one for each pixel.
                return;
            }
        }
    // With a tolerance of 12, differences of 3, 7 and 12 pass, while a single 13 anywhere fails.
    EXPECT_LE(worst, tolerance) << name;
}

// The picture each pixel of `source` stands for, made by `f` (an index or a sample read through a
// palette, a widened 5-bit colour): what a decoder that reads the variant right shows.
SImage Mapped(const SImage& source, const std::function<SPixel(const SPixel&)>& f) {
    // Copying the source keeps its width and height; the loop then replaces the pixels one for
    // one.
    SImage out = source;
    for (SPixel& p : out.pixels) p = f(p);
    return out;
}

// A channel stored in `bits` bits (its top bits) and widened back to 8, rounded.
uint8_t Widen(uint8_t v, int bits) {
    // The largest value the field can hold: 31 for 5 bits, 63 for 6.
    const int top = (1 << bits) - 1;
    // Adding half of top before dividing rounds to nearest. For v = 200 and 5 bits: 200 >> 3 = 25,
    // 25 * 255 + 15 = 6390, and 6390 / 31 = 206. Plain shifting back would give 200, and 255 would
    // come back as 248 instead of 255.
    return static_cast<uint8_t>(((v >> (8 - bits)) * 255 + top / 2) / top);
}

// Keeps each expected picture alive for the table's pointers.
const SImage* Keep(SImage image) {
    // Holds pointers, not pictures: when the vector grows it moves the pointers and the pictures
    // stay where they are, so addresses returned earlier remain valid.
    static std::vector<std::unique_ptr<SImage>> kept;
    kept.push_back(std::make_unique<SImage>(std::move(image)));
    return kept.back().get();
}

// The expected pictures are prepared first, then the table, then one loop puts each row through
// DetectType, GetSize and Decode. A new variant needs a row here and, if the file does not show
// the source colours unchanged, an expected picture made with Mapped.
TEST_F(DecodeCGTest, DetectionAndDecoderVariants) {
    using cgfixture::ETGAFooter;
    using cgfixture::MakeBMP;
    using cgfixture::MakePNG;
    using cgfixture::MakeTGA;
    using cgfixture::PaletteColour;
    const SImage& P = Pattern();
    Bytes bmp24 = MakeBMP(P);
    // Expected picture for palette images, whose index is the low bits of the source alpha. An
    // alpha of 0x5A selects entry 0x5A at 8 bits, entry 0x0A at 4 bits and entry 0 at 1 bit.
    const auto indexed = [&](int bits) {
        return Keep(Mapped(P, [bits](const SPixel& p) { return PaletteColour(p.a & ((1 << bits) - 1)); }));
    };
    // 5-5-5 keeps the top five bits of each channel, so the expected colours are the widened ones
    // and not the source's own.
    const SImage* five = Keep(Mapped(P, [](const SPixel& p) {
        return SPixel{Widen(p.r, 5), Widen(p.g, 5), Widen(p.b, 5), 255};
    }));
    // As above, but green has six bits. A decoder that treated green as five bits would differ
    // here: 200 widens to 202 from six bits and to 206 from five.
    const SImage* fiveSixFive = Keep(Mapped(P, [](const SPixel& p) {
        return SPixel{Widen(p.r, 5), Widen(p.g, 6), Widen(p.b, 5), 255};
    }));
    // The transparent value used by the two keyed PNG rows is that of the top-left pixel.
    const SPixel corner = P.At(0, 0);
    const SImage* greyKeyed = Keep(Mapped(P, [corner](const SPixel& p) {
        // Grey samples come from the source alpha. Any pixel with the same value as the corner
        // turns transparent, not just the corner itself; the rest are fully opaque.
        return SPixel{p.a, p.a, p.a, static_cast<uint8_t>(p.a == corner.a ? 0 : 255)};
    }));
    const SImage* rgbKeyed = Keep(Mapped(P, [corner](const SPixel& p) {
        // The three colour channels must all match the key. The source alpha plays no part, as an
        // RGB file does not store it.
        const bool key = p.r == corner.r && p.g == corner.g && p.b == corner.b;
        return SPixel{p.r, p.g, p.b, static_cast<uint8_t>(key ? 0 : 255)};
    }));
    const SImage* paletteAlpha = Keep(Mapped(P, [](const SPixel& p) {
        SPixel c = PaletteColour(p.a);
        c.a = cgfixture::PNGPaletteAlpha(p.a);
        return c;
    }));
    // Here the grey comes from red and the alpha from alpha, so a decoder that swapped the two
    // samples would be caught wherever they differ.
    const SImage* greyAlpha = Keep(Mapped(P, [](const SPixel& p) { return SPixel{p.r, p.r, p.r, p.a}; }));
    // Only alpha matters in this picture: ExpectPixels puts 255 in the colour channels for a mask,
    // whatever the expected picture holds.
    const SImage* grey4 = Keep(Mapped(P, [](const SPixel& p) {
        return SPixel{255, 255, 255, cgfixture::WidenedGrey(p.a, 4)};
    }));
    const SImage* mapped32 = Keep(Mapped(P, [](const SPixel& p) { return cgfixture::TGAMapColour(p.a, 32); }));
    const SImage* smoothGrey = Keep(Mapped(Smooth(), [](const SPixel& p) { return SPixel{p.r, p.r, p.r, 255}; }));
    // The masks apply to a little-endian 32-bit word, so 0xFF000000 is the fourth byte of a pixel
    // and the file order is blue, green, red, alpha. A header size of 124 marks the v5 header,
    // which has room for the alpha mask.
    cgfixture::SBMPOptions v5alpha;
    v5alpha.bitsPerPixel = 32;
    v5alpha.headerSize = 124;
    v5alpha.masks[0] = 0x00FF0000;
    v5alpha.masks[1] = 0x0000FF00;
    v5alpha.masks[2] = 0x000000FF;
    v5alpha.masks[3] = 0xFF000000;
    const auto bmp = [&](const cgfixture::SBMPOptions& o) { return MakeBMP(P, o); };
    // Lets a row fill the leading options from a braced list and set later ones by name. The
    // parameter spells out its type because a braced list cannot initialise a deduced one, hence a
    // separate helper for each format's options.
    const auto with = [](cgfixture::SBMPOptions o, auto change) {
        change(o);
        return o;
    };
    const auto tga = [](cgfixture::STGAOptions o, auto change) {
        change(o);
        return o;
    };
    const auto png = [](cgfixture::SPNGOptions o, auto change) {
        change(o);
        return o;
    };

    // Positional rows in the order of SDecodeCase. For a refusal, tolerance and source are written
    // as 0 and nullptr just to reach the text that LastRefusal must contain.
    const SDecodeCase cases[] = {
        // Detection by leading bytes (a TGA by its footer or its header).
        {"null-ish: 2 bytes BM", [] { return Text("BM", 2); }, -1, EExpect::Null, false},
        {"PM recognised, no decoder", [] { return Text("PM\0\0\0\0\0\0", 8); }, 0, EExpect::Null, false, 0, nullptr,
         "a PM picture"},
        {"QNT head only", [] { return Text("QNT\0\0\0\0\0\0\0", 10); }, 2, EExpect::Null, false},
        {"a GIF named", [] { return Text("GIF89a....", 10); }, -1, EExpect::Null, false, 0, nullptr, "a GIF picture"},
        {"unknown bytes", [] { return Text("hello, world", 12); }, -1, EExpect::Null, false, 0, nullptr,
         "no picture format the runner knows"},
        {"PNG signature only, 7 bytes", [] { return Text("\x89PNG\r\n\x1A", 7); }, -1, EExpect::Null, false},
        // BMP.
        {"BMP 24", [&] { return bmp24; }, 1, EExpect::Opaque, true},
        {"BMP 32, fourth byte ignored", [&] { return bmp({32}); }, 1, EExpect::OpaqueRGBA, true},
        {"BMP 32, fourth byte 0 still opaque", [&] { return bmp({32, 0, false, 0}); }, 1, EExpect::OpaqueRGBA, true},
        {"BMP 8 grey palette: a mask, index is alpha",
         [&] { return bmp(with({8}, [](auto& o) { o.greyPalette = true; })); }, 1, EExpect::Mask, true},
        {"BMP 8 grey palette of 16 entries: a mask",
         [&] { return bmp(with({8, 16}, [](auto& o) { o.greyPalette = true; })); }, 1, EExpect::Mask, true},
        {"BMP 8 colour palette applied", [&] { return bmp({8}); }, 1, EExpect::Opaque, true, 0, indexed(8)},
        {"BMP 8 colour palette, pixels past its 16 entries", [&] { return bmp({8, 16}); }, 1, EExpect::Null, true, 0,
         nullptr, "palette entry"},
        {"BMP 4 bits", [&] { return bmp({4, 16}); }, 1, EExpect::Opaque, true, 0, indexed(4)},
        {"BMP 1 bit", [&] { return bmp({1, 2}); }, 1, EExpect::Opaque, true, 0, indexed(1)},
        {"BMP 4 bits, OS/2 core header",
         [&] { return bmp(with({4, 16}, [](auto& o) { o.headerSize = 12; })); }, 1, EExpect::Opaque, true, 0,
         indexed(4)},
        {"BMP 24, OS/2 core header", [&] { return bmp(with({24}, [](auto& o) { o.headerSize = 12; })); }, 1,
         EExpect::Opaque, true},
        {"BMP top-down (negative height)", [&] { return bmp({24, 0, true}); }, 1, EExpect::Opaque, true},
        {"BMP 24, v4 header", [&] { return bmp(with({24}, [](auto& o) { o.headerSize = 108; })); }, 1,
         EExpect::Opaque, true},
        {"BMP 24, v5 header", [&] { return bmp(with({24}, [](auto& o) { o.headerSize = 124; })); }, 1,
         EExpect::Opaque, true},
        {"BMP 32, v5 header with an alpha mask", [&] { return bmp(v5alpha); }, 1, EExpect::ColourAlpha, true},
        {"BMP 32, v5 alpha mask but every alpha 0: opaque",
         [&] {
             Bytes b = bmp(v5alpha);
             // The pixels are the last 4 * 5 * 3 = 60 bytes, since 32-bit rows need no padding.
             // Starting at offset 3 within them and stepping by 4 clears the 15 alpha bytes and
             // leaves the colours alone.
             for (size_t at = b.size() - 4 * 5 * 3 + 3; at < b.size(); at += 4) b[at] = 0;
             return b;
         },
         1, EExpect::OpaqueRGBA, true},
        {"BMP 16, 5-5-5", [&] { return bmp({16}); }, 1, EExpect::Opaque, true, 0, five},
        {"BMP 16, 5-6-5 masks after a 40-byte header",
         [&] {
             return bmp(with({16}, [](auto& o) {
                 o.masks[0] = 0xF800;
                 o.masks[1] = 0x07E0;
                 o.masks[2] = 0x001F;
             }));
         },
         1, EExpect::Opaque, true, 0, fiveSixFive},
        {"BMP run-length refused by name",
         [&] {
             Bytes b = bmp({8});
             // Offset 30 is the compression field, and 1 means 8-bit run-length. The pixels are
             // left as they were, because the refusal must come from the header.
             b[30] = 1;
             return b;
         },
         1, EExpect::Null, false, 0, nullptr, "run-length (RLE8) BMP"},
        {"BMP of 7 bits refused by name",
         [&] {
             Bytes b = bmp24;
             // Offset 28 is the bits-a-pixel field; 7 is not a depth that BMP defines.
             b[28] = 7;
             return b;
         },
         1, EExpect::Null, false, 0, nullptr, "7 bits a pixel"},
        {"BMP without the last row's padding",
         [&] {
             Bytes b = bmp24;
             b.resize(b.size() - 1);  // 5 * 3 = 15 bytes per row, padded to 16
             return b;
         },
         1, EExpect::Opaque, true},
        // TGA.
        {"TGA 24 raw", [&] { return MakeTGA(P); }, 6, EExpect::Opaque, true},
        {"TGA 32 raw", [&] { return MakeTGA(P, {32}); }, 6, EExpect::ColourAlpha, true},
        {"TGA 24 RLE, long runs", [&] { return MakeTGA(Wide(), {24, 10}); }, 6, EExpect::Opaque, true, 0, &Wide()},
        {"TGA 24 RLE across rows, long runs", [&] { return MakeTGA(Wide(), {24, 10, 0, true}); }, 6,
         EExpect::Opaque, true, 0, &Wide()},
        {"TGA 32 RLE", [&] { return MakeTGA(P, {32, 10}); }, 6, EExpect::ColourAlpha, true},
        {"TGA RLE packets across row ends", [&] { return MakeTGA(P, {24, 10, 0, true}); }, 6, EExpect::Opaque, true},
        {"TGA top-left origin", [&] { return MakeTGA(P, {24, 2, 0x20}); }, 6, EExpect::Opaque, true},
        {"TGA top-right origin, RLE", [&] { return MakeTGA(P, {32, 10, 0x30, true}); }, 6, EExpect::ColourAlpha, true},
        {"TGA TARGA footer", [&] { return MakeTGA(P, {24, 2, 0, false, ETGAFooter::Targa}); }, 6, EExpect::Opaque,
         true},
        {"TGA without footer", [&] { return MakeTGA(P, {24, 2, 0, false, ETGAFooter::None}); }, 6, EExpect::Opaque,
         true},
        {"TGA top-down without footer, with an identification field",
         [&] {
             // The nine identification bytes sit between the header and the pixels. A decoder that
             // did not skip them would start three 24-bit pixels too early.
             return MakeTGA(P, tga({24, 2, 0x20, false, ETGAFooter::None}, [](auto& o) { o.idLength = 9; }));
         },
         6, EExpect::Opaque, true},
        {"TGA colour-mapped", [&] { return MakeTGA(P, {8, 1}); }, 6, EExpect::Opaque, true, 0, indexed(8)},
        {"TGA colour-mapped RLE, 32-bit map",
         [&] {
             return MakeTGA(P, tga({8, 9}, [](auto& o) { o.mapEntryBits = 32; }));
         },
         6, EExpect::ColourAlpha, true, 0, mapped32},
        {"TGA true colour after an unused colour map",
         [&] { return MakeTGA(P, tga({24, 2}, [](auto& o) { o.mapWithUnmappedType = true; })); }, 6, EExpect::Opaque,
         true},
        {"TGA grey is a mask", [&] { return MakeTGA(P, {8, 3}); }, 6, EExpect::Mask, true},
        {"TGA grey RLE, no footer", [&] { return MakeTGA(P, {8, 11, 0, false, ETGAFooter::None}); }, 6, EExpect::Mask,
         true},
        {"TGA 16 bits, 5-5-5", [&] { return MakeTGA(P, {16}); }, 6, EExpect::Opaque, true, 0, five},
        {"TGA grey of 16 bits refused by name",
         [&] {
             Bytes b = MakeTGA(P, {8, 3});
             // Byte 16 is the pixel depth. GetSize still answers for this file, so the refusal
             // belongs to Decode alone.
             b[16] = 16;
             return b;
         },
         6, EExpect::Null, true, 0, nullptr, "a grey TGA of 16 bits"},
        {"TGA interleaved refused by name",
         [&] {
             Bytes b = MakeTGA(P);
             // Byte 17 is the image descriptor, whose top two bits give the interleaving; 0x40
             // sets the lower of the two. The origin bits 0x10 and 0x20 used by other rows stay
             // clear.
             b[17] = 0x40;
             return b;
         },
         6, EExpect::Null, true, 0, nullptr, "an interleaved TGA"},
        // PNG.
        {"PNG RGB 8", [&] { return MakePNG(P); }, 5, EExpect::Opaque, true},
        {"PNG RGB 16 from high bytes", [&] { return MakePNG(P, {PNG_COLOR_TYPE_RGB, 16}); }, 5, EExpect::Opaque, true},
        {"PNG RGBA 8", [&] { return MakePNG(P, {PNG_COLOR_TYPE_RGBA}); }, 5, EExpect::ColourAlpha, true},
        {"PNG RGBA 16 from high bytes", [&] { return MakePNG(P, {PNG_COLOR_TYPE_RGBA, 16}); }, 5, EExpect::ColourAlpha,
         true},
        {"PNG grey 8 is a mask", [&] { return MakePNG(P, {PNG_COLOR_TYPE_GRAY}); }, 5, EExpect::Mask, true},
        {"PNG grey 16 is a mask", [&] { return MakePNG(P, {PNG_COLOR_TYPE_GRAY, 16}); }, 5, EExpect::Mask, true},
        {"PNG grey 4 bits is a mask, widened", [&] { return MakePNG(P, {PNG_COLOR_TYPE_GRAY, 4}); }, 5, EExpect::Mask,
         true, 0, grey4},
        {"PNG grey with a transparent grey", [&] { return MakePNG(P, {PNG_COLOR_TYPE_GRAY, 8, false, true}); }, 5,
         EExpect::ColourAlpha, true, 0, greyKeyed},
        {"PNG grey with alpha", [&] { return MakePNG(P, {PNG_COLOR_TYPE_GRAY_ALPHA}); }, 5, EExpect::ColourAlpha, true,
         0, greyAlpha},
        {"PNG grey with alpha, 16 bits", [&] { return MakePNG(P, {PNG_COLOR_TYPE_GRAY_ALPHA, 16}); }, 5,
         EExpect::ColourAlpha, true, 0, greyAlpha},
        {"PNG RGB with a transparent colour", [&] { return MakePNG(P, {PNG_COLOR_TYPE_RGB, 8, false, true}); }, 5,
         EExpect::ColourAlpha, true, 0, rgbKeyed},
        {"PNG palette 8 applied", [&] { return MakePNG(P, {PNG_COLOR_TYPE_PALETTE}); }, 5, EExpect::Opaque, true, 0,
         indexed(8)},
        {"PNG palette 4 bits applied", [&] { return MakePNG(P, {PNG_COLOR_TYPE_PALETTE, 4}); }, 5, EExpect::Opaque,
         true, 0, indexed(4)},
        {"PNG palette with alphas", [&] { return MakePNG(P, png({PNG_COLOR_TYPE_PALETTE}, [](auto& o) {
                                          o.transparency = true;
                                      })); },
         5, EExpect::ColourAlpha, true, 0, paletteAlpha},
        {"PNG interlaced", [&] { return MakePNG(P, {PNG_COLOR_TYPE_RGB, 8, true}); }, 5, EExpect::Opaque, true},
        {"PNG damaged, the library's reason",
         [&] {
             Bytes b = MakePNG(P);
             // Counting from the end, IEND takes 12 bytes and the checksum of the chunk before it
             // 4, so the 20th byte falls in that chunk's data. Flipping all its bits guarantees a
             // change. The header is untouched, so the size is still known.
             b[b.size() - 20] ^= 0xFF;  // inside the image data chunk
             return b;
         },
         5, EExpect::Null, true, 0, nullptr, "a damaged PNG ("},
        // JPEG (lossy: compared within a tolerance; GetSize never answers for JPEG).
        {"JPEG JFIF colour", [] { return OurJPEG(Smooth()); }, 3, EExpect::Opaque, false, 12, &Smooth()},
        {"JPEG greyscale", [] { return cgfixture::MakeJPEG(Smooth(), {1}); }, 3, EExpect::Opaque, false, 12,
         smoothGrey},
        {"JPEG with Exif APP1 first", [] { return cgfixture::MakeJPEG(Smooth(), {3, false}); }, 3, EExpect::Opaque,
         false, 12, &Smooth()},
        {"JPEG Exif, upright", [] { return cgfixture::MakeJPEG(Smooth(), {3, false, 90, 1}); }, 3, EExpect::Opaque,
         false, 12, &Smooth()},
        {"JPEG Exif turned refused by name", [] { return cgfixture::MakeJPEG(Smooth(), {3, false, 90, 6}); }, 3,
         EExpect::Null, false, 0, nullptr, "Exif orientation (6)"},
        {"JPEG CMYK refused by name", [] { return cgfixture::MakeJPEG(Smooth(), {4}); }, 3, EExpect::Null, false, 0,
         nullptr, "a CMYK JPEG"},
        {"JPEG damaged, the library's reason",
         [] {
             Bytes b = OurJPEG(Smooth());
             // The cut stream is closed with FF D9, the end-of-image marker, so the file has a
             // proper ending but lacks data in between.
             b.resize(300);
             b.insert(b.end(), {0xFF, 0xD9});
             return b;
         },
         3, EExpect::Null, false, 0, nullptr, "JPEG"},
    };

    for (const SDecodeCase& c : cases) {
        // Adds the row's name to any failure below, including those raised inside Decode.
        SCOPED_TRACE(c.name);
        const Bytes bytes = c.make();
        // An empty result means the fixture failed, which for a row expecting null would otherwise
        // look like a correct refusal.
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(c.type, m_registry->DetectType(bytes.data(), static_cast<int32_t>(bytes.size())));

        // Starting from -1 shows that a GetSize that answers false really writes 0 and does not
        // just leave the outputs alone.
        int32_t w = -1, h = -1;
        const bool sized = m_registry->GetSize(bytes.data(), static_cast<int32_t>(bytes.size()), &w, &h);
        EXPECT_EQ(c.sizeKnown, sized);
        if (!sized) {
            EXPECT_EQ(0, w);
            EXPECT_EQ(0, h);
        }

        ICGSurface* s = Decode(bytes);
        if (c.expect == EExpect::Null) {
            EXPECT_EQ(nullptr, s);
            // Reached with a surface only when the expectation above has failed; released so that
            // the failure does not also leak.
            if (s) s->Release();
            // Every refusal says why; the table names what each must say.
            EXPECT_FALSE(decodecg::LastRefusal().empty());
            if (c.why) EXPECT_NE(std::string::npos, decodecg::LastRefusal().find(c.why)) << decodecg::LastRefusal();
            continue;
        }
        ASSERT_NE(nullptr, s) << decodecg::LastRefusal();
        // Rows that were refused come before this one, so this also shows that a successful decode
        // clears the earlier reason.
        EXPECT_EQ("", decodecg::LastRefusal());
        const SImage& source = c.source ? *c.source : Pattern();
        if (sized) {
            EXPECT_EQ(source.width, w);
            EXPECT_EQ(source.height, h);
        }
        ExpectPixels(s, source, c.expect, c.tolerance, c.name);
        // A count of 0 means the caller held the last reference: neither the registry nor a
        // decoder kept the surface.
        EXPECT_EQ(0, s->Release());
    }
}

// Runs a decoder on an exact-size heap copy (ASan reports any read past it) and checks that the
// input is left as it was.
ICGSurface* DecodeExact(ICGDecoder* (*maker)(), const Bytes& bytes, ISurfaceFactory* factory) {
    std::unique_ptr<unsigned char[]> copy(new unsigned char[bytes.size() ? bytes.size() : 1]);
    if (!bytes.empty()) std::memcpy(copy.get(), bytes.data(), bytes.size());
    // The decoder is made directly instead of through the registry, so a damaged file reaches it
    // whether or not its type could still be detected.
    ICGDecoder* decoder = maker();
    ICGSurface* s = decoder->Decode(copy.get(), static_cast<int32_t>(bytes.size()), factory);
    // Released before the surface is looked at, so a returned surface must not depend on the
    // decoder that made it.
    decoder->Release();
    EXPECT_TRUE(bytes.empty() || std::memcmp(copy.get(), bytes.data(), bytes.size()) == 0)
        << "decoder wrote to its input";
    return s;
}

// Big-endian, as PNG stores its numbers: 4096 becomes 00 00 10 00. There is no bounds check, so at
// + 3 must lie inside the buffer.
void PutBE32(Bytes& b, size_t at, uint32_t v) {
    b[at] = static_cast<uint8_t>(v >> 24);
    b[at + 1] = static_cast<uint8_t>(v >> 16);
    b[at + 2] = static_cast<uint8_t>(v >> 8);
    b[at + 3] = static_cast<uint8_t>(v);
}

// Little-endian, as BMP stores its numbers: 65536 becomes 00 00 01 00. The four bytes must already
// exist.
void PutLE32At(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A PNG whose header claims the given size, with a valid header CRC and no image data to match.
Bytes PNGClaiming(uint32_t width, uint32_t height) {
    Bytes png = cgfixture::MakePNG(Pattern(), {PNG_COLOR_TYPE_RGBA});
    PutBE32(png, 16, width);
    PutBE32(png, 20, height);
    // The checksum has to be written last because it covers the new sizes. After the 8-byte
    // signature and the 4-byte length, the chunk type starts at 12; the checksum spans 4 bytes of
    // type and 13 of header data, 17 in all, and is stored at 29. With a stale one the file could
    // be refused for its checksum and not for its size.
    PutBE32(png, 29, static_cast<uint32_t>(crc32(0, png.data() + 12, 17)));
    return png;
}

// Our JPEG with its frame header claiming the given size.
Bytes JPEGClaiming(uint16_t width, uint16_t height) {
    Bytes jpg = OurJPEG(Smooth());
    // Starts after the two-byte start marker and looks for FF C0, the baseline frame header. Two
    // length bytes and one precision byte follow the marker, so the height is at i + 5 and the
    // width at i + 7, high byte first.
    for (size_t i = 2; i + 9 < jpg.size(); ++i)
        if (jpg[i] == 0xFF && jpg[i + 1] == 0xC0) {
            jpg[i + 5] = static_cast<uint8_t>(height >> 8);
            jpg[i + 6] = static_cast<uint8_t>(height);
            jpg[i + 7] = static_cast<uint8_t>(width >> 8);
            jpg[i + 8] = static_cast<uint8_t>(width);
            return jpg;
        }
    ADD_FAILURE() << "no frame header";
    return jpg;
}

// A header followed by exactly the given bytes, with no footer, so that the pixel data ends where
// the file does.
Bytes TGARaw(int32_t w, int32_t h, int32_t depth, uint8_t type, std::initializer_list<uint8_t> tail) {
    Bytes b = cgfixture::MakeTGAHeader(w, h, depth, type, 0);
    for (const uint8_t v : tail) b.push_back(v);  // insert() of an empty list trips a gcc overread warning
    return b;
}

// Cuts each file at every length from 0 up to its shortest complete one and requires null each
// time. The decoders are called directly, on exact-size copies.
TEST_F(DecodeCGTest, TruncatedFilesGiveNullAtEveryLength) {
    common::CInterfacePtr<ISurfaceFactory> factory = surfacefactory::GetSurfaceFactory();
    using cgfixture::ETGAFooter;
    struct SFile {
        const char* name;
        ICGDecoder* (*maker)();
        Bytes bytes;
        // 0 stands for the full length of the file and is replaced before use.
        size_t complete;  // shortest length that still decodes
    };
    Bytes bmp24 = cgfixture::MakeBMP(Pattern());
    cgfixture::SBMPOptions mask{8, 16};
    mask.greyPalette = true;
    // Rows of 5 one-byte pixels are padded to 8, so the last 3 bytes of the file are padding and
    // it is complete without them.
    Bytes bmp8 = cgfixture::MakeBMP(Pattern(), mask);
    // The TGA files carry no footer, so their last byte is picture data and any shorter length
    // loses part of the picture.
    std::vector<SFile> files = {
        // The last row's padding is not needed.
        {"BMP 24", decodecg::CreateDecodeBMP, bmp24, bmp24.size() - 1},
        {"BMP 8", decodecg::CreateDecodeBMP, bmp8, bmp8.size() - 3},
        {"TGA 24 raw", decodecg::CreateDecodeTGA, cgfixture::MakeTGA(Pattern(), {24, 2, 0, false, ETGAFooter::None}),
         0},
        {"TGA 32 RLE", decodecg::CreateDecodeTGA, cgfixture::MakeTGA(Wide(), {32, 10, 0, true, ETGAFooter::None}), 0},
        {"PNG", decodecg::CreateDecodePNG, cgfixture::MakePNG(Pattern()), 0},
        {"PNG interlaced", decodecg::CreateDecodePNG, cgfixture::MakePNG(Pattern(), {PNG_COLOR_TYPE_RGBA, 8, true}), 0},
        {"JPEG", decodecg::CreateDecodeJPEG, OurJPEG(Smooth()), 0},
    };
    for (SFile& f : files) {
        SCOPED_TRACE(f.name);
        // For PNG and JPEG this asks for null even when just the last byte is gone, which lies in
        // the closing chunk or marker and not in the pixels.
        if (f.complete == 0) f.complete = f.bytes.size();
        // The whole file must decode first; otherwise null at the shorter lengths would prove
        // nothing.
        ICGSurface* whole = DecodeExact(f.maker, f.bytes, factory.Get());
        ASSERT_NE(nullptr, whole);
        whole->Release();
        for (size_t n = 0; n < f.complete; ++n) {
            Bytes cut(f.bytes.begin(), f.bytes.begin() + static_cast<ptrdiff_t>(n));
            ICGSurface* s = DecodeExact(f.maker, cut, factory.Get());
            EXPECT_EQ(nullptr, s) << "length " << n;
            if (s) s->Release();
        }
    }
    // A TGA cut inside its pixels but keeping its footer: the footer is not pixel data.
    Bytes tga = cgfixture::MakeTGA(Pattern());
    // The footer is 26 bytes, so removing 27 also takes the last byte of the last pixel. A new
    // footer is then added. A decoder that counted footer bytes as pixels would find the missing
    // byte there and accept the file.
    Bytes cut(tga.begin(), tga.end() - 27);
    cgfixture::AppendTGAFooter(cut, ETGAFooter::XFile);
    // The file still counts as a TGA, so the null below comes from the decoder and not from failed
    // detection.
    EXPECT_EQ(6, m_registry->DetectType(cut.data(), static_cast<int32_t>(cut.size())));
    EXPECT_EQ(nullptr, Decode(cut));
}

// Forwards to the real factory and counts the surfaces asked for.
class CCountingFactory : public common::NotifyRefCounter<ISurfaceFactory> {
public:
    ISurface* CreateSurface(int32_t w, int32_t h, int32_t bpp) override {
        // Counted before the surface is made, so a request that yields nothing is counted too.
        ++requests;
        // A depth other than 32 is passed on as a width of 0. The last two arguments choose colour
        // and alpha, which is how the three methods differ.
        return surfacefactory::NewSurface(bpp == 32 ? w : 0, h, true, true);
    }
    ISurface* CreateColourSurface(int32_t w, int32_t h, int32_t bpp) override {
        ++requests;
        return surfacefactory::NewSurface(bpp == 32 ? w : 0, h, true, false);
    }
    ISurface* CreateAlphaSurface(int32_t w, int32_t h) override {
        ++requests;
        return surfacefactory::NewSurface(w, h, false, true);
    }
    // Does nothing: the instance is a local variable of the test, so its lifetime ends with its
    // scope and not with a reference count.
    void Notify(int32_t) override {}
    int requests = 0;
};

// Feeds the decoders headers that claim far more than the data holds, or more than the limits
// allow, and checks through the counting factory that they are refused before a surface is
// requested.
TEST_F(DecodeCGTest, HostileHeadersGiveNullWithoutHugeAllocations) {
    CCountingFactory factory;
    auto bmp = [](int32_t w, int32_t h, int bpp, uint32_t coloursUsed) {
        // Starts from a valid 5 x 3 file of 24 bits and rewrites width, height, depth and palette
        // count in place. The pixel bytes stay those of the small picture, whatever the header now
        // claims. A negative width is stored as its two's complement.
        Bytes b = cgfixture::MakeBMP(Pattern());
        PutLE32At(b, 18, static_cast<uint32_t>(w));
        PutLE32At(b, 22, static_cast<uint32_t>(h));
        b[28] = static_cast<uint8_t>(bpp);
        PutLE32At(b, 46, coloursUsed);
        return b;
    };
    // Within the picture sides, but 64 packets cannot fill it.
    Bytes runs = cgfixture::MakeTGAHeader(16384, 16384, 32, 10, 0);
    // 0xFF is a run of 128 pixels followed by its four-byte value. 64 such packets give 8192
    // pixels, half of a single row of the 16384 claimed.
    for (int i = 0; i < 64; ++i) runs.insert(runs.end(), {0xFF, 1, 2, 3, 4});
    // Packets enough for every pixel of a picture past the bound of a decoded picture.
    Bytes fullRuns = cgfixture::MakeTGAHeader(8192, 8192, 32, 10, 0);
    // 8192 * 8192 / 128 = 524288 packets of 5 bytes: about 2.6 MB of file for 256 MiB of pixels.
    // Nothing is missing from the data, so the refusal has to come from the limit on the decoded
    // size.
    for (int i = 0; i < 8192 * 8192 / 128; ++i) fullRuns.insert(fullRuns.end(), {0xFF, 1, 2, 3, 4});
    // A picture wider than any texture.
    Bytes wide = cgfixture::MakeTGAHeader(16385, 1, 24, 2, 0);
    // All 16385 * 3 pixel bytes are present, so the width is the sole reason to refuse.
    wide.resize(wide.size() + 16385 * 3, 7);
    // A last image-data chunk stating far more than the file holds: not counted toward what the
    // stored rows may unpack to.
    Bytes stating = PNGClaiming(4096, 4096);
    stating.resize(stating.size() - 12);  // IEND
    // The length field reads 0x7FFFFFFF, while just 16 bytes follow. Were it believed, 2 GiB of
    // packed data would seem ample for the 64 MiB that 4096 x 4096 RGBA pixels need.
    stating.insert(stating.end(), {0x7F, 0xFF, 0xFF, 0xFF, 'I', 'D', 'A', 'T'});
    stating.resize(stating.size() + 16, 0);
    // A 52-byte header holds three masks; alpha bit fields want a fourth, and the file ends
    // inside it.
    Bytes fourthMask(69, 0);
    fourthMask[0] = 'B';
    fourthMask[1] = 'M';
    PutLE32At(fourthMask, 14, 52);
    PutLE32At(fourthMask, 18, 1);
    PutLE32At(fourthMask, 22, 1);
    fourthMask[26] = 1;
    fourthMask[28] = 32;
    // Compression 6 selects bit fields with an alpha mask, which makes the decoder look for the
    // fourth mask.
    PutLE32At(fourthMask, 30, 6);
    // The three masks at 54, 58 and 62 end at offset 66, where the 52-byte header ends too (14 +
    // 52). A fourth would take offsets 66 to 69, but the file's last byte is at 68.
    PutLE32At(fourthMask, 54, 0x00FF0000);
    PutLE32At(fourthMask, 58, 0x0000FF00);
    PutLE32At(fourthMask, 62, 0x000000FF);
    struct SHostile {
        const char* name;
        ICGDecoder* (*maker)();
        Bytes bytes;
        // The short run-length rows need this. In a 2 x 1 picture of 24 bits, 0x81 is a run of two
        // whose value needs 3 bytes and finds 2; 0x01 is two literal pixels needing 6 bytes and
        // finding 5; 0x82 is a run of three where two pixels remain. In the 4 x 1 picture 0x81
        // fills two pixels and the data stops.
        bool tinySurface = false;  // found bad only while copying: a small surface is allowed
    } cases[] = {
        {"BMP w*h*4 overflows 32 bits", decodecg::CreateDecodeBMP, bmp(0x7FFFFFFF, 0x7FFFFFFF, 32, 0)},
        {"BMP 65536 x 65536", decodecg::CreateDecodeBMP, bmp(65536, 65536, 24, 0)},
        {"BMP 1 x 2^30 rows", decodecg::CreateDecodeBMP, bmp(1, 1 << 30, 24, 0)},
        {"BMP 8000 x 8000 from 100 bytes", decodecg::CreateDecodeBMP, bmp(8000, 8000, 24, 0)},
        {"BMP palette count 2^32-1", decodecg::CreateDecodeBMP, bmp(5, 3, 8, 0xFFFFFFFF)},
        {"BMP negative width", decodecg::CreateDecodeBMP, bmp(-5, 3, 24, 0)},
        {"BMP zero height", decodecg::CreateDecodeBMP, bmp(5, 0, 24, 0)},
        {"BMP ending inside its fourth colour mask", decodecg::CreateDecodeBMP, fourthMask},
        {"TGA raw 65535 x 65535", decodecg::CreateDecodeTGA, TGARaw(65535, 65535, 32, 2, {1, 2, 3, 4, 5, 6, 7, 8})},
        {"TGA RLE 16384 x 16384 from 64 packets", decodecg::CreateDecodeTGA, runs},
        {"TGA RLE 8192 x 8192, every packet there", decodecg::CreateDecodeTGA, fullRuns},
        {"TGA raw 16385 x 1, every pixel there", decodecg::CreateDecodeTGA, wide},
        {"PNG whose last chunk states 2 GiB", decodecg::CreateDecodePNG, stating},
        {"TGA zero width", decodecg::CreateDecodeTGA, TGARaw(0, 1, 24, 2, {1, 2, 3})},
        {"TGA RLE run value crosses the end", decodecg::CreateDecodeTGA, TGARaw(2, 1, 24, 10, {0x81, 1, 2}), true},
        {"TGA RLE literal crosses the end", decodecg::CreateDecodeTGA, TGARaw(2, 1, 24, 10, {0x01, 1, 2, 3, 4, 5}),
         true},
        {"TGA RLE packet past the last pixel", decodecg::CreateDecodeTGA,
         TGARaw(2, 1, 24, 10, {0x82, 1, 2, 3, 0, 0, 0, 0, 0, 0}), true},
        {"TGA RLE data ends before the last pixel", decodecg::CreateDecodeTGA, TGARaw(4, 1, 24, 10, {0x81, 1, 2, 3}),
         true},
        {"PNG claiming 50000 x 50000", decodecg::CreateDecodePNG, PNGClaiming(50000, 50000)},
        {"PNG claiming 16000 x 16000", decodecg::CreateDecodePNG, PNGClaiming(16000, 16000)},
        {"PNG claiming 0 x 3", decodecg::CreateDecodePNG, PNGClaiming(0, 3)},
        {"PNG with a damaged CRC", decodecg::CreateDecodePNG,
         [] {
             // Built on the spot by calling the lambda, because this table stores bytes and not
             // functions as the decoder table does.
             Bytes b = cgfixture::MakePNG(Pattern());
             b[b.size() - 20] ^= 0xFF;  // inside the image data chunk
             return b;
         }(),
         true},
        {"JPEG claiming 60000 x 60000", decodecg::CreateDecodeJPEG, JPEGClaiming(60000, 60000)},
        {"JPEG claiming 16000 x 16000", decodecg::CreateDecodeJPEG, JPEGClaiming(16000, 16000)},
        {"JPEG claiming 0 rows", decodecg::CreateDecodeJPEG, JPEGClaiming(40, 0)},
    };
    for (const SHostile& c : cases) {
        SCOPED_TRACE(c.name);
        // The factory is shared by the whole table, so the count starts again for each row.
        factory.requests = 0;
        ICGSurface* s = DecodeExact(c.maker, c.bytes, &factory);
        EXPECT_EQ(nullptr, s);
        if (!c.tinySurface) {
            EXPECT_EQ(0, factory.requests) << "a surface was made for an image the data cannot hold";
        }
        if (s) s->Release();
    }
}

// Null and non-positive arguments must give a plain refusal, as must a missing factory; the last
// part checks the registry global across teardown.
TEST_F(DecodeCGTest, NullArgumentsAndMissingFactory) {
    const Bytes png = cgfixture::MakePNG(Pattern());
    const int32_t n = static_cast<int32_t>(png.size());
    EXPECT_EQ(nullptr, m_registry->Decode(nullptr, 10));
    EXPECT_EQ(nullptr, m_registry->Decode(png.data(), 0));
    EXPECT_EQ(nullptr, m_registry->Decode(png.data(), -5));
    EXPECT_EQ(-1, m_registry->DetectType(nullptr, 100));
    // The PNG itself is valid, so false here is the answer to the null output pointers.
    EXPECT_FALSE(m_registry->GetSize(png.data(), n, nullptr, nullptr));
    for (auto maker : {decodecg::CreateDecodeBMP, decodecg::CreateDecodeTGA, decodecg::CreateDecodePNG,
                       decodecg::CreateDecodeJPEG}) {
        ICGDecoder* d = maker();
        EXPECT_EQ(nullptr, d->Decode(png.data(), n, nullptr));
        // The maker returns a decoder with one reference, and the refused Decode must not have
        // added another.
        EXPECT_EQ(0, d->Release());
    }
    // A registry made before the surface factory exists has none to hand out.
    m_registry.Reset();
    // The factory goes before the new registry is made. In the other order the registry would be
    // created while a factory still exists, and the missing-factory case would not be tested.
    surfacefactory::ReleaseSurfaceFactory();
    decodecg::CreateDecodeCG();
    m_registry = decodecg::GetDecodeCG();
    // The same bytes are a valid picture, so null can only mean that there was no factory to make
    // a surface with.
    EXPECT_EQ(nullptr, m_registry->Decode(png.data(), n));
    // After teardown the global is empty.
    decodecg::ReleaseDecodeCG();
    // m_registry still holds a registry at this point, so this checks that the global pointer was
    // cleared, not that the object is gone.
    EXPECT_TRUE(decodecg::GetDecodeCG().IsNull());
}

// Decoders keep no shared state: the same input decoded on several threads gives the same
// pixels (TSan or ASan would flag shared writes).
TEST_F(DecodeCGTest, ConcurrentDecodesOfOneBuffer) {
    const Bytes files[] = {cgfixture::MakePNG(Smooth()), OurJPEG(Smooth()), cgfixture::MakeTGA(Smooth(), {32, 10}),
                           cgfixture::MakeBMP(Smooth())};
    for (const Bytes& f : files) {
        // Sized before the threads start, one slot for each, so the addresses handed out stay
        // valid and no two threads write to the same vector.
        std::vector<std::vector<uint8_t>> results(4);
        std::vector<std::thread> threads;
        for (auto& r : results)
            threads.emplace_back([&, out = &r] {
                // Several rounds make it likelier that decodes on different threads overlap. They
                // share the registry and the input buffer.
                for (int i = 0; i < 5; ++i) {
                    ICGSurface* s = m_registry->Decode(f.data(), static_cast<int32_t>(f.size()));
                    // No test assertion is made on the worker thread; a decode that fails in the
                    // first round leaves the slot empty, and the checks after the join see that.
                    if (!s) return;
                    // Copies stride * height bytes in one block, starting at the first pixel, so
                    // the rows must lie one after another from there. The copy has to be made
                    // before the surface is released.
                    out->assign(s->GetPixelAddress(0, 0), s->GetPixelAddress(0, 0) + s->GetStride() * s->GetHeight());
                    s->Release();
                }
            });
        // The results are read after all four threads have ended, so the comparison needs no lock.
        for (auto& t : threads) t.join();
        // Without this check, four failed decodes would compare equal as four empty vectors and
        // pass.
        ASSERT_FALSE(results[0].empty());
        for (const auto& r : results) EXPECT_EQ(results[0], r);
    }
}

}  // namespace
