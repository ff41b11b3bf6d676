// The machine's views: which GUIDs give which view in and out of debug mode, the debugger's run
// control on every run state, the trace callback, and what the declaration and page views read
// from a machine stopped inside a nested call.
#include "vm/views.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/shellapi/guids.h"
#include "foundation/shellapi/services.h"
#include "tests/vm/support/scriptrun.h"
#include "vm/api/objtype.h"
#include "vm/pages/arraypage.h"
#include "vm/pages/funcpage.h"
#include "vm/vm.h"

using namespace vormelvm;
using scriptrun::CScriptRun;

namespace {

// IsDebugMode reads the flag on each call, so a test can switch modes in the middle without
// loading the script again.
class CFakeDebugMode final : public IDebugMode {
public:
    bool IsDebugMode() override { return on; }
    bool on = true;
};

constexpr common::GUID kTraceGuid = iid::detail::Parse("{C9EB442C-0BBD-4431-BCAE-9C5423A66D61}");
constexpr common::GUID kGameMsgGuid = iid::detail::Parse("{87BCFA9C-1BD0-4D1C-B07A-F0F2954CAB81}");
constexpr common::GUID kDebugPageGuids[] = {iid::detail::Parse("{4CD9EBA2-DE24-462C-AA48-8D73EA5E55ED}"),
                                            iid::detail::Parse("{C32436B0-82EA-481E-B434-E06B59D6432F}"),
                                            iid::detail::Parse("{C7890BD2-C402-42A9-8F97-A4EFEAD0477B}")};
constexpr common::GUID kDebugGuid = iid::detail::Parse("{C005D7FC-F815-4D2B-9B6A-575EFABE1C9F}");
constexpr common::GUID kOkbFileGuid = iid::detail::Parse("{EF95E861-D06A-4BA5-88B2-B00E73A8131E}");

// main(7) calls f, where the run stops before FunctionEnd; two messages, a struct and two globals give
// the declaration view something to read.
constexpr const char* kScript = R"(
.main main
.message "one"
.message "two"
.global int score
.global string title
.struct Point
    .member int x
    .member float y
.function void f at=fbody
    .param int n
    .local string s
    FunctionStart f
fbody:
    Push 1
    Pop
    FunctionEnd f
.function void main at=mainbody
    FunctionStart main
mainbody:
    Push 7
    CallFunc f
    Return
    FunctionEnd main
.function void Point@move at=movebody
    FunctionStart Point@move
movebody:
    Return
    FunctionEnd Point@move
)";

class Views : public ::testing::Test {
protected:
    Views() { run.Vm().Services().debugMode = &debugMode; }
    // Takes the pointer back while the machine still exists, because the fake belongs to this
    // fixture.
    ~Views() override { run.Vm().Services().debugMode = nullptr; }

    template <class T>
    T* Get(const common::GUID& guid) {
        // The cast checks nothing at run time, so the caller must pair T with the right GUID. A
        // null answer stays null, which the tests use to see that a view is withheld.
        return static_cast<T*>(run.Vm().QueryInterface(&guid));
    }

    // Declared before run, so it is built first and destroyed last. The pointer placed in the
    // machine's services therefore stays valid for as long as the machine lives.
    CFakeDebugMode debugMode;
    CScriptRun run;
};

