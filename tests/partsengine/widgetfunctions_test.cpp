// The widgets' ten-reference text-property getters, where a script cannot easily look: all ten
// written in order after the setter (colours clamped), none at all when one of the ten is a value.
// Called through the library's dispatcher with argument records popped off a machine's stack.
#include <bit>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "partsengine/gui/guiengine.h"
#include "partsengine/script/partsenginelib.h"
#include "partsengine/script/partsenginetable.h"
#include "partsengine/widgets/buttonview.h"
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

}  // namespace
