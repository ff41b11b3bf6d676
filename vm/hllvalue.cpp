/*
 * Moves values between native library code and the script's stack and page heap. An argument
 * record takes its words off the stack, interprets them by declared type and generic flags, and
 * drops its page reference when it is destroyed. A value record is filled by an Init function,
 * pushed with PushToStack, and on reset copies a reference's page back into the native variable
 * behind it. Pages are counted: a record owns its own reference and the stack gets another, so
 * additions and releases have to stay in step. Page access goes through GetValueHeap, which may
 * give null.
 */
#include "vm/hllvalue.h"

#include <atomic>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "foundation/common/sjis.h"
#include "vm/bounds.h"
#include "vm/pages/arraypage.h"
#include "vm/pages/delegatepage.h"
#include "vm/pages/pageheap.h"
#include "vm/pages/stringpage.h"
#include "vm/vm.h"

namespace vormelvm {
namespace {

// A heap set here wins over the running machine's. Null means none was set.
std::atomic<CPageHeap*> g_valueHeap{nullptr};

// Layout of a generic argument's flags: the kind in the low 16 bits, then one bit for by-reference
// and one for optional. So 0x10001 is an immediate by reference, and 0x30001 the same as an
// optional.
constexpr int32_t kGenericKindMask = 0xFFFF;
constexpr int32_t kGenericByRef = 0x10000;
constexpr int32_t kGenericOptional = 0x20000;
constexpr int32_t kGenericImmediate = 1;
constexpr int32_t kGenericString = 2;
constexpr int32_t kGenericPageIndex = 3;

int32_t GenericKind(int32_t flags) { return flags & kGenericKindMask; }

// The predicates of an argument of a declared type; an optional answers for its sub-type 0.
const CObjType* ThroughOptionals(const CObjType& type) {
    const CObjType* t = &type;
    for (int32_t depth = 0; t->GetCode() == kTypeOptional; ++depth) {
        // A type nested too deeply, or an optional without a sub-type, ends the walk with null.
        // The predicates below then answer false, so no page or index is assumed for it.
        if (depth >= kMaxTypeNesting || !t->HasFirstSubType()) return nullptr;
        t = &t->FirstSubType();
    }
    return t;
}

// Decides whether `page` is a counted reference, which Pop and Release rely on. A generic
// immediate has a page only when passed by reference, a generic string or page with index in
// either form. Other types are judged by their code.
bool ArgIsPageHolding(const CObjType& declared, int32_t flags) {
    const CObjType* t = ThroughOptionals(declared);
    if (!t) return false;
    if (t->GetCode() == kTypeHllParam) {
        const int32_t kind = GenericKind(flags);
        if (kind == kGenericImmediate) return (flags & kGenericByRef) != 0;
        return kind == kGenericString || kind == kGenericPageIndex;
    }
    return IsPageHoldingType(t->GetCode());
}

// Whether a T& needs an index beside its page. Sub-types listed here live as words inside some
// page, so the page alone does not name them; a string or a struct is a page of its own and needs
// no index.
bool RefTargetHasIndex(int32_t subCode) {
    switch (subCode) {
    case kTypeInt:
    case kTypeFloat:
    case kTypeBool:
    case kTypeRef:
    case kTypeOptional:
    case kTypeEnum:
    case kTypeRefTarget: return true;
    default: return false;
    }
}

// Whether an index word lies on the stack above the page word. StackWordsOf and Pop both ask this,
// and a wrong answer would shift every argument popped afterwards.
bool ArgHasIndex(const CObjType& declared, int32_t flags) {
    const CObjType* t = ThroughOptionals(declared);
    if (!t) return false;
    switch (t->GetCode()) {
    case kTypeRefInt:
    case kTypeRefFloat:
    case kTypeRefBool:
    case kTypeRefOptional:
    case kTypeStructSlotRef:
    case kTypeRefEnum: return true;
    case kTypeRef: return RefTargetHasIndex(t->FirstSubType().GetCode());
    case kTypeHllParam: {
        const int32_t kind = GenericKind(flags);
        if (kind == kGenericImmediate) return (flags & kGenericByRef) != 0;
        return kind == kGenericPageIndex;
    }
    default: return false;
    }
}

// Pop takes an extra page reference only where this is true; an object passed by value arrives
// with the reference the stack held.
bool ArgIsReference(const CObjType& declared, int32_t flags) {
    const CObjType* t = ThroughOptionals(declared);
    if (!t) return false;
    if (t->GetCode() == kTypeHllParam) return (flags & kGenericByRef) != 0;
    return IsReferenceType(t->GetCode());
}

// Looks at the declared code itself and not through optionals: an optional int is a value word and
// a tag, so it must not count as a single word.
bool ArgIsImmediate(const CObjType& declared, int32_t flags) {
    const int32_t code = declared.GetCode();
    if (code == kTypeHllParam) return GenericKind(flags) == kGenericImmediate && (flags & kGenericByRef) == 0;
    return IsImmediateType(code);
}

// Has to be tested before ArgIsImmediate when words are counted or popped: a generic immediate
// with the optional bit passes that test too, yet takes two words.
bool IsOptionalForm(const CObjType& declared, int32_t flags) {
    return declared.GetCode() == kTypeOptional ||
           (declared.GetCode() == kTypeHllParam && (flags & kGenericOptional) != 0);
}

}  // namespace

// The acquire load pairs with the release store in SetValueHeap, so a thread that sees the pointer
// also sees the heap as it was set up. Callers have to be ready for null when there is neither a
// set heap nor a machine.
CPageHeap* GetValueHeap() {
    if (CPageHeap* heap = g_valueHeap.load(std::memory_order_acquire)) return heap;
    CPellamVM* vm = GetVM();
    return vm ? &vm->GetPageHeap() : nullptr;
}

// Null hands the choice back to the running machine. The pointer is only borrowed, so it has to be
// cleared before the heap is destroyed; records reset later still ask for it.
void SetValueHeap(CPageHeap* heap) { g_valueHeap.store(heap, std::memory_order_release); }

// For these codes the whole value is one word and no page is counted, which is what lets Pop and
// PushToStack take their short paths.
bool IsImmediateType(int32_t code) {
    return code == kTypeInt || code == kTypeFloat || code == kTypeBool || code == kTypeEnum;
}
bool IsPageHoldingType(int32_t code) { return HoldsPageReference(code); }
bool IsIndexedRefType(int32_t code) { return IsPageSlotReference(code); }

// Gives -1 for a code the type table does not list, so test the result before using it as a type.
int32_t ReferenceCodeOf(int32_t code) {
    const STypeCodeInfo* info = FindTypeCodeInfo(code);
    return info ? info->refKind : -1;
}

// Peels off optionals and optional references, then turns a remaining T& into its reference code,
// so that an optional int& compares as a ref int. Too deep a nesting or a missing sub-type gives
// kTypeUnset.
int32_t EffectiveTypeCode(const CObjType& type) {
    const CObjType* t = &type;
    for (int32_t depth = 0; t->GetCode() == kTypeOptional || t->GetCode() == kTypeRefOptional; ++depth) {
        if (depth >= kMaxTypeNesting || !t->HasFirstSubType()) return kTypeUnset;
        t = &t->FirstSubType();
    }
    return t->GetCode() == kTypeRef ? t->RefKind() : t->GetCode();
}

// ---------------------------------------------------------------------------------------------
// CHLLValue

CHLLValue::~CHLLValue() { Reset(); }

CHLLValue::CHLLValue(CHLLValue&& other) noexcept
    : type(other.type),
      value(other.value),
      page(other.page),
      index(other.index),
      nativeTarget(other.nativeTarget),
      inner(std::move(other.inner)) {
    // The source keeps its page number but loses its type, and a record without a page-holding
    // type releases nothing. The one reference thus moves along and is not dropped twice; the
    // cleared target likewise leaves a single record to write back.
    other.type = kTypeUnset;
    other.nativeTarget = {};
}

CHLLValue& CHLLValue::operator=(CHLLValue&& other) noexcept {
    // Without this test the Reset below would wipe the fields about to be copied.
    if (this == &other) return *this;
    Reset();
    type = other.type;
    value = other.value;
    page = other.page;
    index = other.index;
    nativeTarget = other.nativeTarget;
    inner = std::move(other.inner);
    other.type = kTypeUnset;
    other.nativeTarget = {};
    return *this;
}

namespace {

// Reset of a record that has something to write back, release or free; kept out of line so that
// the common reset stays a few stores.
[[gnu::noinline]] void ResetHeld(CHLLValue& v) {
    // Written back before the release, because WriteBack reads the page and the release may free
    // it.
    if (!std::holds_alternative<std::monostate>(v.nativeTarget)) v.WriteBack();
    if (v.page >= 0 && IsPageHoldingType(v.type)) {
        if (CPageHeap* heap = GetValueHeap()) heap->ReleasePage(v.page);
    }
    v.type = kTypeUnset;
    v.value = 0;
    v.page = -1;
    v.index = 0;
    v.nativeTarget = {};
    v.inner.reset();
}

}  // namespace

// A repeated call has nothing left to do: the first leaves page at -1, no native target and no
// inner value. The Init functions depend on it to drop the previous content before they fill the
// record.
void CHLLValue::Reset() {
    // Nothing to write back, release or free (an immediate, void, unset): only the fields.
    if (page < 0 && !inner && std::holds_alternative<std::monostate>(nativeTarget)) {
        type = kTypeUnset;
        value = 0;
        page = -1;
        index = 0;
        return;
    }
    ResetHeld(*this);
}

void CHLLValue::InitInt(int32_t v) {
    Reset();
    type = kTypeInt;
    value = v;
}

void CHLLValue::InitFloat(float v) {
    Reset();
    type = kTypeFloat;
    // Kept as its bits, since a stack word is an int32: 1.0f is stored as 1065353216.
    value = std::bit_cast<int32_t>(v);
}

void CHLLValue::InitBool(bool v) {
    Reset();
    type = kTypeBool;
    value = v ? 1 : 0;
}

// The reset comes before the text is read, so `text` must not point into the page this record
// holds. Without a heap or a new page the record stays unset, and PushToStack refuses it.
void CHLLValue::InitString(std::string_view text) {
    Reset();
    CPageHeap* heap = GetValueHeap();
    if (!heap) return;
    // The page takes the text up to a NUL; one longer than a page holds is refused, and the call
    // gives "" instead.
    text = text.substr(0, text.find('\0'));
    const bool fits = StringFits(static_cast<int64_t>(text.size()));
    const int32_t number = heap->NewStringPage(fits ? std::string(text).c_str() : "");
    if (number < 0) return;
    type = kTypeString;
    page = number;
}

// Takes a reference of its own on the page; -1 is the null reference and needs none. The type is
// set last, so that after a refused page the record stays unset and a later reset does not release
// a reference it never got. An element type without a case becomes a plain kTypeRef.
void CHLLValue::InitRef(int32_t refPage, int32_t refIndex, int32_t elementType) {
    Reset();
    page = refPage;
    index = refIndex;
    CPageHeap* heap = GetValueHeap();
    if (!heap || (refPage != -1 && !heap->AddPageRef(refPage))) return;
    switch (elementType) {
    case kTypeInt: type = kTypeRefInt; break;
    case kTypeFloat: type = kTypeRefFloat; break;
    case kTypeString: type = kTypeRefString; break;
    case kTypeStruct: type = kTypeRefStruct; break;
    case kTypeBool: type = kTypeRefBool; break;
    case kTypeArray: type = kTypeRefArray; break;
    case kTypeOptional: type = kTypeRefOptional; break;
    case kTypeRefTarget: type = kTypeStructSlotRef; break;
    default: type = kTypeRef; break;
    }
}

// Owns its page as InitRef does, but stores the given code unchanged. It has to be a page-holding
// code, since a reset releases the page only for those.
void CHLLValue::InitFixedRef(int32_t code, int32_t refPage, int32_t refIndex) {
    Reset();
    page = refPage;
    index = refIndex;
    CPageHeap* heap = GetValueHeap();
    if (!heap || (refPage != -1 && !heap->AddPageRef(refPage))) return;
    type = code;
}

// Needs no heap, as there is no page to count. Pushed, an indexed reference gives the words -1, 0
// and one without an index just -1.
void CHLLValue::InitNullRef(int32_t refType) {
    Reset();
    type = refType;
    page = -1;
    index = 0;
}

// Gives a native variable a place that a script can refer to: a one-element array with the
// variable's present word, and this record as the reference to element 0. The record takes over
// the reference the new page comes with, so a failure after the page is made has to release it.
bool CHLLValue::InitNativeSlot(int32_t code, int32_t elementCode, int32_t word) {
    Reset();
    CPageHeap* heap = GetValueHeap();
    if (!heap) return false;
    const int32_t array = heap->NewArrayPage(CObjType(elementCode));
    if (array < 0) return false;
    CArrayPage* list = heap->GetArrayPage(array);
    if (!list || !list->AllocElements(1, false) || !list->SetWord(0, word)) {
        heap->ReleasePage(array);
        return false;
    }
    type = code;
    page = array;
    index = 0;
    return true;
}

// The address is kept until the record is reset, when WriteBack stores the page's word there, so
// the variable has to outlive the record. The target is set only once the slot exists; otherwise
// there would be nothing to read back.
void CHLLValue::InitNativeRefInt(int32_t* target) {
    if (!target) return Reset();
    if (InitNativeSlot(kTypeRefInt, kTypeInt, *target)) nativeTarget = target;
}

void CHLLValue::InitNativeRefFloat(float* target) {
    if (!target) return Reset();
    if (InitNativeSlot(kTypeRefFloat, kTypeFloat, std::bit_cast<int32_t>(*target))) nativeTarget = target;
}

void CHLLValue::InitNativeRefBool(bool* target) {
    if (!target) return Reset();
    if (InitNativeSlot(kTypeRefBool, kTypeBool, *target ? 1 : 0)) nativeTarget = target;
}

// A string is a page of its own, so no one-element array is needed. The text goes over as a C
// string and ends at its first NUL.
void CHLLValue::InitNativeRefString(std::string* target) {
    Reset();
    CPageHeap* heap = GetValueHeap();
    if (!target || !heap) return;
    const int32_t string = heap->NewStringPage(target->c_str());
    if (string < 0) return;
    type = kTypeRefString;
    page = string;
    nativeTarget = target;
}

bool CHLLValue::InitWordArray(int32_t elementCode, const std::vector<int32_t>& words) {
    Reset();
    // Element counts are int32, and a longer vector would become a wrong count in the cast below.
    if (words.size() > static_cast<size_t>(INT32_MAX)) return false;
    const int32_t array = NewArrayPage(elementCode, static_cast<int32_t>(words.size()));
    if (array < 0) return false;
    // The heap is not tested again, because NewArrayPage has just made a page through it.
    CVarListPage* list = GetValueHeap()->GetVarListPage(array);
    for (size_t i = 0; i < words.size(); ++i) list->SetWord(static_cast<int32_t>(i), words[i]);
    type = kTypeArray;
    return true;
}

// Built as an ordinary array and then relabelled as a reference. Both types hold a page, so the
// single reference taken carries over unchanged.
void CHLLValue::InitNativeRefArray(std::vector<int32_t>* target) {
    if (!target || !InitWordArray(kTypeInt, *target)) return Reset();
    type = kTypeRefArray;
    nativeTarget = target;
}

// The page stores int32 words, so the floats go over as bits and WriteBack turns them back the
// same way.
void CHLLValue::InitNativeRefArray(std::vector<float>* target) {
    if (!target) return Reset();
    std::vector<int32_t> words;
    for (const float f : *target) words.push_back(std::bit_cast<int32_t>(f));
    if (!InitWordArray(kTypeFloat, words)) return Reset();
    type = kTypeRefArray;
    nativeTarget = target;
}

void CHLLValue::InitNativeRefArray(std::vector<bool>* target) {
    if (!target) return Reset();
    std::vector<int32_t> words;
    for (const bool b : *target) words.push_back(b ? 1 : 0);
    if (!InitWordArray(kTypeBool, words)) return Reset();
    type = kTypeRefArray;
    nativeTarget = target;
}

void CHLLValue::InitNativeRefArray(std::vector<std::string>* target) {
    if (!target) return Reset();
    InitStringArray(*target);
    // InitStringArray returns nothing; the type is what tells whether it made its array.
    if (type != kTypeArray) return;
    type = kTypeRefArray;
    nativeTarget = target;
}

// Sets `page` but leaves `type` unset for the caller to set once the elements are filled. Until
// then a reset would forget the number without releasing the page, so a caller that gives up has
// to release it itself.
int32_t CHLLValue::NewArrayPage(int32_t elementCode, int32_t count) {
    CPageHeap* heap = GetValueHeap();
    if (!heap || count < 0) return -1;
    const CObjType elementType(elementCode);
    const int32_t array = heap->NewArrayPage(elementType);
    if (array < 0) return -1;
    CArrayPage* list = heap->GetArrayPage(array);
    if (!list || !list->AllocUninitialised(count)) {
        heap->ReleasePage(array);
        return -1;
    }
    // The caller fills the elements; until then they hold nothing a release could drop.
    const int32_t words = list->GetWordCount();
    // Page numbers start at 0, so elements that name pages are filled with -1 to mean none; for
    // immediates 0 is simply the zero value.
    const int32_t fill = IsImmediateType(elementCode) ? 0 : -1;
    for (int32_t i = 0; i < words; ++i) list->SetWord(i, fill);
    page = array;
    return array;
}

void CHLLValue::InitIntArray(const std::vector<int32_t>& values) { InitWordArray(kTypeInt, values); }

template <class Text>
void CHLLValue::InitStrings(const std::vector<Text>& texts) {
    Reset();
    CPageHeap* heap = GetValueHeap();
    if (!heap) return;
    // Refused before a page is made; the call gives an empty array instead.
    const bool fits = ArrayCountFits(CObjType(kTypeString), *heap, static_cast<int64_t>(texts.size()));
    const int32_t array = NewArrayPage(kTypeString, fits ? static_cast<int32_t>(texts.size()) : 0);
    if (array < 0) return;
    CVarListPage* list = heap->GetVarListPage(array);
    // The words hold -1 until given a string, so that releasing a half-made array frees only the
    // strings it made.
    std::string text;  // one buffer for every element's NUL-ended copy
    if (fits) heap->ReserveNumbers(static_cast<int64_t>(texts.size()));
    for (size_t i = 0; fits && i < texts.size(); ++i) {
        text.assign(texts[i]);
        const int32_t string = heap->NewStringPageOnLookup(text.c_str());
        if (string < 0) {
            // Released by hand because the type is still unset and Reset would not do it. Clearing
            // `page` then forgets the freed number.
            heap->ReleasePage(array);
            page = -1;
            return;
        }
        list->SetWord(static_cast<int32_t>(i), string);
    }
    type = kTypeArray;
}

void CHLLValue::InitStringArray(const std::vector<std::string>& texts) { InitStrings(texts); }

void CHLLValue::InitStringArrayOfViews(const std::vector<std::string_view>& texts) { InitStrings(texts); }

void CHLLValue::InitArraySelection(int32_t source, const std::vector<int32_t>& indices) {
    Reset();
    CPageHeap* heap = GetValueHeap();
    CArrayPage* from = heap ? heap->GetArrayPage(source) : nullptr;
    // Arrays of arrays are not handled and leave the result unset. `source` is looked up after the
    // reset, so something other than this record has to keep it alive.
    if (!from || from->ElementArrayDepth() != 0) return;
    const int32_t array = heap->NewArrayPage(CObjType(from->GetElementType()));
    CArrayPage* to = heap->GetArrayPage(array);
    if (!to) return;
    if (!to->AssignSelected(*from, indices)) {
        heap->ReleasePage(array);
        return;
    }
    type = kTypeArray;
    page = array;
}

// Makes an array of references to the elements of `source`. An element that is a page of its own
// (string, struct, delegate, array) is named by that page; one stored as words in the source is
// named by the source page and a word index. Any other element type leaves the result unset.
void CHLLValue::InitElementRefArray(int32_t source) {
    Reset();
    CPageHeap* heap = GetValueHeap();
    CArrayPage* from = heap ? heap->GetArrayPage(source) : nullptr;
    if (!from || from->ElementArrayDepth() != 0) return;
    const CObjType& elementType = from->GetElementType();
    const int32_t code = elementType.GetCode();
    const bool pageElements = code == kTypeString || code == kTypeStruct || code == kTypeDelegate || code == kTypeArray;
    const bool slotElements = IsImmediateType(code) || code == kTypeRef || code == kTypeOptional;
    if (!pageElements && !slotElements) return;
    const int32_t array =
        heap->NewArrayPage(CObjType(kTypeRef, elementType.GetNumber(), std::vector<CObjType>{elementType}));
    CArrayPage* to = heap->GetArrayPage(array);
    if (!to) return;
    // References to the elements of a large array of single words may take more than such an
    // array may: refused before any is made, and the result an empty array.
    const int32_t count = ArrayCountFits(*to, from->ElementCount()) ? from->ElementCount() : 0;
    // Every element starts as a null reference, so that a failure part-way releases only the
    // references taken.
    if (!to->AllocElements(count, false) || to->ElementCount() != count) {
        heap->ReleasePage(array);
        return;
    }
    const int32_t stride = from->GetSlotsPerElement();
    for (int32_t i = 0; i < count; ++i) {
        int32_t* element = to->ElementWords(i);
        const int32_t* sourceWords = from->ElementWords(i);
        const int32_t target = pageElements ? (sourceWords ? sourceWords[0] : -1) : source;
        // The new array owns one reference of each page it names (an element without a page
        // stays a null reference).
        if (!element || !sourceWords || (target >= 0 && !heap->AddPageRef(target))) {
            heap->ReleasePage(array);
            return;
        }
        element[0] = target;
        // The index counts words and not elements: with two words per element, element 3 begins at
        // word 6.
        if (!pageElements) element[1] = i * stride;
    }
    type = kTypeArray;
    page = array;
}

// A code other than struct or array is taken as a delegate. A source page of another kind leaves
// the record unset; otherwise the record owns the fresh clone and the source's count is untouched.
void CHLLValue::InitCopy(int32_t code, int32_t source) {
    Reset();
    CPageHeap* heap = GetValueHeap();
    if (!heap) return;
    const EPageKind kind = code == kTypeStruct ? kPageStruct : code == kTypeArray ? kPageArray : kPageDelegate;
    if (!heap->GetPageOfKind(source, kind)) return;
    const int32_t copy = heap->ClonePage(source);
    if (copy < 0) return;
    type = code;
    page = copy;
}

void CHLLValue::InitVoid() {
    Reset();
    type = kTypeVoid;
}

// Unset differs from void: PushToStack accepts a void value and pushes nothing, but returns false
// for an unset one.
void CHLLValue::InitInvalid() { Reset(); }

void CHLLValue::InitOptional(CHLLValue&& present) {
    // Moved out before the reset, so that `present` may even be the value this record already
    // holds inside.
    auto held = std::make_unique<CHLLValue>(std::move(present));
    Reset();
    type = kTypeOptional;
    value = 0;
    inner = std::move(held);
}

// An empty optional has no inner value, so `index` is reused for the number of filler words. With
// tag 1 and two inner words it pushes -1, -1, 1, as wide as a present reference with an index.
void CHLLValue::InitEmptyOptional(int32_t tag, int32_t innerWords) {
    Reset();
    type = kTypeOptional;
    value = tag;
    index = innerWords;
}

// Writes to `words` when given, else to `stack`, one of which must not be null. The order is
// bottom first (page, index, then an optional's tag on top), the reverse of how Pop takes them.
bool CHLLValue::AppendTo(std::vector<int32_t>* words, memory::CFastIntVector* stack) const {
    auto put = [&](int32_t w) {
        if (words)
            words->push_back(w);
        else
            stack->PushBack(w);
    };
    if (type == kTypeOptional) {
        if (inner) {
            if (!inner->AppendTo(words, stack)) return false;
            // Nested optionals share one tag: the innermost layer writes it and those around it
            // add none, so an int 7 inside two optionals gives the words 7, 0.
            if (inner->type != kTypeOptional) put(0);
            return true;
        }
        for (int32_t i = 0; i < index; ++i) put(-1);
        put(value);
        return true;
    }
    if (IsImmediateType(type)) {
        put(value);
    } else if (IsIndexedRefType(type)) {
        put(page);
        put(index);
    } else if (IsPageHoldingType(type)) {
        put(page);
    } else if (type != kTypeVoid) {
        return false;
    }
    // The stack owns one reference of its own; the record keeps and later drops its own. An
    // optional's inner value took its reference above.
    if (stack && IsPageHoldingType(type) && page >= 0) {
        if (CPageHeap* heap = GetValueHeap()) heap->AddPageRef(page);
    }
    return true;
}

bool CHLLValue::PushToStack(memory::CFastIntVector& stack) const {
    // The common result, one immediate word, without the trial run below.
    if (IsImmediateType(type)) {
        stack.PushBack(value);
        return true;
    }
    // A void result puts nothing on the stack.
    if (type == kTypeVoid) return true;
    // Pushed whole or not at all.
    std::vector<int32_t> words;
    // The trial run goes into a vector and takes no page references, so a value that cannot be
    // pushed leaves both the stack and the counts as they were.
    if (!AppendTo(&words, nullptr)) return false;
    return AppendTo(nullptr, &stack);
}

// The words carry page numbers without references of their own, so the record has to outlive their
// use or the receiver has to add references itself.
bool CHLLValue::AppendWords(std::vector<int32_t>& words) const {
    const size_t before = words.size();
    if (AppendTo(&words, nullptr)) return true;
    words.resize(before);
    return false;
}

namespace {

// The elements of an array page into a vector, as `read` turns each word into an element.
template <class T, class Read>
void CopyElements(CVarListPage& list, int32_t count, std::vector<T>& out, Read read) {
    // The native vector takes the script's length, growing or shrinking to it. A failed read ends
    // the copy, and later elements stay as the resize left them.
    out.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        int32_t word = 0;
        if (!list.GetWord(i, word) || !read(word, out, static_cast<size_t>(i))) return;
    }
}

}  // namespace

