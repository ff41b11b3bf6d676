// The script virtual machine: one object that owns the loaded script, the value stack, the four
// call stacks and the page heap, and runs the instruction loop. Run() is the main loop of the
// whole program.
//
// Instruction handlers (vm/exec/handlers.h) are plain functions of the machine. When a handler
// runs, the instruction pointer stands after the opcode and the dispatcher has already checked
// that all of the instruction's operands lie inside the code, so ReadOperand() needs no check.
// The value stack is m_stack (size = depth); pops go through the checked helpers below, which
// turn a missing value into an orderly error instead of a read below the stack.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/common/interface.h"
#include "foundation/common/interfaceptr.h"
#include "foundation/common/values.h"
#include "foundation/memory/fastmemory.h"
#include "foundation/wembly/zlibcodec.h"
#include "libraries/savedata/savedata.h"
#include "vm/api/errormsgbox.h"
#include "vm/codemodel.h"
#include "vm/exec/execform.h"
#include "vm/ivm.h"
#include "vm/machine.h"
#include "vm/opcodes.h"
#include "vm/pages/pageheap.h"
#include "vm/profiler.h"
#include "vm/resume/resumestore.h"
#include "vm/resume/savefilecontainer.h"

class IMainSystem;
class IInitMainSystem;
class IWinMsg;
class IShutdown;
class IVormexPath;
class IVormidIni;
class IDebugMode;

namespace vormelvm {

class CPellamVM;
class CFuncPage;
class CVarListPage;
class CHLLValue;
class CHLLArg;
struct SVMViews;
class IVMArray;

// The signature of every out-of-line instruction handler.
using InstructionHandler = void (*)(CPellamVM& vm);

// The VM error dialog as the machine calls it. The default shows usernotice::CVMErrorDialog;
// tests install their own to answer like a player would.
class IVMErrorDialog {
public:
    // Returns 1 for continue (doNotShowAgain then tells the check box), 0 for stop.
    virtual int Show(const std::string& message, const std::vector<std::string>& callStack, bool continueAllowed,
                     std::uintptr_t instance, std::uintptr_t parentWindow, bool& doNotShowAgain) = 0;
    virtual ~IVMErrorDialog() = default;
};

// A fixed call stack of 256 int32 entries.
struct SCallStack {
    static constexpr int32_t kCapacity = 256;
    int32_t entries[kCapacity] = {};
    int32_t* top = entries;  // the next free entry

    int32_t Depth() const { return static_cast<int32_t>(top - entries); }
    bool Empty() const { return top == entries; }
    bool Full() const { return top == entries + kCapacity; }
    // False (nothing pushed) when full.
    bool Push(int32_t value) {
        if (Full()) return false;
        *top++ = value;
        return true;
    }
    // False (out untouched) when empty.
    bool Pop(int32_t& out) {
        if (Empty()) return false;
        out = *--top;
        return true;
    }
    // The top entry; the caller checks Empty() first.
    int32_t Top() const { return top[-1]; }
    void Clear() { top = entries; }
};

// The value stack's bound in words (64 MiB): a push past it is refused, and the machine stops
// with a report naming the running function, as it does at the call-depth limit. The room is
// checked only where the stack would grow, never on a push that fits.
inline constexpr uint32_t kMaxValueStackWords = 1u << 24;

// The machine's value stack: a word vector that refuses to grow past kMaxValueStackWords.
class CValueStack final : public memory::CFastIntVector {
public:
    explicit CValueStack(CPellamVM& vm) : m_vm(vm) {}

protected:
    bool GrowForPush() override;

private:
    CPellamVM& m_vm;
};

// Run states.
enum ERunState : int32_t { kRunning = 0, kPaused = 1, kStopped = 2 };

// Call kinds on the call-kind stack.
enum ECallKind : int32_t {
    kCallFromInit = 0,    // the main function or the global constructor, entered by Init
    kCallScript = 1,      // CallFunc
    kCallMethod = 2,      // CallMethod (its return also pops the this-page stack)
    kCallFromNative = 3,  // the nested interpreter (its return ends the nested loop)
    kCallBottom = 4,      // sentinel pushed by Init; a return that finds it does nothing
};

// How the instruction loop dispatches. Both are always built; computed goto exists only under
// GCC and Clang and is the default there.
enum class EDispatch { kComputedGoto, kSwitch };
bool IsComputedGotoAvailable();

class CPellamVM final : public common::SuicideRefCounter<IVM>, public IPageHeapHost, public IVMMachine {
public:
    CPellamVM();
    ~CPellamVM() override;
    CPellamVM(const CPellamVM&) = delete;
    CPellamVM& operator=(const CPellamVM&) = delete;

