// Calls, returns and frames on a whole machine: the depth limit, argument passing and page
// references, methods on a null or wrong page, Return's edge cases, the nested interpreter that
// native code uses (also when its run is cut short), and the binding of the script callbacks.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/vm/support/callsupport.h"
#include "tests/vm/support/vmrun.h"
#include "tests/vm/vmtestsupport.h"
#include "vm/hllvalue.h"
#include "vm/pages/stringpage.h"
#include "vm/vm.h"

using namespace vormelvm;
using vmtest::SMachine;
using vmtest::SStackDepths;
using vmtest::Stack;

namespace {

const char kMainEnded[] = "main関数の処理が終わりました";
const char kEndOfFile[] = "ファイルの終端に処理が到達しました";

class Calls : public ::testing::TestWithParam<EDispatch> {};

int32_t Global(CPellamVM& vm, int32_t index) {
    int32_t word = -12345;
    vm.GetPageHeap().ReadPageWord(vm.GetPageHeap().GetGlobalPageNumber(), index, word);
    return word;
}

// The number of the only string page of the heap, or -1.
int32_t OnlyStringPage(CPageHeap& heap) {
    int32_t found = -1;
    for (int32_t i = 0; i < heap.GetTableSize(); ++i)
        if (heap.GetStringPage(i)) found = found == -1 ? i : -2;
    return found;
}

// ---- depth limit

// f(n) calls f(n - 1) until n is 0; main calls f(depth).
std::string RecursionScript(int32_t depth) {
    return R"(
.main main
.function void f
    .param int n
    PushLocalPage
    Push 0
    Ref 1
    JumpIfZero done
    PushLocalPage
    Push 0
    Ref 1
    Push 1
    IntMinus
    CallFunc f
done:
    Return
.function void main
    Push )" +
           std::to_string(depth) +
           R"(
    CallFunc f
    Return
)";
}

TEST_P(Calls, TwoHundredFiftyFiveActivationsWorkAndTheNextCallIsRefused) {
    {
        // main + 254 activations of f: the local-page stack is full (its bottom entry included).
        SMachine m;
        ASSERT_TRUE(m.Load(RecursionScript(253), GetParam()));
        m.vm->RunWhileRunning();
        EXPECT_EQ(m.dialog.messages, std::vector<std::string>{kMainEnded});
        EXPECT_EQ(m.vm->LocalPageStack().Depth(), 1);
        EXPECT_EQ(m.vm->GetPageHeap().CountPages(), 0);
    }
    {
        SMachine m;
        ASSERT_TRUE(m.Load(RecursionScript(254), GetParam()));
        m.vm->RunWhileRunning();
        EXPECT_EQ(m.dialog.messages,
                  (std::vector<std::string>{"関数呼び出しの深さ制限に到達しました",
                                            "【 CallFunc 】命令\n関数呼び出しに失敗しました\n関数名 = f"}));
        EXPECT_EQ(m.vm->GetRunState(), kPaused);
        EXPECT_EQ(m.vm->LocalPageStack().Depth(), 256);
        EXPECT_EQ(m.vm->CallKindStack().Depth(), 256);  // the bottom sentinel and 255 frames
        EXPECT_EQ(m.vm->ReturnStack().Depth(), 255);
        // The refused call's page was given back: the global page and 255 local pages remain.
        EXPECT_EQ(m.vm->GetPageHeap().CountPages(), 256);
        EXPECT_TRUE(Stack(*m.vm).empty());
    }
}

// ---- arguments, references and parent pages

TEST_P(Calls, ArgumentsPassOwnershipAndReferencesCountWhileTheCallRuns) {
    SMachine m;
    ASSERT_TRUE(m.Load(R"(
.main main
.function void takesString
    .param string s
    Return
.function void setsThroughRef
    .param ref int target
    .param void ""
    PushLocalPage          ; the reference's page and index
    Push 0
    Ref 2
    Push 42
    Assign 1
    Pop
    Return
.function void main
    .local int value
    NewString "temporary"
    CallFunc takesString
    PushLocalPage
    Push 0
    CallFunc setsThroughRef
    EndOfFile
)",
                       GetParam()));
    m.vm->RunWhileRunning();
    ASSERT_EQ(m.dialog.messages, std::vector<std::string>{kEndOfFile});
    const int32_t mainPage = m.vm->GetCurrentLocalPage();
    int32_t value = 0;
    ASSERT_TRUE(m.vm->GetPageHeap().ReadPageWord(mainPage, 0, value));
    EXPECT_EQ(value, 42);
    // The string went with the callee's frame; the reference's count went back.
    EXPECT_EQ(OnlyStringPage(m.vm->GetPageHeap()), -1);
    EXPECT_EQ(m.vm->GetPageHeap().GetPageRefCount(mainPage), 1);
    EXPECT_EQ(m.vm->GetPageHeap().CountPages(), 2);  // globals and main
}

