// The PartsEngine library's link, switch and sound functions where a script cannot look: the
// alpha-clip use counts, the on-cursor fade, the update lock over frame updates, the debug name
// outside debug mode, sound-name indexes, the texture-suspend flag, and the parts that a motion or
// a hit test makes and a detach below 1 does not report. Called through the library's dispatcher
// as the call instruction does.
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "partsengine/gui/controllerstack.h"
#include "partsengine/gui/guidebugflag.h"
#include "partsengine/gui/guiengine.h"
#include "partsengine/script/partsenginelib.h"
#include "partsengine/script/partsenginetable.h"
#include "tests/libraries/support/dispatchrun.h"
#include "tests/partsengine/guifixture.h"

namespace {

using namespace partsengine;
using dispatchrun::Args;
using vormelvm::CHLLArg;
using vormelvm::CHLLValue;

class TreeFunctionsTest : public guitest::GUIFixture {
protected:
    void SetUp() override {
        GUIFixture::SetUp();
        StartCGManager();
        ASSERT_TRUE(StartPartsEngine());
        ASSERT_TRUE(m_vm.Load(".main main\n.function void main\n EndOfFile\n"));
    }
    void TearDown() override {
        SetGUIDebugMode(false);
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
    int32_t Uses(int32_t number) {
        return GetGUIEngine()->GetMainScene().GetControllerStack().GetRegistry().GetAlphaClippers().GetUse(number);
    }
    void Frame() { Call(kUpdateParts, Args(m_vm.Int(16), m_vm.Int(16), m_vm.Int(1), Float(1.0f), Float(1.0f))); }
    // Through the window's scale: a hair off the placed value.
    float ScreenX(int32_t part) { return std::bit_cast<float>(Call(kGetPartsScreenX, Args(m_vm.Int(part))).value); }

    dispatchrun::CInstalledMachine m_vm;
};

TEST_F(TreeFunctionsTest, AlphaClipperCountsFollowOnlyAChangedNumber) {
    Call(kSetPartsAlphaClipper, Args(m_vm.Int(10), m_vm.Int(20)));
    EXPECT_EQ(Uses(20), 1);
    // The same number again counts nothing.
    Call(kSetPartsAlphaClipper, Args(m_vm.Int(10), m_vm.Int(20)));
    EXPECT_EQ(Uses(20), 1);
    Call(kSetPartsAlphaClipper, Args(m_vm.Int(10), m_vm.Int(30)));
    EXPECT_EQ(Uses(20), 0);
    EXPECT_EQ(Uses(30), 1);
    EXPECT_EQ(Call(kGetPartsAlphaClipper, Args(m_vm.Int(10))).value, 30);
    EXPECT_EQ(Call(kGetPartsAlphaClipper, Args(m_vm.Int(0))).value, -1);
    EXPECT_EQ(Call(kGetPartsTextureFilter, Args(m_vm.Int(0))).value, 1);
}

TEST_F(TreeFunctionsTest, OnCursorShowLinkResetsTheFade) {
    Part(10)->GetModel().onCursorFade = 0.75f;
    Call(kSetPartsOnCursorShowLink, Args(m_vm.Int(10), m_vm.Int(11)));
    EXPECT_EQ(Part(10)->GetModel().onCursorFade, 0.0f);
    EXPECT_EQ(Call(kGetPartsOnCursorShowLink, Args(m_vm.Int(10))).value, 11);
}

TEST_F(TreeFunctionsTest, MarginsAndAnchorsKeepTheArgumentOrder) {
    Call(kSetPartsMargin, Args(m_vm.Int(10), m_vm.Int(1), m_vm.Int(2), m_vm.Int(3), m_vm.Int(4)));
    Call(kSetPartsAnchor, Args(m_vm.Int(10), m_vm.Int(1), m_vm.Int(0), m_vm.Int(0), m_vm.Int(1)));
    const EFunction margins[] = {kGetPartsMargin1, kGetPartsMargin2, kGetPartsMargin3, kGetPartsMargin4};
    const EFunction anchors[] = {kIsPartsAnchor1, kIsPartsAnchor2, kIsPartsAnchor3, kIsPartsAnchor4};
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(Call(margins[i], Args(m_vm.Int(10))).value, i + 1);
        EXPECT_EQ(Call(anchors[i], Args(m_vm.Int(10))).value, i == 0 || i == 3 ? 1 : 0);
    }
}

// The first update after the lock still runs (and moves the lock on); the ones after it do not.
TEST_F(TreeFunctionsTest, UpdateLockStopsUpdatesAfterOneMoreFrame) {
    Call(kSetPartsPos, Args(m_vm.Int(10), Float(10.0f), Float(0.0f)));
    Frame();
    EXPECT_NEAR(ScreenX(10), 10.0f, 0.01f);
    Call(kSetPartsUpdateLock, Args(m_vm.Int(10), m_vm.Int(1)));
    Call(kSetPartsPos, Args(m_vm.Int(10), Float(20.0f), Float(0.0f)));
    Frame();
    EXPECT_NEAR(ScreenX(10), 20.0f, 0.01f);
    EXPECT_EQ(Part(10)->GetModel().updateLock, 2);
    EXPECT_EQ(Call(kIsPartsUpdateLock, Args(m_vm.Int(10))).value, 1);
    Call(kSetPartsPos, Args(m_vm.Int(10), Float(30.0f), Float(0.0f)));
    Frame();
    EXPECT_NEAR(ScreenX(10), 20.0f, 0.01f);
    EXPECT_EQ(Call(kIsPartsUpdateLock, Args(m_vm.Int(10))).value, 1);
    Call(kSetPartsUpdateLock, Args(m_vm.Int(10), m_vm.Int(0)));
    Frame();
    EXPECT_NEAR(ScreenX(10), 30.0f, 0.01f);
}

TEST_F(TreeFunctionsTest, DebugNameIsKeptOnlyInDebugMode) {
    SetGUIDebugMode(false);
    Call(kSetPartsDebugName, Args(m_vm.Int(10), m_vm.String("button")));
    EXPECT_EQ(m_vm.Text(Call(kGetPartsDebugName, Args(m_vm.Int(10)))), "");
    SetGUIDebugMode(true);
    Call(kSetPartsDebugName, Args(m_vm.Int(10), m_vm.String("button")));
    EXPECT_EQ(m_vm.Text(Call(kGetPartsDebugName, Args(m_vm.Int(10)))), "button");
}

TEST_F(TreeFunctionsTest, SoundNameIndexesOutsideTheFourStoreNothing) {
    for (int32_t index : {-1, 0, 1, 2, 3, 4})
        Call(kSetPartsSoundName, Args(m_vm.Int(10), m_vm.String("se" + std::to_string(index)), m_vm.Int(index)));
    for (int32_t index : {-1, 0, 1, 2, 3, 4}) {
        const bool stored = index >= 0 && index <= 3;
        EXPECT_EQ(m_vm.Text(Call(kGetPartsSoundName, Args(m_vm.Int(10), m_vm.Int(index)))),
                  stored ? "se" + std::to_string(index) : "")
            << index;
    }
    EXPECT_EQ(Part(10)->GetModel().soundNames[2], "se2");
    EXPECT_EQ(Part(10)->GetModel().soundNames[3], "se3");
}

// Part functions make their part on first use, whatever else they find: a motion the engine does
// not have, a point the new part does not cover.
TEST_F(TreeFunctionsTest, MotionAndHitTestMakeTheirPart) {
    Call(kApplyPartsMotion, Args(m_vm.Int(12), m_vm.String("no such motion"), m_vm.Int(0), m_vm.Int(30)));
    EXPECT_EQ(Call(kExistsParts, Args(m_vm.Int(12))).value, 1);
    EXPECT_EQ(Call(kHitTestParts, Args(m_vm.Int(13), m_vm.Int(0), m_vm.Int(0), m_vm.Int(1))).value, 0);
    EXPECT_EQ(Call(kExistsParts, Args(m_vm.Int(13))).value, 1);
}

// Detaching (parent 0) a number below 1 names no part: nothing happens and no error is shown, while
// attaching one is reported.
TEST_F(TreeFunctionsTest, DetachingANumberBelowOneReportsNothing) {
    Call(kSetPartsParent, Args(m_vm.Int(0), m_vm.Int(0)));
    Call(kSetPartsParent, Args(m_vm.Int(-3), m_vm.Int(0)));
    EXPECT_TRUE(m_box.shown.empty());
    Call(kSetPartsParent, Args(m_vm.Int(0), m_vm.Int(5)));
    EXPECT_EQ(m_box.shown.size(), 1u);
}

TEST_F(TreeFunctionsTest, TextureSuspendIsSetAndCleared) {
    Call(kSuspendPartsTexture, Args(m_vm.Int(10)));
    EXPECT_TRUE(Part(10)->IsTextureSuspended());
    Call(kResumePartsTexture, Args(m_vm.Int(10)));
    EXPECT_FALSE(Part(10)->IsTextureSuspended());
}

}  // namespace
