// The widgets' ten-reference text-property getters, where a script cannot easily look: all ten
// written in order after the setter (colours clamped), none at all when one of the ten is a value.
// Called through the library's dispatcher with argument records popped off a machine's stack.
#include <bit>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "partsengine/gui/guiengine.h"
#include "partsengine/gui/partsimage.h"
#include "partsengine/gui/partsview.h"
#include "partsengine/script/partsenginelib.h"
#include "partsengine/script/partsenginetable.h"
#include "partsengine/script/scriptcommon.h"
#include "partsengine/widgets/buttonview.h"
#include "partsengine/widgets/messagewindowview.h"
#include "tests/libraries/support/dispatchrun.h"
#include "tests/partsengine/guifixture.h"

namespace {

using namespace partsengine;
using dispatchrun::Args;
using vormelvm::CHLLArg;
using vormelvm::CHLLValue;

constexpr int32_t kSentinel = 0x5a5a5a5a;

class WidgetFunctionsTest : public guitest::GUIFixture {
protected:
    void SetUp() override {
        GUIFixture::SetUp();
        StartCGManager();
        ASSERT_TRUE(StartPartsEngine());
        // Over the fixture's stand-in of kind 0.
        RegisterWidgetViewKinds();
        std::string source = ".main main\n";
        for (int32_t i = 0; i < 10; ++i)
            source += std::string(i == 5 || i == 9 ? ".global float g" : ".global int g") + std::to_string(i) + "\n";
        source += ".function void main\n EndOfFile\n";
        ASSERT_TRUE(m_vm.Load(source));
    }
    void TearDown() override {
        DeletePartsEngine();
        for (int32_t kind : {0, 1, 9}) RegisterViewKind(kind, nullptr);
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
    // The getter with ten references, or with a value in place of reference `valueAt`.
    void Get(EFunction getter, int32_t part, int32_t valueAt) {
        for (int32_t i = 0; i < 10; ++i) m_vm.SetGlobal(i, kSentinel);
        std::vector<CHLLArg> args = Args(m_vm.Int(part));
        for (int32_t i = 0; i < 10; ++i) {
            if (i == valueAt)
                args.push_back(m_vm.Int(1));
            else
                args.push_back(i == 5 || i == 9 ? m_vm.RefGlobalFloat(i) : m_vm.RefGlobalInt(i));
        }
        Call(getter, std::move(args));
    }

    dispatchrun::CInstalledMachine m_vm;
};

TEST_F(WidgetFunctionsTest, TextPropertyGettersWriteAllTenOrNone) {
    struct Case {
        EFunction setter, getter;
    };
    for (const Case c : {Case{kButton_SetTextProperty, kButton_GetTextProperty},
                         Case{kCheckBox_SetTextProperty, kCheckBox_GetTextProperty}}) {
        SCOPED_TRACE(kFunctions[c.getter].name);
        Call(c.setter, Args(m_vm.Int(10), m_vm.Int(256), m_vm.Int(20), m_vm.Int(300), m_vm.Int(-4), m_vm.Int(7),
                            Float(1.5f), m_vm.Int(1), m_vm.Int(2), m_vm.Int(3), Float(2.5f)));
        Get(c.getter, 10, -1);
        // Type, size, r, g, b, weight, edge r, g, b, edge weight.
        const int32_t ints[] = {256, 20, 255, 0, 7, 0, 1, 2, 3, 0};
        for (int32_t i : {0, 1, 2, 3, 4, 6, 7, 8}) EXPECT_EQ(m_vm.Global(i), ints[i]) << i;
        EXPECT_EQ(std::bit_cast<float>(m_vm.Global(5)), 1.5f);
        EXPECT_EQ(std::bit_cast<float>(m_vm.Global(9)), 2.5f);
        for (int32_t valueAt : {0, 5, 9}) {
            Get(c.getter, 10, valueAt);
            for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(m_vm.Global(i), kSentinel) << valueAt << " " << i;
        }
        // No part below 1: nothing written.
        Get(c.getter, 0, -1);
        for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(m_vm.Global(i), kSentinel) << i;
    }
}

// The second scene's message window takes the new text colour (clamped, alpha 255) and keeps the
// rest of its style; the main scene's window of the same number, a second-scene part of another
// kind and a number only the main scene has stay as they were.
TEST_F(WidgetFunctionsTest, SubSceneTextColourChangesOnlyTheSecondScenesWindow) {
    CGUIEngine& engine = *GetGUIEngine();
    auto mainWindow = [&](int32_t number) {
        return static_cast<CGUIMessageWindowView*>(script::MainStack().GetWidgetView(number, kViewKindMessageWindow));
    };
    textsurface::CTextSurfaceProperty style;
    style.ConstructFromValues(2, 24, 10, 20, 30, 1.5f, 2.0f, 40, 50, 60);
    mainWindow(30)->GetModel().SetTextSurfaceProperty(style);
    ASSERT_NE(engine.GetOrCreateComponent(31)->GetPartsView(), nullptr);
    std::vector<uint8_t> image;
    ASSERT_TRUE(BuildPartsImage(engine, true, image));
    ASSERT_TRUE(LoadSelectedPartsImageBytes(engine, image, nullptr));
    mainWindow(32)->GetModel().SetTextSurfaceProperty(style);

    for (int32_t number : {30, 31, 32})
        Call(kSetSubSceneMessageWindowTextColor,
             Args(m_vm.Int(number), m_vm.Int(300), m_vm.Int(-5), m_vm.Int(128), m_vm.Int(9)));

    const auto second = engine.FindSubSceneComponent(30);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->GetSpriteType(1), kViewKindMessageWindow);
    const textsurface::CTextSurfaceProperty& changed =
        static_cast<CGUIMessageWindowView*>(second->GetWidgetView(kViewKindMessageWindow))
            ->GetModel()
            .GetTextSurfaceProperty();
    textsurface::CTextSurfaceProperty expected = style;
    expected.colour = {255, 0, 128, 255};
    EXPECT_TRUE(changed == expected) << changed.colour.r << " " << changed.colour.g << " " << changed.colour.b << " "
                                     << changed.colour.a;
    EXPECT_TRUE(mainWindow(30)->GetModel().GetTextSurfaceProperty() == style);
    EXPECT_TRUE(mainWindow(32)->GetModel().GetTextSurfaceProperty() == style);
    EXPECT_EQ(engine.FindSubSceneComponent(32), nullptr);
    const auto other = engine.FindSubSceneComponent(31);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other->GetPartsViewIfAny(), nullptr);
}

}  // namespace