std::string ParentScript(const char* flag) {
    return std::string(R"(
.main main
.global int mainPage
.global int parentSeen
.function void callee )") +
           flag + R"(
    PushGlobalPage
    Push 1
    PushLocalPage
    PushParentPage
    Assign 1
    Pop
    Return
.function void main
    PushGlobalPage
    Push 0
    PushLocalPage
    Assign 1
    Pop
    Push 7
    Push 8
    CallFunc callee
    EndOfFile
)";
}

TEST_P(Calls, AFlaggedFunctionSeesItsCallersPageAsParent) {
    for (const char* flag : {"flag", ""}) {
        SCOPED_TRACE(flag);
        SMachine m;
        ASSERT_TRUE(m.Load(ParentScript(flag), GetParam()));
        m.vm->RunWhileRunning();
        ASSERT_EQ(m.dialog.messages, std::vector<std::string>{kEndOfFile});
        const int32_t mainPage = Global(*m.vm, 0);
        EXPECT_EQ(mainPage, m.vm->GetCurrentLocalPage());
        EXPECT_EQ(Global(*m.vm, 1), *flag ? mainPage : -1);
        // The frame's reference on its parent went with the frame; the caller's words stay.
        EXPECT_EQ(m.vm->GetPageHeap().GetPageRefCount(mainPage), 1);
        EXPECT_EQ(Stack(*m.vm), (std::vector<int32_t>{7, 8}));
    }
}

// ---- call failures

struct SCallFailure {
    std::string name;
    std::string body;  // main's body
    std::vector<std::string> messages;
    std::vector<int32_t> stack;  // afterwards
};

class CallFailures : public ::testing::TestWithParam<SCallFailure> {};

TEST_P(CallFailures, ReportByNameAndEnterNothing) {
    const SCallFailure& c = GetParam();
    SMachine m;
    ASSERT_TRUE(
        m.Load(".main main\n.struct P ctor=P@0 dtor=none\n .member int x\n.function void S@m\n .param int a\n "
               "Return\n.function void takesString\n .param string s\n Return\n.function void P@0\n .param string s\n "
               "Return\n.function void main\n" +
                   c.body + "\n Push 99\n",
               EDispatch::kSwitch));
    m.vm->RunWhileRunning();
    std::vector<std::string> messages = m.dialog.messages;
    // The wrong page's number depends on the heap; it is checked apart.
    for (std::string& text : messages)
        if (text.rfind("構造体ページの取得に失敗しました", 0) == 0) text = "構造体ページの取得に失敗しました";
    EXPECT_EQ(messages, c.messages);
    EXPECT_EQ(m.vm->GetRunState(), kPaused);
    EXPECT_EQ(m.vm->LocalPageStack().Depth(), 2);  // main only
    EXPECT_EQ(m.vm->CallKindStack().Depth(), 2);
    EXPECT_EQ(m.vm->ReturnStack().Depth(), 1);
    EXPECT_EQ(m.vm->ThisPageStack().Depth(), 0);
    std::vector<int32_t> stack = Stack(*m.vm);
    EXPECT_EQ(stack, c.stack);
    EXPECT_EQ(m.vm->GetPageHeap().CountPages(), 2 + (c.name == "method_on_a_string_page" ? 1 : 0));
}

INSTANTIATE_TEST_SUITE_P(
    Calls, CallFailures,
    ::testing::Values(
        SCallFailure{"unknown_function",
                     " Push 1\n .op 48 999",
                     {"【 CallFunc 】命令\n関数情報の取得に失敗しました\n関数番号 = 999"},
                     {1}},
        SCallFailure{"method_on_null",
                     " Push 5\n Push -1\n Push 0\n Push 11\n CallMethod 1",
                     {"【 CallMethod 】命令\nNULLオブジェクトからメソッドが呼び出されました\n関数名 = S@m"},
                     {5}},
        // The struct page word stays when the function is unknown.
        SCallFailure{"method_unknown_function",
                     " Push -1\n Push 999\n CallMethod 0",
                     {"【 CallMethod 】命令\n関数情報の取得に失敗しました\n関数番号 = 999"},
                     {-1}},
        // A page that is no struct page: the frame built so far is taken back and the page keeps
        // its count (the stack's reference is consumed with the word, as for every call).
        SCallFailure{
            "method_on_a_string_page",
            " NewString \"no struct\"\n Push 0\n Push 11\n CallMethod 1",
            {"構造体ページの取得に失敗しました", "【 CallMethod 】命令\nメソッド呼び出しに失敗しました\n関数名 = S@m"},
            {}},
        // Refused by name and counts before anything is popped.
        SCallFailure{"method_with_fewer_words_than_parameters",
                     " Push 5\n Push 0\n CallMethod 0",
                     {"【 CallMethod 】命令\nメソッド呼び出しに失敗しました\n関数名 = S@m\n引数が足りません\n"
                      "要求数 = 1, 呼び出し元の値の数 = 0"},
                     {5, 0}},
        // The new page goes again; -1 stands for it.
        SCallFailure{"constructor_argument_of_another_kind",
                     " Push 5\n NewStruct P, P@0",
                     {"【 NewStruct 】命令\nコンストラクタ呼び出しに失敗しました\n関数名 = P@0"},
                     {-1}},
        // A string argument that names the caller's own frame: bound, the callee would
        // free that frame with its own.
        SCallFailure{"string_argument_naming_another_page",
                     " PushLocalPage\n CallFunc takesString",
                     {"【 CallFunc 】命令\n関数呼び出しに失敗しました\n関数名 = takesString"},
                     {}}),
    [](const ::testing::TestParamInfo<SCallFailure>& info) { return info.param.name; });

