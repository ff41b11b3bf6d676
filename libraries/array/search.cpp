// The Array library's functions that look at element values: finds, counts, removals by value or
// condition, sorts, binary searches, comparisons, duplicates, minimum and maximum. Each works
// with a decision made once per call, either by element type or by a script function argument.
#include <cstring>
#include <string>
#include <string_view>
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
class CDecision {
protected:
    CDecision(IVMArray& a, const CHLLArg* function) : m_a(a), m_function(function), m_code(a.GetElementCode()) {}
    // The constant answer's message, once.
    void Unsupported(const char* message) {
        if (m_warned) return;
        m_warned = true;
        ShowError(message, m_code);
    }
    // f(element i[, element j]) through the nested interpreter.
    CHLLArg Call(int32_t i) {
        std::vector<CHLLValue> values(1);
        ElementValue(values[0], m_a, i);
        return m_function->CallFunction(values);
    }
    CHLLArg Call(IVMArray& first, int32_t i, IVMArray& second, int32_t j) {
        std::vector<CHLLValue> values(2);
        ElementValue(values[0], first, i);
        ElementValue(values[1], second, j);
        return m_function->CallFunction(values);
    }

    IVMArray& m_a;
    const CHLLArg* m_function;
    const int32_t m_code;
    bool m_warned = false;
};

// less (i, j), for sorts, minimum and maximum.
class COrder : public CDecision {
public:
    COrder(IVMArray& a, const CHLLArg* function) : CDecision(a, function) {
        // Int and float elements are one word each and lie in one block that no by-type
        // operation moves (swaps exchange words in place): read them directly.
        m_count = a.GetCount();
        if (!function && m_count > 0) {
            if (m_code == 10 || m_code == 47 || m_code == 92)
                m_ints = a.GetIntAddress(0);
            else if (m_code == 11)
                m_floats = a.GetFloatAddress(0);
        }
    }

