// The library call instruction: stack effects by declaration, page references of arguments and
// results, generic parameters, and the failure reports with the stack left balanced.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/vm/support/callsupport.h"
#include "tests/vm/support/scriptrun.h"
#include "vm/codemodel.h"
#include "vm/hllnative.h"
#include "vm/hllvalue.h"
#include "vm/pages/pageheap.h"
#include "vm/vm.h"

using namespace vormelvm;
using scriptrun::CScriptRun;
using scriptrun::MainScript;

namespace {

// What the test library saw during its last call.
struct SSeen {
    std::vector<int32_t> ints;
    std::string text;
    int32_t refCountDuring = -1;
    std::vector<int32_t> flags;
    int calls = 0;
};
SSeen g_seen;

// Library 0 stands where the system library would: not being "system", its functions 0 and 1
// are its own calls, not the machine's resume save and load.
constexpr const char* kLibrary = R"(
.library sys
    .hllfunc void resumeSave(int a, int b)
    .hllfunc int resumeLoad()
.library lib
    .hllfunc void add(int a, int b)
    .hllfunc void inc(ref int target)
    .hllfunc string make()
    .hllfunc int lacking(int a)
    .hllfunc void take(string s)
    .hllfunc void generic(type(74) a)
    .hllfunc void genericRef(type(75) a)
    .hllfunc string lackingText()
    .hllfunc void none()
.library dll
    .hllfunc int export(int a, float b)
    .hllfunc int refused(int a, type(63) d)
)";

enum { kAdd, kInc, kMake, kLacking, kTake, kGeneric, kGenericRef, kLackingText, kNone };

CHLLValue* TestLibrary(CHLLValue* result, uint32_t function, std::vector<CHLLArg>& args) {
    ++g_seen.calls;
    switch (function) {
    case kAdd:
        for (const CHLLArg& a : args) {
            int32_t v = 0;
            EXPECT_TRUE(a.ReadInt(v));
            g_seen.ints.push_back(v);
        }
        result->InitVoid();
        break;
    case kInc:
        if (int32_t* slot = args[0].GetRefInt()) {
            g_seen.refCountDuring = GetValueHeap()->GetPageRefCount(args[0].page);
            *slot += 41;
        }
        result->InitVoid();
        break;
    case kMake: result->InitString("made"); break;
    case kTake:
        args[0].ReadString(g_seen.text);
        result->InitVoid();
        break;
    case kGeneric:
    case kGenericRef:
        g_seen.flags.push_back(args[0].flags);
        g_seen.ints.push_back(args[0].ToInt());
        result->InitVoid();
        break;
    case kNone: result->InitVoid(); break;
    default: break;  // this library lacks the function: the result stays invalid
    }
    return result;
}

// The native side of a DLL export: adds its int and float arguments.
bool TestNativeCall(void*, const std::vector<SNativeArgument>& args, int32_t resultCode, SNativeResult& result) {
    ++g_seen.calls;
    EXPECT_EQ(resultCode, kTypeInt);
    result.i = args.at(0).i + static_cast<int32_t>(args.at(1).f);
    return true;
}

class HllCall : public ::testing::Test {
protected:
    HllCall() : guard(run.Vm()) { g_seen = SSeen{}; }
    ~HllCall() override { SetHllNativeCall(nullptr); }

    // Loads main with the body and binds the test library to libraries 0 and 1.
    void Load(const std::string& body, const std::string& locals = "") {
        ASSERT_TRUE(run.Load(MainScript(body, locals, kLibrary)));
        run.Vm().GetCodeModelRef().GetHllLibraries()[0].dispatcher = &TestLibrary;
        run.Vm().GetCodeModelRef().GetHllLibraries()[1].dispatcher = &TestLibrary;
    }

    CScriptRun run;
    vmtest::SValueHeapGuard guard;
};

