// The Array library's functions that look at element values: finds, counts, removals by value or
// condition, sorts, binary searches, comparisons, duplicates, minimum and maximum. Each works
// with a decision made once per call, either by element type or by a script function argument.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "libraries/array/arraylib.h"
#include "libraries/array/functions.h"

namespace arraylib {

namespace {

constexpr const char* kCannotSort = "配列ソート出来ない型【 %d 】です";
constexpr const char* kCannotSearch = "配列検索出来ない型【 %d 】です";
constexpr const char* kCannotCompare = "配列比較出来ない型【 %d 】です";

bool IsIntCode(int32_t code) { return code == 10 || code == 92; }

// The by-type decisions: int-like, float and string elements. The message for another type is
// shown once per call, at the first decision the call needs.
//
// A decision by script function watches what the function does to the array (and to the second
// array of a pair): the call works on the elements there when it began, less those it erased
// itself. Once a function call leaves another count behind (the script appended, erased, freed or
// resized), or the machine has stopped, the decision asks nothing more and every later answer is
// the constant false or 0; the answer that came with the change is not used either, as the element
// it judged may have moved. The functions below then end with what they had decided before.
class CDecision {
public:
    // The script changed the array's length, or the machine stopped: nothing more is asked.
    bool Stopped() const { return m_stopped; }
    // The number of elements the call works on: the count at its start, less its own erasures.
    int32_t Count() const { return m_count; }
    // The call's own erase of element i. An element's release may run script code (a struct's
    // destructor): false, and the decision stops, when the array is then not one element shorter.
    bool Erase(int32_t i) {
        if (m_stopped || !m_a.Erase(i)) return false;
        --m_count;
        Watch();
        return !m_stopped;
    }

protected:
    CDecision(IVMArray& a, const CHLLArg* function, IVMArray* other = nullptr)
        : m_a(a),
          m_function(function),
          m_code(a.GetElementCode()),
          m_count(a.GetCount()),
          m_other(other),
          m_otherCount(other ? other->GetCount() : 0) {}
    // The constant answer's message, once.
    void Unsupported(const char* message) {
        if (m_warned) return;
        m_warned = true;
        ShowError(message, m_code);
    }
    // f(element i[, element j]) through the nested interpreter; the empty record once stopped.
    CHLLArg Call(int32_t i) {
        if (m_stopped) return CHLLArg();
        std::vector<CHLLValue> values(1);
        ElementValue(values[0], m_a, i);
        return Answer(m_function->CallFunction(values));
    }
    CHLLArg Call(IVMArray& first, int32_t i, IVMArray& second, int32_t j) {
        if (m_stopped) return CHLLArg();
        std::vector<CHLLValue> values(2);
        ElementValue(values[0], first, i);
        ElementValue(values[1], second, j);
        return Answer(m_function->CallFunction(values));
    }

    IVMArray& m_a;
    const CHLLArg* m_function;
    const int32_t m_code;
    bool m_warned = false;

private:
    void Watch() {
        if (m_a.GetCount() != m_count || (m_other && m_other->GetCount() != m_otherCount)) m_stopped = true;
    }
    // A function value whose run gave no result failed (reported, the machine stopped) or ended the
    // game: the call asks nothing more. An argument that is no function answers the empty record
    // every time, read as false or 0 like any answer.
    CHLLArg Answer(CHLLArg answer) {
        if (m_function->GetTypeCode() == vormelvm::kTypeFunction && !answer.IsValid()) m_stopped = true;
        Watch();
        return m_stopped ? CHLLArg() : std::move(answer);
    }

    int32_t m_count;
    IVMArray* m_other;
    int32_t m_otherCount;
    bool m_stopped = false;
};

// less (i, j), for sorts, minimum and maximum.
class COrder : public CDecision {
public:
    COrder(IVMArray& a, const CHLLArg* function) : CDecision(a, function) {
        // Int and float elements are one word each and lie in one block that no by-type
        // operation moves (swaps exchange words in place): read them directly.
        m_elements = a.GetCount();
        if (!function && m_elements > 0) {
            if (m_code == 10 || m_code == 47 || m_code == 92)
                m_ints = a.GetIntAddress(0);
            else if (m_code == 11)
                m_floats = a.GetFloatAddress(0);
        }
    }

