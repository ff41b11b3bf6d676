#include "vm/pages/funcpage.h"

#include <algorithm>
#include <string>

#include "vm/codemodel.h"
#include "vm/pages/imagestream.h"
#include "vm/pages/pageheap.h"

namespace vormelvm {

const CObjType* CFuncPage::GetVarType(int32_t index) const {
    if (!m_function || static_cast<uint64_t>(static_cast<uint32_t>(index)) >= m_function->variables.size())
        return nullptr;
    return &m_function->variables[static_cast<size_t>(index)].type;
}

namespace {

// The kind of page a value slot of that type code owns.
EPageKind ValuePageKind(int32_t code) {
    switch (code) {
    case kTypeString: return kPageString;
    case kTypeStruct: return kPageStruct;
    case kTypeDelegate: return kPageDelegate;
    default: return kPageArray;
    }
}

// One argument word into a slot of the given type code.
bool BindWord(int32_t* slot, int32_t word, int32_t code, CPageHeap& heap) {
    switch (code) {
    case kTypeString:
    case kTypeStruct:
    case kTypeDelegate:
    case kTypeArray:
        // The value's page passes to the slot, which frees it with the frame: a word naming no
        // page of the slot's kind (an argument missing, the words shifted into the wrong slots)
        // would free another page, such as the caller's own frame. Null (-1) holds nothing.
        if (word != -1 && !heap.GetPageOfKind(word, ValuePageKind(code))) return false;
        *slot = word;
        return true;
    case kTypeVoid:
    case kTypeInt:
    case kTypeFloat:
    case kTypeBool:
    case kTypeEnum: *slot = word; return true;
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
    case kTypeRefEnum:
        // A null reference (-1) names no page and counts nothing.
        heap.AddPageRef(word);
        *slot = word;
        return true;
    default: return false;
    }
}

}  // namespace

bool CFuncPage::BindArguments(const int32_t* words, int32_t count) {
    if (!m_function) return false;
    const int32_t wordCount = GetWordCount();
    int32_t* slots = GetWords();
    const std::vector<SVariableInfo>& variables = m_function->variables;
    if (AllPlainWords(variables)) {
        const int32_t bound = std::min({count, wordCount, static_cast<int32_t>(variables.size())});
        for (int32_t j = 0; j < bound; ++j) slots[j] = words[count - 1 - j];
        return true;
    }
    for (int32_t j = count - 1, w = 0; j >= 0; --j, ++w) {
        if (j >= wordCount || static_cast<size_t>(j) >= variables.size()) continue;
        const CObjType& type = variables[static_cast<size_t>(j)].type;
        int32_t code = type.GetCode();
        if (code == kTypeOptional) {
            // The state is the optional's last word, which lies above and is bound already.
            const int32_t k = type.SlotCount();
            int32_t state = 1;
            if (k < 1 || !GetWord(j + k - 1, state) || state != 0) {
                slots[j] = words[w];
                continue;
            }
            code = type.BaseCode();
        }
        if (!BindWord(slots + j, words[w], code, m_heap)) return false;
    }
    return true;
}

bool CFuncPage::Clear() {
    if (!m_function) return false;
    return ReleaseVarList(m_data, m_function->variables, m_heap);
}

bool CFuncPage::Load(CImageStream& reader) {
    std::string signature;
    if (!LoadRefCount(reader) || !reader.ReadString(signature)) return false;
    m_function = nullptr;
    if (!signature.empty()) {
        // Saved by signature so that a rebuilt script with other numbering still finds it; a
        // function that is gone cannot be resumed.
        const CCodeModel* model = m_heap.CodeModel();
        int32_t number = -1;
        if (!model || !model->FindFunctionBySignature(signature, number)) {
            if (model) m_heap.SetImageRefusal("function " + signature + " is not in the script");
            return false;
        }
        m_function = model->GetFunction(number);
        if (!m_function) return false;
    }
    return reader.ReadInt32(m_thisPage) && reader.ReadInt32(m_parentPage) && LoadSizedData(reader);
}

bool CFuncPage::Save(CImageStream& writer) {
    std::string signature;
    if (m_function) signature = m_function->signature.empty() ? MakeSignature(*m_function) : m_function->signature;
    return SaveHeader(writer) && writer.WriteString(signature) && writer.WriteInt32(m_thisPage) &&
           writer.WriteInt32(m_parentPage) && SaveSizedData(writer);
}

}  // namespace vormelvm