// Stores the page's present content in the native variable, provided the reference type fits the
// kind of target; a mismatch writes nothing. The target stays set, so after a direct call the
// reset writes once more, and the variable has to be alive both times.
void CHLLValue::WriteBack() {
    if (std::holds_alternative<std::monostate>(nativeTarget) || !IsReferenceType(type)) return;
    CPageHeap* heap = GetValueHeap();
    if (!heap) return;
    if (type == kTypeRefString) {
        auto* const* text = std::get_if<std::string*>(&nativeTarget);
        CStringPage* string = heap->GetStringPage(page);
        if (!text || !string) return;
        const char* bytes = string->GetText();
        (*text)->assign(bytes ? bytes : "");
        return;
    }
    CArrayPage* array = heap->GetArrayPage(page);
    CVarListPage* list = array ? array->AsVarList() : nullptr;
    if (!list) return;
    int32_t word = 0;
    switch (type) {
    case kTypeRefInt:
    case kTypeRefFloat:
    case kTypeRefEnum:
        if (!list->GetWord(index, word)) return;
        // The target holds one pointer type at a time and get_if gives null for the others, so at
        // most one of these two stores happens.
        if (auto* const* i = std::get_if<int32_t*>(&nativeTarget)) **i = word;
        if (auto* const* f = std::get_if<float*>(&nativeTarget); f && type == kTypeRefFloat)
            **f = std::bit_cast<float>(word);
        return;
    case kTypeRefBool:
        if (auto* const* b = std::get_if<bool*>(&nativeTarget); b && list->GetWord(index, word)) **b = word != 0;
        return;
    case kTypeRefArray: {
        const int32_t count = array->ElementCount();
        if (count < 0) return;
        // Asked of the page and matched against the target's vector type below, because a word
        // alone does not tell int from float bits.
        const int32_t element = array->GetElementType().GetCode();
        if (auto* const* ints = std::get_if<std::vector<int32_t>*>(&nativeTarget); ints && element == kTypeInt) {
            CopyElements(*list, count, **ints, [](int32_t w, std::vector<int32_t>& out, size_t i) {
                out[i] = w;
                return true;
            });
        } else if (auto* const* floats = std::get_if<std::vector<float>*>(&nativeTarget);
                   floats && element == kTypeFloat) {
            CopyElements(*list, count, **floats, [](int32_t w, std::vector<float>& out, size_t i) {
                out[i] = std::bit_cast<float>(w);
                return true;
            });
        } else if (auto* const* bools = std::get_if<std::vector<bool>*>(&nativeTarget); bools && element == kTypeBool) {
            CopyElements(*list, count, **bools, [](int32_t w, std::vector<bool>& out, size_t i) {
                out[i] = w != 0;
                return true;
            });
        } else if (auto* const* texts = std::get_if<std::vector<std::string>*>(&nativeTarget);
                   texts && element == kTypeString) {
            // An element whose page is missing keeps its old text.
            CopyElements(*list, count, **texts, [heap](int32_t w, std::vector<std::string>& out, size_t i) {
                if (CStringPage* string = heap->GetStringPage(w)) {
                    const char* bytes = string->GetText();
                    out[i] = bytes ? bytes : "";
                }
                return true;
            });
        }
        return;
    }
    default: return;  // 21, 67, 82, 87, 89 write nothing
    }
}

