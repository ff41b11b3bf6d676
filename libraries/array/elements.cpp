/*
 * Writes, copies, erases and reads array elements, choosing by a numeric element code how an
 * element is stored: as a plain word, a string, a page, a page with an index, or an optional
 * around another type. The switches take a type record as well as an index, so an optional can
 * pass its inner type back through the same switch for the same element. A range copy clips its
 * bounds first and then copies element by element, with the destination's type deciding how the
 * source is read. Failed reads are reported and give a neutral value, while failed writes return
 * false. References and script values are built from the same codes, but differ in whether the
 * element itself or its value is handed out.
 */
#include "libraries/array/elements.h"

#include <algorithm>
#include <cstdint>

#include "foundation/common/codepage.h"
#include "foundation/common/format.h"
#include "foundation/shellapi/usernotice.h"
#include "vm/pages/pageheap.h"
#include "vm/pages/structpage.h"

namespace arraylib {

using vormelvm::CObjType;
using vormelvm::IVMStruct;

void ShowError(std::string_view utf8) { usernotice::Error(common::Cp932(utf8)); }

// The format is converted before the number goes in, and must take exactly one int.
void ShowError(std::string_view utf8Format, int32_t number) {
    usernotice::Error(common::FormatString(common::Cp932(utf8Format), number));
}

// For a generic reference the kind it refers to decides, so the switches below see that kind's
// code and not kTypeRef.
int32_t CodeOfType(const CObjType& type) {
    return type.GetCode() == vormelvm::kTypeRef ? type.RefKind() : type.GetCode();
}

namespace {

constexpr const char* kCannotCopy = "コピー出来ない型【 %d 】です";

void ShowReadFailure(IVMArray& a, int32_t index) {
    usernotice::Error(
        common::FormatString(common::Cp932("配列要素の取得に失敗しました\n(Page : %d, Index : %d)\n要素数 = %d"),
                             a.GetPageNumber(), index, a.GetCount()));
}

IVMStruct* StructOfPage(int32_t page) {
    vormelvm::CPageHeap* heap = vormelvm::GetValueHeap();
    return heap ? heap->GetStructPage(page) : nullptr;
}

// Tells whether the argument's value word is to be read as an optional's state. WriteElementAs
// takes other arguments as a present value.
bool IsOptionalArgument(const CHLLArg& value) {
    const int32_t code = value.GetTypeCode();
    return code == vormelvm::kTypeOptional || (code == vormelvm::kTypeHllParam && (value.flags & 0x20000) != 0);
}

// Runs parallel to WriteElementAs, with an element as source in place of an argument: a kind added
// to one usually needs its case in the other. The type is the destination's, so a source of
// another kind shows up as a failed read.
bool CopyElementAs(IVMArray& d, int32_t di, IVMArray& s, int32_t si, const CObjType& type) {
    const int32_t code = CodeOfType(type);
    switch (code) {
    case 10:
    case 47:
    case 92: return d.SetInt(di, ReadInt(s, si));
    case 11: return d.SetFloat(di, ReadFloat(s, si));
    case 12: return d.SetString(di, ReadText(s, si));
    case 13: {
        // A struct element keeps its own page and has the source assigned into it, whereas the
        // reference kinds below take over the source's page number.
        IVMStruct* target = d.GetStruct(di);
        IVMStruct* source = s.GetStruct(si);
        return target && source && target->Assign(source);
    }
    case 18:
    case 19:
    case 51:
    case 87:
    case 89:
    case 93: return d.SetPageWord(di, s.GetPageWord(si)) && d.SetIndexWord(di, s.GetIndexWord(si));
    case 20:
    case 21:
    case 67:
    case 80: return d.SetPageWord(di, s.GetPageWord(si));
    case 82:
        if (!d.SetPageWord(di, s.GetPageWord(si))) return false;
        // This kind has one or two words; the index word is there to copy only when the slot count
        // is 2.
        return type.SlotCount() != 2 || d.SetIndexWord(di, s.GetIndexWord(si));
    case 86: {
        const int32_t state = s.GetOptionalState(si);
        if (!d.SetOptionalState(di, state)) return false;
        // State 0 means a value is present, so the inner value is copied after it. With another
        // state the optional is empty and its value words are left alone.
        return state != 0 || CopyElementAs(d, di, s, si, type.FirstSubType());
    }
    default: ShowError(kCannotCopy, code); return false;
    }
}

}  // namespace

bool WriteElement(IVMArray& a, int32_t index, const CHLLArg& value) {
    return WriteElementAs(a, index, value, a.GetElementType());
}

// Converts the argument to the element's type, not the other way round. False can also come after
// a partial write, as when the page word was stored but the index word was not.
bool WriteElementAs(IVMArray& a, int32_t index, const CHLLArg& value, const CObjType& type) {
    const int32_t code = CodeOfType(type);
    int32_t page = -1;
    switch (code) {
    case 10:
    case 47:
    case 92: return a.SetInt(index, value.ToInt());
    case 11: return a.SetFloat(index, value.ToFloat());
    case 12: return a.SetString(index, value.ToString().c_str());
    case 13: {
        IVMStruct* target = a.GetStruct(index);
        // The struct argument arrives as a page number; without a page, a heap or a struct there,
        // nothing is assigned and the result is false.
        IVMStruct* source = value.GetPage(page) ? StructOfPage(page) : nullptr;
        return target && source && target->Assign(source);
    }
    case 18:
    case 19:
    case 51:
    case 87:
    case 89:
    case 93: {
        // A value that holds no page refers to nothing.
        if (!value.GetPage(page)) page = -1;
        if (!a.SetPageWord(index, page)) return false;
        int32_t slot = 0;
        // A value without an index counts as written once its page is stored. Case 82 below
        // differs: with two slots it writes index 0 then.
        return !value.GetIndex(slot) || a.SetIndexWord(index, slot);
    }
    case 20:
    case 21:
    case 67:
    case 80:
        if (!value.GetPage(page)) page = -1;
        return a.SetPageWord(index, page);
    case 82: {
        if (!value.GetPage(page)) page = -1;
        if (!a.SetPageWord(index, page)) return false;
        int32_t slot = 0;
        if (type.SlotCount() != 2) return true;
        value.GetIndex(slot);
        return a.SetIndexWord(index, slot);
    }
    case 86: {
        // A plain argument given to an optional element counts as present: 5 stores state 0 and
        // then 5 by the inner type. An empty optional stores just its nonzero state.
        const int32_t state = IsOptionalArgument(value) ? value.value : 0;
        if (!a.SetOptionalState(index, state)) return false;
        return state != 0 || WriteElementAs(a, index, value, type.FirstSubType());
    }
    default: ShowError(kCannotCopy, code); return false;
    }
}

bool CopyElement(IVMArray& d, int32_t di, IVMArray& s, int32_t si) {
    return CopyElementAs(d, di, s, si, d.GetElementType());
}

// Shifts both starts together so that element pairs stay matched. With ds -2, ss 1 and n 5, the
// first two pairs fall before the destination, leaving dd 0, sd 3 and count 3; a source of 5
// elements then cuts the count to 2.
int32_t CopyRange(IVMArray& d, int32_t ds, IVMArray& s, int32_t ss, int32_t n) {
    // 64-bit so that clipping far-out starts and counts cannot overflow.
    int64_t dd = ds, sd = ss, count = n;
    // One pass settles both starts, since correcting one side only raises the other. With ss -1
    // and ds -3, dd becomes -2 and sd 0, then sd becomes 2 and dd 0.
    while (sd < 0 || dd < 0) {
        if (sd < 0) {
            dd -= sd;
            count += sd;
            sd = 0;
        }
        if (dd < 0) {
            sd -= dd;
            count += dd;
            dd = 0;
        }
    }
    const int64_t sourceCount = s.GetCount();
    const int64_t destCount = d.GetCount();
    // A start beyond the end makes the count negative: sd 7 with 5 source elements gives -2, so
    // nothing is copied and -2 is returned.
    if (sd + count > sourceCount) count = sourceCount - sd;
    if (dd + count > destCount) count = destCount - dd;
    // Shifting can carry a start past the int range, as with ds INT32_MAX and ss -1. The count is
    // then below 1 and the capped start goes unused.
    const auto di = static_cast<int32_t>(std::min<int64_t>(dd, INT32_MAX));
    const auto si = static_cast<int32_t>(std::min<int64_t>(sd, INT32_MAX));
    if (count > 0) {
        const auto k = static_cast<int32_t>(count);
        // When the destination starts inside the source range, copying forwards would overwrite
        // elements not yet read. Moving 3 elements of 1 2 3 4 5 from 0 to 1 backwards gives 1 1 2
        // 3 5; forwards it would give 1 1 1 1 5.
        if (&d == &s && si < di && di < si + k) {
            for (int32_t i = k - 1; i >= 0; --i) CopyElement(d, di + i, s, si + i);
        } else {
            for (int32_t i = 0; i < k; ++i) CopyElement(d, di + i, s, si + i);
        }
    }
    return static_cast<int32_t>(std::max<int64_t>(count, INT32_MIN));
}

int32_t EraseRun(IVMArray& a, int32_t index, int32_t count) {
    const int32_t type = a.GetElementType().GetCode();
    const bool quiet = type == vormelvm::kTypeInt || type == vormelvm::kTypeFloat || type == vormelvm::kTypeString ||
                       type == vormelvm::kTypeBool || type == vormelvm::kTypeEnum;
    const int32_t size = a.GetCount();
    // The one-pass way needs a valid start and more than one element to pay off. Otherwise Erase
    // decides element by element, and its first failure ends the run.
    if (!quiet || count <= 1 || index < 0 || index >= size) {
        int32_t erased = 0;
        while (erased < count && a.Erase(index)) ++erased;
        return erased;
    }
    // Limits the run to what follows index, so the return value can be less than count.
    const int32_t n = std::min(count, size - index);
    // Reversing [index, size) and then the kept tail's share of it puts the run at the end, its
    // first element last; the resize releases from the end.
    for (int32_t x = index, y = size - 1; x < y; ++x, --y) a.Swap(x, y);
    // With A B C D E, index 1 and n 2, the first loop gives A E D C B and this one, over positions
    // 1 to 2, A D E C B. Cutting to 3 elements leaves A D E and releases B before C.
    for (int32_t x = index, y = size - n - 1; x < y; ++x, --y) a.Swap(x, y);
    return a.Resize(size - n) ? n : 0;
}

int32_t ReadInt(IVMArray& a, int32_t index) {
    // The array answers null for an element that is not an int (optionals looked through).
    const int32_t* word = a.GetIntAddress(index);
    if (!word) {
        ShowReadFailure(a, index);
        return 0;
    }
    return *word;
}

bool ReadBool(IVMArray& a, int32_t index) {
    const int32_t* word = a.GetIntAddress(index);
    if (!word) {
        ShowReadFailure(a, index);
        return false;
    }
    // Any nonzero word is true, so two bools holding different nonzero words read as equal.
    return *word != 0;
}

float ReadFloat(IVMArray& a, int32_t index) {
    const float* word = a.GetFloatAddress(index);
    if (!word) {
        ShowReadFailure(a, index);
        return 0.0f;
    }
    return *word;
}

const char* ReadText(IVMArray& a, int32_t index) {
    IString* text = a.GetString(index);
    const char* chars = text ? text->GetString() : nullptr;
    // Only a missing string object is reported; one whose character pointer is null reads quietly
    // as the empty text.
    if (!text) ShowReadFailure(a, index);
    return chars ? chars : "";
}

// Plain elements are referred to by this array's page and their index, and elements with a page of
// their own by that page. An element that is itself a reference passes on its target, so the
// result does not point at the array's slot.
void ElementRef(CHLLValue& result, IVMArray& a, int32_t index) {
    const int32_t code = a.GetElementCode();
    const int32_t self = a.GetPageNumber();
    if (index >= 0 && index < a.GetCount()) {
        switch (code) {
        case 10:
        case 92: result.InitRefInt(self, index); return;
        case 11: result.InitRefFloat(self, index); return;
        case 47: result.InitRefBool(self, index); return;
        case 12:
        case 20: result.InitRefString(a.GetPageWord(index)); return;
        case 13:
        case 21: result.InitRefStruct(a.GetPageWord(index)); return;
        case 63:
        case 67: result.InitRefDelegate(a.GetPageWord(index)); return;
        case 79:
        case 80: result.InitRefArray(a.GetPageWord(index)); return;
        case 18:
        case 93: result.InitRefInt(a.GetPageWord(index), a.GetIndexWord(index)); return;
        case 19: result.InitRefFloat(a.GetPageWord(index), a.GetIndexWord(index)); return;
        case 51: result.InitRefBool(a.GetPageWord(index), a.GetIndexWord(index)); return;
        case 87: result.InitRefOptional(a.GetPageWord(index), a.GetIndexWord(index)); return;
        case 89: result.InitRefType89(a.GetPageWord(index), a.GetIndexWord(index)); return;
        // The index here counts words, not elements, as in EmplaceBack.
        case 86: result.InitRefOptional(self, index * a.GetElementType().SlotCount()); return;
        default: break;
        }
    } else {
        // A value kind and its reference kind share one empty reference: ints (10) and int
        // references (18) both give 18. Searches that find nothing rely on this, passing -1 as the
        // index.
        int32_t type = -1;
        switch (code) {
        case 10:
        case 18:
        case 92:
        case 93: type = 18; break;
        case 11:
        case 19: type = 19; break;
        case 12:
        case 20: type = 20; break;
        case 13:
        case 21: type = 21; break;
        case 47:
        case 51: type = 51; break;
        case 63:
        case 67: type = 67; break;
        case 79:
        case 80: type = 80; break;
        case 86:
        case 87: type = 87; break;
        case 89: type = 89; break;
        default: break;
        }
        if (type >= 0) {
            result.InitNullRef(type);
            return;
        }
    }
    // Reached for a code without a case above, whether the index was inside the array or not.
    ShowError("配列要素の取得に失敗しました");
    result.InitInvalid();
}

namespace {

// Unlike ElementRef, this hands ints, floats, bools and strings over by value, so a script
// function cannot change the element through them. Structs still go by reference, and reference
// elements again pass on their target.
void ElementValueAs(CHLLValue& out, IVMArray& a, int32_t index, const CObjType& type) {
    const int32_t code = CodeOfType(type);
    switch (code) {
    case 13: {
        const int32_t page = a.GetPageWord(index);
        vormelvm::CPageHeap* heap = vormelvm::GetValueHeap();
        // The page is looked up first so that the script function is not given a reference to a
        // struct that is gone.
        if (heap && heap->PageExists(page))
            out.InitRefStruct(page);
        else
            out.InitInvalid();
        return;
    }
    case 10:
    case 92: out.InitInt(ReadInt(a, index)); return;
    case 11: out.InitFloat(ReadFloat(a, index)); return;
    case 47: out.InitBool(ReadBool(a, index)); return;
    case 12: out.InitString(ReadText(a, index)); return;
    case 63: out.InitDelegateCopy(a.GetPageWord(index)); return;
    case 79: out.InitArrayCopy(a.GetPageWord(index)); return;
    case 18:
    case 93: out.InitRefInt(a.GetPageWord(index), a.GetIndexWord(index)); return;
    case 19: out.InitRefFloat(a.GetPageWord(index), a.GetIndexWord(index)); return;
    case 51: out.InitRefBool(a.GetPageWord(index), a.GetIndexWord(index)); return;
    case 87: out.InitRefOptional(a.GetPageWord(index), a.GetIndexWord(index)); return;
    case 89: out.InitRefType89(a.GetPageWord(index), a.GetIndexWord(index)); return;
    case 20: out.InitRefString(a.GetPageWord(index)); return;
    case 21: out.InitRefStruct(a.GetPageWord(index)); return;
    case 67: out.InitRefDelegate(a.GetPageWord(index)); return;
    case 80: out.InitRefArray(a.GetPageWord(index)); return;
    case 82: {
        const int32_t slots = type.SlotCount();
        const int32_t sub = type.FirstSubType().GetCode();
        // The slot count decides the reference's form: one word holds a page alone, so the index
        // is -1, and two words hold page and index.
        if (slots == 1)
            out.InitRef(a.GetPageWord(index), -1, sub);
        else if (slots == 2)
            out.InitRef(a.GetPageWord(index), a.GetIndexWord(index), sub);
        else {
            ShowError("不正なサイズ【 %d 】のアドレス型が現れました", slots);
            out.InitInvalid();
        }
        return;
    }
    case 86: {
        const int32_t state = a.GetOptionalState(index);
        if (state != 0) {
            // One slot of the optional holds the state, so the value's width is one less: 2 slots
            // leave 1 value word.
            out.InitEmptyOptional(state, type.SlotCount() - 1);
            return;
        }
        // The present value keeps the optional's width (value words and tag 0), as an empty one
        // does, so that the function's parameter words match either way.
        CHLLValue inner;
        ElementValueAs(inner, a, index, type.FirstSubType());
        // An inner value that could not be built makes the whole optional invalid, instead of
        // passing as a present one.
        if (!inner.IsValid()) {
            out.InitInvalid();
            return;
        }
        out.InitOptional(std::move(inner));
        return;
    }
    default:
        ShowError("型【 %d 】の値取得に失敗しました", code);
        out.InitInvalid();
        return;
    }
}

}  // namespace

void ElementValue(CHLLValue& out, IVMArray& a, int32_t index) { ElementValueAs(out, a, index, a.GetElementType()); }

}  // namespace arraylib