TEST_F(Views, DebugViewsAreGivenOnlyInDebugMode) {
    ASSERT_TRUE(run.Load(kScript));
    EXPECT_EQ(run.Vm().QueryInterface(nullptr), nullptr);
    // The second round turns the mode off after the views have already been handed out once, so
    // the answer must follow the mode at the time of the query, not an earlier result.
    for (bool debug : {true, false}) {
        SCOPED_TRACE(debug);
        debugMode.on = debug;
        EXPECT_NE(Get<IVMSetTraceCallback>(kTraceGuid), nullptr);
        EXPECT_NE(Get<IVMGameMsg>(kGameMsgGuid), nullptr);
        // The comparison gives true or false and is matched against debug itself, so one line
        // covers both rounds: present when on, null when off.
        for (const common::GUID& guid : kDebugPageGuids) EXPECT_EQ(Get<IVMDebugPage>(guid) != nullptr, debug);
        EXPECT_EQ(Get<IVMDebug>(kDebugGuid) != nullptr, debug);
        EXPECT_EQ(Get<IVMDebugOkbFile>(kOkbFileGuid) != nullptr, debug);
    }
    // Without the debug-mode service at all the debugger views are absent too.
    run.Vm().Services().debugMode = nullptr;
    // No service counts the same as debug mode off, so QueryInterface must cope with a null
    // debugMode.
    EXPECT_EQ(Get<IVMDebug>(kDebugGuid), nullptr);
    // The three page GUIDs name one view.
    debugMode.on = true;
    run.Vm().Services().debugMode = &debugMode;
    EXPECT_EQ(Get<IVMDebugPage>(kDebugPageGuids[0]), Get<IVMDebugPage>(kDebugPageGuids[2]));
}

// ---- run control

enum class EOp { kBreak, kGo, kStep, kResume, kPause };

// One row of the table: the machine's flags before a single debugger call and the flags expected
// after it. Hold and step are kept as 0 or 1 so that they compare directly with what IsGoing
// returns.
struct SControlCase {
    EOp op;
    bool debug;
    int32_t state, hold, step;              // before
    int32_t wantState, wantHold, wantStep;  // after
};

TEST_F(Views, RunControlMovesHoldStepAndRunStateAsTheDebuggerExpects) {
    const SControlCase cases[] = {
        // Break always clears the hold flag; it pauses only a running machine in debug mode.
        {EOp::kBreak, true, kRunning, 1, 0, kPaused, 0, 0},
        {EOp::kBreak, false, kRunning, 1, 1, kRunning, 0, 1},
        {EOp::kBreak, true, kStopped, 1, 0, kStopped, 0, 0},
        {EOp::kBreak, true, kPaused, 1, 0, kPaused, 0, 0},
        // Go and Step set hold/step in every mode and never move the run state.
        {EOp::kGo, true, kPaused, 0, 1, kPaused, 1, 0},
        {EOp::kGo, false, kRunning, 0, 1, kRunning, 1, 0},
        {EOp::kStep, true, kPaused, 0, 0, kPaused, 1, 1},
        {EOp::kStep, false, kStopped, 0, 0, kStopped, 1, 1},
        // Resume: 1 → 0 in every mode; a stopped or running machine is left alone.
        {EOp::kResume, true, kPaused, 0, 1, kRunning, 0, 1},
        {EOp::kResume, false, kPaused, 1, 0, kRunning, 1, 0},
        {EOp::kResume, true, kStopped, 1, 0, kStopped, 1, 0},
        {EOp::kResume, false, kRunning, 1, 0, kRunning, 1, 0},
        // Pause: 0 → 1 only in debug mode, hold untouched.
        {EOp::kPause, true, kRunning, 1, 0, kPaused, 1, 0},
        {EOp::kPause, false, kRunning, 1, 0, kRunning, 1, 0},
        {EOp::kPause, true, kStopped, 0, 1, kStopped, 0, 1},
    };
    ASSERT_TRUE(run.Load(kScript));
    CPellamVM& vm = run.Vm();
    debugMode.on = true;
    // The view has to be fetched while debug mode is on. The rows with debug off then go on using
    // the same pointer, so its methods must check the mode themselves.
    IVMDebug* debug = Get<IVMDebug>(kDebugGuid);
    ASSERT_NE(debug, nullptr);
    for (const SControlCase& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "op " << static_cast<int>(c.op) << " debug " << c.debug << " state " << c.state);
        debugMode.on = c.debug;
        // State, hold and step are all set afresh for each row, so the order of the rows doesn't
        // matter and no result carries over.
        vm.SetRunState(c.state);
        vm.SetHold(c.hold != 0);
        vm.SetStep(c.step != 0);
        switch (c.op) {
        case EOp::kBreak: debug->Break(); break;
        case EOp::kGo: debug->Go(); break;
        case EOp::kStep: debug->Step(); break;
        case EOp::kResume: debug->Resume(); break;
        case EOp::kPause: debug->Pause(); break;
        }
        EXPECT_EQ(vm.GetRunState(), c.wantState);
        EXPECT_EQ(vm.IsHeld() ? 1 : 0, c.wantHold);
        // IsGoing returns the hold flag, so hold at 1 means that instructions may proceed, despite
        // its name. Go and Step set it to 1 and Break clears it to 0.
        EXPECT_EQ(debug->IsGoing(), c.wantHold);
        EXPECT_EQ(vm.IsStepping() ? 1 : 0, c.wantStep);
    }
    // The last row leaves the machine stopped with hold 0 and step 1. These three calls return it
    // to a plain running state before the fixture ends.
    vm.SetHold(true);
    vm.SetStep(false);
    vm.SetRunState(kRunning);
}