// ---------------------------------------------------------------------------------------------
// CHLLArg

CHLLArg::CHLLArg(const CObjType& declared, memory::CFastIntVector& stack, int32_t genericFlags)
    : type(declared), flags(declared.GetCode() == kTypeHllParam ? genericFlags : 0) {
    // Building a record takes its words off the stack, so records have to be made in the order the
    // arguments lie from the top down. If the pop fails, the record is left with the unset type.
    Pop(stack);
}

CHLLArg::~CHLLArg() { Release(); }

CHLLArg::CHLLArg(CHLLArg&& other) noexcept
    : type(std::move(other.type)), flags(other.flags), value(other.value), page(other.page), index(other.index) {
    // With the unset type the source's destructor releases nothing, and the page reference belongs
    // to this record alone.
    other.type = CObjType(kTypeUnset, -1);
}

CHLLArg& CHLLArg::operator=(CHLLArg&& other) noexcept {
    if (this == &other) return *this;
    Release();
    type = std::move(other.type);
    flags = other.flags;
    value = other.value;
    page = other.page;
    index = other.index;
    other.type = CObjType(kTypeUnset, -1);
    other.flags = 0;
    return *this;
}

bool CHLLArg::IsImmediate() const { return ArgIsImmediate(type, flags); }
bool CHLLArg::IsPageHolding() const { return ArgIsPageHolding(type, flags); }
bool CHLLArg::HasIndex() const { return ArgHasIndex(type, flags); }
bool CHLLArg::IsReference() const { return ArgIsReference(type, flags); }