// A library standing in for String: CountBytes(string) and AbsInt(int), as their libraries read
// their arguments.
CHLLValue* OwnWordsLibrary(CHLLValue* result, uint32_t function, std::vector<CHLLArg>& args) {
    if (function == 0) {
        std::string text;
        if (args.size() == 1 && args[0].ReadString(text)) result->InitInt(static_cast<int32_t>(text.size()));
    } else if (int32_t v = 0; args.size() == 1 && args[0].ReadInt(v)) {
        result->InitInt(v < 0 ? -v : v);
    }
    return result;
}

// A caller that pushed too few words for its call: the words below its own are a frame further
// out's, and the call is refused where it stands. With enough words of its own the same call runs.
// A constructor's, a delegate's and a library function's arguments are taken the same way; a
// library's value argument must also be a page of its kind.
TEST_P(Calls, ACallTakesItsArgumentsOnlyFromItsCallersOwnWords) {
    const auto script = [](const char* call) {
        return std::string(
                   ".main main\n.struct P ctor=P@0 dtor=none\n .member int x\n"
                   ".delegate void D\n .param int a\n .param int b\n"
                   ".library system\n .hllfunc bool ResumeSave(string key, string name, ref int result)\n"
                   ".library String\n .hllfunc int CountBytes(string text)\n .hllfunc int AbsInt(int value)\n"
                   ".function void P@0\n .param int a\n .param int b\n Return\n"
                   ".function void two\n .param int a\n .param int b\n Return\n"
                   ".function void caller\n") +
               call + "\n Return\n.function void main\n Push 42\n CallFunc caller\n EndOfFile\n";
    };
    // In an expected stack: the caller's own page, and a string page.
    constexpr int32_t kCallerPage = -7, kStringPage = -8;
    const struct {
        const char* call;
        std::string message;
        std::vector<int32_t> stack;
    } refused[] = {
        {" Push 5\n CallFunc two",
         "【 CallFunc 】命令\n関数呼び出しに失敗しました\n関数名 = two\n引数が足りません\n要求数 = 2, 呼び出し元の値の数 = 1",
         {42, 5}},
        // The struct page is missing: function 0 and both arguments are there.
        {" Push 0\n Push 5\n Push 6\n CallMethod 2",
         "【 CallMethod 】命令\nメソッド呼び出しに失敗しました\n引数が足りません\n要求数 = 4, 呼び出し元の値の数 = 3",
         {42, 0, 5, 6}},
        {" Push 5\n NewStruct P, P@0",
         "【 NewStruct 】命令\nコンストラクタ呼び出しに失敗しました\n関数名 = P@0\n引数が足りません\n要求数 = 2, "
         "呼び出し元の値の数 = 1",
         {42, 5}},
        // The delegate's page and both arguments: one argument is missing.
        {" Push 0\n Push 5\n PrepareCallDelegate D",
         "【 PrepareCallDelegate 】命令\ndelegateの呼び出しに失敗しました\ndelegate型名 = D\n引数が足りません\n要求数 = 3, "
         "呼び出し元の値の数 = 2",
         {42, 0, 5}},
        {" Push 0\n Push 5\n CallDelegate D, end\nend:",
         "【 CallDelegate 】命令\ndelegateの呼び出しに失敗しました\ndelegate型名 = D\n引数が足りません\n要求数 = 3, "
         "呼び出し元の値の数 = 2",
         {42, 0, 5}},
        // Library functions: a string argument (the handler's), an int one (the executable form's
        // own call when the words are there) and the resume save, which the machine carries out.
        {" CallHll String, CountBytes, 0",
         "【 CallHll 】命令\nHLL関数の呼び出しに失敗しました\nHLL名 = String\n\nHLL関数名 = CountBytes\n引数が足りません\n"
         "要求数 = 1, 呼び出し元の値の数 = 0",
         {42}},
        {" CallHll String, AbsInt, 0",
         "【 CallHll 】命令\nHLL関数の呼び出しに失敗しました\nHLL名 = String\n\nHLL関数名 = AbsInt\n引数が足りません\n"
         "要求数 = 1, 呼び出し元の値の数 = 0",
         {42}},
        {" NewString \"name\"\n PushLocalPage\n Push 0\n CallHll system, ResumeSave, 0",
         "【 CallHll 】命令\nHLL関数の呼び出しに失敗しました\nHLL名 = system\n\nHLL関数名 = ResumeSave\n引数が足りません\n"
         "要求数 = 4, 呼び出し元の値の数 = 3",
         {42, kStringPage, kCallerPage, 0}},
        // A value string that is no string page (here the caller's frame) would be released as
        // the call's own.
        {" PushLocalPage\n CallHll String, CountBytes, 0",
         "【 CallHll 】命令\nHLL関数の呼び出しに失敗しました\nHLL名 = String\n\nHLL関数名 = CountBytes",
         {42, kCallerPage}},
    };
    const auto load = [&](SMachine& m, const char* call) {
        if (!m.Load(script(call), GetParam())) return false;
        m.vm->GetCodeModelRef().GetHllLibraries()[1].dispatcher = &OwnWordsLibrary;
        return true;
    };
    for (const auto& c : refused) {
        SMachine m;
        vmtest::SValueHeapGuard heap(*m.vm);
        ASSERT_TRUE(load(m, c.call));
        m.vm->RunWhileRunning();
        EXPECT_EQ(m.dialog.messages, std::vector<std::string>{c.message}) << c.call;
        EXPECT_EQ(m.vm->LocalPageStack().Depth(), 3) << c.call;  // the bottom entry, main and caller
        const std::vector<int32_t> stack = Stack(*m.vm);
        std::vector<int32_t> expected = c.stack;
        for (size_t i = 0; i < expected.size() && i < stack.size(); ++i) {
            if (expected[i] == kCallerPage) expected[i] = m.vm->GetCurrentLocalPage();
            if (expected[i] == kStringPage && m.vm->GetPageHeap().GetStringPage(stack[i])) expected[i] = stack[i];
        }
        EXPECT_EQ(stack, expected) << c.call;
    }
    for (const char* call :
         {" Push 5\n Push 6\n CallFunc two", " NewString \"abc\"\n CallHll String, CountBytes, 0\n Pop",
          " Push -3\n CallHll String, AbsInt, 0\n Pop"}) {
        SMachine m;
        vmtest::SValueHeapGuard heap(*m.vm);
        ASSERT_TRUE(load(m, call));
        m.vm->RunWhileRunning();
        EXPECT_EQ(m.dialog.messages, std::vector<std::string>{kEndOfFile}) << call;
        EXPECT_EQ(Stack(*m.vm), std::vector<int32_t>{42}) << call;
    }
}

