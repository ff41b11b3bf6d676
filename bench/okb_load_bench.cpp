// Loading a large compiled script: 20,000 functions and 200,000 instructions, with the usual
// mix of parameters, locals, structs, strings and messages. Loading is one pass over the body
// with hash lookups, so its time must grow linearly with the file.
#include <cstdlib>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "tests/vm/okbbuilder.h"
#include "vm/codemodel.h"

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

}  // namespace
