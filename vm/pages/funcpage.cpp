#include "vm/pages/funcpage.h"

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
        if (!model || !model->FindFunctionBySignature(signature, number)) return false;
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

void CFuncPage::ResetForReuse() {
    CVarListPage::ResetForReuse();
    m_function = nullptr;
    m_thisPage = -1;
    m_parentPage = -1;
}

}  // namespace vormelvm