// A library function missing its string argument inside a function would take the string its
// caller holds below and release it with the call: refused, and the caller's string stays.
TEST_P(Calls, ALibraryCallCannotTakeItsCallersString) {
    SMachine m;
    vmtest::SValueHeapGuard heap(*m.vm);
    ASSERT_TRUE(
        m.Load(".main main\n.library system\n .hllfunc void none()\n"
               ".library String\n .hllfunc int CountBytes(string text)\n"
               ".function int count\n CallHll String, CountBytes, 0\n Return\n"
               ".function void main\n NewString \"kept\"\n CallFunc count\n EndOfFile\n",
               GetParam()));
    m.vm->GetCodeModelRef().GetHllLibraries()[1].dispatcher = &OwnWordsLibrary;
    m.vm->RunWhileRunning();
    EXPECT_EQ(m.dialog.messages,
              std::vector<std::string>{"【 CallHll 】命令\nHLL関数の呼び出しに失敗しました\nHLL名 = "
                                       "String\n\nHLL関数名 = CountBytes\n引数が足りません\n要求数 = 1, "
                                       "呼び出し元の値の数 = 0"});
    const std::vector<int32_t> stack = Stack(*m.vm);
    ASSERT_EQ(stack.size(), 1u);
    CStringPage* kept = m.vm->GetPageHeap().GetStringPage(stack[0]);
    ASSERT_NE(kept, nullptr);
    EXPECT_STREQ(kept->GetText(), "kept");
    EXPECT_EQ(m.vm->GetPageHeap().GetPageRefCount(stack[0]), 1);
}

// A constructor's frame begins above the new object's page: a call inside it with an argument
// missing is refused and does not take the page (a struct parameter would free the object being
// built; a string parameter would refuse the page's kind instead of naming the missing word).
TEST_P(Calls, ACallInsideAConstructorCannotTakeTheNewObject) {
    for (const char* parameter : {"P p", "string s"}) {
        SCOPED_TRACE(parameter);
        SMachine m;
        ASSERT_TRUE(m.Load(std::string(".main main\n.struct P ctor=P@0 dtor=none\n .member int x\n"
                                       ".function void takes\n .param ") +
                               parameter +
                               "\n Return\n.function void P@0\n CallFunc takes\n Return\n"
                               ".function void main\n Push 42\n NewStruct P, P@0\n EndOfFile\n",
                           GetParam()));
        m.vm->RunWhileRunning();
        EXPECT_EQ(m.dialog.messages, std::vector<std::string>{
                                         "【 CallFunc 】命令\n関数呼び出しに失敗しました\n関数名 = takes\n引数が足りま"
                                         "せん\n要求数 = 1, 呼び出し元の値の数 = 0"});
        EXPECT_EQ(m.vm->LocalPageStack().Depth(), 3);  // the bottom entry, main and the constructor
        const std::vector<int32_t> stack = Stack(*m.vm);
        ASSERT_EQ(stack.size(), 2u);
        EXPECT_EQ(stack[0], 42);
        EXPECT_NE(m.vm->GetPageHeap().GetPageOfKind(stack[1], kPageStruct), nullptr);
        // The stack's reference and the constructor's this page.
        EXPECT_EQ(m.vm->GetPageHeap().GetPageRefCount(stack[1]), 2);
    }
}

