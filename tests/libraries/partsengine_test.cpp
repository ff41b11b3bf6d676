// The PartsEngine library: its declaration include against the dispatcher's table, the body
// groups' rows, and what a script cannot observe by itself (the input sessions' counter, a full
// layer stack).
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "libraries/binding/binding.h"
#include "libraries/enginelibs/enginelibs.h"
#include "partsengine/gui/guiengine.h"
#include "partsengine/script/bodies.h"
#include "partsengine/script/partsenginelib.h"
#include "partsengine/script/scriptcommon.h"
#include "tests/libraries/support/arrayfixture.h"
#include "tests/libraries/support/dispatchrun.h"
#include "tests/support/buildpaths.h"
#include "tools/okbasm/declarations.h"

namespace {

using dispatchrun::Args;
using vormelvm::CHLLArg;
using vormelvm::CHLLValue;

// Every row of partsengine.s, in order, is the dispatcher's row: name, result, argument types.
TEST(PartsEngineTable, EveryIncludeRowIsTheDispatchersRow) {
    std::ifstream in(std::string(TAMSEL_OKBASM_INCLUDE_DIR) + "/partsengine.s");
    ASSERT_TRUE(in);
    const std::regex row(R"(^    \.hllfunc (\S+(?: \S+)*?) (\w+)\((.*)\)$)");
    size_t number = 0;
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (!std::regex_match(line, m, row)) continue;
        ASSERT_LT(number, std::size(partsengine::kFunctions)) << line;
        const vormelvm::SHllFunctionDecl& expected = partsengine::kFunctions[number];
        EXPECT_EQ(m[2].str(), expected.name) << "function " << number;
        EXPECT_EQ(m[1].str(), expected.result) << expected.name;
        EXPECT_EQ(okbasm::ParameterTypes(m[3].str()), okbasm::ParameterTypes(expected.params)) << expected.name;
        ++number;
    }
    EXPECT_EQ(number, 808u);

    ASSERT_TRUE(enginelibs::RegisterEngineLibraries());
    EXPECT_EQ(hllbinder::BuiltinTable("PartsEngine"), &partsengine::kLibrary);
    hllbinder::ResetBuiltinDispatchers();
}

// Every row of the table has its body.
TEST(PartsEngineTable, EveryRowHasItsBody) {
    for (uint32_t n = 0; n < std::size(partsengine::kFunctions); ++n)
        EXPECT_TRUE(partsengine::HasFunctionBody(n)) << partsengine::kFunctions[n].name;
}

// Each group fills only the rows it owns, each row once.
TEST(PartsEngineTable, BodyGroupsFillOnlyTheirOwnRows) {
    auto frame = [](uint32_t n) { return n <= 67 && (n < 24 || n > 54); };
    auto property = [](uint32_t n) { return (n >= 68 && n <= 143) || n == 637; };
    auto layer3d = [](uint32_t n) { return n >= 782 && n <= 784; };
    std::set<uint32_t> seen;
    for (auto [group, owns] : {std::pair{partsengine::script::FrameBodies(), +frame},
                               std::pair{partsengine::script::PropertyBodies(), +property},
                               std::pair{partsengine::script::Layer3DBodies(), +layer3d}}) {
        for (const partsengine::script::SBodyRow& row : group) {
            EXPECT_TRUE(owns(row.number)) << partsengine::kFunctions[row.number].name;
            EXPECT_TRUE(seen.insert(row.number).second) << partsengine::kFunctions[row.number].name << " twice";
            EXPECT_NE(row.body, nullptr);
            EXPECT_TRUE(partsengine::HasFunctionBody(row.number));
        }
    }
}

class PartsEngineLibraryTest : public ::testing::Test {
protected:
    PartsEngineLibraryTest() { partsengine::StartPartsEngine(); }
    ~PartsEngineLibraryTest() override { partsengine::DeletePartsEngine(); }

    CHLLValue Call(uint32_t function, std::vector<CHLLArg> args = {}) {
        CHLLValue result;
        EXPECT_EQ(partsengine::DispatchPartsEngine(&result, function, args), &result);
        return result;
    }