TEST_F(HllCall, AVoidFunctionOfTwoIntsPopsBothInOrderAndPushesNothing) {
    Load("    Push 9\n    Push 3\n    Push 4\n    CallHll lib, add, 0\n");
    run.Run();
    EXPECT_TRUE(run.dialog.messages.empty());
    EXPECT_EQ(g_seen.ints, (std::vector<int32_t>{3, 4}));
    EXPECT_EQ(run.Stack(), std::vector<int32_t>{9});
}

TEST_F(HllCall, ARefIntIsChangedInPlaceAndItsPageCountComesBack) {
    Load(
        "    PushLocalPage\n    Push 0\n    Push 1\n    Assign 1\n    Pop\n"
        "    PushLocalPage\n    Push 0\n    CallHll lib, inc, 0\n",
        ".local int value");
    run.Run();
    const int32_t before = 1;  // main's own page holds one reference of its own
    EXPECT_TRUE(run.dialog.messages.empty());
    EXPECT_EQ(run.Local(0), 42);
    EXPECT_EQ(g_seen.refCountDuring, before + 1);  // the argument held one while the call ran
    EXPECT_EQ(run.RefCount(run.LocalPage()), before);
    EXPECT_TRUE(run.Stack().empty());
}

TEST_F(HllCall, AStringResultIsOwnedByTheStackAloneAndAStringArgumentIsReleased) {
    Load("    NewString \"temporary\"\n    CallHll lib, take, 0\n    CallHll lib, make, 0\n");
    const int32_t pages = run.Heap().CountPages();
    run.Run();
    EXPECT_TRUE(run.dialog.messages.empty());
    EXPECT_EQ(g_seen.text, "temporary");
    ASSERT_EQ(run.Stack().size(), 1u);
    EXPECT_EQ(run.Text(run.Top()), "made");
    EXPECT_EQ(run.RefCount(run.Top()), 1);
    EXPECT_EQ(run.Heap().CountPages(), pages + 1);  // the argument's string is gone
}

TEST_F(HllCall, GenericParametersTakeTheInstructionsKindWord) {
    // 74 takes the word as it is; 75 adds by-reference, and an optional one becomes 0x10001.
    Load(
        "    Push 5\n    CallHll lib, generic, 1\n"
        "    PushLocalPage\n    Push 0\n    CallHll lib, genericRef, 1\n"
        "    PushLocalPage\n    Push 0\n    CallHll lib, genericRef, 0x20001\n",
        ".local int value");
    run.Run();
    EXPECT_TRUE(run.dialog.messages.empty());
    EXPECT_EQ(g_seen.flags, (std::vector<int32_t>{0x1, 0x10001, 0x10001}));
    EXPECT_EQ(g_seen.ints, (std::vector<int32_t>{5, 0, 0}));
    EXPECT_EQ(run.RefCount(run.LocalPage()), 1);
    EXPECT_TRUE(run.Stack().empty());
}

struct SFailureCase {
    std::string name;
    std::string body;
    std::string message;         // UTF-8, after the instruction's name line
    std::vector<int32_t> stack;  // -2: an empty string page
    int calls;                   // calls that reached the library
};

class HllCallFailures : public HllCall, public ::testing::WithParamInterface<SFailureCase> {};

TEST_P(HllCallFailures, ReportByNameAndLeaveTheDeclaredStack) {
    const SFailureCase& c = GetParam();
    Load(c.body);
    run.Run();
    ASSERT_EQ(run.dialog.messages.size(), 1u);
    EXPECT_EQ(run.dialog.messages[0], "【 CallHll 】命令\n" + c.message);
    EXPECT_FALSE(run.Vm().GetContinue());
    const std::vector<int32_t> stack = run.Stack();
    ASSERT_EQ(stack.size(), c.stack.size());
    for (size_t i = 0; i < stack.size(); ++i) {
        if (c.stack[i] == -2) {
            EXPECT_EQ(run.Text(stack[i]), "");
            EXPECT_EQ(run.RefCount(stack[i]), 1);
        } else {
            EXPECT_EQ(stack[i], c.stack[i]) << i;
        }
    }
    EXPECT_EQ(g_seen.calls, c.calls);
}

