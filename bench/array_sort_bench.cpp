// The Array library's sorts through the library's dispatcher on a script array of 1,000,000 ints
// (random, already sorted, and few distinct values): QuickSortAscending beside std::sort, and the
// stable SortAscending beside std::stable_sort, on the same numbers.
#include <algorithm>
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/xorshift.h"
#include "libraries/array/arraylib.h"
#include "vm/hllvalue.h"
#include "vm/pages/arraypage.h"
#include "vm/pages/pageheap.h"

namespace {

using vormelvm::CObjType;

constexpr int32_t kCount = 1000000;

enum EInput { kRandom, kSorted, kFewValues };

std::vector<int32_t> Input(EInput kind) {
    benchdata::XorShift32 random{2463534242u};
    std::vector<int32_t> v(kCount);
    for (int32_t& x : v) x = static_cast<int32_t>(random());
    if (kind == kSorted) std::sort(v.begin(), v.end());
    if (kind == kFewValues)
        for (int32_t& x : v) x = static_cast<int32_t>(static_cast<uint32_t>(x) % 16);
    return v;
}

void SortThroughTheLibrary(benchmark::State& state, uint32_t function) {
    const std::vector<int32_t> input = Input(static_cast<EInput>(state.range(0)));
    vormelvm::CPageHeap heap;
    vormelvm::SetValueHeap(&heap);
    const int32_t page = heap.NewArrayPage(CObjType(vormelvm::kTypeInt));
    vormelvm::CArrayPage* array = heap.GetArrayPage(page);
    if (!array || !array->Alloc(kCount)) {
        state.SkipWithError("array not made");
        vormelvm::SetValueHeap(nullptr);
        return;
    }
    int32_t* words = array->GetIntAddress(0);
    memory::CFastIntVector stack;
    for (auto _ : state) {
        state.PauseTiming();
        std::copy(input.begin(), input.end(), words);
        stack.PushBack(page);
        std::vector<vormelvm::CHLLArg> args;
        args.emplace_back(CObjType(vormelvm::kTypeRefArray, -1, {CObjType(vormelvm::kTypeInt)}), stack);
        state.ResumeTiming();
        vormelvm::CHLLValue result;
        arraylib::Dispatch(&result, function, args);
        benchmark::DoNotOptimize(words[kCount / 2]);
    }
    if (!std::is_sorted(words, words + kCount)) state.SkipWithError("not sorted");
    state.SetItemsProcessed(state.iterations() * kCount);
    heap.ReleasePage(page);
    vormelvm::SetValueHeap(nullptr);
}
void QuickSortAscending(benchmark::State& state) { SortThroughTheLibrary(state, arraylib::kQuickSortAscending); }
BENCHMARK(QuickSortAscending)->Arg(kRandom)->Arg(kSorted)->Arg(kFewValues)->Unit(benchmark::kMillisecond);

void BM_ArraySortAscending(benchmark::State& state) { SortThroughTheLibrary(state, arraylib::kSortAscending); }
BENCHMARK(BM_ArraySortAscending)->Arg(kRandom)->Arg(kSorted)->Arg(kFewValues)->Unit(benchmark::kMillisecond);

// The same ints sorted by the standard library: `sort` is std::sort or std::stable_sort.
template <class Sort>
void SortYardstick(benchmark::State& state, Sort sort) {
    const std::vector<int32_t> input = Input(static_cast<EInput>(state.range(0)));
    std::vector<int32_t> v;
    for (auto _ : state) {
        state.PauseTiming();
        v = input;
        state.ResumeTiming();
        sort(v.begin(), v.end());
        benchmark::DoNotOptimize(v.data());
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

void StdSortYardstick(benchmark::State& state) {
    SortYardstick(state, [](auto first, auto last) { std::sort(first, last); });
}
BENCHMARK(StdSortYardstick)->Arg(kRandom)->Arg(kSorted)->Arg(kFewValues)->Unit(benchmark::kMillisecond);

void BM_StdStableSortYardstick(benchmark::State& state) {
    SortYardstick(state, [](auto first, auto last) { std::stable_sort(first, last); });
}
BENCHMARK(BM_StdStableSortYardstick)->Arg(kRandom)->Arg(kSorted)->Arg(kFewValues)->Unit(benchmark::kMillisecond);

}  // namespace
