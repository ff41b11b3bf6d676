// The Array library's functions that look at element values: finds, counts, removals by value or
// condition, sorts, binary searches, comparisons, duplicates, minimum and maximum. Each works
// with a decision made once per call, either by element type or by a script function argument.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/thread/fatalend.h"
#include "libraries/array/arraylib.h"
#include "libraries/array/functions.h"

namespace arraylib {

namespace {

constexpr const char* kCannotSort = "配列ソート出来ない型【 %d 】です";
constexpr const char* kCannotSearch = "配列検索出来ない型【 %d 】です";
constexpr const char* kCannotCompare = "配列比較出来ない型【 %d 】です";

bool IsIntCode(int32_t code) { return code == 10 || code == 92; }

// The native loops below run for seconds on arrays near their bound, while the machine's own loop
// (which takes an end another thread handed over) waits for them: they look themselves, every
// 2^16 steps (comparisons, elements).
class CEndWatch {
public:
    void Step() {
        if (++m_steps < kEvery) return;
        m_steps = 0;
        if (fatalend::EndWaiting()) fatalend::EndIfHandedOver();
    }

private:
    static constexpr uint32_t kEvery = 1u << 16;
    uint32_t m_steps = 0;
};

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
    // Erase(i) n times (EraseRun).
    bool EraseRun(int32_t i, int32_t n) {
        const int32_t type = m_a.GetElementType().GetCode();
        if (type != vormelvm::kTypeInt && type != vormelvm::kTypeFloat && type != vormelvm::kTypeString &&
            type != vormelvm::kTypeBool && type != vormelvm::kTypeEnum) {
            for (int32_t k = 0; k < n; ++k)
                if (!Erase(i)) return false;
            return true;
        }
        if (m_stopped || arraylib::EraseRun(m_a, i, n) != n) return false;
        m_count -= n;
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

    bool ByFunction() const { return m_function != nullptr; }
    // The float elements' block, when the order reads floats directly.
    const float* Floats() const { return m_floats; }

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
        if (n > i && !match.EraseRun(i, n - i)) return;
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

// Puts the elements in the listed order (order[p]: the index of the element that goes to p, a
// permutation): each swap puts one element where it belongs. Linear.
// With `lo`, the same on the elements from lo on, the order's indexes counted from lo.
void Arrange(IVMArray& a, const std::vector<int32_t>& order, int32_t lo = 0) {
    const auto n = order.size();
    std::vector<int32_t> at(n), where(n);  // the element at a position, the position of an element
    for (size_t i = 0; i < n; ++i) at[i] = where[i] = static_cast<int32_t>(i);
    for (size_t p = 0; p < n; ++p) {
        const int32_t wanted = order[p];
        const int32_t q = where[static_cast<size_t>(wanted)];
        if (static_cast<size_t>(q) == p) continue;
        a.Swap(lo + static_cast<int32_t>(p), lo + q);
        const int32_t displaced = at[p];
        at[p] = wanted;
        at[static_cast<size_t>(q)] = displaced;
        where[static_cast<size_t>(wanted)] = static_cast<int32_t>(p);
        where[static_cast<size_t>(displaced)] = q;
    }
}

// The array becomes its kept elements (ascending indexes) in their order, and the others are
// released in the order `released` lists, as erasing them one by one in that order would: the
// number of the page released last is the next one handed out, so the order is part of what a
// script sees. The released elements go after the kept ones, the first to be released last, and
// one resize cuts them off from the end. Linear, where erasing each would move every element
// after it.
void KeepReleasingInOrder(IVMArray& a, const std::vector<int32_t>& kept, const std::vector<int32_t>& released) {
    // Elements whose release may run script (a reference to a struct) are erased one by one, as
    // that script would otherwise see the array in another state: each at its place then, the
    // erased ones before it counted in a Fenwick tree.
    const int32_t type = a.GetElementType().GetCode();
    if (type != vormelvm::kTypeInt && type != vormelvm::kTypeFloat && type != vormelvm::kTypeString &&
        type != vormelvm::kTypeBool && type != vormelvm::kTypeEnum) {
        const auto n = static_cast<int32_t>(kept.size() + released.size());
        std::vector<int32_t> tree(static_cast<size_t>(n) + 1);
        for (const int32_t i : released) {
            int32_t before = 0;
            for (int32_t k = i; k > 0; k -= k & -k) before += tree[static_cast<size_t>(k)];
            const int32_t left = a.GetCount() - 1;
            // A release that changed the array leaves it as its script made it.
            if (!a.Erase(i - before) || a.GetCount() != left) return;
            for (int32_t k = i + 1; k <= n; k += k & -k) ++tree[static_cast<size_t>(k)];
        }
        return;
    }
    std::vector<int32_t> order(kept);
    order.insert(order.end(), released.rbegin(), released.rend());
    Arrange(a, order);
    if (static_cast<int32_t>(kept.size()) < a.GetCount()) a.Resize(static_cast<int32_t>(kept.size()));
}

// Keeps the elements whose group is their own index and releases the others, group by group in
// the order of the groups' first elements and by position within a group: what erasing, for each
// kept element in order, every later element of its group would do. group[i] <= i.
void KeepFirstOfEachGroup(IVMArray& a, const std::vector<int32_t>& group) {
    std::vector<int32_t> kept, released;
    for (size_t i = 0; i < group.size(); ++i) {
        if (group[i] == static_cast<int32_t>(i))
            kept.push_back(group[i]);
        else
            released.push_back(static_cast<int32_t>(i));
    }
    std::stable_sort(released.begin(), released.end(), [&](int32_t x, int32_t y) {
        return group[static_cast<size_t>(x)] < group[static_cast<size_t>(y)];
    });
    KeepReleasingInOrder(a, kept, released);
}

// Element values read once each for a decision by type (the key of element i), with a failed
// read reported once for the element rather than once per comparison; it counts as 0, false, 0.0
// or the empty text, as in a comparison. A value that equals nothing (a float NaN) has no key.
struct SKeys {
    std::vector<int32_t> ints;
    std::vector<float> floats;
    std::vector<const char*> texts;
    int32_t code = 0;  // 10 (ints, bools as 0 or 1), 11 or 12
};

// Reads the keys of a's elements by the element code `code`, as the pair test reads them.
SKeys ReadKeys(IVMArray& a, int32_t code) {
    SKeys keys;
    const int32_t count = a.GetCount();
    if (code == 11) {
        keys.code = 11;
        keys.floats.resize(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) {
            const float* word = a.GetFloatAddress(i);
            keys.floats[static_cast<size_t>(i)] = word ? *word : ReadFloat(a, i);
        }
    } else if (code == 12) {
        keys.code = 12;
        keys.texts.resize(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) {
            IString* text = a.GetString(i);
            const char* chars = text ? text->GetString() : nullptr;
            keys.texts[static_cast<size_t>(i)] = chars ? chars : ReadText(a, i);
        }
    } else {
        keys.code = 10;
        keys.ints.resize(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) {
            const int32_t* word = a.GetIntAddress(i);
            const int32_t value = word ? *word : (code == 47 ? ReadBool(a, i) : ReadInt(a, i));
            keys.ints[static_cast<size_t>(i)] = code == 47 ? (value != 0) : value;
        }
    }
    return keys;
}

// For each element of `sought` in order, the first element of `pool` equal to it that no earlier
// one took: the indexes taken, in the order they were taken (what removing each first match one
// by one removes). The pool's indexes are sorted by value once, each run of equal values handing
// out its indexes in order; every sought value is one binary search.
template <class Less, class Equal>
std::vector<int32_t> FirstMatches(int32_t poolCount, int32_t soughtCount, Less less, Equal equal,
                                  const std::function<bool(int32_t)>& poolMatches,
                                  const std::function<bool(int32_t)>& soughtMatches) {
    std::vector<int32_t> sorted;
    sorted.reserve(static_cast<size_t>(poolCount));
    for (int32_t i = 0; i < poolCount; ++i)
        if (poolMatches(i)) sorted.push_back(i);
    CEndWatch watch;
    std::stable_sort(sorted.begin(), sorted.end(), [&](int32_t x, int32_t y) {
        watch.Step();
        return less(x, y, false);
    });
    // next[r]: the next index to hand out of the run that starts at position r.
    std::vector<int32_t> next(sorted.size());
    for (size_t r = 0; r < sorted.size(); ++r) next[r] = static_cast<int32_t>(r);
    std::vector<int32_t> taken;
    for (int32_t j = 0; j < soughtCount; ++j) {
        watch.Step();
        if (!soughtMatches(j)) continue;
        const auto run =
            std::partition_point(sorted.begin(), sorted.end(), [&](int32_t x) { return less(x, j, true); });
        if (run == sorted.end() || !equal(*run, j)) continue;
        const auto r = static_cast<size_t>(run - sorted.begin());
        const auto at = static_cast<size_t>(next[r]);
        if (at >= sorted.size() || !equal(sorted[at], j)) continue;  // the run is used up
        taken.push_back(sorted[at]);
        ++next[r];
    }
    return taken;
}

// RemoveEachOf of an array with itself: the j-th element sought is the j-th of the array as the
// erasures have left it, and the count it is sought up to shrinks with each erasure. `id` numbers
// the values (-1: a value that equals nothing). The first element of a value still there is always
// the first of its value not yet erased, and a Fenwick tree over the elements still there finds
// the j-th of them: O(n log n).
std::vector<int32_t> FirstMatchesOfItself(const std::vector<int32_t>& id, int32_t values) {
    const auto n = static_cast<int32_t>(id.size());
    std::vector<int32_t> start(static_cast<size_t>(values) + 1), byValue(id.size());
    for (const int32_t v : id)
        if (v >= 0) ++start[static_cast<size_t>(v) + 1];
    for (size_t v = 0; v < static_cast<size_t>(values); ++v) start[v + 1] += start[v];
    std::vector<int32_t> next(start.begin(), start.end() - 1);  // each value's first not erased
    for (int32_t i = 0; i < n; ++i)
        if (id[static_cast<size_t>(i)] >= 0)
            byValue[static_cast<size_t>(next[static_cast<size_t>(id[static_cast<size_t>(i)])]++)] = i;
    std::copy(start.begin(), start.end() - 1, next.begin());
    std::vector<int32_t> tree(static_cast<size_t>(n) + 1);  // counts of elements still there
    for (int32_t i = 1; i <= n; ++i) {
        tree[static_cast<size_t>(i)] += 1;
        if (const int32_t up = i + (i & -i); up <= n) tree[static_cast<size_t>(up)] += tree[static_cast<size_t>(i)];
    }
    int32_t top = 1;
    while (top * 2 <= n) top *= 2;
    std::vector<int32_t> taken;
    CEndWatch watch;
    for (int32_t j = 0, left = n; j < left; ++j) {
        watch.Step();
        // The element with j elements still there before it.
        int32_t at = 0, rest = j;
        for (int32_t step = top; step > 0; step /= 2) {
            if (at + step <= n && tree[static_cast<size_t>(at + step)] <= rest) {
                at += step;
                rest -= tree[static_cast<size_t>(at)];
            }
        }
        const int32_t v = id[static_cast<size_t>(at)];
        if (v < 0) continue;
        const int32_t erased = byValue[static_cast<size_t>(next[static_cast<size_t>(v)]++)];
        taken.push_back(erased);
        --left;
        for (int32_t k = erased + 1; k <= n; k += k & -k) tree[static_cast<size_t>(k)] -= 1;
    }
    return taken;
}

// Numbers the values of `count` elements (-1 for one that equals nothing), equal values alike.
template <class Less, class Equal, class Valid>
std::vector<int32_t> ValueIds(int32_t count, Less less, Equal equal, Valid valid, int32_t& values) {
    std::vector<int32_t> order;
    for (int32_t i = 0; i < count; ++i)
        if (valid(i)) order.push_back(i);
    CEndWatch watch;
    std::stable_sort(order.begin(), order.end(), [&](int32_t x, int32_t y) {
        watch.Step();
        return less(x, y);
    });
    std::vector<int32_t> id(static_cast<size_t>(count), -1);
    values = 0;
    for (size_t k = 0; k < order.size(); ++k) {
        if (k > 0 && !equal(order[k - 1], order[k])) ++values;
        id[static_cast<size_t>(order[k])] = values;
    }
    if (!order.empty()) ++values;
    return id;
}

bool RemoveEachOfItself(IVMArray& a, const SKeys& k) {
    const int32_t count = a.GetCount();
    int32_t values = 0;
    std::vector<int32_t> id;
    if (k.code == 11) {
        const auto key = [&](int32_t i) {
            const float f = k.floats[static_cast<size_t>(i)];
            return f == 0.0f ? 0.0f : f;
        };
        id = ValueIds(
            count, [&](int32_t x, int32_t y) { return key(x) < key(y); },
            [&](int32_t x, int32_t y) { return key(x) == key(y); },
            [&](int32_t i) { return !std::isnan(k.floats[static_cast<size_t>(i)]); }, values);
    } else if (k.code == 12) {
        const auto& t = k.texts;
        id = ValueIds(
            count,
            [&](int32_t x, int32_t y) { return std::strcmp(t[static_cast<size_t>(x)], t[static_cast<size_t>(y)]) < 0; },
            [&](int32_t x, int32_t y) {
                return std::strcmp(t[static_cast<size_t>(x)], t[static_cast<size_t>(y)]) == 0;
            },
            [](int32_t) { return true; }, values);
    } else {
        const auto& v = k.ints;
        id = ValueIds(
            count, [&](int32_t x, int32_t y) { return v[static_cast<size_t>(x)] < v[static_cast<size_t>(y)]; },
            [&](int32_t x, int32_t y) { return v[static_cast<size_t>(x)] == v[static_cast<size_t>(y)]; },
            [](int32_t) { return true; }, values);
    }
    const std::vector<int32_t> taken = FirstMatchesOfItself(id, values);
    if (taken.empty()) return false;
    std::vector<bool> gone(static_cast<size_t>(count));
    for (const int32_t i : taken) gone[static_cast<size_t>(i)] = true;
    std::vector<int32_t> kept;
    for (int32_t i = 0; i < count; ++i)
        if (!gone[static_cast<size_t>(i)]) kept.push_back(i);
    KeepReleasingInOrder(a, kept, taken);
    return true;
}

bool RemoveEachOf(IVMArray& a, IVMArray& b) {
    const int32_t code = a.GetElementCode();
    if (!CPair::Supports(code)) {
        ShowError(kCannotSearch, code);
        return false;
    }
    // Nothing is compared against an empty array, and nothing is sought in an empty list.
    if (a.GetCount() == 0 || b.GetCount() == 0) return false;
    const SKeys ka = ReadKeys(a, code);
    if (&a == &b) return RemoveEachOfItself(a, ka);
    const SKeys kb = ReadKeys(b, code);
    std::vector<int32_t> taken;
    const auto all = [](int32_t) { return true; };
    if (ka.code == 11) {
        // Floats compare with =: a NaN equals nothing, and -0 equals 0.
        const auto key = [](float f) { return f == 0.0f ? 0.0f : f; };
        taken = FirstMatches(
            a.GetCount(), b.GetCount(),
            [&](int32_t x, int32_t y, bool yInB) {
                return key(ka.floats[static_cast<size_t>(x)]) <
                       key((yInB ? kb.floats : ka.floats)[static_cast<size_t>(y)]);
            },
            [&](int32_t x, int32_t j) {
                return ka.floats[static_cast<size_t>(x)] == kb.floats[static_cast<size_t>(j)];
            },
            [&](int32_t i) { return !std::isnan(ka.floats[static_cast<size_t>(i)]); },
            [&](int32_t j) { return !std::isnan(kb.floats[static_cast<size_t>(j)]); });
    } else if (ka.code == 12) {
        taken = FirstMatches(
            a.GetCount(), b.GetCount(),
            [&](int32_t x, int32_t y, bool yInB) {
                return std::strcmp(ka.texts[static_cast<size_t>(x)],
                                   (yInB ? kb.texts : ka.texts)[static_cast<size_t>(y)]) < 0;
            },
            [&](int32_t x, int32_t j) {
                return std::strcmp(ka.texts[static_cast<size_t>(x)], kb.texts[static_cast<size_t>(j)]) == 0;
            },
            all, all);
    } else {
        taken = FirstMatches(
            a.GetCount(), b.GetCount(),
            [&](int32_t x, int32_t y, bool yInB) {
                return ka.ints[static_cast<size_t>(x)] < (yInB ? kb.ints : ka.ints)[static_cast<size_t>(y)];
            },
            [&](int32_t x, int32_t j) { return ka.ints[static_cast<size_t>(x)] == kb.ints[static_cast<size_t>(j)]; },
            all, all);
    }
    if (taken.empty()) return false;
    std::vector<bool> gone(static_cast<size_t>(a.GetCount()));
    for (const int32_t i : taken) gone[static_cast<size_t>(i)] = true;
    std::vector<int32_t> kept;
    for (int32_t i = 0; i < a.GetCount(); ++i)
        if (!gone[static_cast<size_t>(i)]) kept.push_back(i);
    KeepReleasingInOrder(a, kept, taken);
    return true;
}

// Each element's group: the index of the first element of its value (its own for a value that
// equals nothing). One pass over a map of the values seen.
template <class Value, class Read>
std::vector<int32_t> FirstOfEachValue(int32_t count, Read read) {
    std::unordered_map<Value, int32_t> first;
    std::vector<int32_t> group(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const std::optional<Value> v = read(i);
        group[static_cast<size_t>(i)] = v ? first.emplace(*v, i).first->second : i;
    }
    return group;
}

void RemoveDuplicates(IVMArray& a) {
    const int32_t code = a.GetElementCode();
    if (!CPair::Supports(code)) {
        ShowError(kCannotCompare, code);
        return;
    }
    const int32_t count = a.GetCount();
    std::vector<int32_t> group;
    if (IsIntCode(code) || code == 47) {
        group = FirstOfEachValue<int32_t>(count, [&](int32_t i) -> std::optional<int32_t> {
            return code == 47 ? (ReadBool(a, i) ? 1 : 0) : ReadInt(a, i);
        });
    } else if (code == 11) {
        // Floats compare with =: a NaN equals nothing (each stays), and 0 equals -0.
        group = FirstOfEachValue<float>(count, [&](int32_t i) -> std::optional<float> {
            const float f = ReadFloat(a, i);
            if (std::isnan(f)) return std::nullopt;
            return f == 0.0f ? 0.0f : f;
        });
    } else {
        // The texts stay put while nothing runs: the views into them hold for the pass.
        group = FirstOfEachValue<std::string_view>(
            count, [&](int32_t i) -> std::optional<std::string_view> { return std::string_view(ReadText(a, i)); });
    }
    KeepFirstOfEachGroup(a, group);
}

// For each element in order: a later element for which e(element, later) holds is a duplicate.
// The decisions are all made first (the same function calls as erasing each duplicate when found:
// every element that stays is compared with each later one not yet found a duplicate), then the
// duplicates go at once, each with the first kept element that found it. Calls are bounded by the
// kept elements times the count, as an equality function allows nothing better; the removal itself
// is linear. A function that changes the array leaves it as the script made it.
void RemoveDuplicatesBy(IVMArray& a, const CHLLArg& equal) {
    CPair pair(a, a, &equal);
    std::vector<int32_t> kept;
    std::vector<int32_t> group(static_cast<size_t>(pair.Count()));
    for (int32_t i = 0; i < pair.Count(); ++i) {
        group[static_cast<size_t>(i)] = i;
        for (size_t k = 0; k < kept.size(); ++k) {
            const bool duplicate = pair(kept[k], i);
            if (pair.Stopped()) return;
            if (!duplicate) continue;
            group[static_cast<size_t>(i)] = kept[k];
            break;
        }
        if (group[static_cast<size_t>(i)] == i) kept.push_back(i);
    }
    KeepFirstOfEachGroup(a, group);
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

// The by-type sorts give exactly the order of the insertion sort above, in O(n log n).
// Ascending, an element moves left past the elements strictly greater than it; a NaN is neither
// less nor greater than anything, so NaNs stay where they are and the runs between them are each
// sorted, stably. Descending, an element moves left past every element it is not less than: equals
// end reversed, a NaN walks to the front when its turn comes, and a later element walks past it
// when it is at least the largest value (not NaN) that came before that NaN. So every element has
// a key, its value or for a NaN that largest value (-inf when none), and the order is by key,
// descending, the later element first among equal keys. Each element is read once; a failed read
// is reported once for the element and the element counts as 0, 0.0 or the empty text, as it
// would in every comparison. An unsupported type is reported once: ascending leaves the order as
// it was, descending reverses it (every element walks to the front).
void SortByType(IVMArray& a, bool descending) {
    const int32_t count = a.GetCount();
    if (count < 2) return;
    const int32_t code = a.GetElementCode();
    const auto n = static_cast<size_t>(count);
    if (code == 10 || code == 47 || code == 92) {
        int32_t* words = a.GetIntAddress(0);
        if (words && a.GetIntAddress(count - 1) == words + (count - 1)) {
            // Equal ints are the same word: any sort gives the stable sort's words.
            CEndWatch watch;
            if (descending)
                std::sort(words, words + n, [&](int32_t x, int32_t y) {
                    watch.Step();
                    return x > y;
                });
            else
                std::sort(words, words + n, [&](int32_t x, int32_t y) {
                    watch.Step();
                    return x < y;
                });
            return;
        }
    } else if (code == 11) {
        float* words = a.GetFloatAddress(0);
        if (words && a.GetFloatAddress(count - 1) == words + (count - 1)) {
            CEndWatch watch;
            if (!descending) {
                for (size_t start = 0; start < n;) {
                    size_t end = start;
                    while (end < n && !std::isnan(words[end])) ++end;
                    std::stable_sort(words + start, words + end, [&](float x, float y) {
                        watch.Step();
                        return x < y;
                    });
                    start = end + 1;
                }
                return;
            }
            struct SKeyed {
                float key;
                int32_t index;
            };
            std::vector<SKeyed> keyed(n);
            float largest = -std::numeric_limits<float>::infinity();
            for (size_t i = 0; i < n; ++i) {
                const float f = words[i];
                if (!std::isnan(f) && f > largest) largest = f;
                keyed[i] = {std::isnan(f) ? largest : f, static_cast<int32_t>(i)};
            }
            std::sort(keyed.begin(), keyed.end(), [&](const SKeyed& x, const SKeyed& y) {
                watch.Step();
                return x.key > y.key || (!(y.key > x.key) && x.index > y.index);
            });
            std::vector<float> sorted(n);
            for (size_t p = 0; p < n; ++p) sorted[p] = words[static_cast<size_t>(keyed[p].index)];
            std::copy(sorted.begin(), sorted.end(), words);
            return;
        }
    } else if (code != 12) {
        ShowError(kCannotSort, code);
        if (descending)
            for (int32_t i = 0, j = count - 1; i < j; ++i, --j) a.Swap(i, j);
        return;
    }
    // Elements not in one block of words (strings, and elements read one by one): the order is
    // worked out on the values and the elements are then moved into it.
    const SKeys keys = ReadKeys(a, code == 47 ? 10 : code);  // the order reads bools as ints
    CEndWatch watch;
    std::vector<int32_t> order(n);
    for (size_t i = 0; i < n; ++i) order[i] = static_cast<int32_t>(descending ? n - 1 - i : i);
    if (keys.code == 12) {
        const auto& t = keys.texts;
        std::stable_sort(order.begin(), order.end(), [&](int32_t x, int32_t y) {
            watch.Step();
            const int c = std::strcmp(t[static_cast<size_t>(x)], t[static_cast<size_t>(y)]);
            return descending ? c > 0 : c < 0;
        });
    } else if (keys.code == 11) {
        // Read one by one (not in a block): the keys as above, on the values read.
        std::vector<float> key(keys.floats);
        float largest = -std::numeric_limits<float>::infinity();
        std::vector<bool> nan(n);
        for (size_t i = 0; i < n; ++i) {
            const float f = keys.floats[i];
            nan[i] = std::isnan(f);
            if (!nan[i] && f > largest) largest = f;
            if (nan[i]) key[i] = largest;
        }
        if (descending) {
            std::stable_sort(order.begin(), order.end(), [&](int32_t x, int32_t y) {
                return key[static_cast<size_t>(x)] > key[static_cast<size_t>(y)];
            });
        } else {
            for (size_t start = 0; start < n;) {
                size_t end = start;
                while (end < n && !nan[end]) ++end;
                std::stable_sort(order.begin() + static_cast<std::ptrdiff_t>(start),
                                 order.begin() + static_cast<std::ptrdiff_t>(end), [&](int32_t x, int32_t y) {
                                     return keys.floats[static_cast<size_t>(x)] < keys.floats[static_cast<size_t>(y)];
                                 });
                start = end + 1;
            }
        }
    } else {
        const auto& v = keys.ints;
        std::stable_sort(order.begin(), order.end(), [&](int32_t x, int32_t y) {
            return descending ? v[static_cast<size_t>(x)] > v[static_cast<size_t>(y)]
                              : v[static_cast<size_t>(x)] < v[static_cast<size_t>(y)];
        });
    }
    Arrange(a, order);
}

// The quick sort: Hoare partitioning around the middle element, the pivot followed through the
// swaps. The scans are kept inside the range and every pass leaves two non-empty parts, so a
// comparator that is not a strict order (true for equal elements, or inconsistent) still ends
// without leaving the array; for a strict order neither guard ever changes what the scans do. The
// smaller part is sorted first and the larger one continued in the loop.
//
// A middle pivot has orders that make every pass split off one element (quadratic: minutes at a
// few hundred thousand elements). Past a depth of twice the log of the count, the range left is
// finished by replaying the same passes on keys (CReplay): the same swaps, so the same order,
// equal elements, NaNs and ±0 included, in O(n log n) in all.

// Keys of a range's elements as the order sees them: element x is less than the pivot's value v
// when high[x] < v, and v is less than x when low[x] > v. A key that is not a NaN has high = low;
// a NaN has the largest high and the smallest low, as it is less and greater than nothing.
struct SQuickKeys {
    std::vector<int64_t> high, low;
};

constexpr int64_t kNaNHigh = std::numeric_limits<int64_t>::max();
constexpr int64_t kNaNLow = std::numeric_limits<int64_t>::min();

// Floats in their order as integers, -0 as 0.
int64_t FloatKey(float f) {
    const uint32_t bits = std::bit_cast<uint32_t>(f);
    const int64_t magnitude = bits & 0x7fffffffu;
    return (bits & 0x80000000u) ? -magnitude : magnitude;
}

// The order's keys for lo to end: the float values, or ranks found by a merge sort through the
// order itself (equal ranks for elements neither of which is less). Empty when the order stopped.
SQuickKeys QuickKeys(COrder& less, CEndWatch& watch, int32_t lo, int32_t end) {
    const auto m = static_cast<size_t>(end - lo);
    SQuickKeys keys;
    keys.high.resize(m);
    keys.low.resize(m);
    if (const float* f = less.Floats()) {
        for (size_t k = 0; k < m; ++k) {
            const float x = f[static_cast<size_t>(lo) + k];
            keys.high[k] = std::isnan(x) ? kNaNHigh : FloatKey(x);
            keys.low[k] = std::isnan(x) ? kNaNLow : FloatKey(x);
        }
        return keys;
    }
    // Bottom-up merge sort: stays inside its buffers whatever the order answers.
    std::vector<int32_t> order(m), merged(m);
    for (size_t k = 0; k < m; ++k) order[k] = lo + static_cast<int32_t>(k);
    for (size_t width = 1; width < m; width *= 2) {
        for (size_t left = 0; left < m; left += 2 * width) {
            const size_t mid = std::min(left + width, m), right = std::min(left + 2 * width, m);
            size_t x = left, y = mid, out = left;
            while (x < mid && y < right) {
                watch.Step();
                const bool takeRight = less(order[y], order[x]);
                if (less.Stopped()) return {};
                merged[out++] = takeRight ? order[y++] : order[x++];
            }
            while (x < mid) merged[out++] = order[x++];
            while (y < right) merged[out++] = order[y++];
        }
        order.swap(merged);
    }
    int64_t rank = 0;
    for (size_t k = 0; k < m; ++k) {
        watch.Step();
        if (k > 0 && less(order[k - 1], order[k])) ++rank;
        if (less.Stopped()) return {};
        keys.high[static_cast<size_t>(order[k] - lo)] = keys.low[static_cast<size_t>(order[k] - lo)] = rank;
    }
    return keys;
}

// The quick sort's passes on keys. A tree over the range keeps the largest high and the smallest
// low key of each span, so a scan jumps to the element it stops at in O(log d), d the distance
// it moves. A pass of s swaps costs O((s + 1) log), with s at most the smaller part's size, so
// the whole sort costs O(n log n), the orders that split one element off at a time included.
template <class Ops>
class CReplay {
public:
    CReplay(Ops& ops, CEndWatch& watch, int32_t lo, SQuickKeys keys) : m_ops(ops), m_watch(watch), m_lo(lo) {
        const size_t m = keys.high.size();
        m_size = 1;
        while (m_size < m) m_size *= 2;
        // Padding never stops a scan; the scans' own limits keep them inside the range anyway.
        m_high.assign(2 * m_size, kNaNLow);
        m_low.assign(2 * m_size, kNaNHigh);
        std::copy(keys.high.begin(), keys.high.end(), m_high.begin() + static_cast<std::ptrdiff_t>(m_size));
        std::copy(keys.low.begin(), keys.low.end(), m_low.begin() + static_cast<std::ptrdiff_t>(m_size));
        for (size_t node = m_size - 1; node >= 1; --node) {
            m_high[node] = std::max(m_high[2 * node], m_high[2 * node + 1]);
            m_low[node] = std::min(m_low[2 * node], m_low[2 * node + 1]);
        }
    }

    void Sort(int32_t lo, int32_t end) {
        while (end - lo > 1) {
            int32_t p = lo + (end - lo) / 2;
            const int64_t v = High(p);
            const bool nanPivot = v != Low(p);  // compares less and greater than nothing: no scan moves
            int32_t i = lo, j = end - 1;
            for (;;) {
                m_watch.Step();
                if (!nanPivot) {
                    if (i < end - 1) i = FirstNotBelow(i, end - 1, v);
                    if (j > lo) j = LastNotAbove(j, lo, v);
                }
                if (i >= j) break;
                Swap(i, j);
                if (p == i)
                    p = j;
                else if (p == j)
                    p = i;
                ++i;
                --j;
                if (i > j) break;
            }
            if (i <= lo) i = lo + 1;
            if (i - lo < end - i) {
                Sort(lo, i);
                lo = i;
            } else {
                Sort(i, end);
                end = i;
            }
        }
    }

private:
    size_t Leaf(int32_t x) const { return m_size + static_cast<size_t>(x - m_lo); }
    int64_t High(int32_t x) const { return m_high[Leaf(x)]; }
    int64_t Low(int32_t x) const { return m_low[Leaf(x)]; }
    // False when the span's keys stay as they were: nothing above it changes either.
    bool Update(size_t node) {
        const int64_t high = std::max(m_high[2 * node], m_high[2 * node + 1]);
        const int64_t low = std::min(m_low[2 * node], m_low[2 * node + 1]);
        if (high == m_high[node] && low == m_low[node]) return false;
        m_high[node] = high;
        m_low[node] = low;
        return true;
    }
    void Swap(int32_t i, int32_t j) {
        m_ops.Swap(i, j);
        const size_t x = Leaf(i), y = Leaf(j);
        std::swap(m_high[x], m_high[y]);
        std::swap(m_low[x], m_low[y]);
        for (size_t node = x / 2; node >= 1 && Update(node); node /= 2) {
        }
        for (size_t node = y / 2; node >= 1 && Update(node); node /= 2) {
        }
    }
    // The first position from `from` on, before `limit`, whose element is not less than v: where
    // `while (i < limit && less(i, p)) ++i` stops.
    int32_t FirstNotBelow(int32_t from, int32_t limit, int64_t v) const {
        size_t node = Leaf(from);
        if (m_high[node] >= v) return from;
        const size_t last = Leaf(limit);  // the leaf of the limit: nothing there or past it is looked at
        size_t span = 1;                  // leaves under node
        for (;;) {
            if (node % 2 == 0) {
                if ((node + 1) * span >= last) return limit;
                if (m_high[node + 1] >= v) {
                    ++node;
                    break;
                }
            }
            node /= 2;
            span *= 2;
            if (node <= 1) return limit;
        }
        while (node < m_size) {
            node *= 2;
            if (m_high[node] < v) ++node;
        }
        return std::min(limit, m_lo + static_cast<int32_t>(node - m_size));
    }
    // The last position from `from` down, after `limit`, whose element v is not less than: where
    // `while (j > limit && less(p, j)) --j` stops.
    int32_t LastNotAbove(int32_t from, int32_t limit, int64_t v) const {
        size_t node = Leaf(from);
        if (m_low[node] <= v) return from;
        const size_t first = Leaf(limit);
        size_t span = 1;
        for (;;) {
            if (node % 2 == 1) {
                if (node * span - 1 <= first) return limit;
                if (m_low[node - 1] <= v) {
                    --node;
                    break;
                }
            }
            node /= 2;
            span *= 2;
            if (node <= 1) return limit;
        }
        while (node < m_size) {
            node = 2 * node + 1;
            if (m_low[node] > v) --node;
        }
        return std::max(limit, m_lo + static_cast<int32_t>(node - m_size));
    }

    Ops& m_ops;
    CEndWatch& m_watch;
    int32_t m_lo;
    size_t m_size = 1;
    std::vector<int64_t> m_high, m_low;
};

// The range's passes on keys: when no two keys are equal and none is a NaN, the passes leave the
// range in the keys' order, which is put in place at once.
template <class Ops>
void ReplayQuickSort(Ops& ops, IVMArray& a, COrder& less, CEndWatch& watch, int32_t lo, int32_t end) {
    SQuickKeys keys = QuickKeys(less, watch, lo, end);
    if (keys.high.empty()) return;
    std::vector<int32_t> order(keys.high.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int32_t x, int32_t y) {
        watch.Step();
        return keys.high[static_cast<size_t>(x)] < keys.high[static_cast<size_t>(y)];
    });
    bool distinct = true;
    for (size_t k = 0; k < order.size() && distinct; ++k) {
        const auto x = static_cast<size_t>(order[k]);
        distinct =
            keys.high[x] == keys.low[x] && (k == 0 || keys.high[static_cast<size_t>(order[k - 1])] != keys.high[x]);
    }
    if (distinct) {
        Arrange(a, order, lo);
        return;
    }
    CReplay<Ops>(ops, watch, lo, std::move(keys)).Sort(lo, end);
}

// The element operations of the passes: through the order and the array's swaps, or on a block of
// floats directly (the same comparisons, without a call each).
struct SOrderOps {
    IVMArray& a;
    COrder& less;
    bool Less(int32_t i, int32_t j) { return less(i, j); }
    void Swap(int32_t i, int32_t j) { a.Swap(i, j); }
};
struct SFloatOps {
    float* f;
    bool Less(int32_t i, int32_t j) const { return f[i] < f[j]; }
    void Swap(int32_t i, int32_t j) { std::swap(f[i], f[j]); }
};

template <class Ops>
void QuickSortRange(Ops& ops, IVMArray& a, COrder& less, CEndWatch& watch, int32_t lo, int32_t end, int32_t depth) {
    while (end - lo > 1 && !less.Stopped()) {
        if (depth-- == 0) {
            ReplayQuickSort(ops, a, less, watch, lo, end);
            return;
        }
        int32_t p = lo + (end - lo) / 2;
        int32_t i = lo, j = end - 1;
        for (;;) {
            while (i < end - 1 && ops.Less(i, p)) {
                watch.Step();
                ++i;
            }
            while (j > lo && ops.Less(p, j)) {
                watch.Step();
                --j;
            }
            watch.Step();
            if (less.Stopped()) return;
            if (i >= j) break;
            ops.Swap(i, j);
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
            QuickSortRange(ops, a, less, watch, lo, i, depth);
            lo = i;
        } else {
            QuickSortRange(ops, a, less, watch, i, end, depth);
            end = i;
        }
    }
}

void QuickSort(IVMArray& a, COrder& less) {
    const int32_t count = a.GetCount();
    if (count < 2) return;
    CEndWatch watch;
    const int32_t code = a.GetElementCode();
    if (!less.ByFunction() && (code == 10 || code == 47 || code == 92)) {
        int32_t* words = a.GetIntAddress(0);
        if (words && a.GetIntAddress(count - 1) == words + (count - 1)) {
            // Equal ints are the same word: any sort gives the quick sort's words.
            std::sort(words, words + count, [&](int32_t x, int32_t y) {
                watch.Step();
                return x < y;
            });
            return;
        }
    }
    int32_t depth = 0;
    for (int32_t n = count; n > 1; n /= 2) depth += 2;
    if (float* f = less.Floats() ? a.GetFloatAddress(0) : nullptr) {
        SFloatOps ops{f};
        QuickSortRange(ops, a, less, watch, 0, count, depth);
        return;
    }
    SOrderOps ops{a, less};
    QuickSortRange(ops, a, less, watch, 0, count, depth);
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
    case kSortByFunction: {
        COrder less(a, &c.Arg(1));
        InsertionSort(a, less, false);
        c.ResultSelf();
        return true;
    }
    case kSortAscendingB:
    case kSortAscending:
    case kSortDescending:
        SortByType(a, function == kSortDescending);
        c.ResultSelf();
        return true;
    case kQuickSortAscending:
    case kQuickSortByFunction: {
        COrder less(a, function == kQuickSortByFunction ? &c.Arg(1) : nullptr);
        QuickSort(a, less);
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
