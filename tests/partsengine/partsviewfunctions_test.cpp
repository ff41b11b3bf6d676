// The parts view's sprite functions where a script cannot look: references of the wrong kind, the
// ruby getter given a value, the highlights a text keeps, the glyphs cut from a strip and a value
// shown again. Called through the library's dispatcher with argument records popped off a
// machine's stack, as the call instruction makes them.
#include <bit>
#include <cstdint>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "partsengine/gui/guiengine.h"
#include "partsengine/gui/partsview.h"
#include "partsengine/script/partsenginelib.h"
#include "partsengine/script/partsenginetable.h"
#include "partsengine/sprites/numeral.h"
#include "partsengine/sprites/text/textsprite.h"
#include "tests/libraries/support/dispatchrun.h"
#include "tests/partsengine/guifixture.h"

namespace {

using namespace partsengine;
using dispatchrun::Args;
using vormelvm::CHLLArg;
using vormelvm::CHLLValue;

constexpr int32_t kSentinel = 0x5a5a5a5a;
constexpr int32_t kInts = 12;  // globals 0-11 are ints, 12 and 13 floats

class PartsViewFunctionsTest : public guitest::GUIFixture {
protected:
    void SetUp() override {
        GUIFixture::SetUp();
        // The strip's pixels tell their x.
        AddCG("strip", partstest::Picture(116, 16));
        StartCGManager();
        ASSERT_TRUE(StartPartsEngine());
        std::string source = ".main main\n";
        for (int32_t i = 0; i < kInts; ++i) source += ".global int i" + std::to_string(i) + "\n";
        source += ".global float f0\n.global float f1\n.function void main\n EndOfFile\n";
        ASSERT_TRUE(m_vm.Load(source));
        ResetGlobals();
    }
    void TearDown() override {
        DeletePartsEngine();
        GUIFixture::TearDown();
    }

    void ResetGlobals() {
        for (int32_t i = 0; i < kInts + 2; ++i) m_vm.SetGlobal(i, kSentinel);
    }
    CHLLValue Call(EFunction function, std::vector<CHLLArg> args) {
        CHLLValue result;
        EXPECT_EQ(DispatchPartsEngine(&result, function, args), &result);
        return result;
    }
    CGUIPartsView* View(int32_t number) { return GetGUIEngine()->GetOrCreateComponent(number)->GetPartsViewIfAny(); }