    // ---- IVM
    bool Init(IMainSystem* mainSystem, IInitMainSystem* starter) override;
    bool Run() override;
    bool RunUntil() override;
    void* QueryInterface(const common::GUID* iid) override;

    // ---- IPageHeapHost
    int32_t GetCurrentLocalPage() override;
    // Struct constructors and destructors: RunMethod without arguments (vm/exec/structcalls.cpp).
    bool RunStructMethod(int32_t function, int32_t structPage) override;

    // ---- loading without the main system, for tests and tools: the code model loads the bytes, the
    // callbacks are bound when bindCallbacks is set, the globals are made
    // and the global constructor runs; then `entry` (a function number, or the script's main
    // function when -1) is entered like the main function. False after the message.
    bool LoadForTest(const uint8_t* data, size_t size, bool bindCallbacks = false, int32_t entry = -1);

    // ---- the instruction loop
    // Runs one instruction: the hold wait, the handler (or the undefined-opcode error), the trace
    // and the single step. The instruction pointer already stands after the opcode.
    void Execute(uint16_t opcode);
    // Fetches and executes instructions while the continue flag is set (the nested interpreter
    // and the global-constructor loop).
    void RunWhileContinue();
    // Fetches and executes instructions while the run state is 0 (Run's inner loop).
    void RunWhileRunning();
    void RunPaused();
    void SetDispatch(EDispatch dispatch) { m_dispatch = dispatch; }
    EDispatch GetDispatch() const { return m_dispatch; }
    // Which code the fast loop runs (vm/exec/execform.h); taken at the next entry of the loop.
    void SetExecForm(EExecForm form) { m_form = form; }
    EExecForm GetExecForm() const { return m_form; }
    // The executable form of the loaded code and what the load-time pass did.
    const SExecForm& ExecForm() const { return m_exec; }

    // ---- operand and stack helpers for handlers
    // The next operand word; the dispatcher has checked that it lies inside the code.
    int32_t ReadOperand() {
        int32_t v;
        std::memcpy(&v, m_ip, 4);
        m_ip += 4;
        return v;
    }
    void Push(int32_t value) { m_stack.PushBack(value); }
    // Checked pops: a missing value is a named error under the running instruction's name and
    // the result is false (out untouched).
    bool Pop(int32_t& out);
    // Pops n words, the top into words[0] (like PopInto); false, popping nothing, when fewer.
    bool PopWords(int32_t* words, int32_t n);
    // PopWords of n words that the caller knows are there (0 <= n <= StackDepth()).
    void PopWordsUnchecked(int32_t* words, int32_t n) {
        for (int32_t i = 0; i < n; ++i) words[i] = m_stack.buffer[--m_stack.size];
    }
    // The top word without popping; false when empty (reported).
    bool Peek(int32_t& out);
    // True when at least n words are on the stack; otherwise reports and gives false. After a
    // true answer the handler may use PopUnchecked n times.
    bool RequireDepth(int32_t n);
    int32_t PopUnchecked() { return m_stack.buffer[--m_stack.size]; }
    int32_t StackDepth() const { return static_cast<int32_t>(m_stack.size); }
    // Sets the instruction pointer to code base + address. An address outside the code is a named
    // error under the running instruction (the pointer does not move) and gives false.
    bool JumpTo(int32_t address);
    // True when the function's first instruction lies inside the code. Otherwise, with a
    // non-empty name, reports "関数の開始位置がコードの範囲外です" as a named error under it.
    // The code is not checked at load: a bad address only matters when the function is entered.
    bool FunctionStartsInCode(const SFunctionInfo& function, std::string_view name = {});
    // The code offset of the instruction pointer.
    int32_t CodeOffset() const { return static_cast<int32_t>(m_ip - m_codeBase); }
    // The name of the instruction being executed ("" outside an instruction).
    const char* CurrentInstructionName() const;

