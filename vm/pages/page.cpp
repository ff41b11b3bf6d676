/*
 * Implements what the page kinds share: the data block with its image format, and the slot
 * operations that give a 32-bit word its meaning by declared type. A slot holds a plain value, the
 * number of a heap page, a reference whose first word is a page number, or an optional whose last
 * word is its state. Page number -1 stands for no page. InitSlot, CopySlot and ReleaseSlot have to
 * agree on this layout and on who owns a reference, since a slot's reference is taken in one and
 * given back in another. The list versions walk the declarations in parallel with the words.
 */
#include "vm/pages/page.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "vm/api/objtype.h"
#include "vm/codemodel.h"
#include "vm/pages/arraypage.h"
#include "vm/pages/delegatepage.h"
#include "vm/pages/imagestream.h"
#include "vm/pages/pageheap.h"
#include "vm/pages/stringpage.h"
#include "vm/pages/structpage.h"

namespace vormelvm {

// ---- CRecycleMemoryWrapper ----

bool CRecycleMemoryWrapper::Reset(int32_t size) {
    // Refused before the size is touched, so a negative size leaves the data as it was.
    if (size < 0) return false;
    m_data.size = 0;
    return m_data.Resize(static_cast<uint32_t>(size));
}

bool CRecycleMemoryWrapper::Resize(int32_t size) {
    if (size < 0) return false;
    return m_data.Resize(static_cast<uint32_t>(size));
}

// ---- CPage ----

CPage::~CPage() = default;

IMemory* CPage::GetMemory() {
    // The view refers to the m_data member and not to its buffer, so it stays right when the block
    // is resized or swapped.
    if (!m_memoryView) m_memoryView = std::make_unique<CRecycleMemoryWrapper>(m_data);
    return m_memoryView.get();
}

// Only the block changes hands; reference counts, kinds and memory views stay with their pages. A
// raw pointer into one page's data belongs to the other page afterwards.
void CPage::SwapData(CPage& other) {
    std::swap(m_data.buffer, other.m_data.buffer);
    std::swap(m_data.size, other.m_data.size);
    std::swap(m_data.capacity, other.m_data.capacity);
}

bool CPage::LoadSizedData(CImageStream& reader) {
    int32_t n = 0;
    if (!reader.ReadInt32(n)) return false;
    // Zero and negative sizes both mean a page without data and count as success.
    if (n < 1) {
        m_data.size = 0;
        return true;
    }
    // Checked before allocating: a forged size must not reserve memory it cannot fill.
    if (n > reader.GetRemaining()) return false;
    if (!m_data.Resize(static_cast<uint32_t>(n))) return false;
    return reader.ReadBytes(m_data.buffer, n);
}

// An empty page writes just the count 0: WriteBytes accepts n = 0 even with a null buffer, and
// LoadSizedData reads it back as no data.
bool CPage::SaveSizedData(CImageStream& writer) const {
    const int32_t n = static_cast<int32_t>(m_data.size);
    return writer.WriteInt32(n) && writer.WriteBytes(m_data.buffer, n);
}

bool CPage::LoadRefCount(CImageStream& reader) {
    int32_t count = 0;
    if (!reader.ReadInt32(count)) return false;
    // A count below 1 would describe a page without an owner, so the image is rejected and the
    // current count kept.
    if (count < 1) return false;
    m_refCount = count;
    return true;
}

bool CPage::SaveHeader(CImageStream& writer) const {
    // Images carry the script's own references: the holds of running calls are the machine's
    // and are not part of them (a page held only by a call still has one owner in the image).
    return writer.WriteInt32(m_kind) && writer.WriteInt32(std::max(1, m_refCount - m_callHolds));
}

// ---- CVarListPage ----

bool CVarListPage::GetWord(int32_t index, int32_t& out) const {
    // Taken as unsigned, -1 becomes 4294967295 and fails the same test as an index past the end.
    // Bytes after the last whole word do not count.
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(GetWordCount())) return false;
    std::memcpy(&out, m_data.buffer + static_cast<size_t>(index) * 4, 4);
    return true;
}

