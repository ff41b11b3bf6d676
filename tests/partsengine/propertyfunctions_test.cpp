// The PartsEngine library's property functions where a script cannot look: references of the
// wrong kind, positions stored while a part reads them as rates, a CG set again without a reload,
// and what SetPartsKind does to a part's view. Called through the library's dispatcher with
// argument records popped off a machine's stack, as the call instruction makes them.
#include <bit>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "partsengine/gui/guiengine.h"
#include "partsengine/script/partsenginelib.h"
#include "partsengine/script/partsenginetable.h"
#include "partsengine/sprites/cgsprite.h"
#include "tests/libraries/support/dispatchrun.h"
#include "tests/partsengine/guifixture.h"

namespace {

using namespace partsengine;
using dispatchrun::Args;
using vormelvm::CHLLArg;
using vormelvm::CHLLValue;

constexpr int32_t kSentinel = 0x5a5a5a5a;

class PropertyFunctionsTest : public guitest::GUIFixture {
protected:
    void SetUp() override {
        GUIFixture::SetUp();
        AddCG("plain", partstest::Picture(40, 30));
        StartCGManager();
        ASSERT_TRUE(StartPartsEngine());
        // Globals: four words the references point at.
        ASSERT_TRUE(
            m_vm.Load(".main main\n.global int a\n.global int b\n.global float c\n.global float d\n"
                      ".function void main\n EndOfFile\n"));
        for (int32_t i = 0; i < 4; ++i) m_vm.SetGlobal(i, kSentinel);
    }
    void TearDown() override {
        DeletePartsEngine();
        GUIFixture::TearDown();
    }

    CHLLValue Call(EFunction function, std::vector<CHLLArg> args) {
        CHLLValue result;
        EXPECT_EQ(DispatchPartsEngine(&result, function, args), &result);
        return result;
    }
    CHLLArg Float(float v) {
        m_vm.Vm().Stack().PushBack(std::bit_cast<int32_t>(v));
        return CHLLArg(vormelvm::CObjType(vormelvm::kTypeFloat), m_vm.Vm().Stack());
    }
    std::shared_ptr<CGUIComponent> Part(int32_t number) { return GetGUIEngine()->GetOrCreateComponent(number); }