    // ---- error reports (texts are cp932; handlers may build them with ToRuntimeText)
    // Fatal: shows the dialog without continue (nothing when the state is 2), dumps, clears the
    // continue flag and pauses a running machine. Always false.
    bool ErrorStop(std::string_view message);
    // "【 name 】命令\nmessage" through ErrorStop. Always false.
    bool NamedError(std::string_view name, std::string_view message);
    // The out-of-range text of an array or other page, with its element count, as a named error.
    void OutOfRangeError(std::string_view name, int32_t page, int32_t index);
    // A bound met (vm/bounds.h): a named error under the running instruction (ErrorStop outside
    // one), once while the machine runs: the refused operation may meet it again before it ends.
    void ReportBound(std::string_view message);
    // The library function a library call runs, for the reports that name the running call.
    struct SLibraryCall {
        const SHllLibraryInfo* library = nullptr;
        const SHllFunctionInfo* function = nullptr;
    };
    // Sets the running library call and gives back the one it replaces (a library may run script
    // that calls a library again).
    SLibraryCall SwapLibraryCall(SLibraryCall call) {
        std::swap(call, m_libraryCall);
        return call;
    }
    // "Library.Function" inside a library call, else the running instruction's name.
    std::string RunningCallName() const;
    // Continuable: true when the player continued. False without showing anything when no loop
    // runs or when the player asked not to see this text at this offset again.
    bool ErrorAskContinue(std::string_view message) override;
    std::vector<std::string> MakeCallStackText();
    // In debug mode with a debug file: one trace line per frame, innermost first, naming the
    // source file and line where it stands.
    void TraceErrorPlace();
    void WriteMemoryDump();
    // Null restores the default dialog (usernotice::CVMErrorDialog).
    void SetErrorDialog(IVMErrorDialog* dialog) { m_errorDialog = dialog; }

    // ---- calls and frames (vm/exec/calls.cpp)
    bool EnterFunction(const SFunctionInfo* function, const int32_t* words, int32_t wordCount, int32_t parentPage);
    bool EnterMethod(const SFunctionInfo* function, int32_t structPage, const int32_t* words, int32_t wordCount,
                     int32_t parentPage);
    bool PushFrame(int32_t localPage);
    // The same with the page of that number already found (null: none).
    bool PushFrame(int32_t localPage, CFuncPage* page);
    bool PopFrame();
    bool PushThisPage(int32_t structPage);
    // Refreshes m_currentLocalPage / m_currentStructPage from the tops of their stacks.
    bool RefreshCurrentLocalPage();
    bool RefreshCurrentStructPage();
    // The value-stack depth at which the running frame began: a call takes its arguments only
    // from the words above it, since a word below belongs to a frame further out.
    int32_t FrameBase() const { return m_frameBases.slots[m_localPageStack.top - m_localPageStack.entries]; }
    // The words on the value stack that the running frame pushed itself.
    int32_t FrameValueCount() const { return static_cast<int32_t>(m_stack.size) - FrameBase(); }
    // Forgets where the frames began (a resume image does not keep it): their calls may then
    // take any word of the stack.
    void ForgetFrameBases() { std::fill(std::begin(m_frameBases.slots), std::end(m_frameBases.slots), 0); }
    // The nested interpreter (RunSubroutine, RunMethod, RunFunction) and the callback binding
    // (BindMessageCallbacks, BindCallback) are declared here by the calls work.
    bool BindMessageCallbacks();