bool CVarListPage::SetWord(int32_t index, int32_t value) {
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(GetWordCount())) return false;
    std::memcpy(m_data.buffer + static_cast<size_t>(index) * 4, &value, 4);
    return true;
}

namespace {

// Init, release and copy all refuse a type code above this.
constexpr int32_t kMaxSlotCode = 93;

// Codes 79, 80, 82, 86 and 87 need their first sub-type; without it the type is malformed and
// every slot operation refuses it.
bool IsMalformed(const CObjType& type) { return NeedsSubType(type.GetCode()) && !type.HasFirstSubType(); }

// These codes keep the whole value in the word, so copying the word copies the value and there is
// nothing to release.
bool IsPlainWord(int32_t code) {
    return code == kTypeInt || code == kTypeFloat || code == kTypeBool || code == kTypeEnum;
}

// Slots of these codes share a page with others. InitSlot starts them at -1 and CopySlot adds a
// reference to the page instead of copying its contents.
bool IsReferenceCode(int32_t code) {
    switch (code) {
    case kTypeRefInt:
    case kTypeRefFloat:
    case kTypeRefString:
    case kTypeRefStruct:
    case kTypeRefBool:
    case kTypeRefDelegate:
    case kTypeRefArray:
    case kTypeRef:
    case kTypeRefOptional:
    case kTypeStructSlotRef:
    case kTypeRefEnum: return true;
    default: return false;
    }
}

// Does the slot of `type` starting at word `index` lie wholly inside a list of `words` words?
bool SlotFits(const CObjType& type, int32_t index, int32_t words) {
    const int32_t k = type.SlotCount();
    // A type with no slots of its own, such as a filler, still takes one word. A 2-word slot at
    // index 3 of a 4-word list gives 5 and does not fit; the sum is 64-bit so it cannot overflow.
    return index >= 0 && static_cast<int64_t>(index) + (k > 0 ? k : 1) <= words;
}

int32_t WordCountOf(const memory::CFastMemory& data) { return static_cast<int32_t>(data.size / 4); }
int32_t* WordsOf(memory::CFastMemory& data) { return reinterpret_cast<int32_t*>(data.buffer); }

}  // namespace

bool CVarListPage::AllPlainWords(const std::vector<SVariableInfo>& declarations) {
    for (const SVariableInfo& variable : declarations) {
        const int32_t code = variable.type.GetCode();
        // Fillers pass as well, because they own nothing. An empty list counts as plain.
        if (code != kTypeVoid && !IsPlainWord(code)) return false;
    }
    return true;
}

bool CVarListPage::InitSlot(int32_t* slot, const CObjType& type, CPageHeap& heap, bool runConstructor) {
    const int32_t code = type.GetCode();
    // The malformed test has to come before any use of FirstSubType below.
    if (!slot || code > kMaxSlotCode || IsMalformed(type)) return false;
    // A filler's word is left alone: it may belong to a wider slot that starts before it and is
    // already initialised.
    if (code == kTypeVoid) return true;
    if (IsPlainWord(code)) {
        slot[0] = 0;
        return true;
    }
    if (IsReferenceCode(code)) {
        const int32_t k = type.SlotCount();
        if (k < 1) return false;
        slot[0] = -1;
        // Only the first word of a reference is a page number; the words after it start at 0.
        for (int32_t i = 1; i < k; ++i) slot[i] = 0;
        return true;
    }
    int32_t page = -1;
    switch (code) {
    case kTypeString: page = heap.NewStringPage(); break;
    case kTypeStruct: page = heap.NewStructPage(type.GetNumber(), runConstructor); break;
    case kTypeDelegate: page = heap.NewDelegatePage(); break;
    case kTypeArray: page = heap.NewArrayPage(type.FirstSubType()); break;
    case kTypeOptional: {
        const int32_t k = type.SlotCount();
        if (k < 1) return false;
        for (int32_t i = 0; i < k - 1; ++i) slot[i] = -1;
        // The last word is the state: 0 means a value is held, a positive number means empty. An
        // optional of depth 1 starts at 2, and its value words stay -1 until a value is copied in.
        slot[k - 1] = type.OptionalDepth() + 1;
        return true;
    }
    default: return false;
    }
    // Stored even when the heap could not make the page; the result then tells the caller that the
    // slot has no usable page.
    slot[0] = page;
    return page >= 0;
}

