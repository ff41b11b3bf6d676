// Loading a large compiled script: 20,000 functions and 200,000 instructions, with the usual
// mix of parameters, locals, structs, strings and messages. Loading is one pass over the body
// with hash lookups, so its time must grow linearly with the file. Yardstick: Lua 5.4 loading a
// precompiled chunk of as many functions with the same parameters, locals and constants.
#include <cstdlib>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "tests/vm/okbbuilder.h"
#include "vm/codemodel.h"

#ifdef TAMSEL_HAVE_LUA
extern "C" {
#include <lauxlib.h>
#include <lua.h>
}
#endif

using namespace okbtest;

namespace {

constexpr int kFunctions = 20000;
constexpr int kInstructionsPerFunction = 10;  // 200,000 in all

std::vector<uint8_t> MakeLargeScript() {
    CCodeBytes code;
    std::vector<TFunc> functions;
    functions.reserve(kFunctions);
    for (int i = 0; i < kFunctions; ++i) {
        TFunc f;
        f.address = code.Here();
        // Every tenth name is shared by two functions, as overloads are.
        f.name = "function_" + std::to_string(i % 10 == 1 ? i - 1 : i);
        f.returnType = T(i % 3 == 0 ? 10 : 0);
        f.parameterWords = 3;
        f.variables = {
            TVar{"a", T(10)}, TVar{"b", T(i % 2 ? 12 : 79, i % 2 ? std::vector<TType>{} : std::vector<TType>{T(10)})},
            TVar{"c", TN(13, i % 50)}, TVar{"x", T(11), true, 0, 1.0f}, TVar{"s", T(12), true, 0, 0, "init"}};
        f.crc = static_cast<uint32_t>(i * 2654435761u);
        functions.push_back(std::move(f));
        code.Op(97, {i})
            .Op(0, {i})
            .Op(0, {2})
            .Op(9)
            .Op(65, {3})
            .Op(90, {0, 1, 0})
            .Op(48, {i / 2})
            .Op(1)
            .Op(126, {i})
            .Op(47);
    }
    std::vector<TStruct> structs;
    for (int i = 0; i < 50; ++i) {
        structs.push_back(TStruct{"Struct" + std::to_string(i),
                                  {},
                                  -1,
                                  -1,
                                  {TVar{"m0", T(10)}, TVar{"m1", T(12)}, TVar{"m2", T(79, {T(11)})}}});
    }
    std::vector<std::string> strings, messages;
    for (int i = 0; i < 5000; ++i) {
        strings.push_back("string constant " + std::to_string(i));
        messages.push_back("message text number " + std::to_string(i));
    }
    COkbBody body;
    body.Vers().Code(code.bytes).Msg1(messages).Func(functions).Strt(structs).Str0(strings).Main(0);
    return PackOkb(body);
}

const std::vector<uint8_t>& LargeScript() {
    static const std::vector<uint8_t> file = MakeLargeScript();
    return file;
}

void BM_LoadLargeScript(benchmark::State& state) {
    const std::vector<uint8_t>& file = LargeScript();
    for (auto _ : state) {
        vormelvm::CCodeModel model;
        if (!model.LoadFromMemory(file.data(), file.size(), "bench.okb")) std::abort();
        benchmark::DoNotOptimize(model.GetFunctions().data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.size()));
    state.counters["functions"] = kFunctions;
    state.counters["instructions"] = kFunctions * kInstructionsPerFunction;
}
BENCHMARK(BM_LoadLargeScript)->Unit(benchmark::kMillisecond);

#ifdef TAMSEL_HAVE_LUA
// The Lua source of the same functions (three parameters, two initialised locals, a few
// operations each), the 5,000 strings and 5,000 messages as constants, compiled once and dumped
// with its debug information, as a precompiled chunk is shipped.
const std::string& LuaChunk() {
    static const std::string chunk = [] {
        std::string src;
        for (int i = 0; i < kFunctions; ++i) {
            const std::string n = std::to_string(i);
            src += "function function_" + n + "(a, b, c) local x = 1.0 local s = \"init\" a = a + " + n +
                   " if a > 2 then b = c end return a * 3 end\n";
        }
        src += "local strings = {";
        for (int i = 0; i < 5000; ++i) src += "\"string constant " + std::to_string(i) + "\",";
        src += "}\nlocal messages = {";
        for (int i = 0; i < 5000; ++i) src += "\"message text number " + std::to_string(i) + "\",";
        src += "}\n";
        lua_State* L = luaL_newstate();
        std::string out;
        if (luaL_loadbufferx(L, src.data(), src.size(), "bench", "t") == LUA_OK) {
            lua_dump(
                L,
                [](lua_State*, const void* p, size_t size, void* ud) {
                    static_cast<std::string*>(ud)->append(static_cast<const char*>(p), size);
                    return 0;
                },
                &out, 0);
        }
        lua_close(L);
        return out;
    }();
    return chunk;
}

void BM_LuaLoadChunk(benchmark::State& state) {
    const std::string& chunk = LuaChunk();
    if (chunk.empty()) {
        state.SkipWithError("Lua did not compile the chunk");
        return;
    }
    for (auto _ : state) {
        lua_State* L = luaL_newstate();
        if (luaL_loadbufferx(L, chunk.data(), chunk.size(), "bench", "b") != LUA_OK) std::abort();
        benchmark::DoNotOptimize(lua_topointer(L, -1));
        lua_close(L);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(chunk.size()));
}
BENCHMARK(BM_LuaLoadChunk)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
