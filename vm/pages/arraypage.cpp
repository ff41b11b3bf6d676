#include "vm/pages/arraypage.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <utility>

#include "foundation/shellapi/usernotice.h"
#include "vm/bounds.h"
#include "vm/pages/imagestream.h"
#include "vm/pages/pageheap.h"
#include "vm/pages/stringpage.h"
#include "vm/pages/structpage.h"

namespace vormelvm {

namespace {

// "データ範囲外のアクセス【 CArrayPage 】" in cp932.
constexpr const char kArrayRangeError[] =
    "\x83"
    "f\x81[\x83^\x94\xCD\x88\xCD\x8AO\x82\xCC\x83"
    "A\x83N\x83Z\x83X\x81y CArrayPage \x81z";
// "array.Insertでの配列確保に失敗しました" in cp932.
constexpr const char kInsertAllocError[] =
    "array.Insert\x82\xC5\x82\xCC\x94z\x97\xF1\x8Am\x95\xDB\x82\xC9\x8E\xB8\x94s\x82\xB5\x82\xDC\x82\xB5\x82\xBD";
// "array.Insertでのメモリサイズ変更に失敗しました" in cp932.
constexpr const char kInsertResizeError[] =
    "array.Insert\x82\xC5\x82\xCC\x83\x81\x83\x82\x83\x8A\x83T\x83"
    "C\x83Y\x95\xCF\x8DX\x82\xC9\x8E\xB8\x94s"
    "\x82\xB5\x82\xDC\x82\xB5\x82\xBD";
// "array.Eraseでのオブジェクト削除に失敗しました" in cp932.
constexpr const char kEraseReleaseError[] =
    "array.Erase\x82\xC5\x82\xCC\x83I\x83u\x83W\x83"
    "F\x83N\x83g\x8D\xED\x8F\x9C\x82\xC9\x8E\xB8\x94s\x82\xB5"
    "\x82\xDC\x82\xB5\x82\xBD";
// "array.Eraseでのメモリサイズ変更に失敗しました" in cp932.
constexpr const char kEraseResizeError[] =
    "array.Erase\x82\xC5\x82\xCC\x83\x81\x83\x82\x83\x8A\x83T\x83"
    "C\x83Y\x95\xCF\x8DX\x82\xC9\x8E\xB8\x94s"
    "\x82\xB5\x82\xDC\x82\xB5\x82\xBD";

bool IsPlainWordCode(int32_t code) {
    return code == kTypeInt || code == kTypeFloat || code == kTypeBool || code == kTypeEnum;
}

// Words an element holds before it is initialised or filled: no page, no value. A recycled data
// block would otherwise hold old page numbers that a later release would drop a second time.
void FillEmpty(int32_t* words, int64_t count, const CObjType& type) {
    const int32_t fill = IsPlainWordCode(type.GetCode()) ? 0 : -1;
    for (int64_t i = 0; i < count; ++i) words[i] = fill;
}

}  // namespace

// ---- sizes and element access ----

int32_t CArrayPage::ElementCount() const {
    if (!m_allocated || m_slotsPerElement <= 0) return 0;
    return static_cast<int32_t>(m_data.size / (4u * static_cast<uint32_t>(m_slotsPerElement)));
}

int32_t* CArrayPage::ElementWords(int32_t index) {
    if (index < 0 || index >= ElementCount()) return nullptr;
    return reinterpret_cast<int32_t*>(m_data.buffer) + static_cast<size_t>(index) * m_slotsPerElement;
}

bool CArrayPage::CheckIndex(int32_t index) {
    if (index >= 0 && index < ElementCount()) return true;
    usernotice::Error(kArrayRangeError);
    return false;
}

int32_t* CArrayPage::CheckedElement(int32_t index) { return CheckIndex(index) ? ElementWords(index) : nullptr; }

int32_t CArrayPage::MaxCountOf(const CObjType& elementType, const CPageHeap& heap) {
    const uint64_t bytes = uint64_t{4} * static_cast<uint64_t>(std::max(elementType.SlotCount(), 0)) +
                           heap.FreshValuePageBytes(elementType);
    if (bytes == 0) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(std::min<uint64_t>(kMaxArrayBytes / bytes, std::numeric_limits<int32_t>::max()));
}

int32_t CArrayPage::GetMaxCount() {
    if (m_maxCount < 0) m_maxCount = MaxCountOf(m_elementType, m_heap);
    return m_maxCount;
}

bool CArrayPage::ResizeElements(int32_t n) {
    if (n < 0 || m_slotsPerElement < 0) return false;
    // Only growth is held to the bound: an array never has to grow to let go of elements. Calls
    // that build from a count check it before this; here it holds for every other way an array
    // grows, with the same report.
    if (n > ElementCount() && n > GetMaxCount()) {
        ReportArrayTooLarge(n, GetMaxCount());
        return false;
    }
    const int64_t bytes = static_cast<int64_t>(n) * m_slotsPerElement * 4;
    if (bytes > std::numeric_limits<int32_t>::max()) return false;
    return m_data.Resize(static_cast<uint32_t>(bytes));
}

void CArrayPage::SetElementType(const CObjType& type) {
    m_elementType = type;
    m_maxCount = -1;
    const int32_t slots = type.SlotCount();
    m_slotsPerElement = slots > 0 ? slots : 0;
}

const CObjType* CArrayPage::GetVarType(int32_t index) const {
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(GetWordCount())) return nullptr;
    return &m_elementType;
}

