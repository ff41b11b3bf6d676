// Delegate instructions on assembled programs: the call loop (results, skipped entries, entries
// that change the delegate while it runs), combining and assigning delegates, looking functions up
// by name, the placeholder result, and that every page a delegate call or a native call touches is
// released exactly once.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/vm/support/callsupport.h"
#include "tests/vm/support/scriptrun.h"
#include "tests/vm/support/vmrun.h"
#include "vm/hllvalue.h"
#include "vm/pages/delegatepage.h"
#include "vm/pages/pageheap.h"
#include "vm/pages/stringpage.h"
#include "vm/resume/resumeimage.h"

using namespace vormelvm;
using scriptrun::CScriptRun;

namespace {

// Globals of every script below: g (a delegate), trace (an int the entries write to).
constexpr int32_t kG = 0;
constexpr int32_t kTrace = 1;

const char kGlobals[] = R"(
.global D g
.global int trace
.delegate int D
.delegate string DS
.param string s
.delegate int DI
.param int n
.delegate void Huge params=2147483647
)";
// trace = trace * 10 + k
std::string Trace(int32_t k) {
    return "PushGlobalPage\nPush 1\nPushGlobalPage\nPush 1\nRef 1\nPush 10\nIntMultiplies\nPush " + std::to_string(k) +
           "\nIntPlus\nAssign 1\nPop\n";
}

// g = a new empty delegate (g holds no page before).
std::string MakeG() { return "PushGlobalPage\nPush 0\nNewDelegate\nAssign 1\nPop\n"; }

// v + (object, function) and v - (object, function), through DelegatePlus / DelegateMinus; v is
// g unless `variable` pushes another delegate variable's page and index.
std::string Combine(const char* op, int32_t function, int32_t object = -1,
                    const std::string& variable = "PushGlobalPage\nPush 0\n") {
    return variable + "Ref 1\nPush " + std::to_string(object) + "\nPush " + std::to_string(function) +
           "\nNewDelegateFromMethod\n" + op + "\nPop\n";
}
std::string Plus(int32_t function) { return Combine("DelegatePlus", function); }
std::string Minus(int32_t function) { return Combine("DelegateMinus", function); }

// Calls g as delegate type `type` with `args` (instructions pushing the argument words); the result
// stays on the stack.
std::string CallG(const std::string& type, const std::string& args = "") {
    static int label = 0;
    const std::string n = std::to_string(++label);
    return "PushGlobalPage\nPush 0\nRef 1\n" + args + "PrepareCallDelegate " + type + "\ncall" + n +
           ":\nCallDelegate " + type + ", done" + n + "\nJump call" + n + "\ndone" + n + ":\n";
}

// An entry function: its number is its position in `entries` plus 1.
struct SEntry {
    std::string declaration;   // ".function int" etc.: the name follows
    std::string body;          // ends with its result pushed; Return is added
    std::string options = "";  // after the name ("flag")
};

std::string Script(const std::vector<SEntry>& entries, const std::string& mainBody, const std::string& locals = "") {
    // Function 0 is no entry: a delegate skips function numbers of 0 and below.
    std::string decls = std::string(kGlobals) + ".function void none\nReturn\n";
    for (size_t i = 0; i < entries.size(); ++i)
        decls += entries[i].declaration + " e" + std::to_string(i + 1) + " " + entries[i].options + "\n" +
                 entries[i].body + "Return\n";
    return scriptrun::MainScript(mainBody, locals, decls);
}

// int e(): trace k, return k.
SEntry IntEntry(int32_t k, const std::string& extra = "") {
    return {".function int", Trace(k) + extra + "Push " + std::to_string(k) + "\n"};
}
// string e(string s): trace k, return "k".
SEntry StringEntry(int32_t k) {
    return {".function string", ".param string s\n" + Trace(k) + "NewString \"" + std::to_string(k) + "\"\n"};
}

int32_t Global(CScriptRun& run, int32_t index) {
    int32_t word = -12345;
    run.Heap().ReadPageWord(run.Heap().GetGlobalPageNumber(), index, word);
    return word;
}

CDelegatePage* G(CScriptRun& run) { return run.Heap().GetDelegatePage(Global(run, kG)); }

std::vector<int32_t> Functions(CDelegatePage* d) {
    std::vector<int32_t> out;
    if (d)
        for (int32_t i = 0; i < d->GetCount(); ++i) out.push_back(d->GetFunction(i));
    return out;
}

int32_t CountKind(CPageHeap& heap, EPageKind kind) {
    int32_t n = 0;
    for (int32_t i = 0; i < heap.GetTableSize(); ++i)
        if (heap.GetPageOfKind(i, kind)) ++n;
    return n;
}

// ---- the call loop