// ---- Return

TEST(Calls, ReturnOnTheBottomSentinelChangesNothing) {
    SMachine m;
    ASSERT_TRUE(m.Load(".main main\n.function void main\n Push 3\n Push 4\n Return\n Return\n Push 77\n EndOfFile\n",
                       EDispatch::kSwitch));
    m.vm->RunWhileRunning();
    // The main function's return drops one word, releases the globals and pauses.
    EXPECT_EQ(m.dialog.messages, std::vector<std::string>{kMainEnded});
    EXPECT_EQ(Stack(*m.vm), std::vector<int32_t>{3});
    EXPECT_EQ(m.vm->GetPageHeap().CountPages(), 0);
    EXPECT_EQ(m.vm->CallKindStack().Depth(), 1);

    m.vm->SetRunState(kRunning);
    m.vm->SetContinue(true);
    m.vm->RunWhileRunning();
    EXPECT_EQ(m.dialog.messages, (std::vector<std::string>{kMainEnded, kEndOfFile}));
    EXPECT_EQ(Stack(*m.vm), (std::vector<int32_t>{3, 77}));
}

TEST(Calls, ReturnWithNoCallKindReportsExhaustion) {
    SMachine m;
    ASSERT_TRUE(m.Load(".main main\n.function void main\n Return\n Push 1\n", EDispatch::kSwitch));
    m.vm->CallKindStack().Clear();
    m.vm->RunWhileRunning();
    EXPECT_EQ(m.dialog.messages, std::vector<std::string>{"【 Return 】命令\n状態が枯渇しました"});
    EXPECT_EQ(m.vm->CodeOffset(), 2);
}

TEST(Calls, TheGlobalConstructorsReturnEndsItsLoop) {
    SMachine m;
    ASSERT_TRUE(m.Load(R"(
.main main
.global int ready
.function void "0"
    PushGlobalPage
    Push 0
    Push 5
    Assign 1
    Pop
    Return
.function void main
    EndOfFile
)",
                       EDispatch::kSwitch));
    EXPECT_EQ(Global(*m.vm, 0), 5);
    EXPECT_TRUE(m.vm->GetContinue());
    EXPECT_EQ(m.vm->LocalPageStack().Depth(), 2);  // main, entered after the constructor
    m.vm->RunWhileRunning();
    EXPECT_EQ(m.dialog.messages, std::vector<std::string>{kEndOfFile});
}

// ---- the nested interpreter

const char kNativeScript[] = R"(
.main main
.function int add
    .param int a
    .param int b
    PushLocalPage
    Push 0
    Ref 1
    PushLocalPage
    Push 1
    Ref 1
    IntPlus
    Return
.function string echo
    .param string s
    PushLocalPage
    Push 0
    Ref 1
    Duplicate 1
    PageInc                 ; the result keeps the page when the frame lets go of it
    Return
.function void broken
    Push 1
    Push 2
    .op 2
    Return
.function int deeper
    Push 3
    CallFunc broken
    Push 4
    Return
.function void nothing
    Return
.function void main
    EndOfFile
)";

constexpr int32_t kAdd = 0, kEcho = 1, kDeeper = 3, kNothing = 4, kNativeMain = 5;

// A machine standing at the start of main, with a word of the "interrupted instruction" on the
// value stack.
struct SNativeMachine {
    explicit SNativeMachine(EDispatch dispatch) : heapGuard(*m.vm) {
        EXPECT_TRUE(m.Load(kNativeScript, dispatch, kNativeMain));
        m.vm->Push(1234);
        pagesBefore = m.vm->GetPageHeap().CountPages();
    }
    SMachine m;
    vmtest::SValueHeapGuard heapGuard;
    int32_t pagesBefore = 0;
};

std::vector<CHLLValue> Ints(std::initializer_list<int32_t> values) {
    std::vector<CHLLValue> list(values.size());
    size_t i = 0;
    for (int32_t v : values) list[i++].InitInt(v);
    return list;
}