    // ---- resume images (vm/resume/resumeops.cpp)
    // Library 0 functions 0 and 1, carried out by CallHll. The save pops key, name and an int
    // reference, writes the image (the position after the call), sets the int to 1 or 0 and pushes
    // 1. The load pops key and name and replaces the machine by the image, pushing 0 at the
    // image's position; a failure stops the machine (nothing pushed) and a changed function asks
    // the player, who may continue past the load with nothing pushed (the load returns void).
    // Both are refused (the load's fatal report, or the save's) while native code waits below the
    // running script (NativeCodeWaits).
    void ResumeSave();
    void ResumeLoad();
    // Native code waits for a script function below the running one: a frame the nested
    // interpreter entered (a callback, a constructor or destructor the heap runs, a function a
    // library calls) or the global constructor the start-up runs. That native code holds pages of
    // this heap and its own state on the native stack, which no image can hold: an image written
    // there would go on after the native call as if it had returned, and a load there would
    // replace the machine under it.
    bool NativeCodeWaits() const;
    // The comment list of an image, from and into an array of strings (system functions 6, 7).
    bool ResumeWriteComment(const std::string& key, const std::string& name, IVMArray* comments) override;
    bool ResumeReadComment(const std::string& key, const std::string& name, IVMArray* comments) override;
    CResumeStore& GetResumeStore() override { return m_resumeStore; }
    CSaveFileContainer& GetSaveFileContainer() override { return m_saveFile; }

    // ==== nested interpreter and script callbacks (calls work, vm/exec/calls.cpp) ====
    // Runs a script function to its end from native code and takes its result off the value
    // stack as a value of the function's return type (type -1: failed; void gives type 0). A
    // struct page >= 0 runs it as a method of that page. The value stack and the call stacks are
    // left as they were before the call, also when the run was cut short by an error: the callee's
    // frames are then unwound and the result is type -1.
    CHLLArg& RunSubroutine(CHLLArg& result, const SFunctionInfo* function, int32_t structPage,
                           const std::vector<CHLLValue>& args);
    // RunSubroutine by function number (a negative struct page: a plain function).
    CHLLArg& RunMethod(CHLLArg& result, int32_t function, int32_t structPage, const std::vector<CHLLValue>& args);
    // RunSubroutine of entry `callback` of the bound callback list, as a plain function.
    CHLLArg& RunFunction(CHLLArg& result, int32_t callback, const std::vector<CHLLValue>& args);
    // Checks the function of that name and parameter types against the expected return type and
    // appends it to the bound callback list; false after a fatal report.
    bool BindCallback(std::string_view name, int32_t returnType, const std::vector<int32_t>& parameterTypes);
    // The question of a failed Assert goes here (usernotice::ErrorOkCancel unless a test sets
    // another); answers kIDOK (1) or kIDCANCEL (2).
    using AskOkCancelFunc = int (*)(std::string_view question);
    void SetAssertAsker(AskOkCancelFunc ask) { m_assertAsker = ask; }
    AskOkCancelFunc GetAssertAsker() const { return m_assertAsker; }
    // ==== end of the calls section ====

    // ==== values of a type on the value stack (delegate calls, vm/exec/delegates.cpp) ====
    // The words of one value, the bottom word first.
    struct SValueWords {
        int32_t count = 0;
        int32_t words[3] = {-1, -1, -1};
    };
    // Pushes the placeholder value of the type (a new page for string, struct, array and
    // delegate). False, pushing nothing, for a code without one or a page the heap cannot make.
    bool PushDefaultValue(const CObjType& type);
    // Pops SlotCount words (none for void). False, popping nothing, when the type has no value
    // words (more than 3, or none for a non-void type) or the stack is too shallow.
    bool PopValueWords(const CObjType& type, SValueWords& out);
    void PushValueWords(const SValueWords& value);
    // Drops the page a value owns (string, struct, array, delegate, or an optional of one that
    // holds a value); -1 owns nothing. False when the release fails.
    bool ReleaseValueWords(const CObjType& type, const SValueWords& value);
    // Argument words of a delegate type as PopWords leaves them (the top word first). Copy:
    // object values become deep copies, every other word is copied; false when a copy failed
    // (its word is then -1). Release: drops the pages the object values own.
    bool CopyArgumentWords(const SFunctionInfo& delegateType, const int32_t* words, int32_t* copies);
    bool ReleaseArgumentWords(const SFunctionInfo& delegateType, const int32_t* words);
    // ==== end of the delegate section ====

