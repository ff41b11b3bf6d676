#include "vm/pages/structpage.h"

#include <algorithm>
#include <limits>
#include <string>

#include "foundation/shellapi/usernotice.h"
#include "vm/api/objtype.h"
#include "vm/codemodel.h"
#include "vm/pages/arraypage.h"
#include "vm/pages/delegatepage.h"
#include "vm/pages/imagestream.h"
#include "vm/pages/pageheap.h"
#include "vm/pages/stringpage.h"

namespace vormelvm {

namespace {

// "データ範囲外のアクセス【 CStructPage 】" in cp932.
constexpr const char kStructRangeError[] =
    "\x83"
    "f\x81[\x83^\x94\xCD\x88\xCD\x8AO\x82\xCC\x83"
    "A\x83N\x83Z\x83X\x81y CStructPage \x81z";

// Values nest only as deep as their declarations; a deeper walk can only come from a damaged
// image whose pages name each other in a circle.
constexpr int32_t kMaxWalkDepth = 256;

// The distinct numbers of a back-reference list, ascending.
std::vector<int32_t> DistinctAscending(std::vector<int32_t> numbers) {
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return numbers;
}

bool IsIntMember(int32_t code) { return code == kTypeInt || code == kTypeBool || code == kTypeEnum; }

bool Walk(int32_t typeCode, int32_t word, CPageHeap& heap, const DelegateVisitor& visit, int32_t depth) {
    if (depth > kMaxWalkDepth) return false;
    switch (typeCode) {
    case kTypeStruct: {
        CStructPage* page = heap.GetStructPage(word);
        if (!page) return false;
        const SStructInfo* declaration = page->GetDeclaration();
        const int32_t count = page->GetWordCount();
        for (int32_t i = 0; i < count; ++i) {
            const int32_t code = declaration && static_cast<size_t>(i) < declaration->members.size()
                                     ? declaration->members[static_cast<size_t>(i)].type.GetCode()
                                     : -1;
            // Read afresh every time: the visitor may release pages and run script code.
            int32_t member = -1;
            if (!page->GetWord(i, member)) break;
            if (!Walk(code, member, heap, visit, depth + 1)) return false;
        }
        return true;
    }
    case kTypeDelegate: {
        CDelegatePage* page = heap.GetDelegatePage(word);
        return page && visit(*page);
    }
    case kTypeArray: {
        auto* page = static_cast<CArrayPage*>(heap.GetPageOfKind(word, kPageArray));
        if (!page) return false;
        // Only arrays whose innermost element is a delegate are searched.
        if (!page->IsAllocated() || page->GetElementType().ElementCode() != kTypeDelegate) return true;
        for (int32_t i = 0; i < page->ElementCount(); ++i) {
            const int32_t* element = page->ElementWords(i);
            if (!element) break;
            if (!Walk(page->GetElementCode(), element[0], heap, visit, depth + 1)) return false;
        }
        return true;
    }
    default: return true;
    }
}

}  // namespace

bool ForEachDelegate(int32_t typeCode, int32_t word, CPageHeap& heap, const DelegateVisitor& visit) {
    return Walk(typeCode, word, heap, visit, 0);
}

// ---- declarations and members ----

const CObjType* CStructPage::GetVarType(int32_t index) const {
    if (!m_declaration || static_cast<uint64_t>(static_cast<uint32_t>(index)) >= m_declaration->members.size())
        return nullptr;
    return &m_declaration->members[static_cast<size_t>(index)].type;
}

int32_t CStructPage::GetStructNumber() const {
    const CCodeModel* model = m_heap.CodeModel();
    return m_declaration && model ? model->FindStructNumber(m_declaration->name) : -1;
}

bool CStructPage::CheckIndex(int32_t index) {
    if (index >= 0 && m_declaration && static_cast<size_t>(index) < m_declaration->members.size()) return true;
    usernotice::Error(kStructRangeError);
    return false;
}

int32_t CStructPage::WordMemberCode(int32_t index) {
    if (!CheckIndex(index) || index >= GetWordCount()) return -1;
    return m_declaration->members[static_cast<size_t>(index)].type.GetCode();
}

const char* CStructPage::GetStructName() { return m_declaration ? m_declaration->name.c_str() : nullptr; }

int32_t CStructPage::GetMemberType(int32_t index) {
    if (!CheckIndex(index)) return -1;
    return m_declaration->members[static_cast<size_t>(index)].type.GetCode();
}

int32_t* CStructPage::GetIntAddress(int32_t index) {
    return IsIntMember(WordMemberCode(index)) ? GetWords() + index : nullptr;
}

float* CStructPage::GetFloatAddress(int32_t index) {
    return WordMemberCode(index) == kTypeFloat ? reinterpret_cast<float*>(GetWords() + index) : nullptr;
}

IString* CStructPage::GetString(int32_t index) {
    if (WordMemberCode(index) != kTypeString) return nullptr;
    return m_heap.GetStringPage(GetWords()[index]);
}

IVMStruct* CStructPage::GetStruct(int32_t index) {
    if (WordMemberCode(index) != kTypeStruct) return nullptr;
    return m_heap.GetStructPage(GetWords()[index]);
}

IVMArray* CStructPage::GetArray(int32_t index) {
    if (WordMemberCode(index) != kTypeArray) return nullptr;
    return static_cast<CArrayPage*>(m_heap.GetPageOfKind(GetWords()[index], kPageArray));
}

bool CStructPage::SetInt(int32_t index, int32_t value) {
    int32_t* word = GetIntAddress(index);
    if (!word) return false;
    *word = value;
    return true;
}

bool CStructPage::SetFloat(int32_t index, float value) {
    float* word = GetFloatAddress(index);
    if (!word) return false;
    *word = value;
    return true;
}

bool CStructPage::SetString(int32_t index, const char* text) {
    if (WordMemberCode(index) != kTypeString) return false;
    CStringPage* page = m_heap.GetStringPage(GetWords()[index]);
    return page && page->SetText(text ? text : "");
}

// ---- delegate consistency ----

void CStructPage::RemoveBackReference(int32_t delegatePage) {
    for (size_t i = m_backReferences.size(); i-- > 0;) {
        if (m_backReferences[i] == delegatePage) {
            m_backReferences.erase(m_backReferences.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

bool CStructPage::ScrubDelegates() {
    // The removals take their elements out of the list, so walk a snapshot.
    for (int32_t number : DistinctAscending(m_backReferences)) {
        CDelegatePage* delegate = m_heap.GetDelegatePage(number);
        if (delegate && !delegate->RemoveAllFor(m_number)) return false;
    }
    return true;
}

bool CStructPage::CopyDelegateEntriesTo(int32_t copy) {
    const int32_t self = m_number;
    // A struct is no copy of itself: the steps below would drop every delegate that calls it.
    if (copy == self) return true;
    // Every delegate that calls a method on this struct also calls it on the copy.
    for (int32_t number : DistinctAscending(m_backReferences)) {
        CDelegatePage* delegate = m_heap.GetDelegatePage(number);
        if (delegate && !delegate->DuplicateEntries(self, copy)) return false;
    }
    // The delegates inside the copy call the copy instead of this struct.
    const bool retargeted = ForEachDelegate(kTypeStruct, copy, m_heap, [&](CDelegatePage& delegate) {
        return delegate.DuplicateEntries(self, copy) && delegate.RemoveAllFor(self);
    });
    if (!retargeted) return false;
    // The delegates inside this struct do not call the copy.
    return ForEachDelegate(kTypeStruct, self, m_heap,
                           [&](CDelegatePage& delegate) { return delegate.RemoveAllFor(copy); });
}

bool CStructPage::Assign(IVMStruct* source) {
    if (!source || !m_declaration) return false;
    // Assigning a struct to itself changes nothing (scrubbing first would lose its delegates).
    if (source == static_cast<IVMStruct*>(this)) return true;
    if (source->GetMemberCount() != GetMemberCount()) return false;
    // Only a struct of the same declaration: a member copied by another declaration's types
    // would turn plain words into page references and corrupt reference counts.
    const char* sourceName = source->GetStructName();
    if (!sourceName || m_declaration->name != sourceName) return false;

    auto* from = dynamic_cast<CStructPage*>(source);
    if (!from) return false;  // not a page of this heap's kind: its words cannot be copied slot by slot
    // Releases on the way may run destructors and script code; neither page may go meanwhile.
    CPageHold holdThis(m_heap, m_number);
    CPageHold holdSource(m_heap, from->m_number);

    ScrubDelegates();
    const int32_t words = GetWordCount();
    const auto& members = m_declaration->members;
    for (size_t i = 0; i < members.size() && i < static_cast<size_t>(words); ++i) {
        const CObjType& type = members[i].type;
        const int32_t k = std::max(type.SlotCount(), 1);
        // Both blocks are looked up afresh: a copy may run code that reaches either page.
        if (static_cast<int64_t>(i) + k > GetWordCount() || static_cast<int64_t>(i) + k > from->GetWordCount())
            return false;
        if (!CopySlot(GetWords() + i, from->GetWords() + i, type, m_heap)) return false;
    }
    return source->CopyDelegateEntriesTo(m_number);
}

// ---- page life ----

bool CStructPage::Clear() {
    if (!m_declaration) return false;
    if (m_declaration->destructor != -1 && !m_heap.RunStructMethod(m_declaration->destructor, m_number)) {
        // The members stay, but the page is recycled all the same: delegate entries must not
        // keep its number for whatever page gets it next.
        ScrubDelegates();
        return false;
    }
    // The declaration may not survive script code run by the releases (a page reset meanwhile
    // would drop it), so keep our own pointer.
    const SStructInfo* declaration = m_declaration;
    if (!ReleaseVarList(m_data, declaration->members, m_heap)) return false;
    return ScrubDelegates();
}

bool CStructPage::Load(CImageStream& reader) {
    int32_t count = 0;
    if (!LoadRefCount(reader) || !reader.ReadInt32(count)) return false;
    // Refused before allocating: every element takes four bytes.
    if (count < 0 || count > reader.GetRemaining() / 4) return false;
    m_backReferences.assign(static_cast<size_t>(count), -1);
    for (int32_t& number : m_backReferences)
        if (!reader.ReadInt32(number)) return false;
    std::string name;
    if (!reader.ReadString(name)) return false;
    const CCodeModel* model = m_heap.CodeModel();
    const SStructInfo* declaration = model ? model->FindStruct(name) : nullptr;
    if (!declaration) {
        if (model) m_heap.SetImageRefusal("struct " + name + " is not in the script");
        return false;
    }
    m_declaration = declaration;
    if (!LoadSizedData(reader)) return false;
    // The words must be the declaration's members, one each: another count means the image
    // was made with another layout of the struct, whose words we would misread as pages.
    if (static_cast<uint64_t>(m_data.size) == static_cast<uint64_t>(declaration->members.size()) * 4) return true;
    std::string members;
    for (const SVariableInfo& member : declaration->members) members += (members.empty() ? "" : ", ") + member.name;
    m_heap.SetImageRefusal("struct " + name + " has " + std::to_string(m_data.size / 4) + " members in the image, " +
                           std::to_string(declaration->members.size()) + " in the script (" + members + ")");
    return false;
}

bool CStructPage::Save(CImageStream& writer) {
    if (!m_declaration) return false;
    if (m_backReferences.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return false;
    if (!SaveHeader(writer) || !writer.WriteInt32(static_cast<int32_t>(m_backReferences.size()))) return false;
    for (int32_t number : m_backReferences)
        if (!writer.WriteInt32(number)) return false;
    return writer.WriteString(m_declaration->name) && SaveSizedData(writer);
}

void CStructPage::ResetForReuse() {
    CVarListPage::ResetForReuse();
    m_number = -1;
    m_backReferences.clear();
    m_declaration = nullptr;
    // Unlike the other kinds, a struct page does not keep its data block in the pool.
    m_data = memory::CFastMemory();
}

}  // namespace vormelvm