// ---- IVMArray: reading ----

int32_t CArrayPage::GetElementCode() {
    return m_elementType.GetCode() == kTypeRef ? m_elementType.RefKind() : m_elementType.GetCode();
}

std::string CArrayPage::GetElementStructName() { return m_elementType.StructName(); }

int32_t* CArrayPage::GetIntAddress(int32_t index) {
    int32_t* w = CheckedElement(index);
    return w && IsIntElementType(m_elementType) ? w : nullptr;
}

float* CArrayPage::GetFloatAddress(int32_t index) {
    int32_t* w = CheckedElement(index);
    return w && IsFloatElementType(m_elementType) ? reinterpret_cast<float*>(w) : nullptr;
}

IString* CArrayPage::GetString(int32_t index) {
    int32_t* w = CheckedElement(index);
    if (!w || !IsStringElementType(m_elementType)) return nullptr;
    return m_heap.GetStringPage(w[0]);
}

IVMStruct* CArrayPage::GetStruct(int32_t index) {
    int32_t* w = CheckedElement(index);
    if (!w || !IsStructElementType(m_elementType)) return nullptr;
    return m_heap.GetStructPage(w[0]);
}

IVMArray* CArrayPage::GetArray(int32_t index) {
    int32_t* w = CheckedElement(index);
    if (!w || !IsArrayElementType(m_elementType)) return nullptr;
    return m_heap.GetArrayPage(w[0]);
}

int32_t CArrayPage::GetPageWord(int32_t index) {
    int32_t* w = CheckedElement(index);
    return w && IsPageElementType(m_elementType) ? w[0] : -1;
}

int32_t CArrayPage::GetIndexWord(int32_t index) {
    int32_t* w = CheckedElement(index);
    return w && IsPageAndIndexElementType(m_elementType) && m_slotsPerElement >= 2 ? w[1] : 0;
}

int32_t CArrayPage::GetOptionalState(int32_t index) {
    int32_t* w = CheckedElement(index);
    return w && m_elementType.GetCode() == kTypeOptional ? w[m_slotsPerElement - 1] : 0;
}

// ---- IVMArray: writing ----

bool CArrayPage::SetInt(int32_t index, int32_t value) {
    int32_t* w = GetIntAddress(index);
    if (!w) return false;
    *w = value;
    return true;
}

bool CArrayPage::SetFloat(int32_t index, float value) {
    float* w = GetFloatAddress(index);
    if (!w) return false;
    std::memcpy(w, &value, sizeof value);
    return true;
}

