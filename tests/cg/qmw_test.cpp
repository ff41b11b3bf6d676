// QMW: files made by our writer (JPEG encoder + zlib + the scramble key), damaged variants, and
// the promise that the caller's bytes are never written.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include "cg/decodecg/cgsurface.h"
#include "cg/decodecg/decodecg.h"
#include "cg/decodecg/decodeqmw.h"
#include "cg/graph/surface.h"
#include "foundation/common/formatconstants.h"
#include "foundation/common/interfaceptr.h"
#include "tools/cgpack/cgpack.h"

namespace {

using cgpack::Image;

// The bytes on pages mapped read-only, ending exactly at the end of the mapping: a write to the
// input faults, and so does any read past its end.
class ReadOnlyBuffer {
public:
    // The pages are filled while they are still writable and protected afterwards, so the copy has
    // to come before both mprotect calls. An empty vector leaves the data pointer at the start of
    // the guard page, where reading even one byte faults.
    explicit ReadOnlyBuffer(const std::vector<uint8_t>& bytes) : m_size(bytes.size()) {
        const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        // Rounds the size up to whole pages and adds one more for the guard. With 4096-byte pages,
        // 5000 bytes give 8192 + 4096 = 12288; the data then starts at 12288 - 4096 - 5000 = 3192
        // and its last byte is 8191, right before the guard page.
        m_length = (bytes.size() + page - 1) / page * page + page;
        void* p = mmap(nullptr, m_length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) std::abort();
        m_map = static_cast<uint8_t*>(p);
        // The last page is a guard.
        m_data = m_map + (m_length - page) - bytes.size();
        if (!bytes.empty()) std::memcpy(m_data, bytes.data(), bytes.size());
        mprotect(m_map, m_length - page, PROT_READ);
        mprotect(m_map + m_length - page, page, PROT_NONE);
    }
    ~ReadOnlyBuffer() { munmap(m_map, m_length); }
    const uint8_t* Data() const { return m_data; }
    int32_t Size() const { return static_cast<int32_t>(m_size); }

private:
    size_t m_size, m_length;
    uint8_t* m_map;
    uint8_t* m_data;
};

void SetField(std::vector<uint8_t>& f, size_t at, int32_t v) { std::memcpy(f.data() + at, &v, 4); }
int32_t Field(const std::vector<uint8_t>& f, size_t at) {
    int32_t v;
    std::memcpy(&v, f.data() + at, 4);
    return v;
}

class QMWTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The factory is shared by the whole process and is left in place afterwards; testing for
        // it first lets this suite run before or after another one that creates it.
        if (surfacefactory::GetSurfaceFactory().IsNull()) surfacefactory::CreateSurfaceFactory();
    }

    static common::CInterfacePtr<ICGSurface> Decode(const std::vector<uint8_t>& file) {
        // The buffer is unmapped when this function returns, while the surface lives on in the
        // caller. A surface that pointed into the input instead of holding its own pixels would
        // fault at the first pixel comparison.
        ReadOnlyBuffer buf(file);
        common::CInterfacePtr<ISurfaceFactory> factory = surfacefactory::GetSurfaceFactory();
        common::CInterfacePtr<ICGDecoder> decoder(decodecg::CreateDecodeQMW());
        return common::CInterfacePtr<ICGSurface>(decoder->Decode(buf.Data(), buf.Size(), factory.Get()));
    }

    // The file and, for checking, the colour its JPEG decodes to on its own.
    static std::vector<uint8_t> Write(const Image& image, common::CInterfacePtr<ICGSurface>* jpeg = nullptr) {
        cgpack::QMWParts parts;
        EXPECT_TRUE(cgpack::MakeQMWParts(image, parts));
        // JPEG loses detail, so the source pixels cannot serve as the expected colour; the plain
        // JPEG decoder's output for the same bytes does. An empty JPEG part leaves the pointer
        // null, which ExpectImage takes as zero colour.
        if (jpeg && !parts.jpeg.empty()) {
            common::CInterfacePtr<ICGDecoder> decoder(decodecg::CreateDecodeJPEG());
            jpeg->Attach(decoder->Decode(parts.jpeg.data(), static_cast<int32_t>(parts.jpeg.size()),
                                         surfacefactory::GetSurfaceFactory().Get()));
            EXPECT_TRUE(jpeg->IsValid());
        }
        return cgpack::BuildQMW(parts);
    }

    // Colour exactly as the JPEG decodes (or the factory's zero without one), alpha exact.
    static void ExpectImage(const Image& image, ICGSurface* s, ICGSurface* jpeg, const std::string& what) {
        ASSERT_NE(s, nullptr) << what;
        ASSERT_EQ(s->GetWidth(), image.width) << what;
        ASSERT_EQ(s->GetHeight(), image.height) << what;
        EXPECT_EQ(s->HasColour(), image.hasColour) << what;
        EXPECT_EQ(s->HasAlpha(), image.hasAlpha) << what;
        EXPECT_EQ(s->GetOffsetX(), 0);
        EXPECT_EQ(s->GetOffsetY(), 0);
        for (int32_t y = 0; y < image.height; ++y)
            for (int32_t x = 0; x < image.width; ++x) {
                const uint8_t* got = s->GetPixelAddress(x, y);
                ASSERT_EQ(got[3], image.hasAlpha ? image.Pixel(x, y)[3] : 255) << what << " alpha at " << x << "," << y;
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(got[c], jpeg ? jpeg->GetPixelAddress(x, y)[c] : 0)
                        << what << " at " << x << "," << y << " channel " << c;
            }
    }
};

}  // namespace