// Has to agree with the branches of Pop, case by case and in the same order. An int takes 1 word,
// an int& 2, a string 1, a function 2, an optional int 2 and an optional int& 3. -1 marks a type
// that cannot be taken from the stack.
int32_t CHLLArg::StackWordsOf(const CObjType& declared, int32_t flags) {
    if (declared.GetCode() != kTypeHllParam) flags = 0;
    if (IsOptionalForm(declared, flags)) return ArgHasIndex(declared, flags) ? 3 : 2;
    if (ArgIsImmediate(declared, flags)) return 1;
    if (ArgHasIndex(declared, flags)) return 2;
    if (ArgIsPageHolding(declared, flags)) return 1;
    if (declared.GetCode() == kTypeFunction) return 2;
    if (declared.GetCode() == kTypeVoid) return 0;
    return -1;
}

// Names the kind of object whose page reference passes from the stack to the record. A reference
// argument gives 0, as Pop takes a reference of its own for it, and so does whatever is not one of
// these objects.
int32_t CHLLArg::HandedOverObjectCode(const CObjType& declared, int32_t flags) {
    if (declared.GetCode() != kTypeHllParam) flags = 0;
    if (ArgIsReference(declared, flags)) return 0;
    const CObjType* t = ThroughOptionals(declared);
    if (!t) return 0;
    switch (t->GetCode()) {
    case kTypeHllParam: return GenericKind(flags) == kGenericString ? kTypeString : 0;
    case kTypeString:
    case kTypeStruct:
    case kTypeDelegate:
    case kTypeArray: return t->GetCode();
    default: return 0;
    }
}