TEST_F(Views, StepLetsExactlyOneInstructionThroughAndGoRunsOn) {
    ASSERT_TRUE(run.Load(kScript));
    CPellamVM& vm = run.Vm();
    IVMDebug* debug = Get<IVMDebug>(kDebugGuid);
    ASSERT_NE(debug, nullptr);
    // Step sets both flags: hold lets the next instruction through, and step makes the machine
    // clear hold again once that instruction is done.
    debug->Step();
    EXPECT_EQ(debug->GetCodeOffset(), vm.CodeOffset());
    const int32_t before = debug->GetCodeOffset();
    // An opcode is two bytes with the low byte first, so the bytes 34 12 in hexadecimal would give
    // 1234.
    const uint16_t opcode = static_cast<uint16_t>(vm.Ip()[0] | (vm.Ip()[1] << 8));
    // Execute is entered with the instruction pointer already past the opcode, at the operands, so
    // the test steps over the two bytes just read.
    vm.Ip() += 2;
    vm.Execute(opcode);
    EXPECT_GT(debug->GetCodeOffset(), before);
    EXPECT_EQ(debug->IsGoing(), 0);  // held again after one instruction
    // Go is needed because the single step left hold at 0. It also clears step, so the rest of the
    // script runs without being held after each instruction.
    debug->Go();
    EXPECT_EQ(debug->IsGoing(), 1);
    run.Run();
    EXPECT_TRUE(run.dialog.messages.empty());
    EXPECT_EQ(debug->IsGoing(), 1);
}

// ---- trace callback

class CRecordingTrace final : public IVMTraceCallback {
public:
    // Keeps each offset in order of arrival and returns whatever answer the test has chosen, so
    // one object serves to check both the calls and the returned value.
    bool OnTrace(int32_t codeOffset) override {
        offsets.push_back(codeOffset);
        return answer;
    }
    std::vector<int32_t> offsets;
    bool answer = true;
};