bool CArrayPage::SetString(int32_t index, const char* text) {
    int32_t* w = CheckedElement(index);
    if (!w || !IsStringElementType(m_elementType)) return false;
    if (m_heap.SetUnmadeText(w[0], text ? text : "")) return true;
    CStringPage* page = m_heap.GetStringPage(w[0]);
    return page && page->SetText(text ? text : "");
}

bool CArrayPage::SetPageWord(int32_t index, int32_t page) {
    int32_t* w = CheckedElement(index);
    if (!w || !IsPageElementType(m_elementType)) return false;
    const int32_t old = w[0];
    if (page >= 0 && !m_heap.AddPageRef(page)) return false;
    if (old >= 0 && !m_heap.ReleasePage(old)) {
        // The element keeps its old page, so the reference just taken is not owned by anyone.
        if (page >= 0) m_heap.ReleasePage(page);
        return false;
    }
    // The release may have run script code (a destructor) that changed this array.
    w = ElementWords(index);
    if (!w) {
        if (page >= 0) m_heap.ReleasePage(page);
        return false;
    }
    w[0] = page;
    return true;
}

bool CArrayPage::SetIndexWord(int32_t index, int32_t value) {
    int32_t* w = CheckedElement(index);
    if (!w || !IsPageAndIndexElementType(m_elementType) || m_slotsPerElement < 2) return false;
    w[1] = value;
    return true;
}

bool CArrayPage::SetOptionalState(int32_t index, int32_t state) {
    int32_t* w = CheckedElement(index);
    if (!w || m_elementType.GetCode() != kTypeOptional) return false;
    const int32_t k = m_slotsPerElement;
    if (k < 1) return false;
    const CObjType& inner = m_elementType.FirstSubType();
    const int32_t old = w[k - 1];
    // Initialising and releasing work on a copy of the element: they may run script code that
    // changes this array under us.
    std::vector<int32_t> words(w, w + k);
    if (state == 0 && old > 0) {
        if (!InitSlot(words.data(), inner, m_heap, true)) return false;
        w = ElementWords(index);
        if (!w) {
            ReleaseSlot(words.data(), inner, m_heap);
            return false;
        }
        std::memcpy(w, words.data(), static_cast<size_t>(k) * 4);
    } else if (state > 0 && old == 0) {
        if (!ReleaseSlot(words.data(), inner, m_heap)) return false;
        w = ElementWords(index);
        if (!w) return false;
        for (int32_t i = 0; i < k - 1; ++i) w[i] = -1;
    }
    w[k - 1] = state;
    return true;
}

// ---- allocation ----

bool CArrayPage::AllocUninitialised(int32_t n) {
    if (m_allocated) return false;
    m_data.size = 0;
    if (n <= 0) return true;
    if (m_slotsPerElement > 0 && !ResizeElements(n)) return false;
    m_allocated = true;
    // Not the recycled block's old words: an element the caller does not fill must not name a
    // page that a later release would drop.
    FillEmpty(reinterpret_cast<int32_t*>(m_data.buffer), static_cast<int64_t>(ElementCount()) * m_slotsPerElement,
              m_elementType);
    return true;
}

bool CArrayPage::InitElement(int32_t index, bool runConstructor) {
    // Made in a buffer of its own and stored afterwards: a constructor run while making it may
    // resize this array and so move its block.
    const int32_t s = m_slotsPerElement;
    std::array<int32_t, 8> small{};
    std::vector<int32_t> large;
    int32_t* words = small.data();
    if (s > static_cast<int32_t>(small.size())) {
        large.resize(static_cast<size_t>(s));
        words = large.data();
    }
    FillEmpty(words, s, m_elementType);
    if (m_elementType.GetCode() == kTypeString) {
        // Made when first looked up: an array of fresh strings costs its numbers.
        words[0] = m_heap.NewStringPageOnLookup("");
        if (words[0] < 0) return false;
    } else if (!InitSlot(words, m_elementType, m_heap, runConstructor)) {
        return false;
    }
    int32_t* element = ElementWords(index);
    if (!element) {
        ReleaseSlot(words, m_elementType, m_heap);
        return false;
    }
    std::memcpy(element, words, static_cast<size_t>(s) * 4);
    return true;
}