TEST_F(QMWTest, WrittenFilesDecode) {
    struct Case {
        int32_t w, h;
        bool colour, alpha;
    } cases[] = {
        {64, 48, true, true}, {33, 17, true, true}, {40, 24, true, false}, {19, 7, false, true}, {1, 1, true, true}};
    for (const auto& c : cases) {
        const Image image = cgpack::MakeTestImage(c.w, c.h, c.colour, c.alpha, 4);
        const std::string what =
            std::to_string(c.w) + "x" + std::to_string(c.h) + (c.colour ? " colour" : "") + (c.alpha ? " alpha" : "");
        common::CInterfacePtr<ICGSurface> jpeg;
        auto s = Decode(Write(image, &jpeg));
        ExpectImage(image, s.Get(), jpeg.Get(), what);
    }
}

TEST_F(QMWTest, PartsAreStoredScrambled) {
    const Image image = cgpack::MakeTestImage(16, 16);
    cgpack::QMWParts parts;
    ASSERT_TRUE(cgpack::MakeQMWParts(image, parts));
    const auto file = cgpack::BuildQMW(parts);
    const int32_t colourAt = Field(file, 20), colourSize = Field(file, 24);
    const int32_t alphaAt = Field(file, 28);
    ASSERT_EQ(colourSize, static_cast<int32_t>(parts.jpeg.size()));
    // The key covers the first 16 bytes of each part, and the loop runs on to 24 to show that
    // bytes 16 to 23 are stored as they are. Both parts start again at key byte 0.
    for (int i = 0; i < 24; ++i) {
        const uint8_t key = i < 16 ? formatconst::kQMWScrambleKey[i] : 0;
        EXPECT_EQ(file[colourAt + i], parts.jpeg[i] ^ key) << i;
        EXPECT_EQ(file[alphaAt + i], parts.alphaZlib[i] ^ key) << i;
    }
    std::vector<uint8_t> bytes(20, 0xA5);
    // A length below 16 limits the scrambling: with 5, byte 4 changes and byte 5 stays. XOR with
    // the same key undoes itself, so the second call with 5 restores 0xA5, and lengths 0 and -3
    // must change nothing.
    decodecg::ScrambleLeadingBytes(bytes.data(), 5);
    EXPECT_EQ(bytes[4], 0xA5 ^ formatconst::kQMWScrambleKey[4]);
    EXPECT_EQ(bytes[5], 0xA5);
    decodecg::ScrambleLeadingBytes(bytes.data(), 5);
    decodecg::ScrambleLeadingBytes(bytes.data(), 0);
    decodecg::ScrambleLeadingBytes(bytes.data(), -3);
    EXPECT_EQ(bytes, std::vector<uint8_t>(20, 0xA5));
}

TEST_F(QMWTest, RegistryFindsAndSizesQMW) {
    decodecg::CreateDecodeCG();
    common::CInterfacePtr<IDecodeCG2> registry = decodecg::GetDecodeCG();
    ASSERT_TRUE(registry.IsValid());
    const Image image = cgpack::MakeTestImage(50, 30);
    common::CInterfacePtr<ICGSurface> jpeg;
    const auto file = Write(image, &jpeg);
    ReadOnlyBuffer buf(file);
    EXPECT_EQ(registry->DetectType(buf.Data(), buf.Size()), decodecg::kTypeQMW);
    common::CInterfacePtr<ICGSurface> s(registry->Decode(buf.Data(), buf.Size()));
    ExpectImage(image, s.Get(), jpeg.Get(), "registry");
    int32_t w = 0, h = 0;
    // Width sits at offset 12 and height at 16, so the height ends with byte 19. Twenty bytes are
    // therefore enough for a size query, while 19 cut into the height and must fail.
    ReadOnlyBuffer head(std::vector<uint8_t>(file.begin(), file.begin() + 20));
    EXPECT_TRUE(registry->GetSize(head.Data(), head.Size(), &w, &h));
    EXPECT_EQ(w, 50);
    EXPECT_EQ(h, 30);
    ReadOnlyBuffer shortHead(std::vector<uint8_t>(file.begin(), file.begin() + 19));
    EXPECT_FALSE(registry->GetSize(shortHead.Data(), shortHead.Size(), &w, &h));
    decodecg::ReleaseDecodeCG();
}