    dispatchrun::CInstalledMachine m;
};

// BeginInput opens a session inside the one before, EndInput closes one: the layers take input
// until the last session closes, and a close without a session changes nothing.
TEST_F(PartsEngineLibraryTest, InputSessionsNestByTheCounter) {
    partsengine::CGUIControllerStack& stack = partsengine::script::MainStack();
    auto active = [&] { return stack.GetBaseController()->GetInputController().IsActive(); };
    Call(partsengine::kBeginInput);
    Call(partsengine::kBeginInput);
    EXPECT_EQ(stack.GetInputDepth(), 2);
    Call(partsengine::kEndInput);
    EXPECT_EQ(stack.GetInputDepth(), 1);
    EXPECT_TRUE(active());
    Call(partsengine::kEndInput);
    EXPECT_EQ(stack.GetInputDepth(), 0);
    EXPECT_FALSE(active());
    Call(partsengine::kEndInput);
    EXPECT_EQ(stack.GetInputDepth(), 0);
    Call(partsengine::kBeginInput);
    EXPECT_EQ(stack.GetInputDepth(), 1);
    EXPECT_TRUE(active());
}

// A push onto a full stack makes nothing, answers 0 and gives both numbers back.
TEST_F(PartsEngineLibraryTest, APushOntoAFullStackGivesItsNumbersBack) {
    int32_t root = 0;
    for (size_t i = 0; i < partsengine::kMaxStackedLayers; ++i)
        root = Call(partsengine::kPushLayer, Args(m.Int(0))).value;
    EXPECT_EQ(root, 1000010000 + 2 * static_cast<int32_t>(partsengine::kMaxStackedLayers) + 1);
    const CHLLValue full = Call(partsengine::kPushLayer, Args(m.Int(0)));
    EXPECT_EQ(full.type, vormelvm::kTypeInt);
    EXPECT_EQ(full.value, 0);
    EXPECT_EQ(partsengine::script::MainStack().GetLayerCount(), partsengine::kMaxStackedLayers);
    EXPECT_EQ(Call(partsengine::kCreatePartsNumber).value, root + 1);
}

// DeleteActivity answers whether the user values of its parts reached the array: true with none to
// store, false when the array's page is missing; the activity goes either way.
TEST_F(PartsEngineLibraryTest, DeleteActivityAnswersWhetherTheValuesWereStored) {
    arrayfixture::CArrays arrays(m);
    const int32_t values = arrays.Ints({});
    auto missingArray = [&] {
        m.Vm().Stack().PushBack(999999);
        return CHLLArg(arrayfixture::RefArrayType(vormelvm::CObjType(vormelvm::kTypeInt)), m.Vm().Stack());
    };
    for (const char* name : {"empty", "menu", "title"}) Call(partsengine::kAddActivity, Args(m.String(name)));
    for (int32_t part : {10, 11}) {
        Call(partsengine::kSetPartsUserValues, Args(m.Int(part), m.Int(part - 3), m.Int(0)));
        Call(partsengine::kAddActivityParts, Args(m.String(part == 10 ? "menu" : "title"), m.String("p"), m.Int(part)));
    }
    EXPECT_EQ(Call(partsengine::kDeleteActivity, Args(m.String("empty"), missingArray())).value, 1);
    EXPECT_EQ(Call(partsengine::kDeleteActivity, Args(m.String("menu"), missingArray())).value, 0);
    EXPECT_EQ(Call(partsengine::kExistsActivity, Args(m.String("menu"))).value, 0);
    EXPECT_EQ(Call(partsengine::kDeleteActivity, Args(m.String("title"), arrays.Ref(values))).value, 1);
    EXPECT_EQ(arrays.IntsOf(values), std::vector<int32_t>{8});
}

// No engine (before the start, after the end): every call fails, nothing is made.
TEST(PartsEngineLibrary, WithoutAnEngineEveryCallFails) {
    partsengine::DeletePartsEngine();
    CHLLValue result;
    std::vector<CHLLArg> none;
    EXPECT_FALSE(partsengine::DispatchPartsEngine(&result, partsengine::kGetLayerCount, none)->IsValid());
}

}  // namespace