bool CHLLArg::Pop(memory::CFastIntVector& stack) {
    // A declared immediate (no generic parameter) is one word and holds no page: one test
    // instead of the general classification below.
    if (const int32_t code = type.GetCode(); code != kTypeHllParam && IsImmediateType(code)) {
        if (stack.size < 1) {
            type = CObjType(kTypeUnset, -1);
            return false;
        }
        value = stack.buffer[--stack.size];
        return true;
    }
    const int32_t words = StackWords();
    // Too few words, or a type of unknown width, leaves the stack untouched. Unsetting the type
    // keeps Release away from a page that was never popped.
    if (words < 0 || stack.size < static_cast<uint32_t>(words)) {
        type = CObjType(kTypeUnset, -1);
        return false;
    }
    auto pop = [&]() { return stack.buffer[--stack.size]; };
    if (IsOptionalForm(type, flags)) {
        // The tag is on top and goes to `value`; the payload ends up in `page`, even when it is no
        // page. An optional int pushed as 7, 0 gives page 7 and value 0.
        value = pop();
        if (HasIndex()) index = pop();
        page = pop();
    } else if (IsImmediate()) {
        value = pop();
    } else if (HasIndex()) {
        index = pop();
        page = pop();
    } else if (IsPageHolding()) {
        page = pop();
    } else if (type.GetCode() == kTypeFunction) {
        // A function is two words, which CallFunction later hands to RunMethod as `value` and
        // `page`.
        value = pop();
        page = pop();
    }
    // Release drops one reference for each page-holding argument. An object passed by value
    // arrives with the stack's reference, while a reference argument needs one taken here to
    // balance that.
    if (IsReference() && IsPageHolding()) {
        if (CPageHeap* heap = GetValueHeap()) heap->AddPageRef(page);
    }
    return true;
}

