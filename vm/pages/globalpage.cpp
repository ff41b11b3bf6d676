/*
 * Gives native code and the heap access to the script's globals by index. An index selects both a
 * declaration, which supplies name and type, and the word at that position, which holds the value
 * itself or the number of the page with the value. The declarations belong to someone else and
 * must be linked through SetDeclarations before an index is accepted. An image holds only the
 * reference count and the words, so loading a page does not restore that link.
 */
#include "vm/pages/globalpage.h"

#include <cstring>

#include "foundation/shellapi/usernotice.h"
#include "vm/codemodel.h"
#include "vm/pages/arraypage.h"
#include "vm/pages/imagestream.h"
#include "vm/pages/pageheap.h"
#include "vm/pages/stringpage.h"
#include "vm/pages/structpage.h"

namespace vormelvm {

namespace {

// "データ範囲外のアクセス【 CGlobalPage 】" in cp932.
constexpr const char kRangeError[] =
    "\x83"
    "f\x81[\x83^\x94\xCD\x88\xCD\x8AO\x82\xCC\x83"
    "A\x83N\x83Z\x83X\x81y CGlobalPage \x81z";
// "このメンバには設定できない【 CGlobalPage 】" in cp932.
constexpr const char kCannotSetError[] =
    "\x82\xB1\x82\xCC\x83\x81\x83\x93\x83o\x82\xC9\x82\xCD\x90\xDD\x92\xE8\x82\xC5\x82\xAB\x82\xC8\x82\xA2"
    "\x81y CGlobalPage \x81z";

}  // namespace

// The silent lookup: a bad index gives null without a message, unlike the int32_t overload, which
// goes through CheckIndex.
const CObjType* CGlobalPage::GetVarType(int32_t index) const {
    // The cast turns a negative index into a large one, so -1 becomes 4294967295 and one
    // comparison covers both ends of the range.
    if (!m_declarations || static_cast<uint64_t>(static_cast<uint32_t>(index)) >= m_declarations->size())
        return nullptr;
    return &(*m_declarations)[static_cast<size_t>(index)].type;
}

bool CGlobalPage::CheckIndex(int32_t index) {
    if (index >= 0 && m_declarations && static_cast<size_t>(index) < m_declarations->size()) return true;
    usernotice::Error(kRangeError);
    return false;
}

// The text belongs to the declaration list, so the pointer is good only as long as that list is.
const char* CGlobalPage::GetVarName(int32_t index) {
    if (!CheckIndex(index)) return nullptr;
    return (*m_declarations)[static_cast<size_t>(index)].name.c_str();
}

int32_t CGlobalPage::GetVarType(int32_t index) {
    if (!CheckIndex(index)) return -1;
    return (*m_declarations)[static_cast<size_t>(index)].type.GetCode();
}

void* CGlobalPage::GetVarPointer(int32_t index) {
    if (!CheckIndex(index)) return nullptr;
    const int32_t code = (*m_declarations)[static_cast<size_t>(index)].type.GetCode();
    int32_t word = -1;
    switch (code) {
    case kTypeInt:
    case kTypeFloat:
    case kTypeBool:
    case kTypeEnum:
        // CheckIndex compares with the declarations, not the data. A page with 3 words and 5
        // declarations passes index 4 there and is stopped here.
        if (index >= GetWordCount()) return nullptr;
        return GetWords() + index;
    case kTypeString: {
        if (!GetWord(index, word)) return nullptr;
        CStringPage* page = m_heap.GetStringPage(word);
        // The cast to the interface must happen before the pointer becomes void*: the interface
        // base may lie at another address than the page object, and the caller can only cast back
        // to the interface.
        return page ? static_cast<IString*>(page) : nullptr;
    }
    case kTypeStruct: {
        if (!GetWord(index, word)) return nullptr;
        CStructPage* page = m_heap.GetStructPage(word);
        return page ? static_cast<IVMStruct*>(page) : nullptr;
    }
    case kTypeArray: {
        if (!GetWord(index, word)) return nullptr;
        CArrayPage* page = m_heap.GetArrayPage(word);
        return page ? static_cast<IVMArray*>(page) : nullptr;
    }
    default: return nullptr;
    }
}

bool CGlobalPage::SetVar(int32_t index, const void* value) {
    if (!CheckIndex(index)) return false;
    const int32_t code = (*m_declarations)[static_cast<size_t>(index)].type.GetCode();
    // Tested before the null check, so a struct or array global shows the message even when value
    // is null.
    if (code == kTypeStruct || code == kTypeArray) {
        usernotice::Error(kCannotSetError);
        return false;
    }
    if (!value) return false;
    // The text goes into the string page the global already has; the global's word, the page
    // number, stays the same.
    if (code == kTypeString) {
        int32_t word = -1;
        if (!GetWord(index, word)) return false;
        CStringPage* page = m_heap.GetStringPage(word);
        return page && page->SetText(static_cast<const char*>(value));
    }
    int32_t v = 0;
    // Copies four raw bytes, so value needs no int32 alignment and a float keeps its bit pattern.
    std::memcpy(&v, value, 4);
    return SetWord(index, v);
}

bool CGlobalPage::Clear() {
    const bool isHeapGlobal = m_heap.GetPage(m_heap.GetGlobalPageNumber()) == this;
    if (!m_declarations) return false;
    // The heap forgets this page before the values go, so releases that run other pages' Clear no
    // longer find it as the global page. Without declarations the method has already failed and
    // the heap's link stays.
    if (isHeapGlobal) m_heap.SetGlobalPageNumber(-1);
    return ReleaseVarList(m_data, *m_declarations, m_heap);
}

bool CGlobalPage::Load(CImageStream& reader) { return LoadRefCount(reader) && LoadSizedData(reader); }

bool CGlobalPage::Save(CImageStream& writer) { return SaveHeader(writer) && SaveSizedData(writer); }

void CGlobalPage::ResetForReuse() {
    CVarListPage::ResetForReuse();
    // The link must go with the data: a recycled page then refuses each index until declarations
    // are linked again.
    m_declarations = nullptr;
}

}  // namespace vormelvm
