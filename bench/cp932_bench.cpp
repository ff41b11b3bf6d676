// Throughput of the cp932 <-> UTF-8 converters on mixed Japanese text.
#include <string>

#include <benchmark/benchmark.h>

#include "platform/cp932.h"

namespace {

std::string MixedCp932(std::size_t bytes) {
    // ASCII, hiragana, kanji (one with trail 0x5C), half-width kana and an IBM extension.
    const std::string piece = "data\\\x82\xA0\x82\xA2\x95\x5C\x8A\xBF\x8E\x9A\xB1\xB2 \xFA\x5C.txt\r\n";
    std::string s;
    while (s.size() < bytes) s += piece;
    return s;
}

void BM_Cp932ToUtf8(benchmark::State& state) {
    const std::string in = MixedCp932(static_cast<std::size_t>(state.range(0)));
    std::string out;
    for (auto _ : state) {
        platform::cp932::ToUtf8(in, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}
BENCHMARK(BM_Cp932ToUtf8)->Arg(64)->Arg(1 << 16);

void BM_Utf8ToCp932(benchmark::State& state) {
    std::string in;
    platform::cp932::ToUtf8(MixedCp932(static_cast<std::size_t>(state.range(0))), in);
    std::string out;
    for (auto _ : state) {
        platform::cp932::FromUtf8(in, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}
BENCHMARK(BM_Utf8ToCp932)->Arg(64)->Arg(1 << 16);

}  // namespace
