// The Array library on arrays whose size a script chooses: each row's file is a script that runs
// one call on a global array the row fills with a million elements, and must end with the array
// it expects well within the hang guard.
#include <algorithm>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "libraries/array/arraylib.h"
#include "libraries/binding/binding.h"
#include "platform/console.h"
#include "tests/hostile/hostile.h"
#include "tests/vm/support/scriptrun.h"
#include "vm/hllvalue.h"
#include "vm/pages/arraypage.h"
#include "vm/pages/pageheap.h"

namespace hostile {
namespace {

constexpr int32_t kMillion = 1'000'000;

// Global 0 is xs, an array<int>; function 0 is Same(a, b): a == b. The library is declared with
// every function in its place (it is called by number), the two used here typed.
Bytes Script(const std::string& call, const std::string& element = "int") {
    std::string decls =
        ".global array<" + element +
        "> xs\n"
        ".function bool Same\n    .param int a\n    .param int b\n"
        "    PushLocalPage\n    Push 0\n    Ref 1\n    PushLocalPage\n    Push 1\n    Ref 1\n    IntEqualTo\n"
        "    Return\n"
        ".library system\n.library Array\n";
    for (uint32_t f = 0; f < arraylib::kFunctionCount; ++f) {
        if (f == arraylib::kRemoveDuplicates)
            decls += "    .hllfunc void RemoveDuplicates(ref array<int> a)\n";
        else if (f == arraylib::kRemoveDuplicatesBy)
            decls += "    .hllfunc void RemoveDuplicatesBy(ref array<int> a, type(95) f)\n";
        else if (f == arraylib::kSortAscending)
            decls += "    .hllfunc void SortAscending(ref array<int> a)\n";
        else if (f == arraylib::kSortDescending)
            decls += "    .hllfunc void SortDescending(ref array<int> a)\n";
        else if (f == arraylib::kQuickSortAscending)
            decls += "    .hllfunc void QuickSortAscending(ref array<" + element + "> a)\n";
        else if (f == arraylib::kEraseRange)
            decls += "    .hllfunc bool EraseRange(ref array<int> a, int index, int count)\n";
        else if (f == arraylib::kRemoveEachOf)
            decls += "    .hllfunc void RemoveEachOf(ref array<int> a, ref array<int> b)\n";
        else
            decls += "    .hllfunc void Unused" + std::to_string(f) + "(ref array<int> a)\n";
    }
    const std::string text = scriptrun::MainScript("    PushGlobalPage\n    Push 0\n    Ref 1\n" + call, "", decls);
    return Bytes(text.begin(), text.end());
}

// Runs the script with xs holding `values(i)` for a million i; loaded when xs then holds `left`
// elements and the script ran to its end without a report.
template <class Values>
Outcome RunOnAMillion(const Bytes& file, Values values, int32_t left, bool sorted = false) {
    static std::string notices;
    platform::SetConsoleCapture(&notices);
    if (!arraylib::RegisterArrayLibrary()) return Outcome::kRefused;
    scriptrun::CScriptRun run;
    vormelvm::SetValueHeap(&run.Vm().GetPageHeap());
    vormelvm::SetVM(&run.Vm());
    Outcome outcome = Outcome::kRefused;
    constexpr bool kFloats = std::is_same_v<decltype(values(0)), float>;
    if (run.Load(std::string(file.begin(), file.end())) &&
        hllbinder::BindLibraries(run.Vm().GetCodeModelRef().GetHllLibraries())) {
        vormelvm::CPageHeap& heap = run.Heap();
        const int32_t xs = heap.NewArrayPage(vormelvm::CObjType(kFloats ? vormelvm::kTypeFloat : vormelvm::kTypeInt));
        vormelvm::CArrayPage* array = heap.GetArrayPage(xs);
        if (array && heap.WritePageWord(heap.GetGlobalPageNumber(), 0, xs) && array->Alloc(kMillion)) {
            for (int32_t i = 0; i < kMillion; ++i) {
                if constexpr (kFloats)
                    array->SetFloat(i, values(i));
                else
                    array->SetInt(i, values(i));
            }
            run.Run();
            bool inOrder = true;
            if constexpr (kFloats)
                inOrder = std::is_sorted(array->GetFloatAddress(0), array->GetFloatAddress(0) + array->GetCount());
            else
                inOrder = std::is_sorted(array->GetIntAddress(0), array->GetIntAddress(0) + array->GetCount());
            if (run.dialog.messages.empty() && run.Vm().GetContinue() && array->GetCount() == left &&
                (!sorted || inOrder))
                outcome = Outcome::kLoaded;
        }
    }
    vormelvm::SetVM(nullptr);
    vormelvm::SetValueHeap(nullptr);
    hllbinder::ResetBuiltinDispatchers();
    return outcome;
}

Bytes RemoveDuplicatesScript() { return Script("    CallHll Array, RemoveDuplicates, 0\n"); }
Bytes RemoveDuplicatesByScript() {
    return Script("    Push -1\n    Push 0\n    CallHll Array, RemoveDuplicatesBy, 0\n");
}

// A million distinct ints in a shuffled order (7919 is prime to a million).
int32_t Shuffled(int32_t i) { return static_cast<int32_t>(int64_t{i} * 7919 % kMillion); }

// The order on which every pass of the quick sort's middle pivot splits off one element: the
// pivot is the smallest of its range each time (hours for a million, when each pass scans the
// range). Halved, each value twice: equal floats and -0 beside 0 are what the sort's replay must
// keep as the passes leave them.
const std::vector<int32_t>& KillerOrder() {
    static const std::vector<int32_t> value = [] {
        std::vector<int32_t> at(kMillion), v(kMillion);
        for (int32_t k = 0; k < kMillion; ++k) at[static_cast<size_t>(k)] = k;
        for (int32_t k = 0; k < kMillion; ++k) {
            const auto p = static_cast<size_t>(k + (kMillion - k) / 2);
            v[static_cast<size_t>(at[p])] = k;
            std::swap(at[static_cast<size_t>(k)], at[p]);
        }
        return v;
    }();
    return value;
}
int32_t Killer(int32_t i) { return KillerOrder()[static_cast<size_t>(i)]; }
float KillerHalvedFloat(int32_t i) {
    const int32_t v = KillerOrder()[static_cast<size_t>(i)] / 2;
    return v == 0 && i % 2 ? -0.0f : static_cast<float>(v);
}

HOSTILE_ROWS(
    Row{"array/sort-ascending-of-a-million-shuffled-ints",
        [] { return Script("    CallHll Array, SortAscending, 0\n"); },
        [](const Bytes& file, const std::string&) { return RunOnAMillion(file, Shuffled, kMillion); },
        Row::Expect::kLoaded},
    Row{"array/quick-sort-ascending-of-a-million-ints-in-the-killer-order",
        [] { return Script("    CallHll Array, QuickSortAscending, 0\n"); },
        [](const Bytes& file, const std::string&) { return RunOnAMillion(file, Killer, kMillion, true); },
        Row::Expect::kLoaded},
    Row{"array/quick-sort-ascending-of-a-million-floats-in-the-killer-order",
        [] { return Script("    CallHll Array, QuickSortAscending, 0\n", "float"); },
        [](const Bytes& file, const std::string&) { return RunOnAMillion(file, KillerHalvedFloat, kMillion, true); },
        Row::Expect::kLoaded, 200},
    Row{"array/sort-descending-of-a-million-shuffled-ints",
        [] { return Script("    CallHll Array, SortDescending, 0\n"); },
        [](const Bytes& file, const std::string&) { return RunOnAMillion(file, Shuffled, kMillion); },
        Row::Expect::kLoaded},
    // All but the first element, one run.
    Row{"array/erase-range-of-a-million-ints",
        [] { return Script("    Push 1\n    Push 1000000\n    CallHll Array, EraseRange, 0\n    Pop\n"); },
        [](const Bytes& file, const std::string&) { return RunOnAMillion(file, Shuffled, 1); }, Row::Expect::kLoaded},
    // Each element sought in the array itself: half of them go.
    Row{"array/remove-each-of-a-million-ints-from-itself",
        [] { return Script("    PushGlobalPage\n    Push 0\n    Ref 1\n    CallHll Array, RemoveEachOf, 0\n"); },
        [](const Bytes& file, const std::string&) { return RunOnAMillion(file, Shuffled, kMillion / 2); },
        Row::Expect::kLoaded});

HOSTILE_ROWS(Row{"array/remove-duplicates-of-a-million-equal-ints", RemoveDuplicatesScript,
                 [](const Bytes& file, const std::string&) {
                     return RunOnAMillion(
                         file, [](int32_t) { return 7; }, 1);
                 },
                 Row::Expect::kLoaded},
             Row{"array/remove-duplicates-of-a-million-distinct-ints", RemoveDuplicatesScript,
                 [](const Bytes& file, const std::string&) {
                     return RunOnAMillion(
                         file, [](int32_t i) { return i * 7; }, kMillion);
                 },
                 Row::Expect::kLoaded},
             Row{"array/remove-duplicates-by-of-a-million-equal-ints", RemoveDuplicatesByScript,
                 [](const Bytes& file, const std::string&) {
                     return RunOnAMillion(
                         file, [](int32_t) { return 7; }, 1);
                 },
                 Row::Expect::kLoaded});

}  // namespace
}  // namespace hostile