    dispatchrun::CInstalledMachine m_vm;
};

// Each function writes its two references when they are of its kind and skips them otherwise
// (ints where it wants floats, floats where it wants ints).
TEST_F(PropertyFunctionsTest, ReferencesOfTheWrongKindAreNotWritten) {
    ASSERT_TRUE(Call(kPartsView_SetCG, Args(m_vm.Int(10), m_vm.String("plain"), m_vm.Int(0), m_vm.Int(1))).value);
    struct Case {
        EFunction function;
        bool wantsFloat;
    };
    for (const Case& c : {Case{kGetPartsScreenPos, true}, Case{kGetPartsScreenTopLeft, true},
                          Case{kGetPartsScreenQuad, true}, Case{kGetPartsSize, false}}) {
        SCOPED_TRACE(kFunctions[c.function].name);
        for (const bool rightKind : {false, true}) {
            for (int32_t i = 0; i < 4; ++i) m_vm.SetGlobal(i, kSentinel);
            const bool asFloat = rightKind == c.wantsFloat;
            const auto ref = [&](int32_t i) { return asFloat ? m_vm.RefGlobalFloat(i + 2) : m_vm.RefGlobalInt(i); };
            std::vector<CHLLArg> args = Args(m_vm.Int(10), ref(0), ref(1));
            if (c.function == kGetPartsScreenQuad)
                for (int32_t i = 0; i < 6; ++i) args.push_back(ref(i % 2));
            if (c.function != kGetPartsScreenPos) args.push_back(m_vm.Int(1));
            Call(c.function, std::move(args));
            const int32_t first = asFloat ? 2 : 0;
            if (!rightKind) {
                EXPECT_EQ(m_vm.Global(first), kSentinel);
                EXPECT_EQ(m_vm.Global(first + 1), kSentinel);
            } else if (c.function == kGetPartsSize) {
                EXPECT_EQ(m_vm.Global(0), 40);
                EXPECT_EQ(m_vm.Global(1), 30);
            } else {
                EXPECT_NE(m_vm.Global(first), kSentinel);
                EXPECT_NE(m_vm.Global(first + 1), kSentinel);
            }
        }
    }
}

// A part that reads its position as fractions of the view still stores what SetPartsPos gives.
TEST_F(PropertyFunctionsTest, SetPartsPosStoresPixelsWhileThePartReadsRates) {
    Part(10)->GetModel().coordinatesAsRate = true;
    Call(kSetPartsPos, Args(m_vm.Int(10), Float(640.0f), Float(360.0f)));
    EXPECT_EQ(Part(10)->GetModel().x, 640.0f);
    EXPECT_EQ(Part(10)->GetModel().y, 360.0f);
    EXPECT_EQ(std::bit_cast<float>(Call(kGetPartsX, Args(m_vm.Int(10))).value), 640.0f);
    EXPECT_EQ(std::bit_cast<float>(Call(kGetPartsY, Args(m_vm.Int(10))).value), 360.0f);
}

TEST_F(PropertyFunctionsTest, TheSameCGAndDeformAgainIsNotLoadedAgain) {
    ASSERT_TRUE(Call(kPartsView_SetCG, Args(m_vm.Int(10), m_vm.String("plain"), m_vm.Int(1), m_vm.Int(1))).value);
    CCGSprite* sprite = Part(10)->GetPartsViewIfAny()->GetCGSprite(kStateNormal);
    const auto shown = sprite->Bridge().GetEngineSurface();
    sprite->ClearChanged();
    EXPECT_TRUE(Call(kPartsView_SetCG, Args(m_vm.Int(10), m_vm.String("plain"), m_vm.Int(1), m_vm.Int(1))).value);
    EXPECT_FALSE(sprite->IsChanged());
    EXPECT_EQ(sprite->Bridge().GetEngineSurface().Get(), shown.Get());
    // Another deform is another picture.
    EXPECT_TRUE(Call(kPartsView_SetCG, Args(m_vm.Int(10), m_vm.String("plain"), m_vm.Int(0), m_vm.Int(1))).value);
    EXPECT_TRUE(sprite->IsChanged());
}

// A widget (the fixture's stand-in button) becomes a parts view with the sprite kind asked for;
// the same kind again, or a negative kind, keeps that very view.
TEST_F(PropertyFunctionsTest, SetPartsKindReplacesAWidgetOnceAndKeepsTheViewOtherwise) {
    Call(kSetPartsKind, Args(m_vm.Int(10), m_vm.Int(0), m_vm.Int(1)));
    EXPECT_EQ(Call(kGetPartsKind, Args(m_vm.Int(10), m_vm.Int(1))).value, 0);
    EXPECT_FALSE(Part(10)->GetPartsViewIfAny());
    Call(kSetPartsKind, Args(m_vm.Int(10), m_vm.Int(23), m_vm.Int(1)));
    const CGUIView* view = Part(10)->GetViewPointer();
    ASSERT_TRUE(Part(10)->GetPartsViewIfAny());
    EXPECT_EQ(Call(kGetPartsKind, Args(m_vm.Int(10), m_vm.Int(1))).value, 23);
    EXPECT_EQ(Call(kGetPartsKind, Args(m_vm.Int(10), m_vm.Int(2))).value, 17);
    for (const int32_t kind : {23, -1, -17}) {
        Call(kSetPartsKind, Args(m_vm.Int(10), m_vm.Int(kind), m_vm.Int(1)));
        EXPECT_EQ(Part(10)->GetViewPointer(), view);
        EXPECT_EQ(Call(kGetPartsKind, Args(m_vm.Int(10), m_vm.Int(1))).value, 23);
    }
}

}  // namespace
