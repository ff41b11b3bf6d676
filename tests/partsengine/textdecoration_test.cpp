// The text decoration's three record forms: the 48-byte save-image record, the activity text and
// the activity data.
#include "partsengine/sprites/text/textdecoration.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/common/codepage.h"
#include "tests/partsengine/partsfixture.h"

namespace {

using namespace partsengine;

// Reads a saved record as 32-bit words in the machine's own byte order. The division drops a tail
// shorter than four bytes, so the copy never runs past the input.
std::vector<int32_t> Words(const std::vector<uint8_t>& bytes) {
    std::vector<int32_t> out(bytes.size() / 4);
    std::memcpy(out.data(), bytes.data(), out.size() * 4);
    return out;
}

// Red first and alpha last, whatever order the record keeps, so one comparison covers all four
// channels.
std::vector<int32_t> Colour(const common::SColor& c) { return {c.r, c.g, c.b, c.a}; }

TEST(TextDecorationTest, RecordStoresColoursBlueFirstAndLoadsBack) {
    CTextDecoration d;
    // The arguments run font type, size, colour as red, green, blue, weight, edge, then the edge
    // colour in the same order. Every channel differs, so a swapped pair shows up.
    d.property.ConstructFromValues(257, 24, 10, 20, 30, 1.5f, 2.5f, 40, 50, 60);
    d.characterSpacing = -2;
    d.lineSpacing = 7;
    fileimage::CFileImageMaker out;
    d.Save(out);
    ASSERT_EQ(out.GetSize(), kTextDecorationRecordSize);
    const std::vector<int32_t> words = Words(out.GetData());
    // The two floats are stored as their raw bits, so their bit patterns are copied into integers
    // to stand among the other words.
    int32_t weight = 0, edge = 0;
    std::memcpy(&weight, &d.property.weight, 4);
    std::memcpy(&edge, &d.property.edge, 4);
    // Twelve words of four bytes make the 48. Neither colour's alpha is among them, yet a loaded
    // colour comes back with alpha 255.
    EXPECT_EQ(words, (std::vector<int32_t>{257, 24, 30, 20, 10, weight, edge, 60, 50, 40, -2, 7}));

    CTextDecoration back;
    fileimage::CFileImageAnalyser in(out.GetData());
    ASSERT_TRUE(back.Load(in));
    EXPECT_TRUE(in.IsEnd());
    EXPECT_EQ(back, d);
    EXPECT_EQ(Colour(back.property.colour), (std::vector<int32_t>{10, 20, 30, 255}));

    // Colours out of range are clamped, never refused; one byte short fails and changes nothing.
    std::vector<uint8_t> bytes = out.GetData();
    const int32_t big = 300, negative = -9;
    // Byte 8 is word 2, the text colour's blue, so 300 becomes 255. Byte 36 is word 9, the edge
    // colour's red, so -9 becomes 0.
    std::memcpy(bytes.data() + 8, &big, 4);
    std::memcpy(bytes.data() + 36, &negative, 4);
    fileimage::CFileImageAnalyser clamped(bytes);
    ASSERT_TRUE(back.Load(clamped));
    EXPECT_EQ(Colour(back.property.colour), (std::vector<int32_t>{10, 20, 255, 255}));
    EXPECT_EQ(Colour(back.property.edgeColour), (std::vector<int32_t>{0, 50, 60, 255}));
    bytes.resize(47);
    const CTextDecoration before = back;
    fileimage::CFileImageAnalyser shortRecord(bytes);
    EXPECT_FALSE(back.Load(shortRecord));
    EXPECT_EQ(back, before);
}

TEST(TextDecorationTest, DumpOfTheDefault) {
    std::string text;
    ASSERT_TRUE(CTextDecoration().WriteText("*\t", text));
    // The literal is converted to code page 932 because the dump is compared byte for byte.
    const std::string expected = common::Cp932(
        "*\tフォントタイプ = 0\r\n"
        "*\tフォントサイズ = 16\r\n"
        "*\tフォント色 = [255, 255, 255]\r\n"
        "*\tフォント太さ = 0.000000\r\n"
        "*\tフォント縁取り = 0.000000\r\n"
        "*\tフォント縁取り色 = [0, 0, 0]\r\n"
        "*\t字間隔 = 0\r\n"
        "*\t行間隔 = 0\r\n");
    EXPECT_EQ(text, expected);
}

class TextDecorationEXTest : public partstest::PartsFixture {};

TEST_F(TextDecorationEXTest, EveryKeyIsReadAndColoursClamped) {
    CTextDecoration d;
    ASSERT_TRUE(d.LoadFromEX(Activity("decorationClamped")));
    EXPECT_EQ(d.property.fontType, 257);
    EXPECT_EQ(d.property.size, 24);
    EXPECT_EQ(Colour(d.property.colour), (std::vector<int32_t>{255, 0, 128, 255}));
    // 1.5 and 2.25 are exact in binary, so plain equality holds for these floats.
    EXPECT_EQ(d.property.weight, 1.5f);
    EXPECT_EQ(d.property.edge, 2.25f);
    EXPECT_EQ(Colour(d.property.edgeColour), (std::vector<int32_t>{1, 2, 0, 255}));  // a missing element is 0
    EXPECT_EQ(d.characterSpacing, -3);
    EXPECT_EQ(d.lineSpacing, 6);

    // Keys missing (a tree without them, or no tree): zeros and black, not the defaults.
    for (const auto& reader : {Activity("decorationUnrelated"), common::CEXTreeReader()}) {
        // Starts from the filled decoration, so a value left untouched by a missing key would
        // break the comparison with zero.
        CTextDecoration e = d;
        ASSERT_TRUE(e.LoadFromEX(reader));
        CTextDecoration zero;
        // Zeros must be set by hand, since a default decoration has size 16 and white text. Its
        // two spacings are already 0.
        zero.property.ConstructFromValues(0, 0, 0, 0, 0, 0.0f, 0.0f, 0, 0, 0);
        EXPECT_EQ(e, zero);
        EXPECT_EQ(Colour(e.property.colour), (std::vector<int32_t>{0, 0, 0, 255}));
    }
}

}  // namespace
