// The Array library's storage, editing and element-reference functions.
#include <cstdint>

#include "foundation/math/msequencerand.h"
#include "foundation/thread/clock.h"
#include "libraries/array/arraylib.h"
#include "libraries/array/functions.h"
#include "vm/bounds.h"

namespace arraylib {

namespace {

// Shared by Allocate and AssignCopy, for an Alloc that fails after the size check has passed.
constexpr const char* kAllocFailed = "配列の確保に失敗しました";

// Saturates instead of wrapping: a sum of 4,000,000,000 becomes INT32_MAX, where a plain cast
// would turn it negative.
int32_t ClampToInt(int64_t v) {
    return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : v));
}

// Growth to n elements is checked before anything is made (vm/bounds.h): refused past what the
// elements' cost allows, reported, and the array stays as it is.
bool GrowthFits(IVMArray& a, int64_t n) { return n <= a.GetCount() || vormelvm::ArrayCountFits(a, n); }

// The index is clamped, not refused: with 3 elements, -5 inserts at the front and 9 appends at 3.
// PushBackValue uses this with the count as index.
void InsertValue(IVMArray& a, int32_t index, const CHLLArg& value) {
    const int32_t count = a.GetCount();
    if (!GrowthFits(a, int64_t{count} + 1)) return;
    if (index < 0) index = 0;
    if (index > count) index = count;
    if (!a.Insert(index)) {
        ShowError("配列要素の挿入に失敗しました");
        return;
    }
    // Insert has only opened the slot; the value goes in by the same conversion as the fills use.
    WriteElement(a, index, value);
}

// True when at least one element went, even if the run was cut short: 5 ints, index 3 and count 10
// erase two.
bool EraseRange(IVMArray& a, int32_t index, int32_t count) {
    return count > 0 && arraylib::EraseRun(a, index, count) > 0;
}

// Clips the range to the array and returns the clipped length. With 5 elements, start -2 and count
// 4 fill elements 0 and 1 and return 2; start 8 and count 2 write nothing and return -3.
int32_t FillRange(IVMArray& a, int32_t start, int32_t count, const CHLLArg& value) {
    int64_t s = start, n = count;
    if (s < 0) {
        n += s;
        s = 0;
    }
    if (s + n > a.GetCount()) n = a.GetCount() - s;
    for (int64_t i = 0; i < n; ++i) WriteElement(a, static_cast<int32_t>(s + i), value);
    return ClampToInt(n);
}

// Grows the array by one and refers to the new last element. What the reference names depends on
// the element kind: the array's own page and a position in it, the page the element holds, or the
// page and index stored in a reference element.
void EmplaceBack(IVMArray& a, CHLLValue& result) {
    const int32_t c = a.GetElementCode();
    const int32_t n = a.GetCount();
    if (!GrowthFits(a, int64_t{n} + 1)) {
        // No element to refer to: the empty reference of the element's kind.
        result.InitRef(-1, -1, c);
        return;
    }
    // Must come before the switch, which reads the new element's page and index words.
    a.Resize(n + 1);
    int32_t page = -1, index = -1;
    switch (c) {
    case 10:
    case 11:
    case 47:
    case 92:
        page = a.GetPageNumber();
        index = n;
        break;
    case 12:
    case 13:
    case 20:
    case 21:
    case 63:
    case 67:
    case 79:
    case 80: page = a.GetPageWord(n); break;
    case 18:
    case 19:
    case 51:
    case 87:
    case 89:
    case 93:
        page = a.GetPageWord(n);
        index = a.GetIndexWord(n);
        break;
    case 86:
        page = a.GetPageNumber();
        // An optional takes several words, so the index is a word offset: with 2 slots per
        // element, element 3 starts at word 6.
        index = n * a.GetElementType().SlotCount();
        break;
    // This case and the next leave page and index at -1, so the reference made below is empty, as
    // after a refused growth.
    case 82: ShowError("アドレス型配列は参照取得【 EmplaceBack 】を呼び出せません"); break;
    default: ShowError("参照取得出来ない型【 %d 】です", c); break;
    }
    result.InitRef(page, index, c);
}

// A Fisher-Yates shuffle running upwards. The same seed of 0 or more and the same count give the
// same swaps, so changing the loop's direction or its draws would change what scripts get for a
// seed. A negative seed takes the clock instead.
void Shuffle(IVMArray& a, int32_t seed) {
    const int32_t count = a.GetCount();
    if (count < 2) return;
    // A generator of this call's own: the Math library's generators are not touched.
    math::CMSequenceRand random;
    random.Seed(seed < 0 ? common::GetMonotonicTime() : static_cast<uint32_t>(seed));
    for (int32_t j = 1; j < count; ++j) {
        const uint32_t r = random.Next();
        // The remainder picks a position from 0 to j, j itself included: j 3 and r 10 swap
        // elements 3 and 2. It is taken unsigned so that a large r cannot give a negative index.
        a.Swap(j, static_cast<int32_t>(r % static_cast<uint32_t>(j + 1)));
    }
}

}  // namespace