void CHLLArg::Release() {
    // Has to be asked before the type and flags are cleared, since the answer comes from them.
    // Afterwards the unset type makes a second call release nothing.
    if (page >= 0 && IsPageHolding()) {
        if (CPageHeap* heap = GetValueHeap()) heap->ReleasePage(page);
    }
    // The unset type, keeping the sub-type list's storage.
    type.SetCode(kTypeUnset);
    type.SetNumber(-1);
    type.GetSubTypes().clear();
    flags = 0;
}

// The field alone proves nothing: for an optional int it holds the int itself, so the type has to
// say that it is a page.
bool CHLLArg::GetPage(int32_t& out) const {
    if (!GetValueHeap() || !IsPageHolding()) return false;
    out = page;
    return true;
}

bool CHLLArg::GetIndex(int32_t& out) const {
    if (!GetValueHeap() || !HasIndex()) return false;
    out = index;
    return true;
}

bool CHLLArg::ReadSlot(int32_t& out) const {
    CPageHeap* heap = GetValueHeap();
    CVarListPage* list = heap ? heap->GetVarListPage(page) : nullptr;
    return list && list->GetWord(index, out);
}

// The common reader behind ReadInt, ReadBool and ReadFloat. The caller names two codes accepted by
// value and two accepted by reference, repeating a code where there is no second. Nothing is
// converted: an int argument asked for as a float gives false.
bool CHLLArg::ReadWord(int32_t& out, int32_t valueCode, int32_t valueCode2, int32_t refCode, int32_t refCode2) const {
    if (!GetValueHeap()) return false;
    const int32_t code = type.GetCode();
    if (code == valueCode || code == valueCode2) {
        out = value;
        return true;
    }
    if (code == refCode || code == refCode2) return ReadSlot(out);
    if (code == kTypeRef) {
        const int32_t kind = type.RefKind();
        return (kind == refCode || kind == refCode2) && ReadSlot(out);
    }
    if (code == kTypeOptional) {
        // Tag 0 means a value is present. Pop left that value in `page`, which is why it is read
        // from there below.
        if (value != 0) return false;
        const int32_t effective = EffectiveTypeCode(type);
        if (effective == valueCode || effective == valueCode2) {
            out = page;
            return true;
        }
        return (effective == refCode || effective == refCode2) && ReadSlot(out);
    }
    if (code == kTypeHllParam) {
        // The flags are compared whole, so any other kind or extra bit fails. A generic parameter
        // does not say which type its word has, so the caller's choice stands: the same word reads
        // as an int or as the bits of a float.
        switch (flags) {
        case kGenericImmediate: out = value; return true;
        case kGenericImmediate | kGenericByRef: return ReadSlot(out);
        case kGenericImmediate | kGenericOptional:
            if (value != 0) return false;
            out = page;
            return true;
        case kGenericImmediate | kGenericByRef | kGenericOptional: return value == 0 && ReadSlot(out);
        default: return false;
        }
    }
    return false;
}