TEST(DelegateCall, ThreeEntriesGiveTheLastResultAndReleaseTheEarlierOnes) {
    CScriptRun run;
    ASSERT_TRUE(run.LoadAndRun(Script({StringEntry(1), StringEntry(2), StringEntry(3)},
                                      MakeG() + Plus(1) + Plus(2) + Plus(3) + CallG("DS", "NewString \"arg\"\n"))));
    EXPECT_TRUE(run.dialog.messages.empty()) << run.dialog.messages.front();
    EXPECT_EQ(Global(run, kTrace), 123);
    ASSERT_EQ(run.Stack().size(), 1u);
    EXPECT_EQ(run.Text(run.Top()), "3");
    EXPECT_EQ(run.RefCount(run.Top()), 1);
    // Results 1 and 2, the argument and each entry's copy of it are gone: only the result is left.
    EXPECT_EQ(CountKind(run.Heap(), kPageString), 1);
    // The call's hold on the delegate went with the call.
    EXPECT_EQ(run.RefCount(Global(run, kG)), 1);
}

// The same through the machine's run loop under each dispatch strategy, to the end of main: a
// wrong result reaches an undefined opcode, and the globals' release leaves no page behind.
class DelegateRunLoop : public ::testing::TestWithParam<EDispatch> {};

TEST_P(DelegateRunLoop, ACallRunsToTheEndOfMainAndLeavesNoPage) {
    const std::string body = MakeG() + Plus(1) + Plus(2) + Plus(3) + CallG("DS", "NewString \"arg\"\n") +
                             "NewString \"3\"\nStringEqualTo\nJumpIfNotZero right\n.op 9999\nright:\n"
                             "PushGlobalPage\nPush 1\nRef 1\nPush 123\nIntEqualTo\nJumpIfNotZero traced\n.op 9999\n"
                             "traced:\nReturn\n";
    vmtest::SMachine m;
    ASSERT_TRUE(m.Load(Script({StringEntry(1), StringEntry(2), StringEntry(3)}, body), GetParam()));
    m.vm->RunWhileRunning();
    EXPECT_EQ(m.dialog.messages, std::vector<std::string>{"main関数の処理が終わりました"});
    EXPECT_EQ(m.vm->GetPageHeap().CountPages(), 0);
}

INSTANTIATE_TEST_SUITE_P(Strategies, DelegateRunLoop, ::testing::ValuesIn(vmtest::Strategies()), vmtest::StrategyName);

TEST(DelegateCall, AnEmptyDelegateGivesThePlaceholderAndReleasesTheArguments) {
    {
        CScriptRun run;
        ASSERT_TRUE(run.LoadAndRun(Script({}, MakeG() + CallG("D"))));
        EXPECT_TRUE(run.dialog.messages.empty());
        EXPECT_EQ(run.Stack(), std::vector<int32_t>{0});
    }
    {
        CScriptRun run;
        ASSERT_TRUE(run.LoadAndRun(Script({}, MakeG() + CallG("DS", "NewString \"arg\"\n"))));
        EXPECT_TRUE(run.dialog.messages.empty());
        ASSERT_EQ(run.Stack().size(), 1u);
        EXPECT_EQ(run.Text(run.Top()), "");
        EXPECT_EQ(CountKind(run.Heap(), kPageString), 1);
    }
}

// Entries that change g while g is being called.
struct SChangeCase {
    const char* name;
    std::vector<SEntry> entries;
    std::string setup;           // main, before the call
    int32_t trace;               // the entries that ran, in order
    std::vector<int32_t> after;  // g's functions after the call
};

TEST(DelegateCall, EntriesThatChangeTheDelegateWhileItRuns) {
    const std::vector<SChangeCase> cases = {
        // e2 removes itself: e3 is still called (the cursor moves back with the removal).
        {"an entry removes itself",
         {IntEntry(1), IntEntry(2, Minus(2)), IntEntry(3)},
         Plus(1) + Plus(2) + Plus(3),
         123,
         {1, 3}},
        // e1 removes e2, not yet called: the call goes on with e3.
        {"an entry removes a later one",
         {IntEntry(1, Minus(2)), IntEntry(2), IntEntry(3)},
         Plus(1) + Plus(2) + Plus(3),
         13,
         {1, 3}},
        // An entry added during the call is not part of it.
        {"an entry adds one", {IntEntry(1, Plus(3)), IntEntry(2), IntEntry(3)}, Plus(1) + Plus(2), 12, {1, 2, 3}},
        // e1 adds e3 and removes it again: the end of the call must stay where it was, so e2 still
        // runs.
        {"an entry adds one and removes it",
         {IntEntry(1, Plus(3) + Minus(3)), IntEntry(2), IntEntry(3)},
         Plus(1) + Plus(2),
         12,
         {1, 2}},
        // Adding a pair that is present moves it last; it is not called a second time.
        {"an entry moves an earlier one last",
         {IntEntry(1), IntEntry(2, Plus(1)), IntEntry(3)},
         Plus(1) + Plus(2) + Plus(3),
         123,
         {2, 3, 1}},
    };
    for (const SChangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        CScriptRun run;
        ASSERT_TRUE(run.LoadAndRun(Script(c.entries, MakeG() + c.setup + CallG("D"))));
        EXPECT_TRUE(run.dialog.messages.empty()) << run.dialog.messages.front();
        EXPECT_EQ(Global(run, kTrace), c.trace);
        EXPECT_EQ(Functions(G(run)), c.after);
        EXPECT_EQ(run.Stack(), std::vector<int32_t>{c.trace % 10});
        // Only g is left: every temporary delegate was released.
        EXPECT_EQ(CountKind(run.Heap(), kPageDelegate), 1);
    }
}