    // ---- entering from native code (Init)
    bool CreateMainFunc();
    bool CreateGlobalConstructor(int32_t function);
    bool CreateGlobals();
    bool RunGlobalConstructor();
    // Releases all globals (the main function's return).
    void DeleteGlobals();

    // ---- debugger controls (the debug views move these)
    void SetHold(bool run) {
        m_hold = run ? 1 : 0;
        UpdateAttention();
    }
    void SetStep(bool step) {
        m_step = step ? 1 : 0;
        UpdateAttention();
    }
    void SetTraceCallback(IVMTraceCallback* callback) {
        m_traceCallback = callback;
        UpdateAttention();
    }
    IVMTraceCallback* GetTraceCallback() const { return m_traceCallback; }
    bool IsDebugMode() override;

    // ---- accessors
    CCodeModel& GetCodeModelRef() override { return m_codeModel; }
    const CCodeModel& GetCodeModelRef() const { return m_codeModel; }
    CPageHeap& GetPageHeap() override { return m_heap; }
    IMainSystem* GetMainSystem() const { return m_services.mainSystem; }
    IWinMsg* GetWinMsg() const { return m_services.winMsg; }
    int32_t GetRunState() const { return m_runState; }
    void SetRunState(int32_t state) { m_runState = state; }
    bool GetContinue() const { return m_continue != 0; }
    void SetContinue(bool on) { m_continue = on ? 1 : 0; }
    // Pauses a running machine and clears the continue flag (what every stop does).
    void PauseAndStop() {
        m_continue = 0;
        if (m_runState == kRunning) m_runState = kPaused;
    }
    // ---- IVMMachine (vm/machine.cpp)
    bool PumpWindowMessages() override;
    void EndGame() override;
    void PrepareRestart() override;
    bool StartProfiling(bool byHotKey) override;
    bool StopProfiling(bool byHotKey) override;
    std::string GetSaveFolderPath() override;
    std::string GetGameName() override;
    std::string GetCallStackFunctionName(int32_t depth) override;

    std::uintptr_t GetInstanceHandle() const { return m_instance; }
    void SetInstanceHandle(std::uintptr_t instance) { m_instance = instance; }

    // ---- the machine's parts, for the instruction handlers and the call machinery (vm/exec/,
    // vm/resume/, vm/views.cpp) and for tests. Script libraries use IVMMachine (vm/machine.h).
    struct SShellServices {
        IMainSystem* mainSystem = nullptr;
        IWinMsg* winMsg = nullptr;
        IShutdown* shutdown = nullptr;
        IVormexPath* vormexPath = nullptr;
        IVormidIni* vormidIni = nullptr;
        IDebugMode* debugMode = nullptr;
    };
    SShellServices& Services() { return m_services; }
    memory::CFastIntVector& Stack() { return m_stack; }
    const memory::CFastIntVector& Stack() const { return m_stack; }
    const uint8_t*& Ip() { return m_ip; }
    const uint8_t* Ip() const { return m_ip; }
    const uint8_t* CodeBase() const { return m_codeBase; }
    const uint8_t* CodeEnd() const { return m_codeEnd; }
    SCallStack& ReturnStack() { return m_returnStack; }
    const SCallStack& ReturnStack() const { return m_returnStack; }
    SCallStack& LocalPageStack() { return m_localPageStack; }
    const SCallStack& LocalPageStack() const { return m_localPageStack; }
    SCallStack& CallKindStack() { return m_callKindStack; }
    const SCallStack& CallKindStack() const { return m_callKindStack; }
    SCallStack& ThisPageStack() { return m_thisPageStack; }
    const SCallStack& ThisPageStack() const { return m_thisPageStack; }
    CFuncPage*& CurrentLocalPage() { return m_currentLocalPage; }
    CVarListPage*& CurrentStructPage() { return m_currentStructPage; }
    std::vector<const SFunctionInfo*>& BoundCallbacks() { return m_boundCallbacks; }
    CProfiler& Profiler() { return m_profiler; }
    // Profiling on, and started by the hot key (1) rather than by the script (0); see vm/profiler.h.
    bool& Profiling() { return m_profiling; }
    uint8_t& ProfileOption() { return m_profileOption; }
    bool IsHeld() const { return m_hold != 0; }
    // The offset of the instruction the machine stands at: while held, the held one's.
    int32_t HeldCodeOffset() const { return CodeOffset() - (m_inHoldWait ? 2 : 0); }
    bool IsStepping() const { return m_step != 0; }

private:
    friend struct SDispatchAccess;