bool CVarListPage::InitVarList(const std::vector<SVariableInfo>& declarations, memory::CFastMemory& data,
                               CPageHeap& heap) {
    const size_t n = declarations.size();
    // Keeps n * 4 within int32: the largest count allowed, 536870911, gives 2147483644 bytes.
    if (n > static_cast<size_t>(std::numeric_limits<int32_t>::max() / 4)) return false;
    if (!data.Resize(static_cast<uint32_t>(n * 4))) return false;
    // A recycled block holds old words; filler slots would otherwise keep them.
    if (n) std::memset(data.buffer, 0, n * 4);
    if (AllPlainWords(declarations)) return true;
    const int32_t words = static_cast<int32_t>(n);
    for (int32_t i = 0; i < words; ++i) {
        const CObjType& type = declarations[static_cast<size_t>(i)].type;
        const int32_t code = type.GetCode();
        if (code == kTypeString || code == kTypeStruct || code == kTypeDelegate || code == kTypeArray) {
            // Marks the slot as having no page, which ReleaseSlot accepts. InitSlot would make a
            // page at once.
            WordsOf(data)[i] = -1;
            continue;
        }
        if (!SlotFits(type, i, WordCountOf(data))) return false;
        // No page is made anywhere in this loop, so a failure halfway leaves no heap page behind
        // to release.
        if (!InitSlot(WordsOf(data) + i, type, heap, false)) return false;
    }
    return true;
}

// Gives up the slot's hold on its page but does not change the slot's words. The caller has to
// overwrite or drop them, or a second release would give up the same reference twice.
bool CVarListPage::ReleaseSlot(int32_t* slot, const CObjType& type, CPageHeap& heap) {
    const int32_t code = type.GetCode();
    if (!slot || code > kMaxSlotCode || IsMalformed(type)) return false;
    if (code == kTypeVoid || IsPlainWord(code)) return true;
    if (HoldsPageReference(code)) {
        const int32_t page = slot[0];
        return page == -1 ? true : heap.ReleasePage(page);
    }
    if (code == kTypeOptional) {
        const int32_t k = type.SlotCount();
        if (k < 1) return false;
        // An empty optional owns nothing, so its value words are not looked at.
        if (slot[k - 1] > 0) return true;
        // The value starts at the optional's own first word, so the same address serves for the
        // inner type; nested optionals are unwound one level per call.
        return ReleaseSlot(slot, type.FirstSubType(), heap);
    }
    return false;
}

bool CVarListPage::ReleaseVarList(memory::CFastMemory& data, const std::vector<SVariableInfo>& declarations,
                                  CPageHeap& heap) {
    // Plain lists have nothing to give back, which spares them the walk.
    if (AllPlainWords(declarations)) return true;
    // The test takes j before decreasing it, so the loop ends after slot 0 without the unsigned
    // counter wrapping.
    for (size_t j = declarations.size(); j-- > 0;) {
        const CObjType& type = declarations[j].type;
        if (j > static_cast<size_t>(std::numeric_limits<int32_t>::max())) continue;
        const int32_t i = static_cast<int32_t>(j);
        // A list shorter than its declarations (an image saved by another build of the script)
        // holds nothing in the missing slots. The words are looked up afresh for every slot:
        // releases run other pages' Clear, which must not leave us reading a stale block.
        if (!SlotFits(type, i, WordCountOf(data))) continue;
        if (!ReleaseSlot(WordsOf(data) + i, type, heap)) return false;
    }
    return true;
}