INSTANTIATE_TEST_SUITE_P(
    HllCall, HllCallFailures,
    ::testing::Values(
        SFailureCase{
            "NoSuchLibrary", "    Push 1\n    CallHll 7, 0, 0\n", "HLL情報の取得に失敗しました\nHLL番号 = 7", {1}, 0},
        SFailureCase{"FunctionPastTheDeclaration",
                     "    Push 1\n    Push 2\n    CallHll lib, 9, 0\n",
                     "HLL関数情報の取得に失敗しました\nHLL名 = lib\nHLL関数番号 = 9",
                     {1, 2},
                     0},
        // The arguments are popped and the declared result's empty value stands in.
        SFailureCase{"LibraryLacksTheFunction",
                     "    Push 1\n    Push 2\n    CallHll lib, lacking, 0\n",
                     "HLL関数の呼び出しに失敗しました\nHLL名 = lib\n\nHLL関数名 = lacking",
                     {1, 0},
                     1},
        SFailureCase{"LacksAStringFunction",
                     "    CallHll lib, lackingText, 0\n",
                     "HLL関数の呼び出しに失敗しました\nHLL名 = lib\n\nHLL関数名 = lackingText",
                     {-2},
                     1},
        SFailureCase{"DllWithoutExport",
                     "    Push 1\n    Push 2\n    CallHll dll, export, 0\n",
                     "HLL関数ポインタの取得に失敗しました\nHLL名 = dll\n\nHLL関数名 = export",
                     {0},
                     0}),
    [](const auto& info) { return info.param.name; });

// A host that installed no machine and no heap: a call without arguments still runs, but the
// arguments of the next cannot be read, so it stops the machine instead of passing zeros.
TEST_F(HllCall, WithoutAValueHeapACallWithArgumentsFailsLoudly) {
    Load(
        "    Push 9\n    CallHll lib, none, 0\n    Push 3\n    Push 4\n    CallHll lib, add, 0\n"
        "    Push 5\n    CallHll lib, lacking, 0\n");
    ASSERT_EQ(GetVM(), nullptr);
    SetValueHeap(nullptr);
    run.Run();
    ASSERT_EQ(run.dialog.messages.size(), 1u);
    EXPECT_EQ(run.dialog.messages[0],
              "【 CallHll 】命令\nHLL関数の呼び出しに失敗しました\nHLL名 = lib\n\nHLL関数名 = add");
    EXPECT_FALSE(run.Vm().GetContinue());
    EXPECT_EQ(g_seen.calls, 1);  // none alone
    EXPECT_TRUE(g_seen.ints.empty());
    EXPECT_EQ(run.Stack(), std::vector<int32_t>{9});
}

TEST_F(HllCall, ADllCallGoesThroughTheNativeCallAndARefusedArgumentIsReported) {
    Load(
        "    Push 2\n    Push 0x40400000\n    CallHll dll, export, 0\n"  // 2 + 3.0f
        "    Push 1\n    NewDelegate\n    CallHll dll, refused, 0\n");
    SHllLibraryInfo& dll = run.Vm().GetCodeModelRef().GetHllLibraries()[2];
    static int exportStandIn = 0;
    for (SHllFunctionInfo& f : dll.functions) f.exportAddress = &exportStandIn;
    SetHllNativeCall(&TestNativeCall);
    run.Run();
    ASSERT_EQ(run.dialog.messages.size(), 1u);
    EXPECT_EQ(run.dialog.messages[0], "【 CallHll 】命令\n対応してない形式のＨＬＬ引数型【 delegate 】が現れました");
    EXPECT_EQ(run.Stack(), (std::vector<int32_t>{5, 0}));
    EXPECT_EQ(g_seen.calls, 1);  // the refused call reached no export
}

}  // namespace
