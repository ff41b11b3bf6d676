// The script machine on one core against Lua 5.4 embedded in the same run, loop by loop: each
// loop is written in our assembler the way compiled scripts have it and in Lua the way a Lua
// programmer would, both as while loops over a counter.
//
//   add       total += i
//   call      total += f(i), f(x) = x + 1, a script function
//   array     total += a[i & 15], an int array of 16
//   member    total += s.b, a struct with two int members
//   concat    t = "ab" + "cd", a string variable
//   library   total += Math.AbsInt(i), a built-in library function; Lua calls a C function
//   method    total += s.f(i), f(x) = x + this.b, a method of a struct; Lua: a method on a table
//   delegate  total += d(i), d a delegate of one entry f(x) = x + 1; Lua: a closure call
//   strlocal  total += g(i), g(x) = x + 1 with a string local made empty as compiled code makes it;
//             Lua: a function with a local string
//
// BM_Loop/<loop>/<machine> times one machine; BM_VsLua/<loop> runs the machine (executable form,
// fastest dispatch) and Lua alternately in one run and prints both beside their ratio. The
// original form, the switch dispatch and the traced loop (the careful loop) are timed too.
//
// BM_VmLoop_ComputedGoto_Traced times the add loop with a trace that does nothing;
// BM_VmLoop_Debugger runs the same loop with the script debugger attached (run mode, 100 armed
// breakpoints that are never hit) alternately with that traced machine in one run, and prints the
// ns per instruction of both beside their ratio.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/programmachine.h"
#include "debug/debugfile/debugfile.h"
#include "debug/dpanalysis/controller.h"
#include "foundation/shellapi/services.h"
#include "libraries/math/mathlib.h"
#include "tools/okbasm/okbasm.h"
#include "vm/hllnative.h"
#include "vm/pages/pageheap.h"
#include "vm/pages/stringpage.h"
#include "vm/vm.h"

#ifdef TAMSEL_HAVE_LUA
extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}
#endif

using namespace vormelvm;