// Expects an initialised destination, because its old contents decide what is reused or released.
// Strings, structs, arrays and delegates are copied into the page the destination already has, so
// its page number stays valid for others that hold it.
bool CVarListPage::CopySlot(int32_t* destination, const int32_t* source, const CObjType& type, CPageHeap& heap) {
    const int32_t code = type.GetCode();
    if (!destination || !source || code > kMaxSlotCode || IsMalformed(type)) return false;
    if (code == kTypeVoid) return true;
    if (IsPlainWord(code)) {
        destination[0] = source[0];
        return true;
    }
    switch (code) {
    case kTypeString: {
        // Fresh strings copied stay unmade (CPageHeap::NewStringPage).
        if (heap.CopyUnmadeString(destination[0], source[0])) return true;
        CStringPage* to = heap.GetStringPage(destination[0]);
        CStringPage* from = heap.GetStringPage(source[0]);
        if (!to || !from) return false;
        // Both slots name the same page, so the text is already in place.
        if (to == from) return true;
        return to->SetText(from->GetText());
    }
    case kTypeStruct: {
        CStructPage* to = heap.GetStructPage(destination[0]);
        CStructPage* from = heap.GetStructPage(source[0]);
        if (!to || !from) return false;
        return to->Assign(from);
    }
    case kTypeArray: {
        CArrayPage* to = heap.GetArrayPage(destination[0]);
        CArrayPage* from = heap.GetArrayPage(source[0]);
        if (!to || !from) return false;
        return to->Assign(*from);
    }
    case kTypeDelegate: {
        CDelegatePage* to = heap.GetDelegatePage(destination[0]);
        CDelegatePage* from = heap.GetDelegatePage(source[0]);
        if (!to || !from) return false;
        // Clearing first would empty the source too.
        if (to == from) return true;
        to->Clear();
        return to->AppendAll(*from);
    }
    case kTypeOptional: {
        const int32_t k = type.SlotCount();
        if (k < 1) return false;
        const CObjType& inner = type.FirstSubType();
        const int32_t oldState = destination[k - 1];
        const int32_t newState = source[k - 1];
        if (newState == 0) {
            // An empty destination has no page to copy into, so the inner slot is made first, with
            // constructors for a struct. If the optional already holds a value, that value's page
            // is reused.
            if (oldState != 0 && !InitSlot(destination, inner, heap, true)) return false;
            // When this fails the state word has not been written yet, so the destination keeps
            // its old state.
            if (!CopySlot(destination, source, inner, heap)) return false;
        } else if (oldState == 0) {
            // Released while the destination's state still says it holds a value, so that a
            // nested optional drops its inner page too.
            if (!ReleaseSlot(destination, inner, heap)) return false;
            // ReleaseSlot left the old page number in place; -1 keeps the emptied optional from
            // naming a page it no longer owns.
            for (int32_t i = 0; i < k - 1; ++i) destination[i] = -1;
        }
        // Written last, since the steps above depend on the old state. When both sides are empty
        // this is the only word that changes.
        destination[k - 1] = newState;
        return true;
    }
    default: break;
    }
    if (IsReferenceCode(code)) {
        const int32_t k = type.SlotCount();
        if (k < 1) return false;
        const int32_t oldPage = destination[0];
        // The whole reference is moved, not just its page number; memmove also allows source and
        // destination to overlap.
        std::memmove(destination, source, static_cast<size_t>(k) * 4);
        const int32_t newPage = destination[0];
        bool ok = true;
        // The new page gains its reference before the old one loses its own. If both are page 7
        // with a count of 1, the count goes 1, 2, 1; the other order would reach 0 and recycle the
        // page still in use.
        if (newPage >= 0 && !heap.AddPageRef(newPage)) ok = false;
        if (oldPage >= 0 && !heap.ReleasePage(oldPage)) ok = false;
        return ok;
    }
    return false;
}

// ---- value stack transfers ----

void PushReversed(memory::CFastIntVector& stack, const int32_t* words, int32_t n) {
    // For the words 10, 20, 30 the pushes are 30, 20, 10, and PopInto hands them back as 10, 20,
    // 30.
    for (int32_t i = n - 1; i >= 0; --i) stack.PushBack(words[i]);
}

bool PopInto(memory::CFastIntVector& stack, int32_t* words, int32_t n) {
    // Checked for the full n before the first pop, so a short stack loses no words and words is
    // not partly filled.
    if (n < 0 || static_cast<uint32_t>(n) > stack.size) return false;
    for (int32_t i = 0; i < n; ++i) words[i] = stack.buffer[--stack.size];
    return true;
}

}  // namespace vormelvm