int32_t CArrayPage::InitElements(int32_t from, int32_t to, bool runConstructor) {
    if (from >= to) return to;
    if (m_elementType.GetCode() == kTypeString && m_slotsPerElement == 1 && to <= ElementCount()) {
        // No script runs while strings are made, so the block stays where it is.
        return from + m_heap.NewStringPagesOnLookup("", ElementWords(from), to - from);
    }
    for (int32_t i = from; i < to; ++i)
        if (!InitElement(i, runConstructor)) return i;
    return to;
}

bool CArrayPage::AllocElements(int32_t n, bool runConstructor) {
    if (!AllocUninitialised(n)) return false;
    const int32_t count = ElementCount();
    if (count == 0) return true;
    const int32_t made = InitElements(0, count, runConstructor);
    if (made == count) return true;
    // The elements made so far would otherwise keep their pages for ever.
    for (int32_t j = std::min(made, ElementCount()); j-- > 0;) {
        if (int32_t* e = ElementWords(j)) ReleaseSlot(e, m_elementType, m_heap);
    }
    m_data.size = 0;
    m_allocated = false;
    return false;
}

bool CArrayPage::Alloc(int32_t count) {
    const CPageHold hold(m_heap, m_number);  // releases below may run code that drops us
    Free();
    return AllocElements(count, true);
}

bool CArrayPage::Free() {
    const CPageHold hold(m_heap, m_number);  // releases below may run code that drops us
    if (!m_allocated) return true;
    return Clear();
}

bool CArrayPage::Clear() {
    const int32_t s = m_slotsPerElement;
    std::vector<int32_t> words(static_cast<size_t>(s > 0 ? s : 0));
    // Each element leaves the array before its value is released, so that script code run by the
    // release (a destructor) sees only elements that still own their pages.
    for (int32_t count = ElementCount(); count > 0; count = ElementCount()) {
        const int32_t i = count - 1;
        std::memcpy(words.data(), ElementWords(i), static_cast<size_t>(s) * 4);
        m_data.size = static_cast<uint32_t>(i) * static_cast<uint32_t>(s) * 4u;
        ReleaseSlot(words.data(), m_elementType, m_heap);
    }
    m_data.size = 0;
    m_allocated = false;
    return true;
}

bool CArrayPage::Resize(int32_t n) {
    const CPageHold hold(m_heap, m_number);  // releases below may run code that drops us
    if (!m_allocated) return Alloc(n);
    if (n <= 0) return Clear();
    const int32_t count = ElementCount();
    if (n == count) return true;
    const int32_t s = m_slotsPerElement;
    if (s <= 0) return true;  // an element type without slots has no elements to keep or make
    if (n > count) {
        if (!ResizeElements(n)) return false;
        FillEmpty(ElementWords(count), static_cast<int64_t>(n - count) * s, m_elementType);
        const int32_t made = InitElements(count, n, true);
        if (made == n) return true;
        // The elements not made would be released later as if they held pages: the array ends
        // after the last element made.
        if (ElementCount() > made) m_data.size = static_cast<uint32_t>(made) * static_cast<uint32_t>(s) * 4u;
        return false;
    }
    std::vector<int32_t> words(static_cast<size_t>(s));
    for (int32_t c = count; c > n && ElementCount() == c; --c) {
        const int32_t i = c - 1;
        std::memcpy(words.data(), ElementWords(i), static_cast<size_t>(s) * 4);
        m_data.size = static_cast<uint32_t>(i) * static_cast<uint32_t>(s) * 4u;
        if (!ReleaseSlot(words.data(), m_elementType, m_heap)) {
            // The element whose release failed stays; those after it are gone.
            if (ElementCount() == i) m_data.size += static_cast<uint32_t>(s) * 4u;
            return false;
        }
    }
    // Script code run by a release may have changed the array; it is then left as that code made it.
    return ElementCount() == n;
}