TEST_F(QMWTest, HeaderSizeOtherThanTheJPEGsGivesAlphaOnly) {
    const Image image = cgpack::MakeTestImage(20, 10);
    cgpack::QMWParts parts;
    ASSERT_TRUE(cgpack::MakeQMWParts(image, parts));
    // A 10x20 header around a 20x10 JPEG: the alpha (same byte count) still fits.
    parts.width = 10;
    parts.height = 20;
    auto s = Decode(cgpack::BuildQMW(parts));
    ASSERT_TRUE(s.IsValid());
    EXPECT_EQ(s->GetWidth(), 10);
    EXPECT_EQ(s->GetHeight(), 20);
    EXPECT_TRUE(s->HasColour());
    // Alpha is matched by its running index, not by position, as both shapes hold 200 values.
    // Index 15 is (15, 0) in the 20-wide source and (5, 1) in the 10-wide surface. Colour stays
    // zero because the JPEG's size does not match the header, though HasColour is still true.
    for (int32_t i = 0; i < 200; ++i) {
        const uint8_t* p = s->GetPixelAddress(i % 10, i / 10);
        ASSERT_EQ(p[0] | p[1] | p[2], 0) << i;
        ASSERT_EQ(p[3], image.rgba[static_cast<size_t>(i) * 4 + 3]) << i;
    }
}

TEST_F(QMWTest, BadFilesGiveNull) {
    const Image image = cgpack::MakeTestImage(24, 16);
    const auto good = Write(image);
    // Without this check the cases below would pass even if the decoder rejected everything.
    ASSERT_TRUE(Decode(good).IsValid());
    const int32_t size = static_cast<int32_t>(good.size());

    // Header fields to overwrite (a second field where the case needs one).
    struct Case {
        const char* what;
        size_t at;
        int32_t value;
        size_t at2 = 0;
        int32_t value2 = 0;
    } fields[] = {
        {"version 2", 4, 2},
        {"version 0", 4, 0},
        {"colour part larger than the file", 24, size},
        {"colour part ending one byte late", 24, size - 40 + 1},
        {"alpha part larger than the file", 32, 0x7FFFFFFF},
        {"colour offset past the end", 20, size},
        {"negative alpha offset", 28, -1},
        {"alpha unpacked size not width * height", 36, 24 * 16 - 1},
        {"alpha unpacked size larger", 36, 24 * 16 * 2},
        {"huge width", 12, 0x7FFFFFFF},
        {"negative height", 16, -16},
        {"width * height overflowing 32 bits", 12, 65536 * 4, 16, 65536},
        {"both parts absent", 24, 0, 32, 0},
    };
    // Each case damages a fresh copy, so the changes do not add up. In the overflow case 262144 *
    // 65536 is 2^34, which wraps to 0 in 32 bits and would hide the real size. A second offset of
    // 0 means that there is no second field.
    for (const auto& c : fields) {
        auto file = good;
        SetField(file, c.at, c.value);
        if (c.at2) SetField(file, c.at2, c.value2);
        EXPECT_TRUE(Decode(file).IsNull()) << c.what;
    }
    {
        auto file = good;
        // The byte is flipped in its scrambled form, and since XOR can be done in any order the
        // flip survives unscrambling: 0xD8 reaches the JPEG decoder as 0x27.
        file[Field(good, 20) + 1] ^= 0xFF;  // the JPEG's start-of-image marker
        EXPECT_TRUE(Decode(file).IsNull()) << "damaged JPEG";
    }
    {
        auto file = good;
        file.back() ^= 0x01;  // the alpha stream's checksum
        EXPECT_TRUE(Decode(file).IsNull()) << "damaged alpha";
    }
    // Starts with the empty file and ends one byte short of the whole. The alpha stream ends on
    // the file's last byte, so even the longest cut loses part of its checksum.
    for (size_t n = 0; n < good.size(); ++n) {
        std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_TRUE(Decode(cut).IsNull()) << "cut to " << n;
    }
    common::CInterfacePtr<ICGDecoder> decoder(decodecg::CreateDecodeQMW());
    EXPECT_EQ(decoder->Decode(good.data(), size, nullptr), nullptr);
}