TEST(DelegateCall, AnEntryThatDropsTheDelegateDoesNotCutTheCallShort) {
    // e0 releases g's page and empties the variable: g's last owner is gone while g runs.
    const std::string drop = "PushGlobalPage\nPush 0\nRef 1\nPageDec\nPushGlobalPage\nPush 0\nPush -1\nAssign 1\nPop\n";
    CScriptRun run;
    ASSERT_TRUE(run.LoadAndRun(Script({IntEntry(1, drop), IntEntry(2)}, MakeG() + Plus(1) + Plus(2) + CallG("D"))));
    EXPECT_TRUE(run.dialog.messages.empty()) << run.dialog.messages.front();
    EXPECT_EQ(Global(run, kTrace), 12);
    EXPECT_EQ(run.Stack(), std::vector<int32_t>{2});
    // The call's own hold was the last reference: the page went when the call ended.
    EXPECT_EQ(CountKind(run.Heap(), kPageDelegate), 0);
}

// An image written while a delegate call runs carries the script's own count of the delegate's
// page (the call's hold is the machine's); the call resumed from it ends without taking a
// reference that the image never had, so the variable keeps its delegate.
TEST(DelegateCall, ImagesWrittenDuringACallCarryTheScriptsCountsAndLoadWithoutLoss) {
    const std::string library = ".library system\n.hllfunc bool ResumeSave(string key, string name, ref int result)\n";
    const std::string save =
        "NewString \"key\"\nNewString \"<memory>mid\"\nPushGlobalPage\nPush 1\nCallHll system, ResumeSave, 0\nPop\n";
    const std::string decls =
        library + kGlobals + ".function void none\nReturn\n.function int e1\n" + save + "Push 4\nReturn\n";
    CScriptRun run;
    ASSERT_TRUE(run.LoadAndRun(scriptrun::MainScript(MakeG() + Plus(1) + CallG("D"), "", decls)));
    ASSERT_TRUE(run.dialog.messages.empty()) << run.dialog.messages.front();
    const int32_t g = Global(run, kG);
    EXPECT_EQ(run.RefCount(g), 1);
    ASSERT_TRUE(run.Vm().GetResumeStore().Exists("<memory>mid"));

    CResumeImage image(run.Vm().GetResumeStore(), run.Vm().GetCodeModelRef());
    SResumeReadResult result;
    ASSERT_TRUE(image.Read("<memory>mid", run.Vm(), "key", result));
    EXPECT_EQ(run.RefCount(Global(run, kG)), 1);  // the variable's reference only
    run.Vm().Push(0);                             // the save's result as a resumed save gives it
    run.Vm().SetContinue(true);
    run.Run();
    ASSERT_TRUE(run.dialog.messages.empty()) << run.dialog.messages.front();
    EXPECT_EQ(run.Stack(), std::vector<int32_t>{4});
    EXPECT_EQ(run.RefCount(Global(run, kG)), 1);
    EXPECT_EQ(Functions(G(run)), std::vector<int32_t>{1});
}

TEST(DelegateCall, EntriesThatCannotRunAreSkippedAndThePreviousResultStaysAlive) {
    CScriptRun run;
    ASSERT_TRUE(run.Load(Script({StringEntry(1), StringEntry(2), IntEntry(3)}, CallG("DS", "NewString \"arg\"\n"))));
    CPageHeap& heap = run.Heap();
    const int32_t g = heap.NewDelegatePage();
    ASSERT_TRUE(heap.WritePageWord(heap.GetGlobalPageNumber(), kG, g));
    CDelegatePage* d = heap.GetDelegatePage(g);
    // Function 0 is skipped without a word. Reported and skipped: 999 names no function, page 55 is
    // no struct to run a method on, e3 takes other parameters than DS.
    for (auto [o, f] : std::vector<std::pair<int32_t, int32_t>>{{-1, 0}, {-1, 1}, {-1, 999}, {55, 2}, {-1, 3}, {-1, 2}})
        ASSERT_TRUE(d->AddEntry(o, f, -1));
    run.Run();
    // Each report stops the machine; the player continues.
    for (int round = 0; round < 5 && !run.dialog.messages.empty() && run.Stack().size() != 1; ++round) {
        run.Vm().SetContinue(true);
        run.Run();
    }
    const std::vector<std::string> expected = {
        "【 CallDelegate 】命令\n関数情報の取得に失敗しました\n関数番号 = 999",
        "【 CallDelegate 】命令\nメソッドの呼び出しに失敗しました\n関数名 = e2",
        "【 CallDelegate 】命令\n関数の呼び出しに失敗しました\n関数名 = e3\n引数の数が一致しません\n渡された数 = 1, "
        "宣言された数 = 0",
    };
    EXPECT_EQ(run.dialog.messages, expected);
    EXPECT_EQ(Global(run, kTrace), 12);
    ASSERT_EQ(run.Stack().size(), 1u);
    EXPECT_EQ(run.Text(run.Top()), "2");
    // "1" stood on the stack across the skipped entries and was released once, when "2" replaced
    // it; the arguments of the skipped entries went too.
    EXPECT_EQ(CountKind(heap, kPageString), 1);
}

