// One-shot unpacking of a 4 MB image-like buffer: the path every archive entry, QNT part and save
// image takes. Compares the two inflaters behind IDecompressor.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/zlibimage.h"
#include "foundation/wembly/inflate.h"
#include "foundation/wembly/zlibcodec.h"

namespace {

// Packs the generated image once in the default mode and keeps both the plain and packed bytes,
// which the benchmarks share through Data(). The inflate runs unpack the packed bytes into a
// buffer of the plain size and the compress runs pack the plain bytes again, so both give their
// speed in plain bytes.
struct Fixture {
    std::vector<uint8_t> plain = benchdata::MakeZlibImage();
    std::vector<uint8_t> packed;
    Fixture() {
        auto c = wembly::CreateZlibCompressor(wembly::kZlibModeDefault);
        IMemory* m = c->Compress(plain.data(), static_cast<uint32_t>(plain.size()));
        if (!m) std::abort();
        // Copied before Release, because the bytes belong to m.
        packed.assign(m->GetData(), m->GetData() + m->GetSize());
        m->Release();
    }
};

const Fixture& Data() {
    // Built on the first call, which the benchmarks make before their timed loops, so packing is
    // never measured.
    static const Fixture f;
    return f;
}

template <bool (*Inflate)(uint8_t*, uint32_t, const uint8_t*, uint32_t)>
void BM_Inflate(benchmark::State& state) {
    const Fixture& f = Data();
    // Allocated once outside the loop at the exact unpacked size, 1024 * 1024 * 4 = 4,194,304
    // bytes.
    std::vector<uint8_t> out(f.plain.size());
    for (auto _ : state) {
        if (!Inflate(out.data(), static_cast<uint32_t>(out.size()), f.packed.data(),
                     static_cast<uint32_t>(f.packed.size())))
            state.SkipWithError("inflate failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(f.plain.size()));
    // Packed over plain: 0.25 would mean a quarter of the size.
    state.counters["ratio"] = static_cast<double>(f.packed.size()) / static_cast<double>(f.plain.size());
}

// Wraps the member call in a plain function that BM_Inflate can take as its template argument. The
// static decompressor is created on the first call and reused after that.
bool ThroughDecompressor(uint8_t* d, uint32_t ds, const uint8_t* s, uint32_t ss) {
    static auto dec = wembly::CreateZlibDecompressor();
    return dec->Decompress(d, ds, s, ss);
}

BENCHMARK_TEMPLATE(BM_Inflate, wembly::InflateExactWithZlib)->Name("Inflate4MB/zlib")->Unit(benchmark::kMillisecond);
#if defined(TAMSEL_HAVE_LIBDEFLATE)
BENCHMARK_TEMPLATE(BM_Inflate, wembly::InflateExactWithLibdeflate)
    ->Name("Inflate4MB/libdeflate")
    ->Unit(benchmark::kMillisecond);
#endif
BENCHMARK_TEMPLATE(BM_Inflate, ThroughDecompressor)->Name("Inflate4MB/IDecompressor")->Unit(benchmark::kMillisecond);

void BM_Compress(benchmark::State& state) {
    const Fixture& f = Data();
    auto c = wembly::CreateZlibCompressor(static_cast<uint32_t>(state.range(0)));
    for (auto _ : state) {
        // Releasing the result is part of the timed work.
        IMemory* m = c->Compress(f.plain.data(), static_cast<uint32_t>(f.plain.size()));
        if (!m)
            state.SkipWithError("compress failed");
        else
            m->Release();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(f.plain.size()));
}
// Both ends are included: modes 0, 1, 2 and 3.
BENCHMARK(BM_Compress)->Name("Compress4MB/mode")->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace
