// PartsEngine calls through the script machine and the library's dispatcher: a pass sets the
// position of each of 1,000 parts and reads its x back (SetPartsPos, GetPartsX), 2,000 calls.
// Yardsticks in the same run: the same loop calling the Math functions of the same shapes
// (Min3Float: three arguments, AbsFloat: one, float result), and Lua 5.4 making the same 2,000
// calls into C functions over 1,000 records. The libraries are bound as in a game (the registered
// dispatchers, behind the table's number check).
//
// BM_PartsEngineCalls/<loop> times one loop; BM_PartsEngineCallsVs runs the parts loop, the Math
// loop and Lua alternately, keeps the best of each and prints them with the two ratios.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/programmachine.h"
#include "libraries/binding/binding.h"
#include "libraries/enginelibs/enginelibs.h"
#include "libraries/math/mathtable.h"
#include "partsengine/gui/guiengine.h"
#include "partsengine/script/partsenginetable.h"
#include "tools/okbasm/declarations.h"
#include "tools/okbasm/okbasm.h"
#include "vm/hllnative.h"
#include "vm/pages/pageheap.h"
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

constexpr int32_t kParts = 1000;
constexpr double kCallsPerPass = 2.0 * kParts;

enum ELoop { kPartsLoop, kMathLoop, kLoopCount };

// while (i <= 1000) { SetPartsPos(i, 1.5, 2.5); GetPartsX(i); ++i }, and the Math loop of the same
// shape over a float local: Min3Float(v, 1.5, 2.5); AbsFloat(v). i is local 0, v local 1.
std::string Program(ELoop loop) {
    const bool parts = loop == kPartsLoop;
    const std::string first =
        parts ? "    PushLocalPage\n    Push 0\n    Ref 1\n" : "    PushLocalPage\n    Push 1\n    Ref 1\n";
    const std::string body =
        first + "    Push f:1.5\n    Push f:2.5\n" +
        (parts ? "    CallHll PartsEngine, SetPartsPos, 0\n" : "    CallHll Math, Min3Float, 0\n    Pop\n") + first +
        (parts ? "    CallHll PartsEngine, GetPartsX, 0\n" : "    CallHll Math, AbsFloat, 0\n") + "    Pop\n";
    return ".main main\n"
           // Library 0 is the system library in every game; its first function is the machine's.
           ".library system\n    .hllfunc bool ResumeSave(string key, string name, ref int result)\n" +
           okbasm::PrintDeclaration(mathlib::kMathLibrary) + okbasm::PrintDeclaration(partsengine::kLibrary) +
           ".function void main\n    .local int i\n    .local float v\n"
           "    PushLocalPage\n    Push 1\n    Push f:-1.0\n    Assign 1\n    Pop\n"
           "    PushLocalPage\n    Push 0\n    Push 1\n    Assign 1\n    Pop\n"
           "loop:\n    PushLocalPage\n    Push 0\n    Ref 1\n    Push " +
           std::to_string(kParts) + "\n    IntLessEqual\n    JumpIfZero done\n" + body +
           "    PushLocalPage\n    Push 0\n    VariableInc\n    Jump loop\ndone:\n    .op 2\n";
}

// The registered libraries and one parts engine, for the whole benchmark.
class CEngines {
public:
    CEngines() {
        m_ok = enginelibs::RegisterEngineLibraries() && partsengine::StartPartsEngine();
        // The parts exist before the first pass: a pass times calls, not part creation.
        if (m_ok)
            for (int32_t part = 1; part <= kParts; ++part)
                m_ok = m_ok && partsengine::GetGUIEngine()->GetOrCreateComponent(part);
    }
    ~CEngines() {
        partsengine::DeletePartsEngine();
        hllbinder::ResetBuiltinDispatchers();
    }
    CEngines(const CEngines&) = delete;
    CEngines& operator=(const CEngines&) = delete;
    bool Ok() const { return m_ok; }

private:
    bool m_ok = false;
};

// One machine loaded with a loop; Run() runs the loop once and gives the counter after it: 1001
// when every pass ran.
class CLoopMachine {
public:
    explicit CLoopMachine(ELoop loop) : m_machine(Program(loop)) {}
    bool Ok() const { return m_machine.Ok(); }
    int32_t Run() { return m_machine.Run(0); }

private:
    benchsupport::CProgramMachine m_machine;
};