// ---- looking functions up, assigning and combining

TEST(DelegateInstructions, StringToMethodFindsOnlyAFunctionOfTheDelegatesShape) {
    const std::vector<SEntry> entries = {
        IntEntry(1),                                  // int e1()
        {".function string", "NewString \"x\"\n"},    // string e2()
        {".function int", ".param int n\nPush 3\n"},  // int e3(int n)
    };
    const std::string body =
        "NewString \"e1\"\nStringToMethod D\n"       // match
        "NewString \"e2\"\nStringToMethod D\n"       // same parameters, other return type
        "NewString \"e3\"\nStringToMethod DI\n"      // match with a parameter
        "NewString \"e3\"\nStringToMethod D\n"       // other parameters
        "NewString \"nothing\"\nStringToMethod D\n"  // no such function
        "NewString \"e1\"\nStringToMethod 99\n";     // no such delegate type
    CScriptRun run;
    ASSERT_TRUE(run.LoadAndRun(Script(entries, body)));
    EXPECT_TRUE(run.dialog.messages.empty()) << run.dialog.messages.front();
    EXPECT_EQ(run.Stack(), (std::vector<int32_t>{1, 0, 3, 0, 0, 0}));
    EXPECT_EQ(CountKind(run.Heap(), kPageString), 0);  // every name was released
}

// The assigning forms on g with a second delegate x (local 0 of main). e1 is flagged: each of its
// entries holds a reference of main's local page.
struct SAssignCase {
    const char* name;
    std::string setup;  // fills g and x
    const char* op;
    bool sourceIsG;  // g <op> g instead of g <op> x
    std::vector<int32_t> g, x;
    int32_t localRefs;  // main's local page: its own reference plus one per flagged entry
};

TEST(DelegateInstructions, AssignPlusAssignAndMinusAssignKeepEntriesAndCapturesExact) {
    const std::string x = "PushLocalPage\nPush 0\n";
    auto plusX = [&](int32_t f) { return Combine("DelegatePlus", f, -1, x); };
    const std::vector<SAssignCase> cases = {
        {"assign drops the old entries", Plus(1) + Plus(2) + plusX(3), "DelegateAssign", false, {3}, {3}, 1},
        {"assign copies the captures", Plus(2) + plusX(1), "DelegateAssign", false, {1}, {1}, 3},
        {"plus assign moves a present pair last",
         Plus(1) + Plus(2) + plusX(1) + plusX(3),
         "DelegatePlusAssign",
         false,
         {2, 1, 3},
         {1, 3},
         3},
        {"minus assign", Plus(1) + Plus(2) + plusX(1), "DelegateMinusAssign", false, {2}, {1}, 2},
        {"assign to itself keeps the entries", Plus(1) + Plus(2), "DelegateAssign", true, {1, 2}, {}, 2},
        {"plus assign to itself", Plus(1) + Plus(2), "DelegatePlusAssign", true, {1, 2}, {}, 2},
        {"minus assign from itself empties", Plus(1) + Plus(2), "DelegateMinusAssign", true, {}, {}, 1},
    };
    const std::vector<SEntry> entries = {{".function int", Trace(1) + "Push 1\n", "flag"}, IntEntry(2), IntEntry(3)};
    for (const SAssignCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = c.sourceIsG ? "PushGlobalPage\nPush 0\nRef 1\n" : x + "Ref 1\n";
        const std::string body =
            MakeG() + x + "NewDelegate\nAssign 1\nPop\n" + c.setup + "PushGlobalPage\nPush 0\n" + source + c.op + "\n";
        CScriptRun run;
        ASSERT_TRUE(run.LoadAndRun(Script(entries, body, ".local D x\n")));
        EXPECT_TRUE(run.dialog.messages.empty()) << run.dialog.messages.front();
        const int32_t xPage = run.Local(0);
        // The source stays on the stack, unreleased.
        EXPECT_EQ(run.Stack(), std::vector<int32_t>{c.sourceIsG ? Global(run, kG) : xPage});
        EXPECT_EQ(Functions(G(run)), c.g);
        if (!c.sourceIsG) {
            EXPECT_EQ(Functions(run.Heap().GetDelegatePage(xPage)), c.x);
        }
        EXPECT_EQ(run.RefCount(run.LocalPage()), c.localRefs);
        EXPECT_EQ(CountKind(run.Heap(), kPageDelegate), 2);
    }
}