// A case that returns has filled the result. A case that breaks found no array in its second
// argument and ends in the invalid result at the bottom. False leaves the number to
// RunSearchFunction.
bool RunEditFunction(uint32_t function, SCall& c) {
    IVMArray& a = c.a;
    CHLLValue& result = c.result;
    switch (function) {
    case kAllocate:
        // The size check reports its own refusal, so the message here is for a failed Alloc alone.
        if (vormelvm::ArrayCountFits(a, c.Int(1)) && !a.Alloc(c.Int(1))) ShowError(kAllocFailed);
        result.InitVoid();
        return true;
    case kResizeTo:
        if (GrowthFits(a, c.Int(1))) a.Resize(c.Int(1));
        result.InitVoid();
        return true;
    case kResizeFilled: {
        const int32_t old = a.GetCount();
        const int32_t n = c.Int(1);
        result.InitVoid();
        if (!GrowthFits(a, n)) return true;
        a.Resize(n);
        // Fills just the added elements: from 3 to 5 it writes elements 3 and 4. When the array
        // shrinks the count is negative and nothing is written.
        FillRange(a, old, ClampToInt(int64_t{n} - old), c.Arg(2));
        return true;
    }
    case kAssignCopy: {
        IVMArray* s = c.Array(1);
        if (!s) break;
        // Assigning an array to itself would free it before copying from it.
        if (s != &a) {
            const int32_t n = s->GetCount();
            // A source of cheaper elements may hold more than this array may: refused (reported)
            // with the array as it is.
            if (vormelvm::ArrayCountFits(a, n)) {
                if (!a.Alloc(n))
                    ShowError(kAllocFailed);
                else
                    CopyRange(a, 0, *s, 0, n);
            }
        }
        result.InitVoid();
        return true;
    }
    case kMakeElementRefs:
    case kMakeElementRefsB: result.InitElementRefArray(a.GetPageNumber()); return true;
    case kFreeAll:
        a.Free();
        result.InitVoid();
        return true;
    case kPushBackValue:
        InsertValue(a, a.GetCount(), c.Arg(1));
        result.InitVoid();
        return true;
    case kPopBackValue:
        a.Resize(a.GetCount() - 1);
        result.InitVoid();
        return true;
    case kEmplaceBack: EmplaceBack(a, result); return true;
    case kAppendArray: {
        IVMArray* s = c.Array(1);
        if (!s) break;
        const int32_t n = a.GetCount();
        // Both counts are taken before the resize because the source may be this same array:
        // appending 3 elements to themselves copies 0 to 2 into 3 to 5, while a count read
        // afterwards would be 6.
        const int32_t m = s->GetCount();
        result.InitVoid();
        if (!GrowthFits(a, int64_t{n} + m)) return true;
        a.Resize(ClampToInt(int64_t{n} + m));
        CopyRange(a, n, *s, 0, m);
        return true;
    }
    case kInsertValue:
        InsertValue(a, c.Int(1), c.Arg(2));
        result.InitVoid();
        return true;
    case kEraseRange: result.InitBool(EraseRange(a, c.Int(1), c.Int(2))); return true;
    case kCountElements: result.InitInt(a.GetCount()); return true;
    case kIsEmptyArray: result.InitBool(a.GetCount() == 0); return true;
    case kIsNotEmptyArray: result.InitBool(a.GetCount() != 0); return true;
    case kFillAll: {
        const int32_t n = a.GetCount();
        for (int32_t i = 0; i < n; ++i) WriteElement(a, i, c.Arg(1));
        result.InitInt(n);
        return true;
    }
    case kFillRange: result.InitInt(FillRange(a, c.Int(1), c.Int(2), c.Arg(3))); return true;
    // The copy functions do not resize: 5 source elements into an array of 3 copy 3 and return 3.
    case kCopyFrom: {
        IVMArray* s = c.Array(1);
        if (!s) break;
        result.InitInt(CopyRange(a, 0, *s, 0, s->GetCount()));
        return true;
    }
    case kCopyFromAt: {
        IVMArray* s = c.Array(2);
        if (!s) break;
        result.InitInt(CopyRange(a, c.Int(1), *s, 0, s->GetCount()));
        return true;
    }
    case kCopyRangeFrom: {
        IVMArray* s = c.Array(1);
        if (!s) break;
        result.InitInt(CopyRange(a, 0, *s, c.Int(2), c.Int(3)));
        return true;
    }
    case kCopyRangeAt: {
        IVMArray* s = c.Array(2);
        if (!s) break;
        result.InitInt(CopyRange(a, c.Int(1), *s, c.Int(3), c.Int(4)));
        return true;
    }
    case kReverseOrder: {
        const int32_t n = a.GetCount();
        // The middle element of an odd count stays: 5 elements swap 0 with 4 and 1 with 3.
        for (int32_t i = 0; i < n / 2; ++i) a.Swap(i, n - 1 - i);
        result.InitVoid();
        return true;
    }
    case kShuffleWithSeed:
        Shuffle(a, c.Int(1));
        result.InitVoid();
        return true;
    case kRefAt:
    case kRefAtB: ElementRef(result, a, c.Int(1)); return true;
    case kRefFirst:
    case kRefFirstB: ElementRef(result, a, 0); return true;
    case kRefLast:
    // On an empty array the index is -1, which ElementRef answers with an empty reference;
    // RefFirst's index 0 is outside it as well.
    case kRefLastB: ElementRef(result, a, a.GetCount() - 1); return true;
    default: return false;
    }
    // A second array argument that names no array page.
    result.InitInvalid();
    return true;
}

}  // namespace arraylib
