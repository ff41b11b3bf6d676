// The parts of the script type that need the loaded script: the source of declaration names the
// type asks for, and the image form, which stores declarations by name. Declared with the type in
// vm/api/objtype.h.
#include "vm/api/objtype.h"
#include "vm/codemodel.h"
#include "vm/pages/imagestream.h"

namespace vormelvm {
namespace {

// An image record takes at least its code and count.
constexpr int32_t kMinImageRecordBytes = 8;

}  // namespace

// The result may point into the code model's own strings, so it must be copied if it has to
// outlast the loaded script.
const char* CodeModelDeclarationName(EDeclarationKind kind, int32_t number) {
    const CCodeModel* model = GetCodeModel();
    if (!model) return "";
    // A negative number becomes a huge index here, which does no harm because each case tests the
    // number's sign before using the index.
    const auto index = static_cast<size_t>(number);
    switch (kind) {
    case EDeclarationKind::kStruct:
        return number >= 0 && index < model->GetStructs().size() ? model->GetStructs()[index].name.c_str() : "struct";
    case EDeclarationKind::kDelegate:
        return number >= 0 && index < model->GetDelegates().size() ? model->GetDelegates()[index].name.c_str()
                                                                   : "delegate";
    case EDeclarationKind::kEnum:
        return number >= 0 && index < model->GetEnumNames().size() ? model->GetEnumNames()[index].c_str() : "enum";
    }
    // Reached for a kind outside the three cases.
    return "";
}

// The order is code, optional name, count, sub-records, and ReadFromImage must match it. A false
// return can leave part of a record in the stream.
bool CObjType::WriteToImage(CImageStream& stream) const {
    if (!GetCodeModel()) return false;
    if (!stream.WriteInt32(m_code)) return false;
    // A struct code by IsStructCode, yet stored without a name; the reader skips the name under
    // the same condition.
    if (m_code != kTypeRefTarget) {
        if (IsStructCode(m_code) && !stream.WriteString(StructName())) return false;
        if (IsDelegateCode(m_code) && !stream.WriteString(DelegateName())) return false;
        if (IsEnumCode(m_code) && !stream.WriteString(EnumName())) return false;
    }
    // The reader's spend for the sub-records, against the same allowance.
    if (!stream.WriteInt32(static_cast<int32_t>(m_subTypes.size())) ||
        !stream.Spend(static_cast<uint64_t>(m_subTypes.size()), sizeof(CObjType)))
        return false;
    for (const CObjType& sub : m_subTypes) {
        if (!sub.WriteToImage(stream)) return false;
    }
    return true;
}

bool CObjType::ReadFromImage(CImageStream& stream) { return ReadFromImage(stream, 0); }

bool CObjType::ReadFromImage(CImageStream& stream, int32_t depth) {
    const CCodeModel* model = GetCodeModel();
    // The script is needed to turn names into numbers, and the depth limit bounds the recursion on
    // a damaged image.
    if (!model || depth >= kMaxTypeNesting) return false;
    m_subTypes.clear();
    m_number = -1;
    if (!stream.ReadInt32(m_code)) return false;
    if (m_code != kTypeRefTarget && HasDeclarationNumber(m_code)) {
        std::string name;
        if (!stream.ReadString(name)) return false;
        if (IsStructCode(m_code))
            m_number = model->FindStructNumber(name);
        else if (IsDelegateCode(m_code))
            m_number = model->FindDelegateNumber(name);
        else
            m_number = model->FindEnumNumber(name);
    }
    int32_t count = 0;
    if (!stream.ReadInt32(count)) return false;
    if (count < 0 || count > stream.GetRemaining() / kMinImageRecordBytes) return false;
    // The check above compares the count with stored bytes, but a sub-type takes sizeof(CObjType)
    // in memory. With 800 bytes left a count of 100 passes it, and 100 descriptors are then
    // charged here, before the reserve.
    if (!stream.Spend(static_cast<uint64_t>(count), sizeof(CObjType))) return false;
    m_subTypes.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        m_subTypes.emplace_back();
        // A failure here leaves the sub-types read so far in place, so the caller must drop the
        // whole descriptor.
        if (!m_subTypes.back().ReadFromImage(stream, depth + 1)) return false;
    }
    return true;
}

}  // namespace vormelvm