TEST(DelegateInstructions, DelegatePlusOfAPresentPairKeepsOneEntryMovedLast) {
    CScriptRun run;
    ASSERT_TRUE(run.LoadAndRun(Script({IntEntry(1), IntEntry(2)}, MakeG() + Plus(1) + Plus(2) + Plus(1))));
    EXPECT_TRUE(run.dialog.messages.empty());
    EXPECT_EQ(Functions(G(run)), (std::vector<int32_t>{2, 1}));
    EXPECT_EQ(CountKind(run.Heap(), kPageDelegate), 1);  // each right-hand delegate was released
    EXPECT_TRUE(run.Stack().empty());
}

struct SFailureCase {
    const char* name;
    std::string body;
    const char* message;
    size_t stackWords;  // the instruction's own stack effect, completed
};

TEST(DelegateInstructions, FailuresReportByNameAndKeepTheStackBalanced) {
    const std::vector<SFailureCase> cases = {
        {"missing right-hand page", MakeG() + "PushGlobalPage\nPush 0\nRef 1\nPush 77\nDelegatePlus\n",
         "【 DelegatePlus 】命令\ndelegateページの取得に失敗しました\nページ番号 = 77", 1},
        {"variable without page", "PushGlobalPage\nPush 0\nNewDelegate\nDelegateAssign\n",
         "【 DelegateAssign 】命令\ndelegateページの取得に失敗しました\nページ番号 = -1", 1},
        {"assign past the page", "PushGlobalPage\nPush 55\nNewDelegate\nDelegatePlusAssign\n",
         "【 DelegatePlusAssign 】命令", 1},
        {"no such delegate type", "PushGlobalPage\nPush 0\nRef 1\nPrepareCallDelegate 9\n",
         "【 PrepareCallDelegate 】命令\ndelegate型情報の取得に失敗しました\ndelegate型番号 = 9", 1},
        {"call of no page", "Push 66\nPrepareCallDelegate D\n",
         "【 PrepareCallDelegate 】命令\ndelegateページの取得に失敗しました\nページ番号 = 66", 2},
    };
    for (const SFailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        CScriptRun run;
        ASSERT_TRUE(run.LoadAndRun(Script({}, c.body)));
        ASSERT_FALSE(run.dialog.messages.empty());
        EXPECT_NE(run.dialog.messages[0].find(c.message), std::string::npos) << run.dialog.messages[0];
        EXPECT_EQ(run.Stack().size(), c.stackWords);
    }
}

// An entry of an int delegate that returns nothing leaves the call without its value: the report
// says so rather than counting a missing argument. A type declaring 2147483647 parameter words
// needs more words than any stack holds, counted without wrapping.
TEST(DelegateInstructions, AMissingValueAndAHugeTypeAreReportedAsWhatIsMissing) {
    const struct {
        const char* name;
        std::vector<SEntry> entries;
        std::string body;
        std::string message;
        size_t stackWords;
    } cases[] = {
        {"int entry without a value",
         {{".function int", ""}},
         MakeG() + Plus(1) + CallG("D"),
         "【 CallDelegate 】命令\ndelegateの呼び出しに失敗しました\ndelegate型名 = D\n関数が戻り値を返しませんでした\n"
         "戻り値の型 = int",
         1},
        {"prepare of a huge type",
         {},
         "Push 66\nPrepareCallDelegate Huge\n",
         "【 PrepareCallDelegate 】命令\ndelegateの呼び出しに失敗しました\ndelegate型名 = Huge\n引数が足りません\n"
         "要求数 = 2147483648, 呼び出し元の値の数 = 1",
         1},
        {"step of a huge type",
         {},
         "Push 66\nPush 0\nCallDelegate Huge, end\nend:\n",
         "【 CallDelegate 】命令\ndelegateの呼び出しに失敗しました\ndelegate型名 = Huge\n引数が足りません\n"
         "要求数 = 2147483648, 呼び出し元の値の数 = 2",
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CScriptRun run;
        ASSERT_TRUE(run.LoadAndRun(Script(c.entries, c.body)));
        EXPECT_EQ(run.dialog.messages, std::vector<std::string>{c.message});
        EXPECT_EQ(run.Stack().size(), c.stackWords);
    }
}

// ---- structs: method entries and the back-references

const char kStructDecls[] = R"(
.struct S ctor=none dtor=none
.member int v
.global S s1
.global S s2
)";
constexpr int32_t kS1 = 2;
constexpr int32_t kS2 = 3;

