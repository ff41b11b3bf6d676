/*
 * Sets up the script machine, drives its outer loops and publishes one machine to the rest of the
 * program. Init fetches the shell's services, loads the code into a padded buffer, makes the
 * globals, runs the global constructor and enters the main function, so that Run finds a frame
 * ready. Run then moves between the fast loop and the paused one as the run state changes, while
 * the continue flag ends nested loops and idles the paused one. Other engines come in through the
 * singleton, whose lookups by name copy out the value of a global or the default of a parameter.
 */
#include "vm/vm.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <utility>

#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "foundation/common/trace.h"
#include "foundation/filesystem/filesystem.h"
#include "foundation/shellapi/guids.h"
#include "foundation/shellapi/mainsystem.h"
#include "foundation/shellapi/services.h"
#include "foundation/shellapi/usernotice.h"
#include "libraries/savedata/savedata.h"
#include "platform/toollink.h"
#include "vm/pages/funcpage.h"
#include "vm/pages/globalpage.h"
#include "vm/views.h"

namespace vormelvm {

namespace {

// Bytes of 0xFF after the machine's copy of the code: a fetch at the end reads opcode 0xFFFF,
// which the dispatcher turns into the ran-off-the-end error, so no fetch needs a bounds test.
constexpr size_t kCodePadding = 16;
// The starting room of the value stack: 16384 words, or 64 KiB at four bytes a word. It may grow
// later, up to kMaxValueStackWords.
constexpr uint32_t kInitialStackWords = 0x4000;

constexpr common::GUID kVMGlobalGuid = iid::detail::Parse("{10829C73-33E3-423B-BFBB-1592D483D9F4}");

// The singleton. Replacements take the lock so that two of them never release the same machine;
// readers only load the pointer (library calls ask for it on every argument).
std::mutex g_vmLock;
std::atomic<CPellamVM*> g_vm{nullptr};

// Lets code that knows just the message-box interface raise a continuable script error. The
// player's answer is dropped, and a null text becomes an empty message. It keeps a plain
// reference, which holds because the machine owns the box.
class CErrorMsgBox final : public IErrorMsgBox {
public:
    explicit CErrorMsgBox(CPellamVM& vm) : m_vm(vm) {}
    void Show(const char* text) override { m_vm.ErrorAskContinue(text ? std::string_view(text) : std::string_view()); }

private:
    CPellamVM& m_vm;
};

// The result arrives as void*, so the compiler cannot check it: T must be the very interface that
// the GUID names.
template <class T>
T* Query(IMainSystem* system, const common::GUID& guid) {
    return system ? static_cast<T*>(system->QueryInterface(&guid)) : nullptr;
}

}  // namespace

std::unique_ptr<IVMErrorDialog> MakeDefaultErrorDialog();  // vm/errors.cpp

CPellamVM::CPellamVM()
    : m_saveData(savedata::CreateSaveData()),
      m_dispatch(IsComputedGotoAvailable() ? EDispatch::kComputedGoto : EDispatch::kSwitch),
      m_form(GetDefaultExecForm()) {
    m_heap.SetHost(this);
    m_heap.SetCodeModel(&m_codeModel);
    // The resize is for the room; size is also the stack's depth, so it goes back to 0 before
    // anything is pushed.
    m_stack.Resize(kInitialStackWords);
    m_stack.size = 0;
    // A bottom entry meaning "no page": GetCurrentLocalPage gives -1 while no function has been
    // entered.
    m_localPageStack.Push(-1);
    // Until a script is loaded the code is empty: running meets the end at once.
    m_codeBytes.assign(kCodePadding, 0xFF);
    m_codeBase = m_codeEnd = m_ip = m_codeBytes.data();
    m_errorMsgBox = std::make_unique<CErrorMsgBox>(*this);
    m_views = std::make_unique<SVMViews>(*this);
    m_defaultDialog = MakeDefaultErrorDialog();
}

// The clearing is done here in the body, while the other members still exist, because the heap can
// call back into the machine through its host. The host link is cut after that.
CPellamVM::~CPellamVM() {
    // Pages refer to the code model's records; drop them before the model goes.
    m_heap.ClearAll();
    m_heap.SetHost(nullptr);
}

int32_t CPellamVM::GetCurrentLocalPage() { return m_localPageStack.Empty() ? -1 : m_localPageStack.Top(); }

// False until the debug-mode service has been fetched, so a machine loaded without the main system
// counts as not debugging.
bool CPellamVM::IsDebugMode() { return m_services.debugMode && m_services.debugMode->IsDebugMode(); }

// Each pointer is cast to its interface before it turns into void*, since the caller casts back to
// that same interface and a cast from the concrete class could give another address. An unknown id
// gives null, and so does a debugger id outside debug mode.
void* CPellamVM::QueryInterface(const common::GUID* iid) {
    if (!iid) return nullptr;
    if (common::IsSameGUID(*iid, kErrorMsgBoxGuid)) return static_cast<IErrorMsgBox*>(m_errorMsgBox.get());
    if (common::IsSameGUID(*iid, kVMGlobalGuid)) {
        // The page is looked up on each request, so the answer follows the heap's present global
        // page. A caller should ask again after the globals are released.
        CGlobalPage* page = m_heap.GetGlobalPage(m_heap.GetGlobalPageNumber());
        return page ? static_cast<IVMGlobal*>(page) : nullptr;
    }
    if (common::IsSameGUID(*iid, kSetTraceCallbackGuid)) return static_cast<IVMSetTraceCallback*>(&m_views->trace);
    if (common::IsSameGUID(*iid, kGameMsgGuid)) return static_cast<IVMGameMsg*>(&m_views->gameMsg);
    // The debugger's views exist only in debug mode.
    if (!IsDebugMode()) return nullptr;
    // Several ids lead to the one debug-page view.
    for (const common::GUID& guid : kDebugPageGuids)
        if (common::IsSameGUID(*iid, guid)) return static_cast<IVMDebugPage*>(&m_views->debugPage);
    if (common::IsSameGUID(*iid, kDebugGuid)) return static_cast<IVMDebug*>(&m_views->debug);
    if (common::IsSameGUID(*iid, kDebugOkbFileGuid)) return static_cast<IVMDebugOkbFile*>(&m_views->okbFile);
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Loading

bool CPellamVM::PrepareCode() {
    // Nothing is refused here: every fetch, operand, jump and function entry is checked when it
    // runs, so code that never runs cannot stop a load.
    const uint32_t size = m_codeModel.GetCodeSize();
    // The buffer starts as all 0xFF and the code is laid over its front, which leaves the padding
    // behind it. Code of 100 bytes gives a buffer of 116, with m_codeEnd at offset 100: the
    // padding can be fetched but does not count as code for jumps and function entries.
    std::vector<uint8_t> padded(size + kCodePadding, 0xFF);
    if (size) std::copy_n(m_codeModel.GetCodeBase(), size, padded.begin());
    m_codeBytes = std::move(padded);
    // The three pointers point into m_codeBytes, so they are set after the buffer is in place.
    // Whoever replaces the buffer must set them again and rebuild the executable form.
    m_codeBase = m_codeBytes.data();
    m_codeEnd = m_codeBase + size;
    m_ip = m_codeBase;
    BuildExecForm(m_codeBase, size, kCodePadding, m_exec);
    DescribeScript(m_codeModel, m_exec);
    return true;
}

// Stops at the first service that is missing; those found before it stay set. Debug mode comes
// last, and LoadCode relies on it, so this must run first.
bool CPellamVM::GetMainSystemInterfaces() {
    m_services.winMsg = Query<IWinMsg>(m_services.mainSystem, iid::IWinMsg);
    if (!m_services.winMsg) return false;
    m_services.shutdown = Query<IShutdown>(m_services.mainSystem, iid::IShutdown);
    if (!m_services.shutdown) return false;
    m_services.vormexPath = Query<IVormexPath>(m_services.mainSystem, iid::IVormexPath);
    if (!m_services.vormexPath) return false;
    m_services.vormidIni = Query<IVormidIni>(m_services.mainSystem, iid::IVormidIni2);
    if (!m_services.vormidIni) return false;
    m_services.debugMode = Query<IDebugMode>(m_services.mainSystem, iid::IDebugMode);
    return m_services.debugMode != nullptr;
}

bool CPellamVM::LoadCode() {
    auto* ini = Query<IVormidIni>(m_services.mainSystem, iid::IVormidIni);
    if (!ini) return false;
    const char* name = ini->GetCodeName();
    const std::string fileName = name ? name : "";
    if (!m_codeModel.Load(fileName)) {
        usernotice::Error(common::FormatString(common::Cp932("OKBファイル【 %s 】の解析に失敗しました"), fileName));
        return false;
    }
    // The code goes into the machine's buffer before the callbacks are bound, so that function
    // addresses can be checked against the real code range.
    if (!PrepareCode()) return false;
    if (!BindMessageCallbacks()) return false;
    auto* debugFile = Query<IDebugFile>(m_services.mainSystem, iid::IDebugFile);
    if (!debugFile) return false;
    // A differing function count means that the debug file belongs to another build of the script,
    // and its places would name the wrong functions. Without debug mode the count is not compared.
    if (IsDebugMode() && static_cast<int32_t>(m_codeModel.GetFunctions().size()) != debugFile->GetFunctionCount())
        return false;
    auto* version = Query<IGameVersion>(m_services.mainSystem, iid::IGameVersion);
    if (!version) return false;
    version->SetVersion(m_codeModel.GetGameVersion());
    if (IsDebugMode()) m_profiler.Build(m_codeModel);
    // Set last: a load that fails on the way leaves the flag as it was. The global constructor's
    // loop runs nothing while it is clear.
    m_continue = 1;
    return true;
}

// The steps build on each other: services before the load, the load before the engines start, and
// the engines before the global constructor, which is the first script code to run. A failed step
// ends the start with false and undoes nothing that was done before it.
bool CPellamVM::Init(IMainSystem* mainSystem, IInitMainSystem* starter) {
    const std::string interfaceFailed = common::Cp932("MainSystemからインターフェイスの取得に失敗しました");
    if (!starter) return ErrorStop(interfaceFailed);
    m_services.mainSystem = mainSystem;
    if (!GetMainSystemInterfaces()) return ErrorStop(interfaceFailed);
    if (!m_saveFile.Init()) return usernotice::Error(common::Cp932("メモリ圧縮ライブラリの初期化に失敗しました"));
    if (!LoadCode()) {
        usernotice::Error(common::Cp932("VMの初期化に失敗しました"));
        return false;
    }
    if (!starter->StartEngines()) return false;
    // Deleted before any script code runs, and the result is not looked at, so a missing file does
    // not stop the start.
    m_saveData->Delete("SystemSuspend.qsv");
    if (!CreateGlobals()) return false;
    if (!RunGlobalConstructor()) return false;
    if (!CreateMainFunc()) return false;
    if (filesystem::FileExists("Break.Inf")) {
        // Only the debugger releases the hold, and it loads in debug mode alone: outside it a
        // stray file would hold the game for ever.
        if (IsDebugMode()) {
            // The argument of SetHold means "run", so false sets m_hold to 0, the held state. The
            // main function has been entered by now, so the hold catches its first instruction,
            // while the global constructor has already run unheld. Pausing sends Run to RunPaused,
            // whose Execute does the hold wait.
            SetHold(false);
            if (m_runState == kRunning) m_runState = kPaused;
        } else {
            common::TraceOutputLine("Break.Inf ignored: the runner is not in debug mode");
        }
    }
    return true;
}

// Follows the order of LoadCode and Init without the services, the version and the engines. Any
// negative entry means the script's main function.
bool CPellamVM::LoadForTest(const uint8_t* data, size_t size, bool bindCallbacks, int32_t entry) {
    if (!m_codeModel.LoadFromMemory(data, size, "test.okb")) return false;
    if (!m_saveFile.Init()) return false;
    if (!PrepareCode()) return false;
    if (bindCallbacks && !BindMessageCallbacks()) return false;
    if (IsDebugMode()) m_profiler.Build(m_codeModel);
    m_continue = 1;
    if (!CreateGlobals() || !RunGlobalConstructor()) return false;
    if (entry < 0) return CreateMainFunc();
    const SFunctionInfo* function = m_codeModel.GetFunction(entry);
    if (!function || !FunctionStartsInCode(*function, "LoadForTest")) return false;
    // Enters the function as EnterFromNative enters the main one: frame, call kind, then return
    // address -1. No words are taken from the value stack, so parameters of the entry get no
    // arguments here.
    const int32_t page = m_heap.NewFuncPage(function);
    if (page < 0 || !PushFrame(page)) return false;
    m_callKindStack.Push(kCallFromInit);
    m_returnStack.Push(-1);
    m_ip = m_codeBase + function->address;
    return true;
}

// Must come before the first function entry: the sentinel it pushes has to lie below the call kind
// of every frame.
bool CPellamVM::CreateGlobals() {
    const int32_t number = m_heap.NewGlobalPage();
    CGlobalPage* page = m_heap.GetGlobalPage(number);
    if (!page) return false;
    if (!CVarListPage::InitVarList(m_codeModel.GetGlobals(), page->Data(), m_heap)) return false;
    return m_callKindStack.Push(kCallBottom);
}

void CPellamVM::DeleteGlobals() {
    const int32_t number = m_heap.GetGlobalPageNumber();
    // A negative number means there is no global page, and then nothing is released.
    if (number >= 0) m_heap.ReleasePage(number);
}

namespace {

// Shared entry for the main function and the global constructor. It does not run anything: it
// leaves a frame, a call kind and a return address on their stacks and points the instruction
// pointer at the function, for a loop to take over. Number, address and page are checked first, so
// those failures leave the call stacks untouched.
bool EnterFromNative(CPellamVM& vm, int32_t number, bool main, const char* name) {
    const SFunctionInfo* function = vm.GetCodeModelRef().GetFunction(number);
    if (!function || static_cast<uint32_t>(number) >= vm.GetCodeModelRef().GetFunctions().size())
        return vm.NamedError(
            name, common::FormatString(common::Cp932("存在しない関数を取得しようとしました\n関数番号 = %d"), number));
    if (!vm.FunctionStartsInCode(*function, name)) return false;
    if (main) {
        // The stack is empty here; a main function declared with parameters gets none.
        const int32_t words = std::min<int32_t>(function->parameterWords, vm.StackDepth());
        if (words > 0) vm.Stack().size -= static_cast<uint32_t>(words);
    }
    const int32_t page = vm.GetPageHeap().NewFuncPage(function);
    if (page < 0) return vm.NamedError(name, common::Cp932("関数ページの作成に失敗しました"));
    // The frame goes first because it can be refused; the other two stacks are pushed after it
    // succeeds, which keeps the three in step.
    if (!vm.PushFrame(page)) return false;
    vm.CallKindStack().Push(kCallFromInit);
    // Both values are negative and so cannot be mistaken for a code offset to return to. They also
    // tell the main function (-1) from the constructor (-2).
    vm.ReturnStack().Push(main ? -1 : -2);
    vm.Ip() = vm.CodeBase() + function->address;
    return true;
}

}  // namespace

bool CPellamVM::CreateMainFunc() {
    return EnterFromNative(*this, m_codeModel.GetMainFunction(), true, "CreateMainFunc");
}

bool CPellamVM::CreateGlobalConstructor(int32_t function) {
    return EnterFromNative(*this, function, false, "CreateGlobalConstructor");
}

// A script without a global constructor is normal and counts as success. Otherwise the constructor
// runs to its end here, in a nested loop, before the main function is entered.
bool CPellamVM::RunGlobalConstructor() {
    int32_t number = -1;
    if (!m_codeModel.FindFunctionBySignature("0()", number)) return true;
    if (!CreateGlobalConstructor(number)) return false;
    RunWhileContinue();
    // The loop above ends when the continue flag is cleared, so it is set again for the main
    // function.
    m_continue = 1;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Running

bool CPellamVM::Run() {
    // The inner loops return once the run state is no longer theirs, and the switch then picks the
    // next one. Only the stopped state leaves this loop.
    for (;;) {
        switch (m_runState) {
        case kRunning: RunWhileRunning(); break;
        case kPaused: RunPaused(); break;
        case kStopped: m_continue = 0; return true;
        default:
            // Nothing sets another state; one that appears anyway is treated as a pause.
            m_runState = kPaused;
            break;
        }
    }
}

// The slow loop of a paused machine. With the continue flag set it goes on executing through
// Execute; with it clear it just serves the window until something changes the run state.
void CPellamVM::RunPaused() {
    uint32_t passes = 0;
    while (m_runState == kPaused) {
        // The window is pumped on passes 0, 32, 64 and so on, so that a machine running in this
        // state does not pay for it at each instruction. A failed or missing pump stops the
        // machine, and Run then returns.
        if ((passes++ & 31) == 0) {
            if (!m_services.winMsg || !m_services.winMsg->Pump()) {
                m_runState = kStopped;
                return;
            }
        }
        if (m_continue) {
            // Opcodes are stored low byte first: the bytes 2E 01 make 0x012E. Both bytes can be
            // read even at the end of the code, thanks to the padding.
            const uint16_t opcode = static_cast<uint16_t>(m_ip[0] | (m_ip[1] << 8));
            m_ip += 2;
            Execute(opcode);
        }
    }
}

// Runs until the script is about to call function 2 of library 0, or until the run state leaves
// running. The result is true in both cases, so a caller that must tell them apart looks at the
// run state.
bool CPellamVM::RunUntil() {
    while (m_runState == kRunning) {
        const uint16_t opcode = static_cast<uint16_t>(m_ip[0] | (m_ip[1] << 8));
        m_ip += 2;
        // The two operands are looked at without moving the pointer past them, since Execute
        // expects to read them itself. A call with fewer than 8 bytes left goes to Execute, which
        // checks the operands.
        if (opcode == op::CallHll && m_codeEnd - m_ip >= 8) {
            int32_t library, function;
            std::memcpy(&library, m_ip, 4);
            std::memcpy(&function, m_ip + 4, 4);
            if (library == 0 && function == 2) {
                // Left at the opcode, so that a later Run executes the call.
                m_ip -= 2;
                return true;
            }
        }
        Execute(opcode);
    }
    return true;
}

bool CPellamVM::HoldWait() {
    // The held instruction's opcode has been fetched already: while held, the debugger's offset
    // is the instruction's own, not the pointer past its opcode.
    struct SHeld {
        // Set and cleared by scope, so both ways out of the wait reset the flag. HeldCodeOffset
        // subtracts the 2 opcode bytes while it is set.
        explicit SHeld(bool& flag) : m_flag(flag) { m_flag = true; }
        ~SHeld() { m_flag = false; }
        bool& m_flag;
    } held(m_inHoldWait);
    while (m_hold == 0) {
        if (!m_services.winMsg || !m_services.winMsg->Pump()) {
            // Stopped for good: a nested loop must not go on fetching past the held instruction.
            m_runState = kStopped;
            // The run state ends Run's loops and the continue flag ends the nested ones; both are
            // needed, as the hold may have caught an instruction inside a nested call.
            m_continue = 0;
            return false;
        }
        // Held by the debugger: wait a little for its tool (or the window) instead of spinning
        // the pump. Real time only: the game's clock does not move while held.
        if (m_hold == 0) platform::WaitForToolLinks(std::chrono::milliseconds(5));
    }
    return true;
}

// The trace gets the offset where the machine will go on, which after a jump is its target. In
// single step the hold is then put back, so the next instruction waits in HoldWait.
void CPellamVM::AfterInstruction() {
    if (m_traceCallback) m_traceCallback->OnTrace(CodeOffset());
    if (m_step) {
        m_hold = 0;
        UpdateAttention();
    }
}

// ---------------------------------------------------------------------------------------------
// Stack helpers

bool CPellamVM::Pop(int32_t& out) {
    if (m_stack.size == 0) {
        ReportStackUnderflow(m_currentOpcode);
        return false;
    }
    out = m_stack.buffer[--m_stack.size];
    return true;
}

bool CPellamVM::PopWords(int32_t* words, int32_t n) {
    // The depth is tested before the first pop, so a refusal leaves the stack whole. With 1, 2, 3
    // pushed in that order, two words come out as words[0] = 3 and words[1] = 2, and 1 stays.
    if (n < 0 || m_stack.size < static_cast<uint32_t>(n)) {
        ReportStackUnderflow(m_currentOpcode);
        return false;
    }
    for (int32_t i = 0; i < n; ++i) words[i] = m_stack.buffer[--m_stack.size];
    return true;
}

bool CPellamVM::Peek(int32_t& out) {
    if (m_stack.size == 0) {
        ReportStackUnderflow(m_currentOpcode);
        return false;
    }
    out = m_stack.buffer[m_stack.size - 1];
    return true;
}

bool CPellamVM::RequireDepth(int32_t n) {
    if (n >= 0 && m_stack.size >= static_cast<uint32_t>(n)) return true;
    ReportStackUnderflow(m_currentOpcode);
    return false;
}

bool CPellamVM::FunctionStartsInCode(const SFunctionInfo& function, std::string_view name) {
    // The unsigned compare covers both ends: -1 becomes 4294967295 and fails like an address past
    // the end. With no code loaded the size is 0 and each address fails.
    if (static_cast<uint32_t>(function.address) < static_cast<uint32_t>(m_codeEnd - m_codeBase)) return true;
    if (!name.empty()) {
        static const std::string text = common::Cp932("関数の開始位置がコードの範囲外です\n関数名 = %s\n開始位置 = %d");
        NamedError(name, common::FormatString(text, function.name.c_str(), function.address));
    }
    return false;
}

bool CPellamVM::JumpTo(int32_t address) {
    // An address equal to the code size is refused too, although padding lies there: a jump must
    // land on the script's own bytes.
    if (static_cast<uint32_t>(address) >= static_cast<uint32_t>(m_codeEnd - m_codeBase)) {
        ReportBadJump(m_currentOpcode, address);
        return false;
    }
    m_ip = m_codeBase + address;
    return true;
}

const char* CPellamVM::CurrentInstructionName() const {
    const SOpcodeInfo* info = FindOpcode(m_currentOpcode);
    return info ? info->name : "";
}

// ---------------------------------------------------------------------------------------------
// Singleton and access functions

bool CreateVM(std::uintptr_t instance) {
    // The old machine is taken out and released before the new one is built, so the two need not
    // exist together. In between, GetVM gives null.
    CPellamVM* old = nullptr;
    {
        std::lock_guard lock(g_vmLock);
        old = g_vm.exchange(nullptr, std::memory_order_acq_rel);
    }
    // Released outside the lock: tearing a machine down can run much code, and the mutex is not
    // recursive, so a call from there back into SetVM would block.
    if (old) old->Release();
    auto* vm = new CPellamVM();
    {
        std::lock_guard lock(g_vmLock);
        // Another thread may have installed a machine since the first exchange; what comes out
        // here is that one, and it is released as well.
        old = g_vm.exchange(vm, std::memory_order_acq_rel);
    }
    if (old) old->Release();
    vm->SetInstanceHandle(instance);
    return true;
}

// The acquire load pairs with the exchanges, so a reader that sees the pointer also sees the
// finished machine. The caller gets no reference and must not keep the pointer across a
// replacement.
CPellamVM* GetVM() { return g_vm.load(std::memory_order_acquire); }

void SetVM(CPellamVM* vm) {
    // Taken before the exchange: when the installed machine is installed again, releasing the old
    // reference first could destroy it.
    if (vm) vm->AddRef();
    CPellamVM* old = nullptr;
    {
        std::lock_guard lock(g_vmLock);
        old = g_vm.exchange(vm, std::memory_order_acq_rel);
    }
    if (old) old->Release();
}

IVMGlobal* GetVMGlobal() {
    CPellamVM* vm = GetVM();
    return vm ? static_cast<IVMGlobal*>(vm->QueryInterface(&kVMGlobalGuid)) : nullptr;
}

// A linear search that compares whole names; the first match wins and entries without a name are
// passed over. A caller that reads a global often should keep the index.
int32_t FindGlobalIndex(std::string_view name) {
    IVMGlobal* globals = GetVMGlobal();
    if (!globals) return -1;
    const int32_t count = globals->GetVarCount();
    for (int32_t i = 0; i < count; ++i) {
        const char* n = globals->GetVarName(i);
        if (n && name == n) return i;
    }
    return -1;
}

int32_t GetGlobalType(std::string_view name) {
    IVMGlobal* globals = GetVMGlobal();
    if (!globals) return -1;
    return globals->GetVarType(FindGlobalIndex(name));
}

namespace {

// The type is compared before the address is handed out, because the pointer carries none: the
// getters below cast it by the type they asked for. A global of another type gives null, with no
// conversion.
void* GlobalAddressOfType(std::string_view name, int32_t type) {
    if (GetGlobalType(name) != type) return nullptr;
    IVMGlobal* globals = GetVMGlobal();
    return globals ? globals->GetVarPointer(FindGlobalIndex(name)) : nullptr;
}

}  // namespace

bool GetGlobalInt(std::string_view name, int32_t* out) {
    auto* p = static_cast<int32_t*>(GlobalAddressOfType(name, kTypeInt));
    if (!p || !out) return false;
    *out = *p;
    return true;
}

bool GetGlobalFloat(std::string_view name, float* out) {
    auto* p = static_cast<int32_t*>(GlobalAddressOfType(name, kTypeFloat));
    if (!p || !out) return false;
    // The global's word holds the bits of the float, so they are copied and not converted: the
    // word 0x3F800000 reads as 1.0.
    std::memcpy(out, p, sizeof(float));
    return true;
}

bool GetGlobalBool(std::string_view name, bool* out) {
    // The whole word, as the machine's jumps test it.
    auto* p = static_cast<int32_t*>(GlobalAddressOfType(name, kTypeBool));
    if (!p || !out) return false;
    *out = *p != 0;
    return true;
}

bool GetGlobalString(std::string_view name, IString* out) {
    auto* p = static_cast<IString*>(GlobalAddressOfType(name, kTypeString));
    if (!p || !out) return false;
    const char* text = p->GetString();
    // The text is handed to the caller's own string object, and a global without text gives an
    // empty one.
    out->SetString(text ? text : "");
    return true;
}

namespace {

// The function of that plain name when a machine with its global page is installed and the
// function's records cover its parameter words; null otherwise.
const SFunctionInfo* FunctionWithParameters(std::string_view name) {
    CPellamVM* vm = GetVM();
    if (!vm || !GetVMGlobal()) return nullptr;
    const SFunctionInfo* function = vm->GetCodeModelRef().FindFunction(name);
    if (!function || function->parameterWords < 0 ||
        function->variables.size() < static_cast<size_t>(function->parameterWords))
        return nullptr;
    return function;
}

// Record indices of the parameters, stepping over the words each one occupies.
std::vector<size_t> ParameterRecords(const SFunctionInfo& function) {
    std::vector<size_t> records;
    const auto words = static_cast<size_t>(function.parameterWords);
    for (size_t i = 0; i < words;) {
        records.push_back(i);
        // The step is at least 1, so a type that reports no slots cannot hold the loop in place.
        // With 3 parameter words and a first parameter of 2 slots, the records are 0 and 2.
        i += static_cast<size_t>(std::max<int32_t>(1, function.variables[i].type.SlotCount()));
    }
    return records;
}

// The target of a generic reference decides its code, for example int 10 gives 18. A reference to
// a reference stays generic, and 255 marks a target that has no reference code.
int32_t ReferenceCodeOf(int32_t code) {
    switch (code) {
    case kTypeInt: return kTypeRefInt;
    case kTypeFloat: return kTypeRefFloat;
    case kTypeString: return kTypeRefString;
    case kTypeStruct: return kTypeRefStruct;
    case kTypeBool: return kTypeRefBool;
    case kTypeDelegate: return kTypeRefDelegate;
    case kTypeArray: return kTypeRefArray;
    case kTypeRef: return kTypeRef;
    case kTypeOptional: return kTypeRefOptional;
    case kTypeEnum: return kTypeRefEnum;
    case kTypeRefTarget: return kTypeStructSlotRef;
    default: return 255;
    }
}

// The record of parameter `index` when it has a default of type `code`.
const SVariableInfo* DefaultOf(std::string_view name, int32_t index, int32_t code) {
    const SFunctionInfo* function = FunctionWithParameters(name);
    if (!function || index < 0) return nullptr;
    const std::vector<size_t> records = ParameterRecords(*function);
    if (static_cast<size_t>(index) >= records.size()) return nullptr;
    // The index counts parameters, so it goes through the record list: with records 0 and 2,
    // parameter 1 is variables[2]. The record belongs to the code model, so the getters copy from
    // it at once.
    const SVariableInfo& record = function->variables[records[static_cast<size_t>(index)]];
    return record.hasDefault && record.type.GetCode() == code ? &record : nullptr;
}

}  // namespace

bool GetFunctionArgTypes(std::string_view name, std::vector<int32_t>* types) {
    const SFunctionInfo* function = FunctionWithParameters(name);
    if (!function || !types) return false;
    // Cleared after the checks, so the caller's list keeps its contents when the answer is false.
    types->clear();
    for (size_t record : ParameterRecords(*function)) {
        const CObjType& type = function->variables[record].type;
        types->push_back(type.GetCode() == kTypeRef ? ReferenceCodeOf(type.FirstSubType().GetCode()) : type.GetCode());
    }
    return true;
}

bool GetFunctionArgDefaultInt(int32_t* out, std::string_view name, int32_t index) {
    const SVariableInfo* record = DefaultOf(name, index, kTypeInt);
    if (!record || !out) return false;
    *out = record->defaultInt;
    return true;
}

bool GetFunctionArgDefaultFloat(float* out, std::string_view name, int32_t index) {
    const SVariableInfo* record = DefaultOf(name, index, kTypeFloat);
    if (!record || !out) return false;
    *out = record->defaultFloat;
    return true;
}

// A bool default is kept in the record's int field, where a non-zero value is true.
bool GetFunctionArgDefaultBool(bool* out, std::string_view name, int32_t index) {
    const SVariableInfo* record = DefaultOf(name, index, kTypeBool);
    if (!record || !out) return false;
    *out = record->defaultInt != 0;
    return true;
}

bool GetFunctionArgDefaultString(std::string* out, std::string_view name, int32_t index) {
    const SVariableInfo* record = DefaultOf(name, index, kTypeString);
    if (!record || !out) return false;
    *out = record->defaultString;
    return true;
}

}  // namespace vormelvm