TEST_P(Calls, NativeCodeRunsAFunctionAndGetsItsResultWithTheStacksAsBefore) {
    SNativeMachine n(GetParam());
    CPellamVM& vm = *n.m.vm;
    const SStackDepths before(vm);

    CHLLArg sum;
    vm.RunMethod(sum, kAdd, -1, Ints({20, 22}));
    EXPECT_EQ(sum.GetTypeCode(), kTypeInt);
    int32_t value = 0;
    EXPECT_TRUE(sum.ReadInt(value));
    EXPECT_EQ(value, 42);
    EXPECT_EQ(SStackDepths(vm), before);
    EXPECT_EQ(Stack(vm), std::vector<int32_t>{1234});
    EXPECT_TRUE(vm.GetContinue());

    CHLLArg none;
    vm.RunMethod(none, kNothing, -1, {});
    EXPECT_EQ(none.GetTypeCode(), kTypeVoid);  // valid, no value
    EXPECT_EQ(SStackDepths(vm), before);

    {
        std::vector<CHLLValue> args(1);
        args[0].InitString("hello");
        CHLLArg text;
        vm.RunMethod(text, kEcho, -1, args);
        std::string out;
        EXPECT_TRUE(text.ReadString(out));
        EXPECT_EQ(out, "hello");
        EXPECT_EQ(SStackDepths(vm), before);
    }
    // The argument's and the result's pages went with their records.
    EXPECT_EQ(vm.GetPageHeap().CountPages(), n.pagesBefore);
    EXPECT_TRUE(n.m.dialog.messages.empty());
}

TEST_P(Calls, ARunCutShortUnwindsTheCalleesFramesAndFails) {
    SNativeMachine n(GetParam());
    CPellamVM& vm = *n.m.vm;
    const SStackDepths before(vm);

    CHLLArg result;
    vm.RunMethod(result, kDeeper, -1, {});
    EXPECT_FALSE(result.IsValid());
    ASSERT_EQ(n.m.dialog.messages.size(), 1u);
    EXPECT_EQ(n.m.dialog.messages[0].rfind("未定義命令コード【 2 】", 0), 0u) << n.m.dialog.messages[0];
    // Both frames (deeper and broken) are gone with their pages; the words they left are dropped.
    EXPECT_EQ(SStackDepths(vm), before);
    EXPECT_EQ(Stack(vm), std::vector<int32_t>{1234});
    EXPECT_EQ(vm.GetPageHeap().CountPages(), n.pagesBefore);
    // The stop holds: the machine is paused, and a further run from native code runs nothing.
    EXPECT_EQ(vm.GetRunState(), kPaused);
    EXPECT_FALSE(vm.GetContinue());
    CHLLArg again;
    vm.RunMethod(again, kAdd, -1, Ints({1, 2}));
    EXPECT_FALSE(again.IsValid());
    EXPECT_EQ(n.m.dialog.messages.size(), 1u);
    EXPECT_EQ(SStackDepths(vm), before);

    // Once the machine runs again, so do native calls.
    vm.SetRunState(kRunning);
    vm.RunMethod(again, kAdd, -1, Ints({1, 2}));
    int32_t value = 0;
    EXPECT_TRUE(again.ReadInt(value));
    EXPECT_EQ(value, 3);
}

struct SNativeFailure {
    std::string name;
    int32_t function;
    int32_t structPage;  // -2: a string page made for the test
    int32_t argumentInts;
    bool byCallback;
    std::vector<std::string> messages;
};

class NativeCallFailures : public ::testing::TestWithParam<SNativeFailure> {};