namespace {

constexpr int32_t kPasses = 1000000;

enum ELoop { kAdd, kCall, kArray, kMember, kConcat, kLibrary, kMethod, kDelegate, kStringLocal, kLoopCount };
const char* const kLoopNames[kLoopCount] = {"add",     "call",   "array",    "member",  "concat",
                                            "library", "method", "delegate", "strlocal"};

// while (i <= passes) { BODY; ++i } with i in local 0 and total in global 0.
std::string Program(ELoop loop, int32_t passes) {
    std::string decls, setup, body, functions;
    switch (loop) {
    case kAdd:
        body = "    PushGlobalPage\n    Push 0\n    PushLocalPage\n    Push 0\n    Ref 1\n    IntPlusAssign\n    Pop\n";
        break;
    case kCall:
        functions =
            ".function int f\n    .param int x\n    PushLocalPage\n    Push 0\n    Ref 1\n    Push 1\n"
            "    IntPlus\n    Return\n";
        body =
            "    PushGlobalPage\n    Push 0\n    PushLocalPage\n    Push 0\n    Ref 1\n    CallFunc f\n"
            "    IntPlusAssign\n    Pop\n";
        break;
    case kArray:
        decls = "    .local array<int> a\n";
        // a = new int[16]; a[k] = k
        setup = "    PushLocalPage\n    Push 1\n    Push 16\n    ArrayAlloc 1\n    Pop\n";
        for (int k = 0; k < 16; ++k)
            setup += "    PushLocalPage\n    Push 1\n    Ref 1\n    Push " + std::to_string(k) + "\n    Push " +
                     std::to_string(k) + "\n    Assign 1\n    Pop\n";
        body =
            "    PushGlobalPage\n    Push 0\n    PushLocalPage\n    Push 1\n    Ref 1\n    PushLocalPage\n"
            "    Push 0\n    Ref 1\n    Push 15\n    IntBitAnd\n    Ref 1\n    IntPlusAssign\n    Pop\n";
        break;
    case kMember:
        decls = "    .local S s\n";
        setup =
            "    PushLocalPage\n    Push 1\n    NewStruct S, -1\n    Assign 1\n    Pop\n"
            "    PushLocalPage\n    Push 1\n    Ref 1\n    Push 1\n    Push 3\n    Assign 1\n    Pop\n";
        body =
            "    PushGlobalPage\n    Push 0\n    PushLocalPage\n    Push 1\n    Ref 1\n    Push 1\n    Ref 1\n"
            "    IntPlusAssign\n    Pop\n";
        break;
    case kConcat:
        decls = "    .local string t\n";
        setup = "    PushLocalPage\n    Push 1\n    NewString \"\"\n    Assign 1\n    Pop\n";
        // t = "ab" + "cd": two temporaries joined, copied into t, the temporary dropped.
        body =
            "    PushLocalPage\n    Push 1\n    NewString \"ab\"\n    NewString \"cd\"\n    StringPlus\n"
            "    StringAssign\n    PageDec\n";
        break;
    case kLibrary:
        body =
            "    PushGlobalPage\n    Push 0\n    PushLocalPage\n    Push 0\n    Ref 1\n    CallHll Math, AbsInt, 0\n"
            "    IntPlusAssign\n    Pop\n";
        break;
    case kMethod:
        // S@f is function 0: CallMethod takes the number from the stack.
        functions =
            ".function int S@f\n    .param int x\n    PushLocalPage\n    Push 0\n    Ref 1\n    PushStructPage\n"
            "    Push 1\n    Ref 1\n    IntPlus\n    Return\n";
        decls = "    .local S s\n";
        setup =
            "    PushLocalPage\n    Push 1\n    NewStruct S, -1\n    Assign 1\n    Pop\n"
            "    PushLocalPage\n    Push 1\n    Ref 1\n    Push 1\n    Push 1\n    Assign 1\n    Pop\n";
        body =
            "    PushGlobalPage\n    Push 0\n    PushLocalPage\n    Push 1\n    Ref 1\n    Push 0\n    PushLocalPage\n"
            "    Push 0\n    Ref 1\n    CallMethod 1\n    IntPlusAssign\n    Pop\n";
        break;
    case kDelegate:
        // f is function 1 (a delegate entry of function 0 is skipped).
        functions =
            ".delegate int DF\n    .param int x\n.function void none\n    Return\n"
            ".function int f\n    .param int x\n    PushLocalPage\n    Push 0\n    Ref 1\n    Push 1\n    IntPlus\n"
            "    Return\n";
        decls = "    .local DF d\n";
        // d = f, as compiled code assigns a delegate made of one function.
        setup =
            "    PushLocalPage\n    Push 1\n    NewDelegate\n    Assign 1\n    Pop\n"
            "    PushLocalPage\n    Push 1\n    Push -1\n    Push 1\n    NewDelegateFromMethod\n    DelegateAssign\n"
            "    PageDec\n";
        body =
            "    PushGlobalPage\n    Push 0\n    PushLocalPage\n    Push 1\n    Ref 1\n    PushLocalPage\n    Push 0\n"
            "    Ref 1\n    PrepareCallDelegate DF\ncall:\n    CallDelegate DF, called\n    Jump call\ncalled:\n"
            "    IntPlusAssign\n    Pop\n";
        break;
    case kStringLocal:
        functions =
            ".function int g\n    .param int x\n    .local string s\n    PushLocalPage\n    Push 1\n"
            "    NewString \"\"\n    Assign 1\n    Pop\n    PushLocalPage\n    Push 0\n    Ref 1\n    Push 1\n"
            "    IntPlus\n    Return\n";
        body =
            "    PushGlobalPage\n    Push 0\n    PushLocalPage\n    Push 0\n    Ref 1\n    CallFunc g\n"
            "    IntPlusAssign\n    Pop\n";
        break;
    default: break;
    }
    return ".main main\n.global int total\n.struct S\n.member int a\n.member int b\n"
           // Library 0 is the system library in every game; its first two functions are the machine's.
           ".library system\n    .hllfunc bool ResumeSave(string key, string name, ref int result)\n"
           // Math as its declaration file begins (functions are called by their position).
           ".library Math\n    .hllfunc float Cos(float degrees)\n    .hllfunc float Sin(float degrees)\n"
           "    .hllfunc float Tan(float degrees)\n    .hllfunc float ArcSin(float value)\n"
           "    .hllfunc float ArcCos(float value)\n    .hllfunc float ArcTan(float value)\n"
           "    .hllfunc float ArcTan2(float y, float x)\n    .hllfunc int AbsInt(int value)\n" +
           functions + ".function void main\n    .local int i\n" + decls + setup +
           "    PushLocalPage\n    Push 0\n    Push 1\n    Assign 1\n    Pop\n"
           "loop:\n    PushLocalPage\n    Push 0\n    Ref 1\n    Push " +
           std::to_string(passes) + "\n    IntLessEqual\n    JumpIfZero done\n" + body +
           "    PushLocalPage\n    Push 0\n    VariableInc\n    Jump loop\ndone:\n    .op 2\n";
}

// What both sides must agree on after a run: the total (modulo 2^32), or t's length.
int64_t Expected(ELoop loop, int32_t passes) {
    const int64_t n = passes;
    switch (loop) {
    case kAdd: return n * (n + 1) / 2;
    case kCall: return n * (n + 1) / 2 + n;
    case kArray: {
        int64_t t = 0;
        for (int64_t i = 1; i <= n; ++i) t += i & 15;
        return t;
    }
    case kMember: return 3 * n;
    case kConcat: return 4;
    case kLibrary: return n * (n + 1) / 2;
    case kMethod:
    case kDelegate:
    case kStringLocal: return n * (n + 1) / 2 + n;
    default: return 0;
    }
}

bool BindMath(std::vector<SHllLibraryInfo>& libraries) {
    for (SHllLibraryInfo& library : libraries)
        if (library.name == "Math") library.dispatcher = &mathlib::Dispatch;
    return true;
}

using benchsupport::CQuietDialog;

class CNoTrace final : public IVMTraceCallback {
public:
    bool OnTrace(int32_t offset) override {
        benchmark::DoNotOptimize(offset);
        ++calls;
        return true;
    }
    int64_t calls = 0;
};

class CDebugOn final : public IDebugMode {
public:
    bool IsDebugMode() override { return true; }
};

// One machine loaded with a loop; Run() runs it once from the start of main.
class CLoopMachine {
public:
    CLoopMachine(ELoop loop, EDispatch dispatch, EExecForm form, int32_t passes, IDebugMode* debugMode = nullptr)
        : m_loop(loop), m_vm(new CPellamVM()) {
        m_vm->SetErrorDialog(&m_dialog);
        m_vm->Services().debugMode = debugMode;
        m_vm->SetDispatch(dispatch);
        m_vm->SetExecForm(form);
        std::string error;
        const std::vector<uint8_t> bytes = okbasm::AssembleOrError(Program(loop, passes), error);
        const HLLBindHook before = GetHllBindHook();
        SetHllBindHook(&BindMath);
        m_ok = error.empty() && m_vm->LoadForTest(bytes.data(), bytes.size());
        SetHllBindHook(before);
        // Library arguments read through the installed machine, as in a game.
        if (loop == kLibrary) SetVM(m_vm);
        if (m_ok) {
            m_start = m_vm->Ip();
            m_local = m_vm->GetCurrentLocalPage();
        }
    }
    ~CLoopMachine() {
        if (m_loop == kLibrary) SetVM(nullptr);
        m_vm->Services().debugMode = nullptr;
        m_vm->SetErrorDialog(nullptr);
        m_vm->Release();
    }
    CLoopMachine(const CLoopMachine&) = delete;
    CLoopMachine& operator=(const CLoopMachine&) = delete;