bool CHLLArg::ReadBool(bool& out) const {
    int32_t word = 0;
    if (!ReadWord(word, kTypeBool, kTypeBool, kTypeRefBool, kTypeRefBool)) return false;
    out = word != 0;
    return true;
}

bool CHLLArg::ReadInt(int32_t& out) const { return ReadWord(out, kTypeInt, kTypeEnum, kTypeRefInt, kTypeRefEnum); }

bool CHLLArg::ReadFloat(float& out) const {
    int32_t word = 0;
    if (!ReadWord(word, kTypeFloat, kTypeFloat, kTypeRefFloat, kTypeRefFloat)) return false;
    out = std::bit_cast<float>(word);
    return true;
}

bool CHLLArg::ReadString(std::string& out) const {
    CPageHeap* heap = GetValueHeap();
    if (!heap) return false;
    const int32_t code = type.GetCode();
    bool accepted = false;
    if (code == kTypeString || code == kTypeRefString)
        accepted = true;
    else if (code == kTypeRef)
        accepted = type.RefKind() == kTypeRefString;
    else if (code == kTypeOptional)
        accepted = value == 0;
    else if (code == kTypeHllParam)
        accepted = GenericKind(flags) == kGenericString && !((flags & kGenericOptional) && value != 0);
    if (!accepted) return false;
    CStringPage* string = heap->GetStringPage(page);
    // A missing page is a failed read, unlike a page without text, which reads as the empty
    // string.
    if (!string) return false;
    const char* text = string->GetText();
    out = text ? text : "";
    return true;
}

namespace {

// Word `index` of the variable-list page, when the page holds it.
int32_t* SlotPointer(int32_t page, int32_t index) {
    CPageHeap* heap = GetValueHeap();
    CVarListPage* list = heap ? heap->GetVarListPage(page) : nullptr;
    if (!list || index < 0 || index >= list->GetWordCount()) return nullptr;
    // Points into the page's own words and takes no reference, so it is good only while the record
    // holds the page and its storage stays in place.
    return list->GetWords() + index;
}

// The reference code a slot-pointer accessor compares: T& gives its sub-type's reference, an
// optional its effective type.
int32_t SlotRefCode(const CObjType& type) {
    const int32_t code = type.GetCode();
    if (code == kTypeRef) return type.RefKind();
    if (code == kTypeOptional) return EffectiveTypeCode(type);
    return code;
}

}  // namespace

int32_t* CHLLArg::GetRefInt() const {
    if (type.GetCode() == kTypeHllParam) {
        return (flags & kGenericKindMask) == kGenericImmediate && (flags & kGenericByRef) ? SlotPointer(page, index)
                                                                                          : nullptr;
    }
    const int32_t code = SlotRefCode(type);
    // Bool and enum references are accepted because their slots hold integer words as well; a
    // float slot is refused, as its word would be bits.
    if (code != kTypeRefInt && code != kTypeRefBool && code != kTypeRefEnum) return nullptr;
    return SlotPointer(page, index);
}

int32_t* CHLLArg::GetRefFloat() const {
    // A by-reference generic has no value type to compare, so it shares GetRefInt's test. In
    // either case the slot comes as an int32 word that the caller has to read and write as float
    // bits.
    if (type.GetCode() == kTypeHllParam) return GetRefInt();
    return SlotRefCode(type) == kTypeRefFloat ? SlotPointer(page, index) : nullptr;
}

int32_t* CHLLArg::GetRefBool() const {
    if (type.GetCode() == kTypeHllParam) return GetRefInt();
    return SlotRefCode(type) == kTypeRefBool ? SlotPointer(page, index) : nullptr;
}

// This getter and the two after it go by the page and do not look at the declared type. The
// interface is borrowed: it lasts while something holds the page.
IString* CHLLArg::GetRefString() const {
    CPageHeap* heap = GetValueHeap();
    return heap ? heap->GetStringPage(page) : nullptr;
}