void PerCall(benchmark::State& state) {
    state.counters["ns_per_call"] = benchmark::Counter(static_cast<double>(state.iterations()) * kCallsPerPass,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_PartsEngineCalls(benchmark::State& state) {
    const auto loop = static_cast<ELoop>(state.range(0));
    CEngines engines;
    CLoopMachine machine(loop);
    if (!engines.Ok() || !machine.Ok() || machine.Run() != kParts + 1) {
        state.SkipWithError("the loop did not load or stopped early");
        return;
    }
    // The parts loop really placed the parts.
    if (loop == kPartsLoop && partsengine::GetGUIEngine()->FindComponent(kParts)->GetModel().x != 1.5f) {
        state.SkipWithError("the parts were not placed");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(machine.Run());
    PerCall(state);
}
BENCHMARK(BM_PartsEngineCalls)->DenseRange(0, kLoopCount - 1)->ArgName("loop")->Unit(benchmark::kMicrosecond);

#ifdef TAMSEL_HAVE_LUA

struct SRecord {
    float x = 0.0f, y = 0.0f;
};
std::vector<SRecord> g_records(kParts + 1);

int LuaSetPos(lua_State* state) {
    const lua_Integer i = luaL_checkinteger(state, 1);
    if (i >= 1 && i <= kParts) {
        g_records[static_cast<size_t>(i)].x = static_cast<float>(luaL_checknumber(state, 2));
        g_records[static_cast<size_t>(i)].y = static_cast<float>(luaL_checknumber(state, 3));
    }
    return 0;
}

int LuaGetX(lua_State* state) {
    const lua_Integer i = luaL_checkinteger(state, 1);
    lua_pushnumber(state, i >= 1 && i <= kParts ? g_records[static_cast<size_t>(i)].x : 0.0);
    return 1;
}

class CLua {
public:
    CLua() : m_state(luaL_newstate()) {
        luaL_openlibs(m_state);
        m_ok = luaL_loadstring(m_state,
                               "local parts, setpos, getx = ...\nlocal i = 1\nwhile i <= parts do\n"
                               "  setpos(i, 1.5, 2.5)\n  getx(i)\n  i = i + 1\nend\nreturn i\n") == LUA_OK;
        if (m_ok) m_chunk = luaL_ref(m_state, LUA_REGISTRYINDEX);
    }
    ~CLua() { lua_close(m_state); }
    CLua(const CLua&) = delete;
    CLua& operator=(const CLua&) = delete;
    bool Ok() const { return m_ok; }
    lua_Integer Run() {
        lua_rawgeti(m_state, LUA_REGISTRYINDEX, m_chunk);
        lua_pushinteger(m_state, kParts);
        lua_pushcfunction(m_state, &LuaSetPos);
        lua_pushcfunction(m_state, &LuaGetX);
        if (lua_pcall(m_state, 3, 1, 0) != LUA_OK) {
            lua_pop(m_state, 1);
            return -1;
        }
        const lua_Integer i = lua_tointeger(m_state, -1);
        lua_pop(m_state, 1);
        return i;
    }

private:
    lua_State* m_state;
    int m_chunk = LUA_NOREF;
    bool m_ok = false;
};

void BM_PartsEngineCallsLua(benchmark::State& state) {
    CLua lua;
    if (!lua.Ok() || lua.Run() != kParts + 1) {
        state.SkipWithError("the Lua loop did not load or stopped early");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(lua.Run());
    PerCall(state);
}
BENCHMARK(BM_PartsEngineCallsLua)->Unit(benchmark::kMicrosecond);

// The three loops in one run, alternating: the best of many passes each, with the ratios.
void BM_PartsEngineCallsVs(benchmark::State& state) {
    CEngines engines;
    CLoopMachine parts(kPartsLoop), math(kMathLoop);
    CLua lua;
    if (!engines.Ok() || !parts.Ok() || !math.Ok() || !lua.Ok()) {
        state.SkipWithError("a loop did not load");
        return;
    }
    using Clock = std::chrono::steady_clock;
    double best[3] = {1e30, 1e30, 1e30};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const int32_t p = parts.Run();
        const auto t1 = Clock::now();
        const int32_t m = math.Run();
        const auto t2 = Clock::now();
        const lua_Integer l = lua.Run();
        const auto t3 = Clock::now();
        if (p != kParts + 1 || m != kParts + 1 || l != kParts + 1) {
            state.SkipWithError("a loop stopped early");
            return;
        }
        best[0] = std::min(best[0], std::chrono::duration<double, std::nano>(t1 - t0).count());
        best[1] = std::min(best[1], std::chrono::duration<double, std::nano>(t2 - t1).count());
        best[2] = std::min(best[2], std::chrono::duration<double, std::nano>(t3 - t2).count());
    }
    state.counters["parts_ns_per_call"] = best[0] / kCallsPerPass;
    state.counters["math_ns_per_call"] = best[1] / kCallsPerPass;
    state.counters["lua_ns_per_call"] = best[2] / kCallsPerPass;
    state.counters["parts_over_math"] = best[0] / best[1];
    state.counters["parts_over_lua"] = best[0] / best[2];
    std::printf("parts %7.1f ns/call, math %7.1f ns/call, lua %6.1f ns/call; parts/math %.2f, parts/lua %.2f\n",
                best[0] / kCallsPerPass, best[1] / kCallsPerPass, best[2] / kCallsPerPass, best[0] / best[1],
                best[0] / best[2]);
}
BENCHMARK(BM_PartsEngineCallsVs)->Unit(benchmark::kMillisecond)->Iterations(300);

#endif  // TAMSEL_HAVE_LUA

}  // namespace