    bool Ok() const { return m_ok; }
    CPellamVM& Vm() { return *m_vm; }
    void SetTrace(IVMTraceCallback* trace) { m_vm->SetTraceCallback(trace); }
    const SExecFormStats& Stats() const { return m_vm->ExecForm().stats; }

    // The total (or t's length) after one run.
    int64_t Run() {
        CPageHeap& heap = m_vm->GetPageHeap();
        heap.WritePageWord(heap.GetGlobalPageNumber(), 0, 0);
        heap.WritePageWord(m_local, 0, 0);
        m_vm->Ip() = m_start;
        m_vm->Stack().size = 0;
        m_vm->SetRunState(kRunning);
        m_vm->SetContinue(true);
        m_vm->RunWhileRunning();
        if (m_loop == kConcat) {
            int32_t t = -1;
            heap.ReadPageWord(m_local, 1, t);
            CStringPage* page = heap.GetStringPage(t);
            return page && page->GetText() ? static_cast<int64_t>(std::strlen(page->GetText())) : -1;
        }
        int32_t total = 0;
        heap.ReadPageWord(heap.GetGlobalPageNumber(), 0, total);
        return static_cast<uint32_t>(total);
    }

private:
    CQuietDialog m_dialog;
    ELoop m_loop;
    CPellamVM* m_vm;
    const uint8_t* m_start = nullptr;
    int32_t m_local = -1;
    bool m_ok = false;
};

int64_t Wrapped(int64_t v, ELoop loop) { return loop == kConcat ? v : static_cast<uint32_t>(v); }

void PerPass(benchmark::State& state) {
    state.counters["ns_per_pass"] = benchmark::Counter(static_cast<double>(state.iterations()) * kPasses,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

enum EMachine { kExec, kOriginalForm, kSwitchExec, kTraced };

void BM_Loop(benchmark::State& state) {
    const auto loop = static_cast<ELoop>(state.range(0));
    const auto machineKind = static_cast<EMachine>(state.range(1));
    const EDispatch dispatch =
        machineKind == kSwitchExec || !IsComputedGotoAvailable() ? EDispatch::kSwitch : EDispatch::kComputedGoto;
    const EExecForm form = machineKind == kOriginalForm ? EExecForm::kOriginal : EExecForm::kRewritten;
    CLoopMachine machine(loop, dispatch, form, kPasses);
    CNoTrace trace;
    if (machineKind == kTraced) machine.SetTrace(&trace);
    if (!machine.Ok()) {
        state.SkipWithError("the loop did not load");
        return;
    }
    if (machine.Run() != Wrapped(Expected(loop, kPasses), loop)) {
        state.SkipWithError("the loop computed a wrong result");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(machine.Run());
    PerPass(state);
    state.counters["fused_share"] =
        static_cast<double>(machine.Stats().fusedInstructions) / std::max(1, machine.Stats().instructions);
}

void LoopArguments(benchmark::internal::Benchmark* b) {
    b->ArgNames({"loop", "machine"});
    for (int loop = 0; loop < kLoopCount; ++loop)
        for (int machine : {kExec, kOriginalForm, kSwitchExec, kTraced}) b->Args({loop, machine});
}
BENCHMARK(BM_Loop)->Apply(LoopArguments)->Unit(benchmark::kMillisecond);

constexpr int32_t kTracedPasses = 100000;

void BM_VmLoop_ComputedGoto_Traced(benchmark::State& state) {
    CDebugOn debugOn;
    CLoopMachine machine(kAdd, IsComputedGotoAvailable() ? EDispatch::kComputedGoto : EDispatch::kSwitch,
                         EExecForm::kRewritten, kTracedPasses, &debugOn);
    CNoTrace trace;
    machine.SetTrace(&trace);
    if (!machine.Ok() || machine.Run() != Wrapped(Expected(kAdd, kTracedPasses), kAdd)) {
        state.SkipWithError("the loop did not load or computed a wrong result");
        return;
    }
    const int64_t perRun = trace.calls;
    for (auto _ : state) benchmark::DoNotOptimize(machine.Run());
    state.counters["ns_per_instruction"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * perRun, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    machine.SetTrace(nullptr);
}
BENCHMARK(BM_VmLoop_ComputedGoto_Traced)->Unit(benchmark::kMillisecond);

// The debugger's trace against the no-op trace, alternately in one run: the best of each.
void BM_VmLoop_Debugger(benchmark::State& state) {
    CDebugOn debugOn;
    const EDispatch dispatch = IsComputedGotoAvailable() ? EDispatch::kComputedGoto : EDispatch::kSwitch;
    CLoopMachine traced(kAdd, dispatch, EExecForm::kRewritten, kTracedPasses, &debugOn);
    CLoopMachine debugged(kAdd, dispatch, EExecForm::kRewritten, kTracedPasses, &debugOn);
    CNoTrace trace;
    traced.SetTrace(&trace);
    debugfile::CDebugFile noFile;
    auto* controller = new dpanalysis::CController;
    dpanalysis::SVMInterfaces views;
    const bool attached = traced.Ok() && debugged.Ok() && dpanalysis::AcquireVMInterfaces(&debugged.Vm(), views) &&
                          controller->InitWith(&noFile, views) && controller->AttachTool();
    if (attached) {
        // Odd offsets (instructions start at even ones) spread over and beyond the loop's code:
        // every traced offset lies among them and is looked up, none is hit.
        for (int32_t k = 0; k < 100; ++k)
            controller->Model()->BreakPoints().Add(0, "main.s", k, 1 + 14 * k, true, "", 0);
    }
    const int64_t want = Wrapped(Expected(kAdd, kTracedPasses), kAdd);
    if (!attached || traced.Run() != want || debugged.Run() != want) {
        state.SkipWithError("the loop did not load, computed a wrong result or the debugger did not attach");
        controller->Release();
        return;
    }
    const auto perRun = static_cast<double>(trace.calls);
    using Clock = std::chrono::steady_clock;
    double bestTraced = 1e30, bestDebugger = 1e30;
    for (auto _ : state) {
        auto t0 = Clock::now();
        benchmark::DoNotOptimize(traced.Run());
        auto t1 = Clock::now();
        benchmark::DoNotOptimize(debugged.Run());
        auto t2 = Clock::now();
        bestTraced = std::min(bestTraced, std::chrono::duration<double, std::nano>(t1 - t0).count());
        bestDebugger = std::min(bestDebugger, std::chrono::duration<double, std::nano>(t2 - t1).count());
    }
    state.counters["traced_ns_per_instruction"] = bestTraced / perRun;
    state.counters["debugger_ns_per_instruction"] = bestDebugger / perRun;
    state.counters["debugger_over_traced"] = bestDebugger / bestTraced;
    std::printf("debugger %7.3f ns/instruction, no-op trace %7.3f ns/instruction, debugger/traced %.2f\n",
                bestDebugger / perRun, bestTraced / perRun, bestDebugger / bestTraced);
    traced.SetTrace(nullptr);
    controller->Release();  // lets go of the machine's trace
}
BENCHMARK(BM_VmLoop_Debugger)->Unit(benchmark::kMillisecond)->Iterations(30);

#ifdef TAMSEL_HAVE_LUA

const char* const kLuaLoops[kLoopCount] = {
    // add
    "local passes = ...\nlocal total, i = 0, 1\nwhile i <= passes do\n  total = total + i\n  i = i + 1\nend\n"
    "return total\n",
    // call
    "local passes = ...\nlocal function f(x) return x + 1 end\nlocal total, i = 0, 1\nwhile i <= passes do\n"
    "  total = total + f(i)\n  i = i + 1\nend\nreturn total\n",
    // array
    "local passes = ...\nlocal a = {}\nfor k = 0, 15 do a[k] = k end\nlocal total, i = 0, 1\n"
    "while i <= passes do\n  total = total + a[i & 15]\n  i = i + 1\nend\nreturn total\n",
    // member
    "local passes = ...\nlocal s = {a = 0, b = 3}\nlocal total, i = 0, 1\nwhile i <= passes do\n"
    "  total = total + s.b\n  i = i + 1\nend\nreturn total\n",
    // concat
    "local passes = ...\nlocal t = ''\nlocal i = 1\nwhile i <= passes do\n  t = 'ab' .. 'cd'\n  i = i + 1\nend\n"
    "return #t\n",
    // library
    "local passes, absint = ...\nlocal total, i = 0, 1\nwhile i <= passes do\n  total = total + absint(i)\n"
    "  i = i + 1\nend\nreturn total\n",
    // method
    "local passes = ...\nlocal s = {a = 0, b = 1}\nfunction s:f(x) return x + self.b end\nlocal total, i = 0, 1\n"
    "while i <= passes do\n  total = total + s:f(i)\n  i = i + 1\nend\nreturn total\n",
    // delegate
    "local passes = ...\nlocal k = 1\nlocal d = function(x) return x + k end\nlocal total, i = 0, 1\n"
    "while i <= passes do\n  total = total + d(i)\n  i = i + 1\nend\nreturn total\n",
    // strlocal
    "local passes = ...\nlocal function g(x)\n  local s = ''\n  return x + 1\nend\nlocal total, i = 0, 1\n"
    "while i <= passes do\n  total = total + g(i)\n  i = i + 1\nend\nreturn total\n",
};

int LuaAbsInt(lua_State* state) {
    const lua_Integer v = luaL_checkinteger(state, 1);
    lua_pushinteger(state, v < 0 ? -v : v);
    return 1;
}

class CLua {
public:
    explicit CLua(ELoop loop) : m_state(luaL_newstate()) {
        luaL_openlibs(m_state);
        m_ok = luaL_loadstring(m_state, kLuaLoops[loop]) == LUA_OK;
        if (m_ok) m_chunk = luaL_ref(m_state, LUA_REGISTRYINDEX);
    }
    ~CLua() { lua_close(m_state); }
    CLua(const CLua&) = delete;
    CLua& operator=(const CLua&) = delete;
    bool Ok() const { return m_ok; }
    int64_t Run(int32_t passes) {
        lua_rawgeti(m_state, LUA_REGISTRYINDEX, m_chunk);
        lua_pushinteger(m_state, passes);
        lua_pushcfunction(m_state, &LuaAbsInt);
        if (lua_pcall(m_state, 2, 1, 0) != LUA_OK) {
            lua_pop(m_state, 1);
            return -1;
        }
        const lua_Integer total = lua_tointeger(m_state, -1);
        lua_pop(m_state, 1);
        return total;
    }

private:
    lua_State* m_state;
    int m_chunk = LUA_NOREF;
    bool m_ok = false;
};

void BM_LuaLoop(benchmark::State& state) {
    const auto loop = static_cast<ELoop>(state.range(0));
    CLua lua(loop);
    if (!lua.Ok() || lua.Run(kPasses) != Expected(loop, kPasses)) {
        state.SkipWithError("the Lua loop did not load or computed a wrong result");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(lua.Run(kPasses));
    PerPass(state);
}
BENCHMARK(BM_LuaLoop)->DenseRange(0, kLoopCount - 1)->ArgName("loop")->Unit(benchmark::kMillisecond);

// Both loops in one run, alternating: the best of several runs each, printed with their ratio.
void BM_VsLua(benchmark::State& state) {
    const auto loop = static_cast<ELoop>(state.range(0));
    CLoopMachine machine(loop, IsComputedGotoAvailable() ? EDispatch::kComputedGoto : EDispatch::kSwitch,
                         EExecForm::kRewritten, kPasses);
    CLua lua(loop);
    if (!machine.Ok() || !lua.Ok()) {
        state.SkipWithError("a loop did not load");
        return;
    }
    using Clock = std::chrono::steady_clock;
    double bestVm = 1e30, bestLua = 1e30;
    for (auto _ : state) {
        auto t0 = Clock::now();
        const int64_t vmResult = machine.Run();
        auto t1 = Clock::now();
        const int64_t luaResult = lua.Run(kPasses);
        auto t2 = Clock::now();
        if (vmResult != Wrapped(luaResult, loop) || luaResult != Expected(loop, kPasses)) {
            state.SkipWithError("the two loops disagree");
            return;
        }
        bestVm = std::min(bestVm, std::chrono::duration<double, std::nano>(t1 - t0).count());
        bestLua = std::min(bestLua, std::chrono::duration<double, std::nano>(t2 - t1).count());
    }
    state.counters["vm_ns_per_pass"] = bestVm / kPasses;
    state.counters["lua_ns_per_pass"] = bestLua / kPasses;
    state.counters["vm_over_lua"] = bestVm / bestLua;
    std::printf("%-8s vm %7.2f ns/pass, lua %7.2f ns/pass, vm/lua %.2f\n", kLoopNames[loop], bestVm / kPasses,
                bestLua / kPasses, bestVm / bestLua);
}
BENCHMARK(BM_VsLua)->DenseRange(0, kLoopCount - 1)->ArgName("loop")->Unit(benchmark::kMillisecond)->Iterations(10);

#endif  // TAMSEL_HAVE_LUA

}  // namespace
