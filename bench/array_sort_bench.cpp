// The Array library's sorts through the library's dispatcher on a script array of 1,000,000 ints
// (random, already sorted, few distinct values, and the order on which every pass of the quick
// sort's middle pivot splits off one element): QuickSortAscending beside std::sort, and the
// stable SortAscending beside std::stable_sort, on the same numbers. The quick sort of floats,
// which replays its passes on keys past a depth bound, beside std::sort of the same floats.
#include <algorithm>
#include <cstdint>
#include <type_traits>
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

enum EInput { kRandom, kSorted, kFewValues, kKiller };

// The value at each position: the pivot of each pass is the smallest of its range.
std::vector<int32_t> KillerOrder() {
    std::vector<int32_t> at(kCount), value(kCount);
    for (int32_t k = 0; k < kCount; ++k) at[static_cast<size_t>(k)] = k;
    for (int32_t k = 0; k < kCount; ++k) {
        const auto p = static_cast<size_t>(k + (kCount - k) / 2);
        value[static_cast<size_t>(at[p])] = k;
        std::swap(at[static_cast<size_t>(k)], at[p]);
    }
    return value;
}

std::vector<int32_t> Input(EInput kind) {
    if (kind == kKiller) return KillerOrder();
    benchdata::XorShift32 random{2463534242u};
    std::vector<int32_t> v(kCount);
    for (int32_t& x : v) x = static_cast<int32_t>(random());
    if (kind == kSorted) std::sort(v.begin(), v.end());
    if (kind == kFewValues)
        for (int32_t& x : v) x = static_cast<int32_t>(static_cast<uint32_t>(x) % 16);
    return v;
}

// One sort of the library over a fresh copy of INPUT each round: an int or a float array.
template <class T>
void SortThroughTheLibrary(benchmark::State& state, uint32_t function, const std::vector<T>& input) {
    constexpr auto kType = std::is_same_v<T, float> ? vormelvm::kTypeFloat : vormelvm::kTypeInt;
    vormelvm::CPageHeap heap;
    vormelvm::SetValueHeap(&heap);
    const int32_t page = heap.NewArrayPage(CObjType(kType));
    vormelvm::CArrayPage* array = heap.GetArrayPage(page);
    if (!array || !array->Alloc(kCount)) {
        state.SkipWithError("array not made");
        vormelvm::SetValueHeap(nullptr);
        return;
    }
    T* words;
    if constexpr (std::is_same_v<T, float>)
        words = array->GetFloatAddress(0);
    else
        words = array->GetIntAddress(0);
    memory::CFastIntVector stack;
    for (auto _ : state) {
        state.PauseTiming();
        std::copy(input.begin(), input.end(), words);
        stack.PushBack(page);
        std::vector<vormelvm::CHLLArg> args;
        args.emplace_back(CObjType(vormelvm::kTypeRefArray, -1, {CObjType(kType)}), stack);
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
void SortThroughTheLibrary(benchmark::State& state, uint32_t function) {
    SortThroughTheLibrary(state, function, Input(static_cast<EInput>(state.range(0))));
}
void QuickSortAscending(benchmark::State& state) { SortThroughTheLibrary(state, arraylib::kQuickSortAscending); }
BENCHMARK(QuickSortAscending)->Arg(kRandom)->Arg(kSorted)->Arg(kFewValues)->Arg(kKiller)->Unit(benchmark::kMillisecond);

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
BENCHMARK(StdSortYardstick)->Arg(kRandom)->Arg(kSorted)->Arg(kFewValues)->Arg(kKiller)->Unit(benchmark::kMillisecond);

// Floats: the input's ints as floats (all exact), halved to give each value twice for the few
// values and the killer order, and -0 beside 0.
std::vector<float> FloatInput(EInput kind) {
    std::vector<float> v;
    for (const int32_t x : Input(kind)) {
        const int32_t y = kind == kKiller ? x / 2 : x;
        v.push_back(y == 0 && v.size() % 2 ? -0.0f : static_cast<float>(y));
    }
    return v;
}

void BM_QuickSortFloats(benchmark::State& state) {
    SortThroughTheLibrary(state, arraylib::kQuickSortAscending, FloatInput(static_cast<EInput>(state.range(0))));
}
BENCHMARK(BM_QuickSortFloats)->Arg(kRandom)->Arg(kKiller)->Unit(benchmark::kMillisecond);

void BM_StdSortFloatsYardstick(benchmark::State& state) {
    const std::vector<float> input = FloatInput(static_cast<EInput>(state.range(0)));
    std::vector<float> v;
    for (auto _ : state) {
        state.PauseTiming();
        v = input;
        state.ResumeTiming();
        std::sort(v.begin(), v.end());
        benchmark::DoNotOptimize(v.data());
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_StdSortFloatsYardstick)->Arg(kRandom)->Arg(kKiller)->Unit(benchmark::kMillisecond);

void BM_StdStableSortYardstick(benchmark::State& state) {
    SortYardstick(state, [](auto first, auto last) { std::stable_sort(first, last); });
}
BENCHMARK(BM_StdStableSortYardstick)->Arg(kRandom)->Arg(kSorted)->Arg(kFewValues)->Unit(benchmark::kMillisecond);

}  // namespace
