// The instruction loop on one core: a hot counting loop in our assembler (17 instructions per
// pass: variable reads, compare, conditional jump, compound assignment, increment, jump), run by
// both dispatch strategies, with and without a debugger's trace attached; and Lua 5.4 running
// the equivalent loop as a yardstick. VmVsLua times both in one run and prints the ratio.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "tools/okbasm/okbasm.h"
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
constexpr int32_t kInstructionsPerPass = 17;

std::string LoopProgram(int32_t passes) {
    return R"(
.main main
.global int total
.function void main
    .local int i
    PushLocalPage
    Push 0
    Push 1
    Assign 1
    Pop
loop:
    PushLocalPage           ; while (i <= passes)
    Push 0
    Ref 1
    Push )" +
           std::to_string(passes) + R"(
    IntLessEqual
    JumpIfZero done
    PushGlobalPage          ; total += i
    Push 0
    PushLocalPage
    Push 0
    Ref 1
    IntPlusAssign
    Pop
    PushLocalPage           ; ++i
    Push 0
    VariableInc
    Jump loop
done:
    .op 2
)";
}

// The end of the loop is an undefined opcode; its report is answered here without a word.
class CQuietDialog final : public IVMErrorDialog {
public:
    int Show(const std::string&, const std::vector<std::string>&, bool, std::uintptr_t, std::uintptr_t,
             bool& doNotShowAgain) override {
        doNotShowAgain = false;
        return 1;
    }
};

class CNoTrace final : public IVMTraceCallback {
public:
    bool OnTrace(int32_t offset) override {
        benchmark::DoNotOptimize(offset);
        return true;
    }
};

// One machine loaded with the loop; Run() runs it once from the start of main.
class CLoopMachine {
public:
    CLoopMachine(EDispatch dispatch, int32_t passes) : m_vm(new CPellamVM()) {
        m_vm->SetErrorDialog(&m_dialog);
        m_vm->SetDispatch(dispatch);
        std::string error;
        const std::vector<uint8_t> bytes = okbasm::AssembleOrError(LoopProgram(passes), error);
        m_ok = error.empty() && m_vm->LoadForTest(bytes.data(), bytes.size());
        if (m_ok) {
            m_start = m_vm->Ip();
            m_local = m_vm->GetCurrentLocalPage();
        }
    }
    ~CLoopMachine() {
        m_vm->SetErrorDialog(nullptr);
        m_vm->Release();
    }

    bool Ok() const { return m_ok; }
    void SetTrace(IVMTraceCallback* trace) { m_vm->SetTraceCallback(trace); }

    // The total after one run (passes * (passes + 1) / 2, wrapped).
    int32_t Run() {
        m_vm->GetPageHeap().WritePageWord(m_vm->GetPageHeap().GetGlobalPageNumber(), 0, 0);
        m_vm->GetPageHeap().WritePageWord(m_local, 0, 0);
        m_vm->Ip() = m_start;
        m_vm->Stack().size = 0;
        m_vm->SetRunState(kRunning);
        m_vm->SetContinue(true);
        m_vm->RunWhileRunning();
        int32_t total = 0;
        m_vm->GetPageHeap().ReadPageWord(m_vm->GetPageHeap().GetGlobalPageNumber(), 0, total);
        return total;
    }

private:
    CQuietDialog m_dialog;
    CPellamVM* m_vm;
    const uint8_t* m_start = nullptr;
    int32_t m_local = -1;
    bool m_ok = false;
};