    dispatchrun::CInstalledMachine m_vm;
};

// Each getter writes a reference of the kind it declares and skips one of the other kind: ints
// where it wants floats, floats where it wants ints.
TEST_F(PartsViewFunctionsTest, ReferencesOfTheWrongKindAreNotWritten) {
    struct Case {
        EFunction function;
        int32_t references;
        std::set<int32_t> floats;  // positions among the references, from 0
    };
    const std::set<int32_t> none, property = {5, 9};
    const Case cases[] = {
        {kPartsView_GetCGSurfaceArea, 4, none},          {kPartsView_GetLoopCGSurfaceArea, 4, none},
        {kPartsView_GetTextSurfaceArea, 4, none},        {kPartsView_GetTextProperty, 10, property},
        {kPartsView_GetTextRubyProperty, 10, property},  {kPartsView_GetHGaugeSurfaceArea, 4, none},
        {kPartsView_GetVGaugeSurfaceArea, 4, none},      {kPartsView_GetNumeralWidthList, 12, none},
        {kPartsView_GetNumeralFont, 10, property},       {kPartsView_GetNumeralSurfaceArea, 4, none},
        {kPartsView_GetRectangleDetectionQuad, 8, none}, {kPartsView_GetRectangleDetectionSurfaceArea, 4, none},
        {kPartsView_GetCGDetectionSurfaceArea, 4, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(kFunctions[c.function].name);
        for (const bool rightKind : {false, true}) {
            ResetGlobals();
            std::vector<CHLLArg> args = Args(m_vm.Int(10));
            std::vector<int32_t> slots;
            int32_t floats = 0;
            for (int32_t i = 0; i < c.references; ++i) {
                const bool asFloat = (c.floats.count(i) == 1) == rightKind;
                const int32_t slot = asFloat ? kInts + floats++ % 2 : i;
                args.push_back(asFloat ? m_vm.RefGlobalFloat(slot) : m_vm.RefGlobalInt(slot));
                slots.push_back(slot);
            }
            args.push_back(m_vm.Int(1));
            Call(c.function, std::move(args));
            for (const int32_t slot : slots) {
                if (rightKind) {
                    EXPECT_NE(m_vm.Global(slot), kSentinel) << slot;
                } else {
                    EXPECT_EQ(m_vm.Global(slot), kSentinel) << slot;
                }
            }
        }
    }
}

// The ruby getter given a value among its ten writes none of them, even the references.
TEST_F(PartsViewFunctionsTest, TheRubyGetterWritesNothingWithoutTenReferences) {
    const auto call = [&](int32_t valueAt) {
        ResetGlobals();
        std::vector<CHLLArg> args = Args(m_vm.Int(10));
        for (int32_t i = 0; i < 10; ++i) {
            if (i == valueAt)
                args.push_back(m_vm.Int(7));
            else
                args.push_back(i == 5 || i == 9 ? m_vm.RefGlobalFloat(i == 5 ? 12 : 13) : m_vm.RefGlobalInt(i));
        }
        args.push_back(m_vm.Int(1));
        Call(kPartsView_GetTextRubyProperty, std::move(args));
    };
    call(3);
    for (int32_t i = 0; i < kInts + 2; ++i) EXPECT_EQ(m_vm.Global(i), kSentinel) << i;
    call(-1);
    EXPECT_EQ(m_vm.Global(1), 10);  // the default ruby size
    EXPECT_EQ(std::bit_cast<float>(m_vm.Global(12)), 0.0f);
}

TEST_F(PartsViewFunctionsTest, AHighlightMarksItsCharactersAndAnAddedOneKeepsIt) {
    Call(kPartsView_SetText, Args(m_vm.Int(10), m_vm.String("abcdefgh"), m_vm.Int(1)));
    Call(kPartsView_AddTextHighlight,
         Args(m_vm.Int(10), m_vm.Int(0), m_vm.Int(1), m_vm.Int(0), m_vm.Int(0), m_vm.Int(255), m_vm.Int(1)));
    // Set replaces what was there.
    Call(kPartsView_SetTextHighlight,
         Args(m_vm.Int(10), m_vm.Int(2), m_vm.Int(3), m_vm.Int(255), m_vm.Int(0), m_vm.Int(0), m_vm.Int(1)));
    CTextSprite* text = View(10)->GetTextSprite(kStateNormal);
    ASSERT_TRUE(text);
    ASSERT_EQ(text->GetHighlights().size(), 1u);
    EXPECT_EQ(text->GetHighlights()[0].start, 2);
    EXPECT_EQ(text->GetHighlights()[0].last, 4);
    EXPECT_EQ(text->GetHighlights()[0].red, 255);
    Call(kPartsView_AddTextHighlight,
         Args(m_vm.Int(10), m_vm.Int(6), m_vm.Int(2), m_vm.Int(0), m_vm.Int(255), m_vm.Int(0), m_vm.Int(1)));
    ASSERT_EQ(text->GetHighlights().size(), 2u);
    EXPECT_EQ(text->GetHighlights()[0].start, 2);
    EXPECT_EQ(text->GetHighlights()[0].last, 4);
    EXPECT_EQ(text->GetHighlights()[1].start, 6);
    EXPECT_EQ(text->GetHighlights()[1].last, 7);
    Call(kPartsView_ClearTextHighlights, Args(m_vm.Int(10), m_vm.Int(1)));
    EXPECT_TRUE(text->GetHighlights().empty());
}

TEST_F(PartsViewFunctionsTest, GlyphsAreCutFromTheStripByTheWidthListAndAValueAgainRebuilds) {
    std::vector<CHLLArg> args = Args(m_vm.Int(10), m_vm.String("strip"));
    for (const int32_t w : {10, 10, 12, 10, 10, 10, 10, 10, 10, 10, 8, 6}) args.push_back(m_vm.Int(w));
    args.push_back(m_vm.Int(1));
    EXPECT_TRUE(Call(kPartsView_SetNumeralCGWithWidths, std::move(args)).value);
    EXPECT_TRUE(Call(kPartsView_SetNumeralValue, Args(m_vm.Int(10), m_vm.Int(3), m_vm.Int(1))).value);
    CNumeralSprite* numeral = View(10)->GetNumeralSprite(kStateNormal);
    ASSERT_TRUE(numeral);
    EXPECT_EQ(numeral->GetDisplayType(), CNumeralSprite::kDisplayStrip);
    ASSERT_EQ(numeral->GetGlyphCount(), 1);
    const auto surface = numeral->Glyph(0)->GetEngineSurface();
    ASSERT_TRUE(surface.IsValid());
    EXPECT_EQ(surface->GetWidth(), 10);
    EXPECT_EQ(surface->GetHeight(), 16);
    EXPECT_EQ(surface->GetPixelAddress(0, 0)[0], 32);
    // The value already shown: the glyphs are built again all the same.
    numeral->ClearChanged();
    EXPECT_TRUE(Call(kPartsView_SetNumeralValue, Args(m_vm.Int(10), m_vm.Int(3), m_vm.Int(1))).value);
    EXPECT_TRUE(numeral->IsChanged());
}

}  // namespace