    // ---- state
    std::uintptr_t m_instance = 0;
    SShellServices m_services;
    AskOkCancelFunc m_assertAsker = nullptr;

    // The save-data service is made with the machine; the save-file container over it gets its
    // zlib pair (the compressor in its fast mode) from Init. Memory resume images live in the
    // store and go with the machine.
    common::CInterfacePtr<ISaveData> m_saveData;
    CSaveFileContainer m_saveFile{m_saveData};
    CResumeStore m_resumeStore{m_saveFile};

    CCodeModel m_codeModel;
    CPageHeap m_heap;

    const uint8_t* m_ip = nullptr;        // next opcode
    const uint8_t* m_codeBase = nullptr;  // first code byte (the machine's own padded copy)
    const uint8_t* m_codeEnd = nullptr;   // base + size
    std::vector<const SFunctionInfo*> m_boundCallbacks;

    uint8_t m_continue = 0;
    int32_t m_runState = kRunning;
    uint8_t m_hold = 1;
    uint8_t m_step = 0;

    CValueStack m_stack{*this};
    SCallStack m_returnStack;
    SCallStack m_localPageStack;
    SCallStack m_callKindStack;
    SCallStack m_thisPageStack;
    // The value-stack depth at which each frame began, entry i for m_localPageStack.entries[i]
    // (set where a frame is pushed; 0 where unknown). The slots lie one further on, behind a slot
    // that stays 0 for the empty stack, so that FrameBase reads the running frame's without a test.
    struct SFrameBases {
        int32_t slots[SCallStack::kCapacity + 1] = {};
        int32_t& operator[](std::ptrdiff_t frame) { return slots[frame + 1]; }
    } m_frameBases;
    CFuncPage* m_currentLocalPage = nullptr;
    CVarListPage* m_currentStructPage = nullptr;  // struct pages are variable lists

    // The profiler and its two flags: profiling on, and started by the hot key (1) rather than by
    // the script (0); see vm/profiler.h.
    CProfiler m_profiler;
    bool m_profiling = false;
    uint8_t m_profileOption = 0;

    // Recomputes m_attention: the debugger wants the careful loop.
    void UpdateAttention() { m_attention = (m_hold == 0 || m_step != 0 || m_traceCallback != nullptr) ? 1 : 0; }
    // Copies the code into the machine's own buffer with the end padding.
    bool PrepareCode();
    bool GetMainSystemInterfaces();
    bool LoadCode();
    // Dispatch-loop bodies (vm/exec/dispatch.cpp).
    template <bool kWhileRunning>
    void RunLoop();
    // The slow paths the loops share.
    void ExecuteUndefined(uint16_t opcode);
    void ReportStackUnderflow(int32_t opcode);
    // A push past kMaxValueStackWords, under the running instruction; once while the machine
    // runs (the instruction may push again before it ends).
    void ReportValueStackFull();
    friend class CValueStack;
    void ReportOperandPastEnd(int32_t opcode);
    void ReportRanOffEnd();
    void ReportBadJump(int32_t opcode, int32_t address);
    bool HoldWait();
    void AfterInstruction();
    // Inside HoldWait: the pointer stands past the held instruction's opcode.
    bool m_inHoldWait = false;
    std::uintptr_t GetParentWindow();