    bool operator()(int32_t i, int32_t j) {
        if (m_function) {
            // The comparator is script code and may resize the array it orders: from then on the
            // indices the sort holds mean nothing, so it compares no more and the sort ends.
            if (m_stopped) return false;
            const bool answer = Call(m_a, i, m_a, j).ToBool();
            m_stopped = m_a.GetCount() != m_count;
            return answer && !m_stopped;
        }
        const bool inside = static_cast<uint32_t>(i) < static_cast<uint32_t>(m_count) &&
                            static_cast<uint32_t>(j) < static_cast<uint32_t>(m_count);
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

    // The comparator changed the array's length: the sort stops where it is.
    bool Stopped() const { return m_stopped; }

private:
    int32_t m_count = 0;
    bool m_stopped = false;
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
        : CDecision(a, function), m_b(b), m_message(message) {}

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

// A predicate is script code and may shrink the array: an index it no longer has is never read.
template <class Match>
int32_t FindForward(IVMArray& a, Match& match, int32_t start, int32_t end) {
    if (end > a.GetCount()) end = a.GetCount();
    if (start < 0) start = 0;
    for (int32_t i = start; i < end && i < a.GetCount(); ++i)
        if (match(i)) return i;
    return -1;
}

template <class Match>
int32_t FindBackward(IVMArray& a, Match& match, int32_t first, int32_t last) {
    if (last >= a.GetCount()) last = a.GetCount() - 1;
    if (first < 0) first = 0;
    for (int32_t i = last; i >= first; --i)
        if (i < a.GetCount() && match(i)) return i;
    return -1;
}

// ---- removals

bool RemoveAllIf(IVMArray& a, CMatch& match) {
    int32_t i = FindForward(a, match, 0, a.GetCount());
    if (i < 0) return false;
    for (;;) {
        a.Erase(i);
        if (a.GetCount() == 0) break;
        // The elements after the erased one have moved down to i.
        i = FindForward(a, match, i, a.GetCount());
        if (i < 0) break;
    }
    return true;
}

void KeepIf(IVMArray& a, CMatch& match) {
    for (int32_t i = 0; i < a.GetCount(); ++i) {
        int32_t n = FindForward(a, match, i, a.GetCount());
        if (n < 0) n = a.GetCount();
        for (int32_t k = i; k < n; ++k) a.Erase(i);
    }
}

int32_t CountIf(IVMArray& a, CMatch& match) {
    int32_t found = -1, count = 0;
    while (a.GetCount() != 0) {
        found = FindForward(a, match, found + 1, a.GetCount());
        if (found < 0) break;
        ++count;
    }
    return count;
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

void RemoveDuplicates(IVMArray& a) {
    const int32_t code = a.GetElementCode();
    if (!CPair::Supports(code)) {
        ShowError(kCannotCompare, code);
        return;
    }
    // The values are read once; list and array then shrink together.
    struct SValue {
        int32_t i = 0;
        float f = 0.0f;
        std::string text;
        bool operator==(const SValue&) const = default;
    };
    std::vector<SValue> values(static_cast<size_t>(a.GetCount()));
    for (int32_t k = 0; k < a.GetCount(); ++k) {
        SValue& v = values[static_cast<size_t>(k)];
        if (IsIntCode(code))
            v.i = ReadInt(a, k);
        else if (code == 11)
            v.f = ReadFloat(a, k);  // floats compare with =: NaNs all stay
        else if (code == 12)
            v.text = ReadText(a, k);
        else
            v.i = ReadBool(a, k) ? 1 : 0;
    }
    for (size_t first = 0; first < values.size(); ++first) {
        for (size_t i = first + 1; i < values.size();) {
            if (values[i] == values[first]) {
                values.erase(values.begin() + static_cast<std::ptrdiff_t>(i));
                a.Erase(static_cast<int32_t>(i));
            } else {
                ++i;
            }
        }
    }
}

void RemoveDuplicatesBy(IVMArray& a, const CHLLArg& equal) {
    CPair pair(a, a, &equal);
    for (int32_t first = 0; first < a.GetCount(); ++first) {
        for (int32_t i = first + 1; i < a.GetCount();) {
            if (pair(first, i))
                a.Erase(i);
            else
                ++i;
        }
    }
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

// A key function is script code and may resize the array: the search then ends where it is
// (found nothing), as the halves it kept no longer hold.
int32_t LowerBound(IVMArray& a, CThreeWay& compare, bool upper) {
    const int32_t count = a.GetCount();
    int32_t lo = 0, hi = count;
    while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        const int32_t c = compare(mid);
        if (a.GetCount() != count) break;
        if (upper ? c <= 0 : c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

int32_t BinarySearch(IVMArray& a, CThreeWay& compare) {
    const int32_t count = a.GetCount();
    int32_t lo = 0, hi = count;
    while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        const int32_t c = compare(mid);
        if (a.GetCount() != count) return -1;
        if (c == 0) return mid;
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return -1;
}

// ---- comparisons, minimum and maximum

bool EqualsArray(IVMArray& a, IVMArray& b, const CHLLArg* equal) {
    if (a.GetCount() != b.GetCount()) return false;
    CPair pair(a, b, equal);
    for (int32_t i = 0; i < a.GetCount(); ++i) {
        // The equality function may resize either array.
        if (a.GetCount() != b.GetCount() || !pair(i, i)) return false;
    }
    return true;
}

int32_t BestIndex(IVMArray& a, COrder& less, bool maximum) {
    int32_t best = 0;
    for (int32_t i = 1; i < a.GetCount(); ++i) {
        if (less(i, best) != maximum) best = i;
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
        result.InitBool(a.Erase(FindForward(a, match, 0, count)));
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
        result.InitBool(RemoveAllIf(a, match));
        return true;
    }
    case kKeepIf: {
        CMatch match(a, nullptr, &c.Arg(1));
        KeepIf(a, match);
        c.ResultSelf();
        return true;
    }
    case kCountIf: {
        CMatch match(a, nullptr, &c.Arg(1));
        result.InitInt(CountIf(a, match));
        return true;
    }
    case kAllSatisfy: {
        CMatch match(a, nullptr, &c.Arg(1));
        const int32_t matched = CountIf(a, match);  // before the count: the predicate may change it
        result.InitBool(matched == a.GetCount());
        return true;
    }
    case kAnySatisfies:
    case kAnySatisfiesB: {
        CMatch match(a, nullptr, &c.Arg(1));
        result.InitBool(FindForward(a, match, 0, count) >= 0);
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
        const int32_t found = FindForward(a, match, 0, count);
        if (function == kContainsValue)
            result.InitBool(found >= 0);
        else
            result.InitInt(found);
        return true;
    }
    case kLastIndexOfValue: {
        CMatch match(a, &c.Arg(1), nullptr);
        result.InitInt(FindBackward(a, match, 0, count));
        return true;
    }
    case kIndexOfValueIn: {
        CMatch match(a, &c.Arg(3), nullptr);
        result.InitInt(FindForward(a, match, c.Int(1), c.Int(2)));
        return true;
    }
    case kLastIndexOfValueIn: {
        CMatch match(a, &c.Arg(3), nullptr);
        result.InitInt(FindBackward(a, match, c.Int(1), c.Int(2)));
        return true;
    }
    case kIndexOfIf: {
        CMatch match(a, nullptr, &c.Arg(1));
        result.InitInt(FindForward(a, match, 0, count));
        return true;
    }
    case kLastIndexOfIf: {
        CMatch match(a, nullptr, &c.Arg(1));
        result.InitInt(FindBackward(a, match, 0, count));
        return true;
    }
    case kIndexOfIfIn: {
        CMatch match(a, nullptr, &c.Arg(3));
        result.InitInt(FindForward(a, match, c.Int(1), c.Int(2)));
        return true;
    }
    case kLastIndexOfIfIn: {
        CMatch match(a, nullptr, &c.Arg(3));
        result.InitInt(FindBackward(a, match, c.Int(1), c.Int(2)));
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
            result.InitInt(BinarySearch(a, compare));
        else
            result.InitInt(LowerBound(a, compare, function == kUpperBoundValue || function == kUpperBoundBy));
        return true;
    }
    case kSelectIf: {
        CMatch match(a, nullptr, &c.Arg(1));
        std::vector<int32_t> indices;
        for (int32_t i = 0; i < count; ++i)
            if (match(i)) indices.push_back(i);
        result.InitArraySelection(a.GetPageNumber(), indices);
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
        ElementRef(result, a, FindForward(a, match, 0, count));
        return true;
    }
    case kRefLastIf:
    case kRefLastIfB: {
        CMatch match(a, nullptr, &c.Arg(1));
        ElementRef(result, a, FindBackward(a, match, 0, count));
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
        ElementRef(result, a, BestIndex(a, less, maximum));
        return true;
    }
    default: return false;
    }
    // A second array argument that names no array page.
    result.InitInvalid();
    return true;
}

}  // namespace arraylib