bool CArrayPage::Insert(int32_t index) {
    if (!m_allocated) {
        if (!AllocElements(1, false)) {
            usernotice::Error(kInsertAllocError);
            return false;
        }
        return true;
    }
    const int32_t count = ElementCount();
    const int32_t s = m_slotsPerElement;
    if (index < 0 || index > count || s <= 0) return false;
    if (count >= GetMaxCount()) {
        ReportArrayTooLarge(int64_t{count} + 1, GetMaxCount());
        return false;
    }
    if (!ResizeElements(count + 1)) {
        usernotice::Error(kInsertResizeError);
        return false;
    }
    int32_t* base = reinterpret_cast<int32_t*>(m_data.buffer);
    std::memmove(base + static_cast<size_t>(index + 1) * s, base + static_cast<size_t>(index) * s,
                 static_cast<size_t>(count - index) * s * 4);
    FillEmpty(base + static_cast<size_t>(index) * s, s, m_elementType);
    if (InitSlot(base + static_cast<size_t>(index) * s, m_elementType, m_heap, false)) return true;
    // The gap closes again: the array is as it was.
    if (ElementCount() == count + 1) {
        base = reinterpret_cast<int32_t*>(m_data.buffer);
        std::memmove(base + static_cast<size_t>(index) * s, base + static_cast<size_t>(index + 1) * s,
                     static_cast<size_t>(count - index) * s * 4);
        m_data.size = static_cast<uint32_t>(count) * static_cast<uint32_t>(s) * 4u;
    }
    return false;
}

bool CArrayPage::Erase(int32_t index) {
    const CPageHold hold(m_heap, m_number);  // releases below may run code that drops us
    const int32_t count = ElementCount();
    if (index < 0 || index >= count) return false;
    if (count == 1) return Free();
    const int32_t s = m_slotsPerElement;
    // The element leaves the array before its value is released (script code run by the release
    // must not find a dead page in it).
    int32_t* base = reinterpret_cast<int32_t*>(m_data.buffer);
    std::vector<int32_t> words(base + static_cast<size_t>(index) * s, base + static_cast<size_t>(index + 1) * s);
    std::memmove(base + static_cast<size_t>(index) * s, base + static_cast<size_t>(index + 1) * s,
                 static_cast<size_t>(count - index - 1) * s * 4);
    if (!ResizeElements(count - 1)) {
        // Cannot happen for a shrink; put the element back so nothing is lost.
        std::memmove(base + static_cast<size_t>(index + 1) * s, base + static_cast<size_t>(index) * s,
                     static_cast<size_t>(count - index - 1) * s * 4);
        std::memcpy(base + static_cast<size_t>(index) * s, words.data(), static_cast<size_t>(s) * 4);
        usernotice::Error(kEraseResizeError);
        return false;
    }
    if (!ReleaseSlot(words.data(), m_elementType, m_heap)) {
        usernotice::Error(kEraseReleaseError);
        return false;
    }
    return true;
}

void CArrayPage::Swap(int32_t a, int32_t b) {
    int32_t* wa = CheckedElement(a);
    int32_t* wb = CheckedElement(b);
    if (!wa || !wb || wa == wb) return;
    for (int32_t i = 0; i < m_slotsPerElement; ++i) std::swap(wa[i], wb[i]);
}

// ---- copying ----

bool CArrayPage::Assign(CArrayPage& source) {
    // Releases below may run code that drops either page.
    const CPageHold hold(m_heap, m_number);
    const CPageHold holdSource(m_heap, source.m_number);
    if (!m_elementType.Equals(source.m_elementType)) return false;
    if (&source == this) return true;  // clearing first would empty the source
    Clear();
    if (!AllocElements(source.ElementCount(), false)) return false;
    const int32_t count = ElementCount();
    if (count == 0) return true;
    if (IsPlainWordCode(m_elementType.GetCode())) {
        std::memcpy(m_data.buffer, source.m_data.buffer, static_cast<size_t>(count) * m_slotsPerElement * 4);
        return true;
    }
    for (int32_t i = 0; i < count; ++i) {
        int32_t* to = ElementWords(i);
        int32_t* from = source.ElementWords(i);
        if (!to || !from || !CopySlot(to, from, m_elementType, m_heap)) return false;
    }
    return true;
}

