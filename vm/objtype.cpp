/*
 * Answers questions about script types from a table of type codes and from the tree of sub-types
 * each descriptor owns: slot counts, reference kinds, nesting depths and printable names. A
 * descriptor keeps a declaration number, and names are looked up in the loaded script's code model
 * when asked for, so they need a script. The stored forms are read recursively with a nesting
 * limit. The compiled script stores declaration numbers as they are, while an image stores names
 * that are turned back into numbers on reading. A failed read can leave a descriptor half filled,
 * so its content must not be used.
 */
#include "vm/objtype.h"

#include "foundation/fileimage/fileimage.h"
#include "vm/codemodel.h"
#include "vm/pages/imagestream.h"

namespace vormelvm {
namespace {

// slots -2: derived from the sub-type.
constexpr STypeCodeInfo kTypeCodes[] = {
    {kTypeVoid, "unknown_type", 0, false, -1},
    {kTypeInt, "int", 1, false, kTypeRefInt},
    {kTypeFloat, "float", 1, false, kTypeRefFloat},
    {kTypeString, "string", 1, true, kTypeRefString},
    {kTypeStruct, nullptr, 1, true, kTypeRefStruct},
    {kTypeRefInt, "ref int", 2, true, -1},
    {kTypeRefFloat, "ref float", 2, true, -1},
    {kTypeRefString, "ref string", 1, true, -1},
    {kTypeRefStruct, nullptr, 1, true, -1},
    {kTypeBool, "bool", 1, false, kTypeRefBool},
    {kTypeRefBool, "ref bool", 2, true, -1},
    {kTypeDelegate, nullptr, 1, true, kTypeRefDelegate},
    {kTypeRefDelegate, nullptr, 1, true, -1},
    {kTypeHllParam, "unknown_type", 0, false, -1},
    {kTypeArray, nullptr, 1, true, kTypeRefArray},
    {kTypeRefArray, nullptr, 1, true, -1},
    {kTypeRef, nullptr, -2, true, kTypeRef},
    {kTypeOptional, nullptr, -2, false, kTypeRefOptional},
    {kTypeRefOptional, nullptr, 2, true, -1},
    {kTypeStructSlotRef, nullptr, 2, true, -1},
    {kTypeEnum, nullptr, 1, false, kTypeRefEnum},
    {kTypeRefEnum, nullptr, 2, true, -1},
    {kTypeFunction, "unknown_type", 0, false, -1},
    {kTypeRefTarget, "unknown_type", 0, false, kTypeStructSlotRef},
};

constexpr const char* kUnknownTypeName = "unknown_type";

// A stored type record takes at least these bytes: code, number, count in the compiled script;
// code and count in an image.
constexpr size_t kMinCodeRecordBytes = 12;
constexpr int32_t kMinImageRecordBytes = 8;

// One shared empty type lets FirstSubType return a reference that stays valid, and lets the walks
// down nested types go on without a null test at every step.
const CObjType& UnsetType() {
    static const CObjType unset;
    return unset;
}

// The declaration name behind a number: "" with no script, the fallback when out of range.
template <class GetName>
const char* DeclarationName(int32_t number, size_t count, const char* fallback, GetName getName) {
    // The pointer handed back can belong to a string inside the code model, so it must not be kept
    // beyond the loaded script.
    const CCodeModel* model = GetCodeModel();
    if (!model) return "";
    // The cast turns a negative number into a very large one (-1 becomes 4294967295), so this one
    // comparison rejects both ends of the range.
    if (static_cast<uint32_t>(number) >= count) return fallback;
    return getName(model, static_cast<size_t>(number));
}

}  // namespace

// Searches the table from the front and gives null for a code that is not listed; callers must
// test the result before using it.
const STypeCodeInfo* FindTypeCodeInfo(int32_t code) {
    for (const STypeCodeInfo& info : kTypeCodes) {
        if (info.code == code) return &info;
    }
    return nullptr;
}

bool HoldsPageReference(int32_t code) {
    const STypeCodeInfo* info = FindTypeCodeInfo(code);
    return info && info->holdsPage;
}

// These codes must agree with the reference kinds named in the table: a new reference code has to
// be added in both places, and in IsPageSlotReference too if it carries an index.
bool IsReferenceType(int32_t code) {
    switch (code) {
    case 18: case 19: case 20: case 21: case 51: case 67: case 80: case 82: case 87: case 89: case 93:
        return true;
    default:
        return false;
    }
}

// The references that can carry a word index besides the page. Codes 20, 21, 67 and 80 are left
// out because they name a page as a whole. Code 82 is listed whatever its target, although
// RefSlotCount gives it one slot when the target is a string, struct, delegate or array.
bool IsPageSlotReference(int32_t code) {
    switch (code) {
    case 18: case 19: case 51: case 82: case 87: case 89: case 93:
        return true;
    default:
        return false;
    }
}

bool IsIntLike(int32_t code) { return code == kTypeInt || code == kTypeBool || code == kTypeEnum; }
// kTypeRefTarget counts as a struct code here, so it has a declaration number too; the image form
// has to exclude it by hand because it is stored without a name.
bool IsStructCode(int32_t code) {
    return code == kTypeStruct || code == kTypeRefStruct || code == kTypeStructSlotRef || code == kTypeRefTarget;
}
bool IsDelegateCode(int32_t code) { return code == kTypeDelegate || code == kTypeRefDelegate; }
bool IsEnumCode(int32_t code) { return code == kTypeEnum || code == kTypeRefEnum; }
bool HasDeclarationNumber(int32_t code) { return IsStructCode(code) || IsDelegateCode(code) || IsEnumCode(code); }
bool NeedsSubType(int32_t code) {
    return code == kTypeArray || code == kTypeRefArray || code == kTypeRef || code == kTypeOptional ||
           code == kTypeRefOptional;
}

// ---- descriptor ----------------------------------------------------------------------------

const char* CObjType::GetTypeName() const {
    // Answers for struct, delegate and enum codes and gives "" for the rest, unlike TypeName,
    // which also spells built-in and nested types. The model is fetched here for the table's size;
    // DeclarationName tests it again, so the size of 0 passed without a script is never compared.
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

// The pointer leads into this descriptor's own vector and becomes invalid when the sub-types are
// read again or the descriptor goes.
const IDebugFileObjType* CObjType::GetSubType(int32_t index) const {
    if (static_cast<uint32_t>(index) >= m_subTypes.size()) return nullptr;
    return &m_subTypes[static_cast<size_t>(index)];
}

// The reference owns a copy of the target as its one sub-type and repeats the target's declaration
// number, so the number can be read without going down a level.
CObjType CObjType::MakeRefType(const CObjType& t) {
    CObjType ref(kTypeRef, t.m_number);
    ref.m_subTypes.push_back(t);
    return ref;
}

// The comparison is structural and ordered. The number counts for every code, so two int types
// with numbers 0 and -1 are different.
bool CObjType::Equals(const CObjType& other) const {
    if (m_code != other.m_code || m_number != other.m_number || m_subTypes.size() != other.m_subTypes.size()) {
        return false;
    }
    for (size_t i = 0; i < m_subTypes.size(); ++i) {
        if (!m_subTypes[i].Equals(other.m_subTypes[i])) return false;
    }
    return true;
}

const CObjType& CObjType::FirstSubType() const { return m_subTypes.empty() ? UnsetType() : m_subTypes.front(); }

int32_t CObjType::SlotCount() const {
    switch (m_code) {
    case kTypeRef:
        // A reference whose target has no slot shape takes no slots.
        return RefSlotCount() < 0 ? 0 : RefSlotCount();
    case kTypeOptional: {
        // Nested optionals share one state slot: int?? takes 2.
        const CObjType* inner = this;
        while (inner->m_code == kTypeOptional) {
            // Without this test the loop would take the front of an empty vector.
            if (inner->m_subTypes.empty()) return 0;  // malformed
            inner = &inner->m_subTypes.front();
        }
        // The inner type's slots plus the shared state slot: string? takes 1 + 1 = 2, and an
        // optional ref int takes 2 + 1 = 3.
        return inner->SlotCount() + 1;
    }
    default: {
        const STypeCodeInfo* info = FindTypeCodeInfo(m_code);
        // Codes missing from the table and those listed with 0 slots both give 0.
        return info && info->slots > 0 ? info->slots : 0;
    }
    }
}

// A target that lives in a word of a page needs the page and the word's index, so 2 slots; a
// target that is a page itself needs 1. The -1 for other targets lets callers tell "no shape" from
// a real count, and SlotCount turns it into 0.
int32_t CObjType::RefSlotCount() const {
    if (m_code != kTypeRef) return -1;
    switch (FirstSubType().m_code) {
    case kTypeInt: case kTypeFloat: case kTypeBool: case kTypeRef: case kTypeOptional: case kTypeEnum:
    case kTypeRefTarget:
        return 2;
    case kTypeString: case kTypeStruct: case kTypeDelegate: case kTypeArray:
        return 1;
    default:
        return -1;
    }
}

// Maps T& to the fixed reference code of T through the table, so int& gives kTypeRefInt. A
// reference to a reference stays kTypeRef, and -1 means there is no such kind.
int32_t CObjType::RefKind() const {
    if (m_code != kTypeRef) return -1;
    const STypeCodeInfo* info = FindTypeCodeInfo(FirstSubType().m_code);
    return info ? info->refKind : -1;
}

// Goes down through the array levels and resolves a T& element to its reference kind:
// array<array<int&>> ends at int& and gives kTypeRefInt. A type that is no array answers for
// itself.
int32_t CObjType::ElementCode() const {
    const CObjType* t = this;
    while (t->m_code == kTypeArray || t->m_code == kTypeRefArray) t = &t->FirstSubType();
    return t->m_code == kTypeRef ? t->RefKind() : t->m_code;
}

int32_t CObjType::BaseCode() const {
    const CObjType* t = this;
    while (t->m_code == kTypeOptional || t->m_code == kTypeRefOptional) t = &t->FirstSubType();
    return t->m_code == kTypeRef ? t->RefKind() : t->m_code;
}

// Starts at -1 so that a type that is no array gives -1; array<int> gives 0 and array<array<int>>
// gives 1.
int32_t CObjType::ArrayDepth() const {
    int32_t depth = -1;
    for (const CObjType* t = this; t->m_code == kTypeArray || t->m_code == kTypeRefArray; t = &t->FirstSubType()) {
        ++depth;
    }
    return depth;
}

int32_t CObjType::OptionalDepth() const {
    int32_t depth = -1;
    for (const CObjType* t = this; t->m_code == kTypeOptional || t->m_code == kTypeRefOptional;
         t = &t->FirstSubType()) {
        ++depth;
    }
    return depth;
}

std::string CObjType::TypeName() const {
    std::string out;
    AppendTypeName(out, 0);
    return out;
}

void CObjType::AppendTypeName(std::string& out, int32_t depth) const {
    // Types built in memory can nest without bound; stop printing where stored ones must end.
    if (depth > kMaxTypeNesting) {
        // The readers refuse a record at depth kMaxTypeNesting itself, so a type as read from a
        // script or an image prints in full and is not cut here.
        out += kUnknownTypeName;
        return;
    }
    switch (m_code) {
    case kTypeStruct:
        out += StructName();
        return;
    case kTypeRefStruct:
    case kTypeStructSlotRef:
        out += "ref ";
        out += StructName();
        return;
    case kTypeDelegate:
        out += DelegateName();
        return;
    case kTypeRefDelegate:
        out += "ref ";
        out += DelegateName();
        return;
    case kTypeEnum:
        out += EnumName();
        return;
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
        // The name is null in the table for types spelled by the cases above; the fallback also
        // covers codes the table does not list.
        out += info && info->name ? info->name : kUnknownTypeName;
        return;
    }
    }
}

// Returns an owned copy, "" without a script and "struct" for a number outside the table.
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

// ---- stored forms --------------------------------------------------------------------------

bool CObjType::ReadFromCode(fileimage::CFileImageAnalyser& reader) { return ReadFromCode(reader, 0); }

// Reads code, number and sub-type count, then that many records of the same form. The depth limit
// keeps a damaged script from recursing until the stack runs out.
bool CObjType::ReadFromCode(fileimage::CFileImageAnalyser& reader, int32_t depth) {
    if (depth >= kMaxTypeNesting) return false;
    m_subTypes.clear();
    uint32_t count = 0;
    if (!reader.ReadInt32(m_code) || !reader.ReadInt32(m_number) || !reader.ReadUInt32(count)) return false;
    // Refuse a count the remaining bytes cannot hold before allocating for it.
    if (count > reader.GetRemaining() / kMinCodeRecordBytes) return false;
    // The count has passed the size check by now: with 30 bytes left, 30 / 12 = 2, so a count of 3
    // was refused and no large allocation can follow from it.
    m_subTypes.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        m_subTypes.emplace_back();
        if (!m_subTypes.back().ReadFromCode(reader, depth + 1)) return false;
    }
    return true;
}

// Writes the code, the declaration's name where it has one, the count and then the sub-records.
// ReadFromImage expects exactly this order, so both must change together.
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
    // Stays -1 for types stored without a name, kTypeRefTarget among them.
    m_number = -1;
    if (!stream.ReadInt32(m_code)) return false;
    if (m_code != kTypeRefTarget && HasDeclarationNumber(m_code)) {
        std::string name;
        if (!stream.ReadString(name)) return false;
        // Looking the name up gives the number the declaration has in the script loaded now, which
        // may differ from its number when the image was written.
        if (IsStructCode(m_code)) m_number = model->FindStructNumber(name);
        else if (IsDelegateCode(m_code)) m_number = model->FindDelegateNumber(name);
        else m_number = model->FindEnumNumber(name);
    }
    int32_t count = 0;
    if (!stream.ReadInt32(count)) return false;
    // The negative test protects the cast to size_t below, and dividing the remaining bytes avoids
    // the overflow that multiplying the count could cause.
    if (count < 0 || count > stream.GetRemaining() / kMinImageRecordBytes) return false;
    m_subTypes.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        m_subTypes.emplace_back();
        if (!m_subTypes.back().ReadFromImage(stream, depth + 1)) return false;
    }
    return true;
}

}  // namespace vormelvm