TEST_P(NativeCallFailures, FailWithTypeMinusOneAndTheStacksAsBefore) {
    const SNativeFailure& c = GetParam();
    SNativeMachine n(EDispatch::kSwitch);
    CPellamVM& vm = *n.m.vm;
    int32_t structPage = c.structPage;
    if (structPage == -2) structPage = vm.GetPageHeap().NewStringPage("not a struct");
    const int32_t pages = vm.GetPageHeap().CountPages();
    const SStackDepths before(vm);

    std::vector<CHLLValue> args(static_cast<size_t>(c.argumentInts));
    for (CHLLValue& value : args) value.InitInt(1);
    CHLLArg result;
    if (c.byCallback)
        vm.RunFunction(result, c.function, args);
    else
        vm.RunMethod(result, c.function, structPage, args);
    EXPECT_FALSE(result.IsValid());
    std::vector<std::string> messages = n.m.dialog.messages;
    if (c.structPage == -2 && !messages.empty()) {
        EXPECT_EQ(messages[0], "構造体ページの取得に失敗しました\nページ番号 = " + std::to_string(structPage));
        messages.erase(messages.begin());
    }
    EXPECT_EQ(messages, c.messages);
    EXPECT_EQ(SStackDepths(vm), before);
    EXPECT_EQ(vm.GetPageHeap().CountPages(), pages);
    if (c.structPage == -2) {
        EXPECT_EQ(vm.GetPageHeap().GetPageRefCount(structPage), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Calls, NativeCallFailures,
    ::testing::Values(
        SNativeFailure{
            "unknown_function", 99, -1, 0, false, {"【 RunMethod 】命令\n関数情報の取得に失敗しました\n関数番号 = 99"}},
        SNativeFailure{
            "unbound_callback", 5, -1, 0, true, {"【 RunFunction 】命令\n関数情報の取得に失敗しました\n関数ID = 5"}},
        SNativeFailure{
            "negative_callback", -1, -1, 0, true, {"【 RunFunction 】命令\n関数情報の取得に失敗しました\n関数ID = -1"}},
        SNativeFailure{"too_few_arguments",
                       kAdd,
                       -1,
                       1,
                       false,
                       {"【 RunSubroutine 】命令\n引数の設定に失敗しました\n関数名 = add\n引数の数が一致しません\n"
                        "渡された数 = 1, 宣言された数 = 2"}},
        SNativeFailure{"too_many_arguments",
                       kAdd,
                       -1,
                       3,
                       false,
                       {"【 RunSubroutine 】命令\n引数の設定に失敗しました\n関数名 = add\n引数の数が一致しません\n"
                        "渡された数 = 3, 宣言された数 = 2"}},
        SNativeFailure{"method_on_a_page_that_is_no_struct",
                       kAdd,
                       -2,
                       2,
                       false,
                       {"【 RunSubroutine 】命令\n構造体ページ番号のプッシュに失敗しました"}}),
    [](const ::testing::TestParamInfo<SNativeFailure>& info) { return info.param.name; });

TEST(Calls, AnInvalidArgumentValueFailsTheRun) {
    SNativeMachine n(EDispatch::kSwitch);
    CPellamVM& vm = *n.m.vm;
    const SStackDepths before(vm);
    std::vector<CHLLValue> args = Ints({1, 2});
    args[1].InitInvalid();
    CHLLArg result;
    vm.RunMethod(result, kAdd, -1, args);
    EXPECT_FALSE(result.IsValid());
    EXPECT_EQ(n.m.dialog.messages,
              std::vector<std::string>{
                  "【 RunSubroutine 】命令\n引数の設定に失敗しました\n関数名 = add\n第2引数の型が一致しま"
                  "せん\n引数名 = b\n渡された型 = -1, 宣言された型 = 10"});
    EXPECT_EQ(SStackDepths(vm), before);
    EXPECT_EQ(vm.GetPageHeap().CountPages(), n.pagesBefore);
}

// ---- callback binding

struct SCallbackDecls {
    std::string message = ".function void message\n .param int n\n .param int count\n .param string text\n Return\n";
    std::string speed = ".function float \"message::detail::GetMessageSpeedRate\"\n Push f:1.5\n Return\n";
    std::string colour =
        ".function void \"message::detail::GetReadMessageTextColor\"\n"
        " .param ref int r\n .param void \"\"\n .param ref int g\n .param void \"\"\n .param ref int b\n"
        " .param void \"\"\n"
        " PushLocalPage\n Push 0\n Ref 2\n Push 10\n Assign 1\n Pop\n"
        " PushLocalPage\n Push 2\n Ref 2\n Push 20\n Assign 1\n Pop\n"
        " PushLocalPage\n Push 4\n Ref 2\n Push 30\n Assign 1\n Pop\n"
        " Return\n";

    std::string Script() const {
        return ".main main\n" + message + speed + colour + ".function void main\n EndOfFile\n";
    }
};

struct SBindCase {
    std::string name;
    std::string part;  // which declaration to replace: message, speed or colour
    std::string declaration;
    std::string expected;  // "" when the load succeeds
};

class CallbackBinding : public ::testing::TestWithParam<SBindCase> {};

TEST_P(CallbackBinding, ChecksEachCallbackBySignatureReturnAndParameters) {
    const SBindCase& c = GetParam();
    SCallbackDecls decls;
    if (c.part == "message") decls.message = c.declaration;
    if (c.part == "speed") decls.speed = c.declaration;
    if (c.part == "colour") decls.colour = c.declaration;
    SMachine m;
    const std::vector<uint8_t> bytes = vmtest::Assemble(decls.Script());
    ASSERT_FALSE(bytes.empty());
    const bool loaded = m.vm->LoadForTest(bytes.data(), bytes.size(), true);
    if (c.expected.empty()) {
        EXPECT_TRUE(loaded);
        EXPECT_TRUE(m.dialog.messages.empty());
        ASSERT_EQ(m.vm->BoundCallbacks().size(), 3u);
        EXPECT_EQ(m.vm->BoundCallbacks()[0]->name, "message");
        EXPECT_EQ(m.vm->BoundCallbacks()[1]->name, "message::detail::GetMessageSpeedRate");
        EXPECT_EQ(m.vm->BoundCallbacks()[2]->name, "message::detail::GetReadMessageTextColor");
        EXPECT_EQ(m.vm->BoundCallbacks()[2]->parameterWords, 6);
    } else {
        EXPECT_FALSE(loaded);
        EXPECT_EQ(m.dialog.messages, std::vector<std::string>{c.expected});
        EXPECT_FALSE(m.dialog.allowed.empty() || m.dialog.allowed[0]);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Calls, CallbackBinding,
    ::testing::Values(
        SBindCase{"all_three", "", "", ""},
        SBindCase{"message_with_two_ints_is_not_found", "message",
                  ".function void message\n .param int n\n .param int count\n Return\n",
                  "関数【 message 】の情報取得に失敗しました"},
        SBindCase{"message_missing", "message", "", "関数【 message 】の情報取得に失敗しました"},
        SBindCase{"speed_rate_returning_int", "speed",
                  ".function int \"message::detail::GetMessageSpeedRate\"\n Push 1\n Return\n",
                  "関数【 message::detail::GetMessageSpeedRate 】の戻り値の型が一致しません\n要求型 = 11, 実装型 = 10"},
        SBindCase{"colour_with_plain_ints_is_not_found", "colour",
                  ".function void \"message::detail::GetReadMessageTextColor\"\n .param int r\n .param int g\n"
                  " .param int b\n Return\n",
                  "関数【 message::detail::GetReadMessageTextColor 】の情報取得に失敗しました"},
        SBindCase{"message_with_an_extra_word", "message",
                  ".function void message params=4\n .param int n\n .param int count\n .param string text\n"
                  " .param void \"\"\n Return\n",
                  "関数【 message 】の引数の数が一致しません\n要求数 = 3, 実装数 = 4"},
        SBindCase{"colour_words_in_the_wrong_order", "colour",
                  ".function void \"message::detail::GetReadMessageTextColor\"\n .param ref int r\n .param ref int g\n"
                  " .param void \"\"\n .param void \"\"\n .param ref int b\n .param void \"\"\n Return\n",
                  "関数【 message::detail::GetReadMessageTextColor 】の第2引数の型が一致しません\n要求型 = 0, "
                  "実装型 = 18"}),
    [](const ::testing::TestParamInfo<SBindCase>& info) { return info.param.name; });

TEST(Calls, ACallbackCannotExpectANullableParameter) {
    // Found by its signature, with the right return type: the nullable type itself is refused.
    SMachine m;
    ASSERT_TRUE(
        m.Load(".main main\n.function void takesOptional\n .param type(86) value\n Return\n"
               ".function void main\n EndOfFile\n",
               EDispatch::kSwitch));
    EXPECT_FALSE(m.vm->BindCallback("takesOptional", kTypeVoid, {kTypeOptional}));
    EXPECT_EQ(m.dialog.messages,
              std::vector<std::string>{
                  "関数【 takesOptional 】の引数の型にnull許容型が指定されましたが、この型は利用できません"});
    EXPECT_TRUE(m.vm->BoundCallbacks().empty());
}

TEST(Calls, TheCallbacksRunFromNativeCode) {
    vmtest::ConsoleGuard console;
    SMachine m;
    vmtest::SValueHeapGuard heap(*m.vm);
    const std::vector<uint8_t> bytes = vmtest::Assemble(SCallbackDecls().Script());
    ASSERT_TRUE(m.vm->LoadForTest(bytes.data(), bytes.size(), true));
    m.vm->Push(55);
    const SStackDepths before(*m.vm);
    const int32_t pages = m.vm->GetPageHeap().CountPages();

    CHLLArg rate = CallGetMessageSpeedRate(*m.vm);
    float speed = 0;
    EXPECT_TRUE(rate.ReadFloat(speed));
    EXPECT_EQ(speed, 1.5f);

    CHLLArg message = CallMessage(*m.vm, 1, 2, "text");
    EXPECT_EQ(message.GetTypeCode(), kTypeVoid);
    EXPECT_EQ(SStackDepths(*m.vm), before);
    EXPECT_EQ(m.vm->GetPageHeap().CountPages(), pages);
    EXPECT_TRUE(m.dialog.messages.empty());

    // The colour callback's ref int values live in one-element int arrays; the script's values
    // go back into the native variables, and the arrays go with the records.
    int32_t red = 1, green = 2, blue = 3;
    CHLLArg colour = CallGetReadMessageTextColor(*m.vm, red, green, blue);
    EXPECT_EQ(colour.GetTypeCode(), kTypeVoid);
    EXPECT_EQ(red, 10);
    EXPECT_EQ(green, 20);
    EXPECT_EQ(blue, 30);
    EXPECT_EQ(SStackDepths(*m.vm), before);
    EXPECT_EQ(m.vm->GetPageHeap().CountPages(), pages);
    EXPECT_TRUE(m.dialog.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Strategies, Calls, ::testing::ValuesIn(vmtest::Strategies()), vmtest::StrategyName);

}  // namespace

// A machine held by the debugger whose window is closing: the nested run stops at the held
// instruction instead of fetching on past the end of the code.
TEST_P(Calls, AHeldNestedRunWithNoPumpStopsAtOnce) {
    SNativeMachine n(GetParam());
    CPellamVM& vm = *n.m.vm;
    const SStackDepths before(vm);
    vm.SetHold(false);
    CHLLArg result;
    vm.RunMethod(result, kAdd, -1, Ints({1, 2}));
    EXPECT_FALSE(result.IsValid());
    EXPECT_EQ(vm.GetRunState(), kStopped);
    EXPECT_FALSE(vm.GetContinue());
    EXPECT_EQ(SStackDepths(vm), before);
}