bool CArrayPage::AssignSelected(CArrayPage& source, const std::vector<int32_t>& indices) {
    // Releases below may run code that drops either page.
    const CPageHold hold(m_heap, m_number);
    const CPageHold holdSource(m_heap, source.m_number);
    if (!m_elementType.Equals(source.m_elementType)) return false;
    if (indices.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return false;
    // Checked before anything changes: a bad index leaves the destination as it was.
    const int32_t sourceCount = source.ElementCount();
    for (int32_t index : indices)
        if (index < 0 || index >= sourceCount) return false;
    if (&source == this) {
        // Selecting from itself: copy from a clone, since clearing would empty the source.
        const int32_t clone = m_heap.ClonePage(m_number);
        CArrayPage* copy = m_heap.GetArrayPage(clone);
        if (!copy) {
            if (clone >= 0) m_heap.ReleasePage(clone);
            return false;
        }
        const bool ok = AssignSelected(*copy, indices);
        m_heap.ReleasePage(clone);
        return ok;
    }
    Clear();
    if (!AllocElements(static_cast<int32_t>(indices.size()), false)) return false;
    for (size_t j = 0; j < indices.size(); ++j) {
        int32_t* to = ElementWords(static_cast<int32_t>(j));
        int32_t* from = source.ElementWords(indices[j]);
        if (!to || !from || !CopySlot(to, from, m_elementType, m_heap)) return false;
    }
    return true;
}

void CArrayPage::SwapContents(CArrayPage& other) {
    if (&other == this) return;
    SwapData(other);
    std::swap(m_elementType, other.m_elementType);
    std::swap(m_allocated, other.m_allocated);
    // Both pages: the other one would otherwise read its new elements with the old size.
    SetElementType(CObjType(m_elementType));
    other.SetElementType(CObjType(other.m_elementType));
}

int32_t CArrayPage::ElementStructNumber() const {
    const CObjType* t = &m_elementType;
    for (int32_t depth = 0; (t->GetCode() == kTypeArray || t->GetCode() == kTypeRefArray) && depth <= kMaxTypeNesting;
         ++depth)
        t = &t->FirstSubType();
    return t->GetNumber();
}

int32_t CArrayPage::ElementArrayDepth() const {
    const int32_t code = m_elementType.GetCode();
    if (code != kTypeArray && code != kTypeRefArray) return 0;
    return m_elementType.FirstSubType().ArrayDepth() + 2;
}

// ---- page life ----

void CArrayPage::ResetForReuse() {
    CVarListPage::ResetForReuse();
    m_number = -1;
    m_elementType = CObjType(kTypeUnset, -1);
    m_allocated = false;
    m_slotsPerElement = 0;
    m_maxCount = -1;
}

bool CArrayPage::Save(CImageStream& writer) {
    return SaveHeader(writer) && m_elementType.WriteToImage(writer) && writer.WriteInt32(m_allocated ? 1 : 0) &&
           SaveSizedData(writer);
}

bool CArrayPage::Load(CImageStream& reader) {
    if (!LoadRefCount(reader)) return false;
    CObjType type;
    if (!type.ReadFromImage(reader)) return false;
    int32_t allocated = 0;
    int32_t n = 0;
    if (!reader.ReadInt32(allocated) || !reader.ReadInt32(n)) return false;
    SetElementType(type);
    m_allocated = allocated == 1;
    m_data.size = 0;
    // A forged size is refused before anything is allocated, and so is one that does not make
    // whole elements (the words could not be told apart) or words of an unallocated array.
    if (n < 0 || n > reader.GetRemaining()) return false;
    if (n > 0) {
        if (!m_allocated || m_slotsPerElement <= 0 || n % (4 * m_slotsPerElement) != 0) return false;
        if (!m_data.Resize(static_cast<uint32_t>(n))) return false;
        if (!reader.ReadBytes(m_data.buffer, n)) {
            m_data.size = 0;
            return false;
        }
    }
    return true;
}

}  // namespace vormelvm
