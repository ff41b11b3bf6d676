// The parts of the script type that need the loaded script: printed declaration names and the
// image form, which stores declarations by name. Declared with the type in vm/api/objtype.h.
#include "vm/api/objtype.h"
#include "vm/codemodel.h"
#include "vm/pages/imagestream.h"

namespace vormelvm {
namespace {

// An image record takes at least its code and count.
constexpr int32_t kMinImageRecordBytes = 8;

constexpr const char* kUnknownTypeName = "unknown_type";

// The declaration name behind a number: "" with no script, the fallback when out of range.
template <class GetName>
const char* DeclarationName(int32_t number, size_t count, const char* fallback, GetName getName) {
    const CCodeModel* model = GetCodeModel();
    if (!model) return "";
    if (static_cast<uint32_t>(number) >= count) return fallback;
    return getName(model, static_cast<size_t>(number));
}

}  // namespace

const char* CObjType::GetTypeName() const {
    if (IsStructCode(m_code)) {
        const CCodeModel* model = GetCodeModel();
        return DeclarationName(m_number, model ? model->GetStructs().size() : 0, "struct",
                               [](const CCodeModel* m, size_t i) { return m->GetStructs()[i].name.c_str(); });
    }
    if (IsDelegateCode(m_code)) {
        const CCodeModel* model = GetCodeModel();
        return DeclarationName(m_number, model ? model->GetDelegates().size() : 0, "delegate",
                               [](const CCodeModel* m, size_t i) { return m->GetDelegates()[i].name.c_str(); });
    }
    if (IsEnumCode(m_code)) {
        const CCodeModel* model = GetCodeModel();
        return DeclarationName(m_number, model ? model->GetEnumNames().size() : 0, "enum",
                               [](const CCodeModel* m, size_t i) { return m->GetEnumNames()[i].c_str(); });
    }
    return "";
}

std::string CObjType::StructName() const {
    const CCodeModel* model = GetCodeModel();
    return DeclarationName(m_number, model ? model->GetStructs().size() : 0, "struct",
                           [](const CCodeModel* m, size_t i) { return m->GetStructs()[i].name.c_str(); });
}

std::string CObjType::DelegateName() const {
    const CCodeModel* model = GetCodeModel();
    return DeclarationName(m_number, model ? model->GetDelegates().size() : 0, "delegate",
                           [](const CCodeModel* m, size_t i) { return m->GetDelegates()[i].name.c_str(); });
}

std::string CObjType::EnumName() const {
    const CCodeModel* model = GetCodeModel();
    return DeclarationName(m_number, model ? model->GetEnumNames().size() : 0, "enum",
                           [](const CCodeModel* m, size_t i) { return m->GetEnumNames()[i].c_str(); });
}

bool CObjType::WriteToImage(CImageStream& stream) const {
    if (!GetCodeModel()) return false;
    if (!stream.WriteInt32(m_code)) return false;
    if (m_code != kTypeRefTarget) {
        if (IsStructCode(m_code) && !stream.WriteString(StructName())) return false;
        if (IsDelegateCode(m_code) && !stream.WriteString(DelegateName())) return false;
        if (IsEnumCode(m_code) && !stream.WriteString(EnumName())) return false;
    }
    if (!stream.WriteInt32(static_cast<int32_t>(m_subTypes.size()))) return false;
    for (const CObjType& sub : m_subTypes) {
        if (!sub.WriteToImage(stream)) return false;
    }
    return true;
}

bool CObjType::ReadFromImage(CImageStream& stream) { return ReadFromImage(stream, 0); }

bool CObjType::ReadFromImage(CImageStream& stream, int32_t depth) {
    const CCodeModel* model = GetCodeModel();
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
    m_subTypes.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        m_subTypes.emplace_back();
        if (!m_subTypes.back().ReadFromImage(stream, depth + 1)) return false;
    }
    return true;
}

std::string CObjType::TypeName() const {
    std::string out;
    AppendTypeName(out, 0);
    return out;
}

void CObjType::AppendTypeName(std::string& out, int32_t depth) const {
    // Types built in memory can nest without bound; stop printing where stored ones must end.
    if (depth > kMaxTypeNesting) {
        out += kUnknownTypeName;
        return;
    }
    switch (m_code) {
    case kTypeStruct: out += StructName(); return;
    case kTypeRefStruct:
    case kTypeStructSlotRef:
        out += "ref ";
        out += StructName();
        return;
    case kTypeDelegate: out += DelegateName(); return;
    case kTypeRefDelegate:
        out += "ref ";
        out += DelegateName();
        return;
    case kTypeEnum: out += EnumName(); return;
    case kTypeRefEnum:
        out += "ref ";
        out += EnumName();
        return;
    case kTypeArray:
        out += "array<";
        FirstSubType().AppendTypeName(out, depth + 1);
        out += '>';
        return;
    case kTypeRefArray:
        out += "ref array<";
        FirstSubType().AppendTypeName(out, depth + 1);
        out += '>';
        return;
    case kTypeRef:
        FirstSubType().AppendTypeName(out, depth + 1);
        out += '&';
        return;
    case kTypeOptional:
        FirstSubType().AppendTypeName(out, depth + 1);
        out += '?';
        return;
    case kTypeRefOptional:
        out += "ref ";
        FirstSubType().AppendTypeName(out, depth + 1);
        out += '?';
        return;
    default: {
        const STypeCodeInfo* info = FindTypeCodeInfo(m_code);
        out += info && info->name ? info->name : kUnknownTypeName;
        return;
    }
    }
}

}  // namespace vormelvm