// int S@m(): trace this.v, return it.
SEntry Method() {
    return {".function int",
            "PushGlobalPage\nPush 1\nPushGlobalPage\nPush 1\nRef 1\nPush 10\nIntMultiplies\n"
            "PushStructPage\nPush 0\nRef 1\nIntPlus\nAssign 1\nPop\nPushStructPage\nPush 0\nRef 1\n"};
}

// global `slot` = a new S whose v is `v`.
std::string MakeS(int32_t slot, int32_t v) {
    const std::string s = std::to_string(slot);
    return "PushGlobalPage\nPush " + s + "\nNewStruct S, -1\nAssign 1\nPop\nPushGlobalPage\nPush " + s +
           "\nRef 1\nPush 0\nPush " + std::to_string(v) + "\nAssign 1\nPop\n";
}
// g + (global `slot`'s struct, function)
std::string PlusMethod(int32_t slot, int32_t function) {
    return "PushGlobalPage\nPush 0\nRef 1\nPushGlobalPage\nPush " + std::to_string(slot) + "\nRef 1\nPush " +
           std::to_string(function) + "\nNewDelegateFromMethod\nDelegatePlus\nPop\n";
}
std::string DropS(int32_t slot) {
    const std::string s = std::to_string(slot);
    return "PushGlobalPage\nPush " + s + "\nRef 1\nPageDec\nPushGlobalPage\nPush " + s + "\nPush -1\nAssign 1\nPop\n";
}

TEST(DelegateStructs, MethodEntriesRunOnTheirObjectAndAFreedObjectLeavesTheDelegate) {
    const std::vector<SEntry> entries = {Method(), IntEntry(5)};
    const std::string setup =
        MakeG() + MakeS(kS1, 1) + MakeS(kS2, 2) + PlusMethod(kS1, 1) + PlusMethod(kS2, 1) + Plus(2);
    {
        CScriptRun run;
        ASSERT_TRUE(run.LoadAndRun(Script(entries, setup + CallG("D"), "") + kStructDecls));
        EXPECT_TRUE(run.dialog.messages.empty()) << run.dialog.messages.front();
        EXPECT_EQ(Global(run, kTrace), 125);
        EXPECT_EQ(run.Stack(), std::vector<int32_t>{5});
    }
    {
        // Freeing s1 takes its entry out of g; s2's entry stays.
        CScriptRun run;
        ASSERT_TRUE(run.LoadAndRun(Script(entries, setup + DropS(kS1) + CallG("D"), "") + kStructDecls));
        EXPECT_TRUE(run.dialog.messages.empty()) << run.dialog.messages.front();
        EXPECT_EQ(Global(run, kTrace), 25);
        CDelegatePage* g = G(run);
        ASSERT_NE(g, nullptr);
        ASSERT_EQ(g->GetCount(), 2);
        EXPECT_EQ(g->GetObject(0), Global(run, kS2));
        EXPECT_EQ(Functions(g), (std::vector<int32_t>{1, 2}));
        EXPECT_EQ(CountKind(run.Heap(), kPageStruct), 1);
    }
}

// ---- placeholder values and value words

struct SPlaceholderCase {
    const char* name;
    CObjType type;
    std::vector<int32_t> words;  // -2: a new page of the given kind stands there
    EPageKind kind = kPageString;
};

