// Making a script array of 1,000,000 fresh strings (what ArrayAlloc does: every element a string
// page of its own) on a fresh heap, and as many std::string in a vector as a yardstick. Both
// sides' freeing is left out of the time.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "vm/hllvalue.h"
#include "vm/pages/arraypage.h"
#include "vm/pages/pageheap.h"

namespace {

using vormelvm::CObjType;

constexpr int32_t kCount = 1000000;

void BM_ArrayAllocStrings(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto heap = std::make_unique<vormelvm::CPageHeap>();
        vormelvm::SetValueHeap(heap.get());
        const int32_t page = heap->NewArrayPage(CObjType(vormelvm::kTypeString));
        vormelvm::CArrayPage* array = heap->GetArrayPage(page);
        state.ResumeTiming();
        if (!array || !array->Alloc(kCount)) {
            state.SkipWithError("array not made");
            break;
        }
        benchmark::DoNotOptimize(array->GetPageWord(kCount - 1));
        state.PauseTiming();
        heap.reset();
        vormelvm::SetValueHeap(nullptr);
        state.ResumeTiming();
    }
    vormelvm::SetValueHeap(nullptr);
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_ArrayAllocStrings)->Unit(benchmark::kMillisecond);

void BM_StdStringsYardstick(benchmark::State& state) {
    for (auto _ : state) {
        auto strings = std::make_unique<std::vector<std::string>>();
        strings->reserve(kCount);
        for (int32_t i = 0; i < kCount; ++i) strings->emplace_back();
        benchmark::DoNotOptimize(strings->back().data());
        state.PauseTiming();
        strings.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_StdStringsYardstick)->Unit(benchmark::kMillisecond);

}  // namespace