IVMDelegate* CHLLArg::GetDelegate() const {
    CPageHeap* heap = GetValueHeap();
    return heap ? heap->GetDelegatePage(page) : nullptr;
}

IVMArray* CHLLArg::GetArray() const {
    CPageHeap* heap = GetValueHeap();
    return heap ? heap->GetArrayPage(page) : nullptr;
}

namespace {

// One conversion: four converters into T, and the reader used for a generic argument.
template <class T>
struct SConverters {
    T (*fromBool)(bool);
    T (*fromInt)(int32_t);
    T (*fromFloat)(float);
    T (*fromString)(const std::string&);
};

// Reads the argument in its own type and then converts it, so the To functions share one set of
// rules; a failed read gives T{}, that is 0, false or an empty string. A generic argument has no
// declared type to convert from and is read directly as T, so a generic string gives 0 as an int.
template <class T>
T Convert(const CHLLArg& arg, const SConverters<T>& to, bool (*readGeneric)(const CHLLArg&, T&)) {
    const CObjType& type = arg.type;
    const int32_t code = type.GetCode();
    if (code == kTypeHllParam) {
        if ((arg.flags & kGenericOptional) && arg.value != 0) return T{};
        T out{};
        return readGeneric(arg, out) ? out : T{};
    }
    int32_t effective = code;
    if (code == kTypeRef) {
        effective = type.RefKind();
    } else if (code == kTypeOptional) {
        // A negative tag passes this test, but the readers accept only 0, so it ends in T{} as
        // well.
        if (arg.value > 0) return T{};
        effective = EffectiveTypeCode(type);
    }
    switch (effective) {
    case kTypeBool:
    case kTypeRefBool: {
        bool v = false;
        return arg.ReadBool(v) ? to.fromBool(v) : T{};
    }
    case kTypeInt:
    case kTypeRefInt:
    case kTypeEnum:
    case kTypeRefEnum: {
        int32_t v = 0;
        return arg.ReadInt(v) ? to.fromInt(v) : T{};
    }
    case kTypeFloat:
    case kTypeRefFloat: {
        float v = 0.0f;
        return arg.ReadFloat(v) ? to.fromFloat(v) : T{};
    }
    case kTypeString:
    case kTypeRefString: {
        std::string v;
        return arg.ReadString(v) ? to.fromString(v) : T{};
    }
    default: return T{};
    }
}

int32_t FloatToInt(float v) {
    // Truncation; what cannot be an int32 becomes its lowest value.
    if (std::isnan(v) || v >= 2147483648.0f || v < -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(v);
}

int32_t ScanInt(const std::string& text) {
    int v = 0;
    // `v` counts only on success, so whatever a failed scan leaves in it does not get out.
    return common::StringToInt(text, v) ? v : 0;
}

float ScanFloat(const std::string& text) {
    const char* begin = text.c_str();
    char* end = nullptr;
    const float v = std::strtof(begin, &end);
    // strtof leaves `end` at the start when it found no number. Text after a number is ignored:
    // "1.5abc" gives 1.5 and "abc" gives 0.
    return end == begin ? 0.0f : v;
}

}  // namespace

// A string is judged by whether it is empty and is not parsed, so "0" is true.
bool CHLLArg::ToBool() const {
    static constexpr SConverters<bool> to{[](bool v) { return v; }, [](int32_t v) { return v != 0; },
                                          [](float v) { return v != 0.0f; },  // NaN compares unequal: true
                                          [](const std::string& v) { return !v.empty(); }};
    return Convert<bool>(*this, to, [](const CHLLArg& a, bool& out) { return a.ReadBool(out); });
}

int32_t CHLLArg::ToInt() const {
    // A declared int or enum: ReadInt's first case.
    if (const int32_t code = type.GetCode(); code == kTypeInt || code == kTypeEnum) return GetValueHeap() ? value : 0;
    static constexpr SConverters<int32_t> to{[](bool v) { return v ? 1 : 0; }, [](int32_t v) { return v; }, FloatToInt,
                                             ScanInt};
    return Convert<int32_t>(*this, to, [](const CHLLArg& a, int32_t& out) { return a.ReadInt(out); });
}

float CHLLArg::ToFloat() const {
    // A declared float: ReadFloat's first case.
    if (type.GetCode() == kTypeFloat) return GetValueHeap() ? std::bit_cast<float>(value) : 0.0f;
    static constexpr SConverters<float> to{[](bool v) { return v ? 1.0f : 0.0f; },
                                           [](int32_t v) { return static_cast<float>(v); }, [](float v) { return v; },
                                           ScanFloat};
    return Convert<float>(*this, to, [](const CHLLArg& a, float& out) { return a.ReadFloat(out); });
}

// True becomes "1" and false the empty string, which ToBool turns back into the same values.
std::string CHLLArg::ToString() const {
    static const SConverters<std::string> to{
        [](bool v) { return std::string(v ? "1" : ""); }, [](int32_t v) { return common::IntToString(v); },
        [](float v) { return common::FloatToString(v); }, [](const std::string& v) { return v; }};
    return Convert<std::string>(*this, to, [](const CHLLArg& a, std::string& out) { return a.ReadString(out); });
}

// Needs a running machine and not merely a set heap. Without one, or for an argument that is no
// function, the default record comes back.
CHLLArg CHLLArg::CallFunction(const std::vector<CHLLValue>& args) const {
    CHLLArg result;
    if (type.GetCode() != kTypeFunction) return result;
    CPellamVM* vm = GetVM();
    if (!vm) return result;
    vm->RunMethod(result, value, page, args);
    return result;
}

// The reference leads either into `args`, and lasts only as long as that vector is unchanged, or
// to one shared default record, so a library may ask for an argument that was not passed.
const CHLLArg& ArgAt(const std::vector<CHLLArg>& args, size_t i) {
    static const CHLLArg kMissing;
    return i < args.size() ? args[i] : kMissing;
}

}  // namespace vormelvm