TEST(DelegateValues, PlaceholdersByTypeAndTheirRelease) {
    const CObjType intType(kTypeInt);
    const CObjType stringType(kTypeString);
    const std::vector<SPlaceholderCase> cases = {
        {"void", CObjType(kTypeVoid), {}},
        {"int", intType, {0}},
        {"float", CObjType(kTypeFloat), {0}},
        {"bool", CObjType(kTypeBool), {0}},
        {"enum", CObjType(kTypeEnum, 0), {0}},
        {"string", stringType, {-2}, kPageString},
        {"delegate", CObjType(kTypeDelegate, 0), {-2}, kPageDelegate},
        {"array<int>", CObjType(kTypeArray, -1, {intType}), {-2}, kPageArray},
        {"struct", CObjType(kTypeStruct, 0), {-2}, kPageStruct},
        {"ref int", CObjType(kTypeRefInt), {-1, 0}},
        {"ref string", CObjType(kTypeRefString), {-1}},
        {"int&", CObjType::MakeRefType(intType), {-1, 0}},
        {"string&", CObjType::MakeRefType(stringType), {-1}},
        {"int?", CObjType(kTypeOptional, -1, {intType}), {-1, 1}},
        {"int??", CObjType(kTypeOptional, -1, {CObjType(kTypeOptional, -1, {intType})}), {-1, 2}},
    };
    CScriptRun run;
    ASSERT_TRUE(run.Load(Script({}, "") + kStructDecls));
    CPellamVM& vm = run.Vm();
    const int32_t pages = run.Heap().CountPages();
    for (const SPlaceholderCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(vm.PushDefaultValue(c.type));
        CPellamVM::SValueWords value;
        ASSERT_TRUE(vm.PopValueWords(c.type, value));
        EXPECT_TRUE(run.Stack().empty());
        ASSERT_EQ(value.count, static_cast<int32_t>(c.words.size()));
        for (size_t i = 0; i < c.words.size(); ++i) {
            if (c.words[i] == -2) {
                EXPECT_NE(run.Heap().GetPageOfKind(value.words[i], c.kind), nullptr);
            } else {
                EXPECT_EQ(value.words[i], c.words[i]);
            }
        }
        EXPECT_TRUE(vm.ReleaseValueWords(c.type, value));
        EXPECT_EQ(run.Heap().CountPages(), pages);
    }
    // Types without a placeholder push nothing.
    for (const CObjType& type : {CObjType(kTypeFunction), CObjType(kTypeUnset), CObjType(kTypeArray)}) {
        EXPECT_FALSE(vm.PushDefaultValue(type));
        EXPECT_TRUE(run.Stack().empty());
    }
    // An optional string that holds a value owns its page; an empty one owns nothing.
    const CObjType optionalString(kTypeOptional, -1, {stringType});
    const int32_t page = run.Heap().NewStringPage("x");
    EXPECT_TRUE(vm.ReleaseValueWords(optionalString, CPellamVM::SValueWords{2, {page, 1, -1}}));
    EXPECT_EQ(run.RefCount(page), 1);
    EXPECT_TRUE(vm.ReleaseValueWords(optionalString, CPellamVM::SValueWords{2, {page, 0, -1}}));
    EXPECT_EQ(run.RefCount(page), -1);
    EXPECT_TRUE(run.dialog.messages.empty());
}

// ---- no leaks

TEST(DelegateLeaks, CreatingCallingAndDroppingDelegatesReturnsTheHeapToItsStart) {
    // e1 (flagged: captures main's local page) returns a copy of its argument; e2 is a method of a
    // struct made and dropped in every round; an array of delegates is made anew in every round.
    const std::vector<SEntry> entries = {
        {".function string", ".param string s\nPushLocalPage\nPush 0\nRef 1\nPageCopy\n", "flag"},
        {".function string", ".param string s\nNewString \"m\"\n"},
    };
    const std::string d = "PushLocalPage\nPush 0\n";
    const std::string body =
        d +
        "NewDelegate\nAssign 1\nPop\n"
        "loop:\n" +
        d + "Push -1\nPush 1\nNewDelegateFromMethod\nDelegateAssign\nPageDec\n" +                         // d = {e1}
        MakeS(kS1, 7) +                                                                                   // s1 = new S
        d + "Ref 1\nPushGlobalPage\nPush 2\nRef 1\nPush 2\nNewDelegateFromMethod\nDelegatePlus\nPop\n" +  // d += s1.e2
        d +
        "Ref 1\nNewString \"arg\"\nPrepareCallDelegate DS\n"
        "call:\nCallDelegate DS, done\nJump call\ndone:\nPageDec\n" +  // drop the result
        DropS(kS1) +                                                   // s1's entry leaves d
        // arr = a new array<D>[3] (the old one goes); element 0 gets a capturing entry.
        "PushLocalPage\nPush 2\nPush 3\nArrayAlloc 1\nPop\n"
        "PushLocalPage\nPush 2\nRef 1\nPush 0\nRef 1\nPush -1\nPush 1\nNewDelegateFromMethod\nDelegatePlus\nPop\n"
        "NewDelegate\nPush -1\nPush 1\nNewDelegateFromMethod\nDelegatePlus\nPageDec\n"  // a temporary
        "NewDelegate\nPush -1\nPush 1\nNewDelegateFromMethod\nDelegateMinus\nPageDec\n" +
        d +
        "Ref 1\nPushLocalPage\nPush 1\nVariableInc\n"
        "Pop\nPushLocalPage\nPush 1\nRef 1\nPush 50\nIntLess\nJumpIfNotZero loop\n" +
        d + "Ref 1\nPageDec\n" + d + "Push -1\nAssign 1\nPop\n" +
        "PushLocalPage\nPush 2\nRef 1\nPageDec\nPushLocalPage\nPush 2\nPush -1\nAssign 1\nPop\n";
    CScriptRun run;
    ASSERT_TRUE(run.Load(Script(entries, body, ".local D d\n.local int i\n.local array<D> arr\n") + kStructDecls));
    const int32_t start = run.Heap().CountPages();
    const int32_t localRefs = run.RefCount(run.LocalPage());
    run.Run();
    EXPECT_TRUE(run.dialog.messages.empty()) << run.dialog.messages.front();
    EXPECT_EQ(run.Local(1), 50);
    EXPECT_TRUE(run.Stack().empty());
    EXPECT_EQ(run.Heap().CountPages(), start);
    EXPECT_EQ(run.RefCount(run.LocalPage()), localRefs);
}

