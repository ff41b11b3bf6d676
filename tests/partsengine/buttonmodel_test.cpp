// The button model: defaults and state names, the caption's measured block, the save-image
// record (both text-position widths, cut at every field) and the activity lines read back.
#include "partsengine/widgets/buttonmodel.h"

#include <gtest/gtest.h>

#include "exfile/exloader.h"
#include "foundation/common/codepage.h"
#include "tests/partsengine/textfixture.h"

namespace {

using namespace partsengine;

class ButtonModelTest : public partstest::TextFixture {};

// Every property is set away from its default, so one that is dropped on saving or reading shows
// up as a difference. The colours 300 and -5 lie outside a byte, and the text has a line break and
// quotes that must be escaped in the activity lines.
CGUIButtonModel Full() {
    CGUIButtonModel m;
    m.SetSize(120, 44);
    m.SetEnabled(false);
    m.SetColour(10, 300, -5);
    auto p = partstest::PackStyle(20, 1, 2, 3);
    p.weight = 1.5f;
    p.edge = 2.0f;
    p.edgeColour = {4, 5, 6, 255};
    m.SetTextProperty(p);
    m.SetCGName(common::Cp932("釦"));
    m.SetFlatName("flat");
    m.SetText(common::Cp932("押す\n\"表\""));
    m.SetTextPosition(9);
    m.SetCharacterSpacing(-2);
    m.SetLineSpacing(7);
    return m;
}

void ExpectSame(const CGUIButtonModel& a, const CGUIButtonModel& b) {
    EXPECT_EQ(a.GetWidth(), b.GetWidth());
    EXPECT_EQ(a.GetHeight(), b.GetHeight());
    EXPECT_EQ(a.IsEnabled(), b.IsEnabled());
    // The extra parentheses are needed: the commas inside the braces would otherwise split the
    // macro's arguments.
    EXPECT_EQ((std::array{a.GetRed(), a.GetGreen(), a.GetBlue()}), (std::array{b.GetRed(), b.GetGreen(), b.GetBlue()}));
    EXPECT_TRUE(a.GetTextProperty() == b.GetTextProperty());
    EXPECT_EQ(a.GetCGName(), b.GetCGName());
    // State names are made from the CG name, so one look stands for them here.
    EXPECT_EQ(a.GetStateCGName(kLookDisabled), b.GetStateCGName(kLookDisabled));
    EXPECT_EQ(a.GetFlatName(), b.GetFlatName());
    EXPECT_EQ(a.GetText(), b.GetText());
    EXPECT_EQ(a.GetTextPosition(), b.GetTextPosition());
    EXPECT_EQ(a.GetCharacterSpacing(), b.GetCharacterSpacing());
    EXPECT_EQ(a.GetLineSpacing(), b.GetLineSpacing());
}

TEST_F(ButtonModelTest, DefaultsAndStateNames) {
    CGUIButtonModel m;
    EXPECT_EQ(m.GetWidth(), 200);
    EXPECT_EQ(m.GetHeight(), 30);
    EXPECT_TRUE(m.IsEnabled());
    EXPECT_EQ(m.GetRed(), 200);
    EXPECT_EQ(m.GetTextPosition(), 5);
    EXPECT_EQ(m.GetTextProperty().size, 16);
    EXPECT_EQ(m.GetTextProperty().colour.r, 0);
    EXPECT_EQ(m.GetTextProperty().colour.a, 255);
    EXPECT_TRUE(m.IsChanged());

    // With the mark cleared, setting values equal to the present ones must not raise it again; 200
    // x 30 and the empty CG name are the defaults.
    m.SetChanged(false);
    m.SetSize(200, 30);
    m.SetCGName("");
    m.SetTextProperty(m.GetTextProperty());
    EXPECT_FALSE(m.IsChanged());
    m.SetCGName("b");
    EXPECT_TRUE(m.IsChanged());
    // The order follows the look constants, since the loop uses the index as the look.
    const char* suffixes[] = {"b／通常", "b／オン", "b／ダウン", "b／無効"};
    for (int32_t i = 0; i < kLookCount; ++i) EXPECT_EQ(m.GetStateCGName(i), common::Cp932(suffixes[i]));
    m.SetFlatName("f");
    EXPECT_EQ(m.GetStateFlatName(kLookOnCursor), common::Cp932("f／オン"));
    // Without a base name the state name is empty too, not a bare suffix that would be looked up
    // as a CG.
    m.SetCGName("");
    m.SetFlatName("");
    for (int32_t i = 0; i < kLookCount; ++i) {
        EXPECT_TRUE(m.GetStateCGName(i).empty());
        EXPECT_TRUE(m.GetStateFlatName(i).empty());
    }
}

// Character spacing counts between characters only: "ab" at size 20 with spacing 2 is 10 + 2 + 10
// = 22. The width is that of the widest line, and the empty text measures 0 x 0.
TEST_F(ButtonModelTest, TextBlockMeasuresLinesAndSpacing) {
    struct SCase {
        const char* utf8;
        int32_t size, spacing, lineSpacing;
        float weight;
        int32_t w, h;
    };
    // Pack font: a single-byte character is size / 2 wide, a double-byte one size.
    const SCase cases[] = {
        {"", 20, 3, 3, 0, 0, 0},
        {"ab", 20, 0, 0, 0, 20, 20},
        {"ab", 20, 2, 0, 0, 22, 20},
        {"aあ", 20, 0, 0, 0, 30, 20},
        {"a\nab", 20, 0, 4, 0, 20, 40},
        {"ab\nab", 16, 0, 4, 0, 0, 32},    // no size-16 glyphs: widths 0, the documented height
        {"a", 20, 0, 0, 1.2f, 14, 24},     // bold weight: 2 pixels more on each side of the line
        {"a\nb\nc", 10, 0, -3, 0, 5, 27},  // n lines: n heights and (n - 2) spacings
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        auto p = partstest::PackStyle(c.size);
        p.weight = c.weight;
        // Starting from -1 shows whether both results are written even when they are 0.
        int32_t w = -1, h = -1;
        MeasureTextBlock(common::Cp932(c.utf8), p, c.spacing, c.lineSpacing, &w, &h);
        // At size 16 only the height is compared. It comes from the size and not from the glyphs:
        // 2 * 16 = 32.
        if (c.size != 16) {
            EXPECT_EQ(w, c.w);
        }
        EXPECT_EQ(h, c.h);
    }
}

TEST_F(ButtonModelTest, TextBlockOfExtremeValuesSaturates) {
    textsurface::CTextSurfaceProperty p;
    // Size and weight both push the height below the 32-bit range, and the result has to stop at
    // the lowest value instead of wrapping to a positive one.
    p.size = INT32_MIN + 1;
    p.weight = -1e30f;
    int32_t w = 0, h = 0;
    MeasureTextBlock("a", p, 0, 0, &w, &h);
    EXPECT_EQ(h, INT32_MIN);
    p.size = INT32_MAX;
    p.weight = 1e30f;
    // Three lines add three heights and one spacing, each already INT32_MAX, so the sum has to be
    // held at the top.
    MeasureTextBlock("a\na\na", p, INT32_MAX, INT32_MAX, &w, &h);
    EXPECT_EQ(h, INT32_MAX);
}

TEST_F(ButtonModelTest, SaveImageRoundTripsAndCutRecordsFail) {
    const auto full = Full();
    fileimage::CFileImageMaker out;
    ASSERT_TRUE(full.SaveImage(out));
    const auto bytes = out.GetData();
    {
        CGUIButtonModel loaded;
        // A new model counts as changed, so the mark is cleared to show that loading sets it.
        loaded.SetChanged(false);
        fileimage::CFileImageAnalyser in(bytes);
        ASSERT_TRUE(loaded.LoadImage(39, in));
        EXPECT_EQ(in.GetRemaining(), 0u);
        EXPECT_TRUE(loaded.IsChanged());
        ExpectSame(loaded, full);
        EXPECT_EQ(loaded.GetGreen(), 300);  // the button colour as stored
    }
    // Every shorter length is tried, from no bytes up to one byte missing, so each field is cut at
    // least once.
    for (size_t n = 0; n < bytes.size(); ++n) {
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        CGUIButtonModel loaded;
        fileimage::CFileImageAnalyser in(cut);
        EXPECT_FALSE(loaded.LoadImage(39, in)) << n;
        // Width and height come first, four bytes each. From 8 bytes on they have been read, and a
        // load that fails later leaves them in the model.
        if (n >= 8) {
            EXPECT_EQ(loaded.GetWidth(), 120) << n;
        }
    }

    // Before version 39 the position is four bytes whose low byte counts.
    std::vector<uint8_t> old(bytes.begin(), bytes.end() - 9);
    // Read as a whole, low byte first, this would be 263; only the 7 may come through, and it
    // differs from the 9 that Full sets.
    const uint8_t wide[] = {0x07, 0x01, 0, 0};
    old.insert(old.end(), std::begin(wide), std::end(wide));
    old.insert(old.end(), bytes.end() - 8, bytes.end());
    CGUIButtonModel loaded;
    fileimage::CFileImageAnalyser in(old);
    ASSERT_TRUE(loaded.LoadImage(38, in));
    EXPECT_EQ(in.GetRemaining(), 0u);
    EXPECT_EQ(loaded.GetTextPosition(), 7);
    // The spacing after the position is right only if exactly four bytes were taken for it.
    EXPECT_EQ(loaded.GetLineSpacing(), 7);
}

TEST_F(ButtonModelTest, ActivityLinesReadBack) {
    const auto full = Full();
    // WriteText adds its lines to the string it is given, so the node's name line is put there
    // first and the tab prefix places the properties beneath it.
    std::string text = "b\r\n";
    ASSERT_TRUE(full.WriteText("*\t", text));
    const std::string expected = common::Cp932(
        "b\r\n*\tサイズ = [120, 44]\r\n*\t有効 = 0\r\n*\tボタンの色 = [10, 300, -5]\r\n*\tフォントタイプ = 256\r\n"
        "*\tフォントサイズ = 20\r\n*\tフォント色 = [1, 2, 3]\r\n*\tフォント太さ = 1.500000\r\n"
        "*\tフォント縁取り = 2.000000\r\n*\tフォント縁取り色 = [4, 5, 6]\r\n*\tＣＧ名 = \"釦\"\r\n"
        "*\tフラット名 = \"flat\"\r\n*\tテキスト = \"押す\\n\\\"表\\\"\"\r\n*\tテキスト位置 = 9\r\n"
        "*\t文字間隔 = -2\r\n*\t行間隔 = 7\r\n");
    EXPECT_EQ(text, expected);

    auto ex = exfile::CreateEXReaderFromText(text.data(), static_cast<int32_t>(text.size()));
    IEXTreeReader* root = GetEXTreeFace(ex.Get());
    ASSERT_NE(root, nullptr);
    CGUIButtonModel read;
    ASSERT_TRUE(read.ReadEX(common::CEXTreeReader(root->GetTree("b"))));
    ExpectSame(read, full);

    // Nothing given: every property replaced by 0, so a 0 x 0 disabled button.
    CGUIButtonModel empty;
    ASSERT_TRUE(empty.ReadEX(common::CEXTreeReader(nullptr)));
    EXPECT_EQ(empty.GetWidth(), 0);
    EXPECT_EQ(empty.GetHeight(), 0);
    EXPECT_FALSE(empty.IsEnabled());
    EXPECT_EQ(empty.GetTextPosition(), 0);
    EXPECT_EQ(empty.GetTextProperty().size, 0);
    // Colours are written as three numbers without alpha, so reading supplies 255 itself even when
    // nothing is given.
    EXPECT_EQ(empty.GetTextProperty().colour.a, 255);
}

}  // namespace