TEST_F(Views, TraceCallbackSeesEveryInstructionAndPausesOnlyInDebugMode) {
    ASSERT_TRUE(run.Load(kScript));
    CPellamVM& vm = run.Vm();
    auto* setter = Get<IVMSetTraceCallback>(kTraceGuid);
    ASSERT_NE(setter, nullptr);
    // CallTrace is reached through the concrete class, which lets the test fire the callback by
    // hand before any instruction runs.
    auto* view = static_cast<CVMSetTraceCallBack*>(setter);
    EXPECT_FALSE(view->CallTrace(5));  // none stored

    CRecordingTrace trace;
    debugMode.on = false;
    setter->SetTraceCallback(&trace);
    EXPECT_EQ(vm.GetRunState(), kRunning);
    // Removing the callback first makes the next call a fresh set, so the only difference between
    // the two halves is the debug mode.
    setter->SetTraceCallback(nullptr);
    debugMode.on = true;
    setter->SetTraceCallback(&trace);
    // Storing a callback in debug mode pauses the machine at once, so a debugger gets control
    // before the next instruction. With the mode off, the state stayed at running.
    EXPECT_EQ(vm.GetRunState(), kPaused);

    EXPECT_TRUE(view->CallTrace(12));
    trace.answer = false;
    // The callback's answer comes back unchanged as CallTrace's result. Without a callback the
    // result is false too, so false alone doesn't show that one is missing.
    EXPECT_FALSE(view->CallTrace(13));
    EXPECT_EQ(trace.offsets, (std::vector<int32_t>{12, 13}));
    trace.offsets.clear();

    // main: Push, CallFunc; f: Push, Pop — each traced with the offset after it.
    run.Run();
    // The answer is still false here, yet all four instructions are traced, so a false answer
    // doesn't end the run.
    ASSERT_EQ(trace.offsets.size(), 4u);
    // The run stops right after Pop, the last instruction traced, so the last recorded offset
    // equals the machine's current one.
    EXPECT_EQ(trace.offsets.back(), vm.CodeOffset());
    // trace is a local object, so the machine must drop its pointer before the test returns. The
    // run state is put back as well, since setting the callback had paused it.
    setter->SetTraceCallback(nullptr);
    EXPECT_EQ(vm.GetTraceCallback(), nullptr);
    vm.SetRunState(kRunning);
}

// ---- declarations and messages

TEST_F(Views, DeclarationViewReadsTheScriptAndAnswersOutOfRangeAsDocumented) {
    ASSERT_TRUE(run.Load(kScript));
    auto* okb = Get<IVMDebugOkbFile>(kOkbFileGuid);
    ASSERT_NE(okb, nullptr);
    EXPECT_EQ(Get<IVMGameMsg>(kGameMsgGuid)->GetMessageCount(), 2);

    // Functions are looked up by name, so the test doesn't depend on how the loader numbers f,
    // main and the method Point@move.
    const int32_t f = FindFunctionNumber("f");
    ASSERT_GE(f, 0);
    EXPECT_STREQ(okb->GetFunctionName(f), "f");  // the name, not the signature "f(int)"
    // Parameters and locals share one numbering, parameters first: n is 0 and s is 1.
    EXPECT_EQ(okb->GetFunctionVarCount(f), 2);
    EXPECT_STREQ(okb->GetFunctionVarName(f, 1), "s");
    ASSERT_NE(okb->GetFunctionVarType(f, 0), nullptr);
    EXPECT_EQ(okb->GetFunctionVarType(f, 0)->GetTypeCode(), kTypeInt);
    EXPECT_EQ(okb->GetGlobalCount(), 2);
    EXPECT_STREQ(okb->GetGlobalName(1), "title");
    EXPECT_EQ(okb->GetGlobalType(1)->GetTypeCode(), kTypeString);
    EXPECT_STREQ(okb->GetStructName(0), "Point");
    EXPECT_EQ(okb->GetStructMemberCount(0), 2);
    EXPECT_STREQ(okb->GetStructMemberName(0, 1), "y");
    EXPECT_EQ(okb->GetStructMemberType(0, 1)->GetTypeCode(), kTypeFloat);

    // Function numbers start at 0, so the size of the list is the first invalid number. It is read
    // from the model to stay right if the script gains functions.
    const int32_t functions = static_cast<int32_t>(run.Vm().GetCodeModelRef().GetFunctions().size());
    EXPECT_EQ(okb->GetFunctionName(functions), nullptr);
    EXPECT_EQ(okb->GetFunctionName(-1), nullptr);
    // A bad function number gives a count of -1, which cannot be mistaken for a function without
    // variables.
    EXPECT_EQ(okb->GetFunctionVarCount(functions), -1);
    EXPECT_EQ(okb->GetFunctionVarType(f, 2), nullptr);
    EXPECT_EQ(okb->GetFunctionVarName(f, -1), nullptr);
    EXPECT_EQ(okb->GetGlobalType(-1), nullptr);
    EXPECT_EQ(okb->GetGlobalName(2), nullptr);
    EXPECT_EQ(okb->GetStructName(1), nullptr);
    // For structs a bad number gives 0, not -1, so a loop over the members simply does nothing. A
    // caller who must tell a missing struct from an empty one should check the name for null.
    EXPECT_EQ(okb->GetStructMemberCount(1), 0);
    EXPECT_EQ(okb->GetStructMemberCount(-1), 0);
    EXPECT_EQ(okb->GetStructMemberType(0, 2), nullptr);
    EXPECT_EQ(okb->GetStructMemberName(3, 0), nullptr);
}