// ---- native code passing object values to a script function

TEST(DelegateLeaks, ObjectValuesPassedFromNativeCodeAreReleasedOnce) {
    const std::vector<SEntry> entries = {
        {".function int", ".param string s\n.param D d\nPush 9\n"},  // int e1(string s, D d)
    };
    CScriptRun run;
    ASSERT_TRUE(run.LoadAndRun(Script(entries, MakeG() + Plus(1))));
    vmtest::SValueHeapGuard heapGuard(run.Vm());
    const int32_t start = run.Heap().CountPages();
    for (int round = 0; round < 3; ++round) {
        std::vector<CHLLValue> args(2);
        args[0].InitString("text");
        args[1].InitDelegateCopy(Global(run, kG));
        ASSERT_EQ(args[1].type, kTypeDelegate);
        // The callee's local page and the records each own one reference.
        EXPECT_EQ(run.RefCount(args[0].page), 1);
        CHLLArg result;
        run.Vm().RunMethod(result, 1, -1, args);
        int32_t value = 0;
        EXPECT_TRUE(result.ReadInt(value));
        EXPECT_EQ(value, 9);
        EXPECT_EQ(run.RefCount(args[0].page), 1);
        EXPECT_EQ(run.RefCount(args[1].page), 1);
    }
    EXPECT_EQ(run.Heap().CountPages(), start);
    EXPECT_TRUE(run.dialog.messages.empty()) << run.dialog.messages.front();
}

// A script can put any function into a delegate (the Delegate library takes any function value).
// An entry whose parameters do not take the kinds the delegate type passes is refused before its
// words are bound, naming the function and the parameter; one that takes them runs. Either way the
// struct passed by reference keeps its count.
TEST(DelegateCall, AnEntryOfOtherParameterKindsIsRefusedBeforeBinding) {
    const struct {
        const char* delegateType;
        const char* parameters;  // the entry's
        const char* argument;    // pushes the call's argument words
        std::string message;     // empty: the entry runs and gives 7
    } cases[] = {
        {"DR", ".param ref S s\n", "PushGlobalPage\nPush 1\nRef 1\n", ""},
        {"DR", ".param S s\n", "PushGlobalPage\nPush 1\nRef 1\n",
         "【 CallDelegate 】命令\n関数の呼び出しに失敗しました\n関数名 = e\n第1引数の型が一致しません\n引数名 = s\n"
         "渡された型 = 21, 宣言された型 = 13"},
        {"DV", ".param int n\n", "Push 5\n", ""},
        {"DV", ".param bool n\n", "Push 5\n", ""},
        {"DV", ".param string n\n", "Push 5\n",
         "【 CallDelegate 】命令\n関数の呼び出しに失敗しました\n関数名 = e\n第1引数の型が一致しません\n引数名 = n\n"
         "渡された型 = 10, 宣言された型 = 12"},
        {"DV", ".param ref int n\n.param void n.index\n", "Push 5\n",
         "【 CallDelegate 】命令\n関数の呼び出しに失敗しました\n関数名 = e\n引数の数が一致しません\n渡された数 = 1, "
         "宣言された数 = 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.delegateType) + " " + c.parameters);
        const std::string decls = std::string(".struct S\n .member int x\n.global DR g\n.global S obj\n") +
                                  ".delegate int DR\n.param ref S s\n.delegate int DV\n.param int n\n" +
                                  ".function void none\nReturn\n.function int e\n" + c.parameters + "Push 7\nReturn\n";
        const std::string body =
            "PushGlobalPage\nPush 0\nRef 1\nPush -1\nPush 1\nNewDelegateFromMethod\nDelegatePlus\n"
            "Pop\n" +
            CallG(c.delegateType, c.argument);
        CScriptRun run;
        ASSERT_TRUE(run.Load(scriptrun::MainScript(body, "", decls)));
        CPageHeap& heap = run.Heap();
        const int32_t g = heap.NewDelegatePage();
        const int32_t obj = heap.NewStructPage(0, false);
        ASSERT_TRUE(heap.WritePageWord(heap.GetGlobalPageNumber(), 0, g));
        ASSERT_TRUE(heap.WritePageWord(heap.GetGlobalPageNumber(), 1, obj));
        run.Run();
        if (c.message.empty()) {
            EXPECT_TRUE(run.dialog.messages.empty()) << run.dialog.messages.front();
            EXPECT_EQ(run.Stack(), std::vector<int32_t>{7});
        } else {
            EXPECT_EQ(run.dialog.messages, std::vector<std::string>{c.message});
        }
        EXPECT_EQ(run.RefCount(obj), 1);
        EXPECT_NE(heap.GetStructPage(obj), nullptr);
    }
}

}  // namespace