    bool operator()(int32_t i, int32_t j) {
        // A comparator that resizes the array it orders leaves indices that mean nothing: the
        // decision stops and the sort ends where it is.
        if (m_function) return Call(m_a, i, m_a, j).ToBool();
        const bool inside = static_cast<uint32_t>(i) < static_cast<uint32_t>(m_elements) &&
                            static_cast<uint32_t>(j) < static_cast<uint32_t>(m_elements);
        if (m_ints && inside) return m_ints[i] < m_ints[j];
        if (m_floats && inside) return m_floats[i] < m_floats[j];
        switch (m_code) {
        case 10:
        case 47:
        case 92: return ReadInt(m_a, i) < ReadInt(m_a, j);
        case 11: return ReadFloat(m_a, i) < ReadFloat(m_a, j);
        // strcmp compares the bytes as unsigned: 'B' before 'a', a lead byte after any ASCII byte.
        case 12: return std::strcmp(ReadText(m_a, i), ReadText(m_a, j)) < 0;
        default: Unsupported(kCannotSort); return false;
        }
    }

private:
    int32_t m_elements = 0;
    const int32_t* m_ints = nullptr;
    const float* m_floats = nullptr;
};

// Element i matches the value (by type) or satisfies the predicate.
class CMatch : public CDecision {
public:
    // Exactly one of `value` and `predicate` is set.
    CMatch(IVMArray& a, const CHLLArg* value, const CHLLArg* predicate) : CDecision(a, predicate) {
        if (!value) return;
        switch (m_code) {
        case 10:
        case 92: m_int = value->ToInt(); break;
        case 11: m_float = value->ToFloat(); break;
        case 12: m_text = value->ToString(); break;
        case 47: m_bool = value->ToBool(); break;
        default: break;
        }
    }

    bool operator()(int32_t i) {
        if (m_function) return Call(i).ToBool();
        switch (m_code) {
        case 10:
        case 92: return ReadInt(m_a, i) == m_int;
        case 11: return ReadFloat(m_a, i) == m_float;
        case 12: return std::string_view(ReadText(m_a, i)) == m_text;
        case 47: return ReadBool(m_a, i) == m_bool;
        default: Unsupported(kCannotSearch); return false;
        }
    }

private:
    int32_t m_int = 0;
    float m_float = 0.0f;
    std::string m_text;
    bool m_bool = false;
};

// compare (i): negative when element i lies before the sought position, for the binary searches.
class CThreeWay : public CDecision {
public:
    CThreeWay(IVMArray& a, const CHLLArg* value, const CHLLArg* key) : CDecision(a, key) {
        if (!value) return;
        switch (m_code) {
        case 10:
        case 47:
        case 92: m_int = value->ToInt(); break;
        case 11: m_float = value->ToFloat(); break;
        case 12: m_text = value->ToString(); break;
        default: break;
        }
    }

    int32_t operator()(int32_t i) {
        if (m_function) return Call(i).ToInt();
        switch (m_code) {
        case 10:
        case 47:
        case 92: {
            // The sign of the difference, compared rather than subtracted: a 32-bit difference
            // wraps for values far apart and would send the search the wrong way.
            const int32_t e = ReadInt(m_a, i);
            return e < m_int ? -1 : (e > m_int ? 1 : 0);
        }
        case 11: {
            const float e = ReadFloat(m_a, i);
            return e < m_float ? -1 : (e > m_float ? 1 : 0);
        }
        case 12: {
            const int c = std::string_view(ReadText(m_a, i)).compare(m_text);
            return c < 0 ? -1 : (c > 0 ? 1 : 0);
        }
        default: Unsupported(kCannotSearch); return 0;
        }
    }

private:
    int32_t m_int = 0;
    float m_float = 0.0f;
    std::string m_text;
};

// equal (A[i], B[j]) by A's element type, or by the equality function.
class CPair : public CDecision {
public:
    CPair(IVMArray& a, IVMArray& b, const CHLLArg* function, const char* message = kCannotCompare)
        : CDecision(a, function, &b), m_b(b), m_message(message) {}