// ---- pages and call stacks, stopped inside f called from main

TEST_F(Views, PageViewShowsTheCallStacksFromTheRightEnds) {
    ASSERT_TRUE(run.LoadAndRun(kScript));
    // The message is read only when the assertion fails, so index 0 is not touched while the list
    // is empty.
    ASSERT_TRUE(run.dialog.messages.empty()) << run.dialog.messages[0];
    CPellamVM& vm = run.Vm();
    auto* pages = Get<IVMDebugPage>(kDebugPageGuids[1]);
    ASSERT_NE(pages, nullptr);

    const int32_t f = FindFunctionNumber("f");
    const int32_t main = vm.GetCodeModelRef().GetMainFunction();
    const int32_t fPage = pages->GetCurrentLocalPage();
    EXPECT_EQ(fPage, vm.GetCurrentLocalPage());
    // The depth counts the -1 at the bottom, put there before main was called, so two active
    // functions give 3.
    EXPECT_EQ(pages->GetLocalStackDepth(), 3);  // -1, main, f
    // Entry 0 is the innermost call, the reverse of the return stack below. Entry 2 is the real -1
    // at the bottom, while entries 3 and -1 are out of range and also answer -1, so only the depth
    // tells them apart.
    EXPECT_EQ(pages->GetLocalStackEntry(0), fPage);
    const int32_t mainPage = pages->GetLocalStackEntry(1);
    EXPECT_EQ(pages->GetLocalStackEntry(2), -1);
    EXPECT_EQ(pages->GetLocalStackEntry(3), -1);
    EXPECT_EQ(pages->GetLocalStackEntry(-1), -1);
    EXPECT_EQ(pages->GetPageFunction(fPage), f);
    EXPECT_EQ(pages->GetPageFunction(mainPage), main);
    EXPECT_EQ(pages->GetPageThis(fPage), -1);

    // The return stack counts from the bottom: main's -1 first, then the offset after CallFunc.
    EXPECT_EQ(pages->GetReturnStackDepth(), 2);
    EXPECT_EQ(pages->GetReturnStackEntry(0), -1);
    // Only the sign is checked, because the exact offset depends on how the script is assembled.
    EXPECT_GT(pages->GetReturnStackEntry(1), 0);
    EXPECT_EQ(pages->GetReturnStackEntry(2), -1);

    EXPECT_EQ(pages->GetCurrentThisPage(), -1);
    EXPECT_EQ(pages->GetThisStackDepth(), 0);
    EXPECT_EQ(pages->GetThisStackEntry(0), -1);

    const int32_t global = pages->GetGlobalPageNumber();
    EXPECT_EQ(global, vm.GetPageHeap().GetGlobalPageNumber());
    EXPECT_EQ(pages->GetPageKind(global), static_cast<int32_t>(kPageGlobal));
    EXPECT_EQ(pages->GetPageKind(fPage), static_cast<int32_t>(kPageFunc));
    EXPECT_EQ(pages->GetPageFunction(global), -1);  // not a local page
    // Asking a page about something its kind lacks is answered with -1 or null, so a debugger can
    // query any page without checking the kind first.
    EXPECT_EQ(pages->GetPageStruct(fPage), -1);
    EXPECT_EQ(pages->GetArrayDepth(fPage), -1);
    EXPECT_EQ(pages->GetArrayElementType(fPage), nullptr);
    EXPECT_EQ(pages->GetArrayElementStruct(fPage), -1);
    EXPECT_EQ(pages->GetPageRefCount(fPage), vm.GetPageHeap().GetPageRefCount(fPage));

    // f's page holds n = 7 in its first word.
    IMemory* memory = pages->GetPageMemory(fPage);
    ASSERT_NE(memory, nullptr);
    // The size is checked before four bytes are copied out. memcpy is used because the raw page
    // bytes need not be aligned or typed as an int32_t.
    ASSERT_GE(memory->GetSize(), 4);
    int32_t n = 0;
    std::memcpy(&n, memory->GetData(), 4);
    // The 7 is the value main pushes before CallFunc f, so the argument has already moved from the
    // value stack into f's page.
    EXPECT_EQ(n, 7);

    // An empty slot and numbers at or past the table size.
    const int32_t slots = pages->GetPageSlotCount();
    EXPECT_EQ(slots, vm.GetPageHeap().GetTableSize());
    // Making a page and releasing it at once gives a number that was valid a moment ago and now
    // names an empty slot.
    const int32_t freed = vm.GetPageHeap().NewStringPage("x");
    vm.GetPageHeap().ReleasePage(freed);
    // The slot count is read again here, because making the string page may have enlarged the
    // table since slots was taken.
    for (int32_t page : {freed, pages->GetPageSlotCount(), pages->GetPageSlotCount() + 5, -1}) {
        SCOPED_TRACE(page);
        EXPECT_EQ(pages->GetPageKind(page), -1);
        EXPECT_EQ(pages->GetPageMemory(page), nullptr);
        EXPECT_EQ(pages->GetPageRefCount(page), -1);
    }
}