    uint8_t m_attention = 0;
    int32_t m_currentOpcode = -1;  // set by the slow paths before a handler runs
    SLibraryCall m_libraryCall;
    EDispatch m_dispatch;
    IVMTraceCallback* m_traceCallback = nullptr;
    IVMErrorDialog* m_errorDialog = nullptr;
    std::unique_ptr<IVMErrorDialog> m_defaultDialog;
    std::unique_ptr<IErrorMsgBox> m_errorMsgBox;
    std::unique_ptr<SVMViews> m_views;  // vm/views.h
    std::vector<uint8_t> m_codeBytes;   // the code model's code followed by the end padding
    SExecForm m_exec;                   // the executable form of m_codeBytes
    EExecForm m_form;

    // Errors the player asked not to see again: offset → texts.
    std::set<int32_t> m_skipOffsets;
    std::map<int32_t, std::set<std::string>> m_skipTexts;
};

// A compiled function name in the call stack's display form: "S@0" → "S::S", "S@1" → "S::~S",
// "S@2" → "S::!S", "S@m" → "S::m"; other names unchanged.
std::string MakeCallStackName(std::string_view compiledName);

// ==== script callbacks run from native code (calls work, vm/exec/calls.cpp) ====
// Each runs one entry of the bound callback list through RunFunction and returns its result
// record (type -1 on failure). The forms without a machine use the installed one (GetVM); with
// none installed the result is type -1.
CHLLArg CallMessage(CPellamVM& vm, int32_t number, int32_t count, std::string_view text);
CHLLArg CallMessage(int32_t number, int32_t count, std::string_view text);
CHLLArg CallGetMessageSpeedRate(CPellamVM& vm);
CHLLArg CallGetMessageSpeedRate();
// The script's assignments to its three ref int parameters reach red, green and blue when the
// call returns.
CHLLArg CallGetReadMessageTextColor(CPellamVM& vm, int32_t& red, int32_t& green, int32_t& blue);
CHLLArg CallGetReadMessageTextColor(int32_t& red, int32_t& green, int32_t& blue);
// ==== end of the calls section ====

// ---- factory and singleton
bool CreateVM(std::uintptr_t instance);
// The installed machine without a reference (null when none).
CPellamVM* GetVM();
// Installs (with a reference) or clears the singleton; the previous one is released.
void SetVM(CPellamVM* vm);

// ---- access functions for other engines (all on the singleton)
class IVMGlobal;
IVMGlobal* GetVMGlobal();
int32_t FindGlobalIndex(std::string_view name);
int32_t GetGlobalType(std::string_view name);
bool GetGlobalInt(std::string_view name, int32_t* out);
bool GetGlobalFloat(std::string_view name, float* out);
bool GetGlobalBool(std::string_view name, bool* out);
bool GetGlobalString(std::string_view name, IString* out);
// The parameters of the function of that plain name (a name declared twice is not found): one
// type code per parameter (not per word); a generic reference (82) is listed as the reference
// code of its target (10→18, 11→19, 12→20, 13→21, 47→51, 63→67, 79→80, 82→82, 86→87, 92→93,
// 100→89, any other 255). False when no function has the name or its records are fewer than
// its parameter words.
bool GetFunctionArgTypes(std::string_view name, std::vector<int32_t>* types);
// The default of parameter `index` (counted in parameters, not words): true when the
// parameter has a default and is of that type (int 10, float 11, bool 47, string 12).
bool GetFunctionArgDefaultInt(int32_t* out, std::string_view name, int32_t index);
bool GetFunctionArgDefaultFloat(float* out, std::string_view name, int32_t index);
bool GetFunctionArgDefaultBool(bool* out, std::string_view name, int32_t index);
bool GetFunctionArgDefaultString(std::string* out, std::string_view name, int32_t index);

}  // namespace vormelvm