    static bool Supports(int32_t code) { return IsIntCode(code) || code == 11 || code == 12 || code == 47; }

    bool operator()(int32_t i, int32_t j) {
        if (m_function) return Call(m_a, i, m_b, j).ToBool();
        switch (m_code) {
        case 10:
        case 92: return ReadInt(m_a, i) == ReadInt(m_b, j);
        case 11: return ReadFloat(m_a, i) == ReadFloat(m_b, j);  // a NaN equals nothing
        case 12: return std::strcmp(ReadText(m_a, i), ReadText(m_b, j)) == 0;
        case 47: return ReadBool(m_a, i) == ReadBool(m_b, j);
        default: Unsupported(m_message); return false;
        }
    }

private:
    IVMArray& m_b;
    const char* m_message;
};

// ---- finds

// First and last index in a range whose element matches; -1 when none, or when the predicate
// changed the array (the decision stopped).
template <class Match>
int32_t FindForward(Match& match, int32_t start, int32_t end) {
    if (end > match.Count()) end = match.Count();
    if (start < 0) start = 0;
    for (int32_t i = start; i < end; ++i) {
        const bool hit = match(i);
        if (match.Stopped()) return -1;
        if (hit) return i;
    }
    return -1;
}

template <class Match>
int32_t FindBackward(Match& match, int32_t first, int32_t last) {
    if (last >= match.Count()) last = match.Count() - 1;
    if (first < 0) first = 0;
    for (int32_t i = last; i >= first; --i) {
        const bool hit = match(i);
        if (match.Stopped()) return -1;
        if (hit) return i;
    }
    return -1;
}

// ---- removals and counts

// The erases made before the predicate changed the array stay; nothing more is erased.
bool RemoveAllIf(CMatch& match) {
    int32_t i = FindForward(match, 0, match.Count());
    if (i < 0) return false;
    for (;;) {
        if (!match.Erase(i) || match.Count() == 0) break;
        // The elements after the erased one have moved down to i.
        i = FindForward(match, i, match.Count());
        if (i < 0) break;
    }
    return true;
}

void KeepIf(CMatch& match) {
    for (int32_t i = 0; i < match.Count(); ++i) {
        int32_t n = FindForward(match, i, match.Count());
        if (match.Stopped()) return;
        if (n < 0) n = match.Count();
        for (int32_t k = i; k < n; ++k)
            if (!match.Erase(i)) return;
    }
}

// The elements that satisfied the predicate before it changed the array.
int32_t CountIf(CMatch& match) {
    int32_t count = 0;
    for (int32_t i = 0; i < match.Count(); ++i) {
        const bool hit = match(i);
        if (match.Stopped()) break;
        if (hit) ++count;
    }
    return count;
}

// The indexes of the satisfying elements; none when the predicate changed the array, as the
// indexes found before then may name other elements.
std::vector<int32_t> SelectIf(CMatch& match) {
    std::vector<int32_t> indices;
    for (int32_t i = 0; i < match.Count(); ++i) {
        const bool hit = match(i);
        if (match.Stopped()) return {};
        if (hit) indices.push_back(i);
    }
    return indices;
}

bool RemoveEachOf(IVMArray& a, IVMArray& b) {
    CPair pair(a, b, nullptr, kCannotSearch);
    if (!CPair::Supports(a.GetElementCode())) {
        ShowError(kCannotSearch, a.GetElementCode());
        return false;
    }
    bool removed = false;
    for (int32_t j = 0; j < b.GetCount(); ++j) {
        for (int32_t i = 0; i < a.GetCount(); ++i) {
            if (pair(i, j)) {
                removed = a.Erase(i) || removed;
                break;
            }
        }
    }
    return removed;
}

// Keeps the listed elements (ascending indexes) in their order and drops the rest: the kept ones
// are swapped forward, past the dropped ones, and the dropped ones then cut off the end in one
// resize. Linear, where erasing each dropped element would move every element after it.
void KeepOnly(IVMArray& a, const std::vector<int32_t>& kept) {
    int32_t to = 0;
    for (const int32_t from : kept) {
        if (from != to) a.Swap(to, from);
        ++to;
    }
    if (to < a.GetCount()) a.Resize(to);
}

// The first element of each value stays, in order: one pass over a set of the values seen.
template <class Value, class Read>
std::vector<int32_t> FirstOfEachValue(int32_t count, Read read) {
    std::unordered_set<Value> seen;
    std::vector<int32_t> kept;
    for (int32_t i = 0; i < count; ++i)
        if (std::optional<Value> v = read(i); !v || seen.insert(*v).second) kept.push_back(i);
    return kept;
}

void RemoveDuplicates(IVMArray& a) {
    const int32_t code = a.GetElementCode();
    if (!CPair::Supports(code)) {
        ShowError(kCannotCompare, code);
        return;
    }
    const int32_t count = a.GetCount();
    std::vector<int32_t> kept;
    if (IsIntCode(code) || code == 47) {
        kept = FirstOfEachValue<int32_t>(count, [&](int32_t i) -> std::optional<int32_t> {
            return code == 47 ? (ReadBool(a, i) ? 1 : 0) : ReadInt(a, i);
        });
    } else if (code == 11) {
        // Floats compare with =: a NaN equals nothing (each stays), and 0 equals -0.
        kept = FirstOfEachValue<float>(count, [&](int32_t i) -> std::optional<float> {
            const float f = ReadFloat(a, i);
            if (std::isnan(f)) return std::nullopt;
            return f == 0.0f ? 0.0f : f;
        });
    } else {
        // The texts stay put while nothing runs: the views into them hold for the pass.
        kept = FirstOfEachValue<std::string_view>(
            count, [&](int32_t i) -> std::optional<std::string_view> { return std::string_view(ReadText(a, i)); });
    }
    KeepOnly(a, kept);
}

// For each element in order: a later element for which e(element, later) holds is a duplicate.
// The decisions are all made first (the same function calls as erasing each duplicate when found:
// every element that stays is compared with each later one not yet found a duplicate), then the
// duplicates go at once. Calls are bounded by the kept elements times the count, as an equality
// function allows nothing better; the removal itself is linear. A function that changes the array
// leaves it as the script made it.
void RemoveDuplicatesBy(IVMArray& a, const CHLLArg& equal) {
    CPair pair(a, a, &equal);
    std::vector<int32_t> kept;
    for (int32_t i = 0; i < pair.Count(); ++i) {
        bool duplicate = false;
        for (size_t k = 0; k < kept.size() && !duplicate; ++k) {
            duplicate = pair(kept[k], i);
            if (pair.Stopped()) return;
        }
        if (!duplicate) kept.push_back(i);
    }
    KeepOnly(a, kept);
}

// ---- sorts

void InsertionSort(IVMArray& a, COrder& less, bool descending) {
    const int32_t count = a.GetCount();
    for (int32_t i = 1; i < count; ++i) {
        for (int32_t k = i; k >= 1; --k) {
            const bool before = less(k, k - 1);
            if (less.Stopped()) return;
            if (before == descending) break;
            a.Swap(k - 1, k);
        }
    }
}

// Hoare partitioning around the middle element, the pivot followed through the swaps. The scans
// are kept inside the range and every pass leaves two non-empty parts, so a comparator that is
// not a strict order (true for equal elements, or inconsistent) still ends without leaving the
// array; for a strict order neither guard ever changes what the scans do. The smaller part is
// sorted first and the larger one continued in the loop, so the depth stays logarithmic.
void QuickSort(IVMArray& a, COrder& less, int32_t lo, int32_t end) {
    while (end - lo > 1 && !less.Stopped()) {
        int32_t p = lo + (end - lo) / 2;
        int32_t i = lo, j = end - 1;
        for (;;) {
            while (i < end - 1 && less(i, p)) ++i;
            while (j > lo && less(p, j)) --j;
            if (less.Stopped()) return;
            if (i >= j) break;
            a.Swap(i, j);
            if (p == i)
                p = j;
            else if (p == j)
                p = i;
            ++i;
            --j;
            if (i > j) break;
        }
        if (i <= lo) i = lo + 1;  // a strict order never stops here
        if (i - lo < end - i) {
            QuickSort(a, less, lo, i);
            lo = i;
        } else {
            QuickSort(a, less, i, end);
            end = i;
        }
    }
}

// ---- binary searches

// A key function that resizes the array ends the search where it is: the halves it kept no longer
// hold. A bound then gives the position it had narrowed to, within the array as it is now; the
// exact search finds nothing.
int32_t LowerBound(IVMArray& a, CThreeWay& compare, bool upper) {
    int32_t lo = 0, hi = compare.Count();
    while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        const int32_t c = compare(mid);
        if (compare.Stopped()) return std::min(lo, a.GetCount());
        if (upper ? c <= 0 : c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

int32_t BinarySearch(CThreeWay& compare) {
    int32_t lo = 0, hi = compare.Count();
    while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        const int32_t c = compare(mid);
        if (compare.Stopped()) return -1;
        if (c == 0) return mid;
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return -1;
}

// ---- comparisons, minimum and maximum

// Arrays that an equality function changed are unequal.
bool EqualsArray(IVMArray& a, IVMArray& b, const CHLLArg* equal) {
    if (a.GetCount() != b.GetCount()) return false;
    CPair pair(a, b, equal);
    for (int32_t i = 0; i < pair.Count(); ++i) {
        const bool same = pair(i, i);
        if (pair.Stopped() || !same) return false;
    }
    return true;
}

// -1 (the empty reference) when the comparator changed the array.
int32_t BestIndex(COrder& less, bool maximum) {
    int32_t best = 0;
    for (int32_t i = 1; i < less.Count(); ++i) {
        const bool before = less(i, best);
        if (less.Stopped()) return -1;
        if (before != maximum) best = i;
    }
    return best;
}

}  // namespace

bool RunSearchFunction(uint32_t function, SCall& c) {
    IVMArray& a = c.a;
    CHLLValue& result = c.result;
    const int32_t count = a.GetCount();
    switch (function) {
    case kEraseFirstIf: {
        CMatch match(a, nullptr, &c.Arg(1));
        const int32_t found = FindForward(match, 0, match.Count());
        result.InitBool(found >= 0 && a.Erase(found));
        return true;
    }
    case kRemoveEachOf: {
        IVMArray* b = c.Array(1);
        if (!b) break;
        result.InitBool(RemoveEachOf(a, *b));
        return true;
    }
    case kRemoveAllIf: {
        CMatch match(a, nullptr, &c.Arg(1));
        result.InitBool(RemoveAllIf(match));
        return true;
    }
    case kKeepIf: {
        CMatch match(a, nullptr, &c.Arg(1));
        KeepIf(match);
        c.ResultSelf();
        return true;
    }
    case kCountIf: {
        CMatch match(a, nullptr, &c.Arg(1));
        result.InitInt(CountIf(match));
        return true;
    }
    case kAllSatisfy: {
        CMatch match(a, nullptr, &c.Arg(1));
        // Every element asked and none changed the array.
        const int32_t matched = CountIf(match);
        result.InitBool(!match.Stopped() && matched == match.Count());
        return true;
    }
    case kAnySatisfies:
    case kAnySatisfiesB: {
        CMatch match(a, nullptr, &c.Arg(1));
        result.InitBool(FindForward(match, 0, count) >= 0);
        return true;
    }
    case kSortByFunction:
    case kSortAscendingB:
    case kSortAscending:
    case kSortDescending: {
        COrder less(a, function == kSortByFunction ? &c.Arg(1) : nullptr);
        InsertionSort(a, less, function == kSortDescending);
        c.ResultSelf();
        return true;
    }
    case kQuickSortAscending:
    case kQuickSortByFunction: {
        COrder less(a, function == kQuickSortByFunction ? &c.Arg(1) : nullptr);
        QuickSort(a, less, 0, count);
        c.ResultSelf();
        return true;
    }
    case kEqualsArray:
    case kEqualsArrayBy: {
        IVMArray* b = c.Array(1);
        if (!b) break;
        result.InitBool(EqualsArray(a, *b, function == kEqualsArrayBy ? &c.Arg(2) : nullptr));
        return true;
    }
    case kIndexOfValue:
    case kContainsValue: {
        CMatch match(a, &c.Arg(1), nullptr);
        const int32_t found = FindForward(match, 0, count);
        if (function == kContainsValue)
            result.InitBool(found >= 0);
        else
            result.InitInt(found);
        return true;
    }
    case kLastIndexOfValue: {
        CMatch match(a, &c.Arg(1), nullptr);
        result.InitInt(FindBackward(match, 0, count));
        return true;
    }
    case kIndexOfValueIn: {
        CMatch match(a, &c.Arg(3), nullptr);
        result.InitInt(FindForward(match, c.Int(1), c.Int(2)));
        return true;
    }
    case kLastIndexOfValueIn: {
        CMatch match(a, &c.Arg(3), nullptr);
        result.InitInt(FindBackward(match, c.Int(1), c.Int(2)));
        return true;
    }
    case kIndexOfIf: {
        CMatch match(a, nullptr, &c.Arg(1));
        result.InitInt(FindForward(match, 0, count));
        return true;
    }
    case kLastIndexOfIf: {
        CMatch match(a, nullptr, &c.Arg(1));
        result.InitInt(FindBackward(match, 0, count));
        return true;
    }
    case kIndexOfIfIn: {
        CMatch match(a, nullptr, &c.Arg(3));
        result.InitInt(FindForward(match, c.Int(1), c.Int(2)));
        return true;
    }
    case kLastIndexOfIfIn: {
        CMatch match(a, nullptr, &c.Arg(3));
        result.InitInt(FindBackward(match, c.Int(1), c.Int(2)));
        return true;
    }
    case kLowerBoundValue:
    case kUpperBoundValue:
    case kBinarySearchValue:
    case kLowerBoundBy:
    case kUpperBoundBy:
    case kBinarySearchBy: {
        const bool byKey = function == kLowerBoundBy || function == kUpperBoundBy || function == kBinarySearchBy;
        CThreeWay compare(a, byKey ? nullptr : &c.Arg(1), byKey ? &c.Arg(1) : nullptr);
        if (function == kBinarySearchValue || function == kBinarySearchBy)
            result.InitInt(BinarySearch(compare));
        else
            result.InitInt(LowerBound(a, compare, function == kUpperBoundValue || function == kUpperBoundBy));
        return true;
    }
    case kSelectIf: {
        CMatch match(a, nullptr, &c.Arg(1));
        result.InitArraySelection(a.GetPageNumber(), SelectIf(match));
        return true;
    }
    case kRemoveDuplicates:
        RemoveDuplicates(a);
        result.InitVoid();
        return true;
    case kRemoveDuplicatesBy:
        RemoveDuplicatesBy(a, c.Arg(1));
        result.InitVoid();
        return true;
    case kRefFirstIf:
    case kRefFirstIfB: {
        CMatch match(a, nullptr, &c.Arg(1));
        ElementRef(result, a, FindForward(match, 0, count));
        return true;
    }
    case kRefLastIf:
    case kRefLastIfB: {
        CMatch match(a, nullptr, &c.Arg(1));
        ElementRef(result, a, FindBackward(match, 0, count));
        return true;
    }
    case kRefMin:
    case kRefMinB:
    case kRefMinBy:
    case kRefMinByB:
    case kRefMax:
    case kRefMaxB:
    case kRefMaxBy:
    case kRefMaxByB: {
        const bool byFunction =
            function == kRefMinBy || function == kRefMinByB || function == kRefMaxBy || function == kRefMaxByB;
        const bool maximum = function >= kRefMax;
        COrder less(a, byFunction ? &c.Arg(1) : nullptr);
        ElementRef(result, a, BestIndex(less, maximum));
        return true;
    }
    default: return false;
    }
    // A second array argument that names no array page.
    result.InitInvalid();
    return true;
}

}  // namespace arraylib