TEST_F(Views, PageViewReadsStructAndArrayPages) {
    ASSERT_TRUE(run.Load(kScript));
    CPellamVM& vm = run.Vm();
    auto* pages = Get<IVMDebugPage>(kDebugPageGuids[0]);
    ASSERT_NE(pages, nullptr);
    // Struct number 0 is Point, the script's only struct. The script is loaded but not run, so the
    // test makes its pages by hand.
    const int32_t point = vm.GetPageHeap().NewStructPage(0, false);
    ASSERT_GE(point, 0);
    const CObjType pointType(kTypeStruct, 0);
    const int32_t points = vm.GetPageHeap().NewArrayPage(pointType);
    // This is the type of one element, an array of int, so grid is an array of int arrays. points,
    // by contrast, has plain structs as its elements.
    const CObjType nested(kTypeArray, -1, {CObjType(kTypeInt)});
    const int32_t grid = vm.GetPageHeap().NewArrayPage(nested);
    ASSERT_GE(points, 0);
    ASSERT_GE(grid, 0);

    EXPECT_EQ(pages->GetPageKind(point), static_cast<int32_t>(kPageStruct));
    EXPECT_EQ(pages->GetPageStruct(point), 0);
    // points holds structs but is itself an array page, so GetPageStruct gives -1. The struct
    // number of its elements comes from GetArrayElementStruct.
    EXPECT_EQ(pages->GetPageStruct(points), -1);
    EXPECT_EQ(pages->GetArrayElementStruct(points), 0);
    ASSERT_NE(pages->GetArrayElementType(points), nullptr);
    EXPECT_EQ(pages->GetArrayElementType(points)->GetTypeCode(), kTypeStruct);
    // The depth counts array levels in the element type, not the page itself: 0 for points, above
    // 0 for grid, and -1 for a page that is no array. Zero is therefore a valid answer.
    EXPECT_EQ(pages->GetArrayDepth(points), 0);
    EXPECT_EQ(pages->GetArrayDepth(grid), vm.GetPageHeap().GetArrayPage(grid)->ElementArrayDepth());
    EXPECT_GT(pages->GetArrayDepth(grid), 0);
    EXPECT_EQ(pages->GetArrayDepth(point), -1);
    // The test made these three pages outside any script, so it has to give back their references
    // itself.
    for (int32_t page : {point, points, grid}) vm.GetPageHeap().ReleasePage(page);
}

}  // namespace