void ReportPerInstruction(benchmark::State& state) {
    state.counters["ns_per_instruction"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kPasses * kInstructionsPerPass,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["ns_per_pass"] = benchmark::Counter(static_cast<double>(state.iterations()) * kPasses,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void VmLoop(benchmark::State& state, EDispatch dispatch, bool traced) {
    if (dispatch == EDispatch::kComputedGoto && !IsComputedGotoAvailable()) {
        state.SkipWithError("computed goto is not available with this compiler");
        return;
    }
    CLoopMachine machine(dispatch, kPasses);
    CNoTrace trace;
    if (traced) machine.SetTrace(&trace);
    if (!machine.Ok()) {
        state.SkipWithError("the loop did not load");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(machine.Run());
    ReportPerInstruction(state);
}

void BM_VmLoop_ComputedGoto(benchmark::State& state) { VmLoop(state, EDispatch::kComputedGoto, false); }
void BM_VmLoop_Switch(benchmark::State& state) { VmLoop(state, EDispatch::kSwitch, false); }
void BM_VmLoop_ComputedGoto_Traced(benchmark::State& state) { VmLoop(state, EDispatch::kComputedGoto, true); }
BENCHMARK(BM_VmLoop_ComputedGoto)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VmLoop_Switch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VmLoop_ComputedGoto_Traced)->Unit(benchmark::kMillisecond);

#ifdef TAMSEL_HAVE_LUA

// The same loop: i and total are locals, total is returned (64-bit; compared modulo 2^32).
const char* const kLuaLoop = R"(
local passes = ...
local total, i = 0, 1
while i <= passes do
  total = total + i
  i = i + 1
end
return total
)";

class CLua {
public:
    CLua() : m_state(luaL_newstate()) {
        luaL_openlibs(m_state);
        m_ok = luaL_loadstring(m_state, kLuaLoop) == LUA_OK;
        if (m_ok) m_chunk = luaL_ref(m_state, LUA_REGISTRYINDEX);
    }
    ~CLua() { lua_close(m_state); }
    bool Ok() const { return m_ok; }
    lua_Integer Run(int32_t passes) {
        lua_rawgeti(m_state, LUA_REGISTRYINDEX, m_chunk);
        lua_pushinteger(m_state, passes);
        if (lua_pcall(m_state, 1, 1, 0) != LUA_OK) {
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
    CLua lua;
    if (!lua.Ok()) {
        state.SkipWithError("the Lua chunk did not load");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(lua.Run(kPasses));
    state.counters["ns_per_pass"] = benchmark::Counter(static_cast<double>(state.iterations()) * kPasses,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LuaLoop)->Unit(benchmark::kMillisecond);

// Both loops in one run: the best of several runs each, printed with their ratio.
void BM_VmVsLua(benchmark::State& state) {
    CLoopMachine machine(IsComputedGotoAvailable() ? EDispatch::kComputedGoto : EDispatch::kSwitch, kPasses);
    CLua lua;
    if (!machine.Ok() || !lua.Ok()) {
        state.SkipWithError("a loop did not load");
        return;
    }
    using Clock = std::chrono::steady_clock;
    double bestVm = 1e30, bestLua = 1e30;
    for (auto _ : state) {
        auto t0 = Clock::now();
        const int32_t vmTotal = machine.Run();
        auto t1 = Clock::now();
        const lua_Integer luaTotal = lua.Run(kPasses);
        auto t2 = Clock::now();
        if (static_cast<uint32_t>(vmTotal) != static_cast<uint32_t>(luaTotal)) {
            state.SkipWithError("the two loops disagree");
            return;
        }
        bestVm = std::min(bestVm, std::chrono::duration<double, std::nano>(t1 - t0).count());
        bestLua = std::min(bestLua, std::chrono::duration<double, std::nano>(t2 - t1).count());
    }
    state.counters["vm_ns_per_pass"] = bestVm / kPasses;
    state.counters["vm_ns_per_instruction"] = bestVm / kPasses / kInstructionsPerPass;
    state.counters["lua_ns_per_pass"] = bestLua / kPasses;
    state.counters["vm_over_lua"] = bestVm / bestLua;
    std::printf("vm %.2f ns/pass (%.3f ns/instruction), lua %.2f ns/pass, vm/lua %.2f\n", bestVm / kPasses,
                bestVm / kPasses / kInstructionsPerPass, bestLua / kPasses, bestVm / bestLua);
}
BENCHMARK(BM_VmVsLua)->Unit(benchmark::kMillisecond)->Iterations(10);

#endif  // TAMSEL_HAVE_LUA

}  // namespace
