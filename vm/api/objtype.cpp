/*
 * Answers questions about script types, asked either with a bare code or on a descriptor, which is
 * a tree of code, number and sub-types. Bare codes are looked up in a table or compared with fixed
 * lists; descriptors look at their own code and then walk down their first sub-types, with a
 * shared unset type standing in where one is absent. ReadFromCode fills such a tree from
 * compiled-script bytes and TypeName prints it. Declaration names come from a function set through
 * SetDeclarationNameSource and are empty until then.
 */
#include "vm/api/objtype.h"

#include <atomic>

#include "foundation/fileimage/fileimage.h"

namespace vormelvm {
namespace {

// slots -2: derived from the sub-type.
constexpr STypeCodeInfo kTypeCodes[] = {
    {kTypeVoid, "unknown_type", 0, false, -1},       {kTypeInt, "int", 1, false, kTypeRefInt},
    {kTypeFloat, "float", 1, false, kTypeRefFloat},  {kTypeString, "string", 1, true, kTypeRefString},
    {kTypeStruct, nullptr, 1, true, kTypeRefStruct}, {kTypeRefInt, "ref int", 2, true, -1},
    {kTypeRefFloat, "ref float", 2, true, -1},       {kTypeRefString, "ref string", 1, true, -1},
    {kTypeRefStruct, nullptr, 1, true, -1},          {kTypeBool, "bool", 1, false, kTypeRefBool},
    {kTypeRefBool, "ref bool", 2, true, -1},         {kTypeDelegate, nullptr, 1, true, kTypeRefDelegate},
    {kTypeRefDelegate, nullptr, 1, true, -1},        {kTypeHllParam, "unknown_type", 0, false, -1},
    {kTypeArray, nullptr, 1, true, kTypeRefArray},   {kTypeRefArray, nullptr, 1, true, -1},
    {kTypeRef, nullptr, -2, true, kTypeRef},         {kTypeOptional, nullptr, -2, false, kTypeRefOptional},
    {kTypeRefOptional, nullptr, 2, true, -1},        {kTypeStructSlotRef, nullptr, 2, true, -1},
    {kTypeEnum, nullptr, 1, false, kTypeRefEnum},    {kTypeRefEnum, nullptr, 2, true, -1},
    {kTypeFunction, "unknown_type", 0, false, -1},   {kTypeRefTarget, "unknown_type", 0, false, kTypeStructSlotRef},
};

constexpr const char* kUnknownTypeName = "unknown_type";

// A stored type record takes at least these bytes: code, number, count in the compiled script;
// code and count in an image.
constexpr size_t kMinCodeRecordBytes = 12;

// Has code -1 and no sub-types, so a walk that lands here stops, and looking up its code finds no
// row.
const CObjType& UnsetType() {
    static const CObjType unset;
    return unset;
}

}  // namespace

// Callers must test for null: ReadFromCode takes a code as it finds it, so a descriptor can hold a
// number that has no row.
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

// This list is separate from the table, so a new reference code has to be added in both places.
bool IsReferenceType(int32_t code) {
    switch (code) {
    case 18:
    case 19:
    case 20:
    case 21:
    case 51:
    case 67:
    case 80:
    case 82:
    case 87:
    case 89:
    case 93: return true;
    default: return false;
    }
}

// Leaves out 20, 21, 67 and 80, the reference codes whose table rows take one slot. The rows of
// the codes listed here take two, except 82, whose slots depend on its target.
bool IsPageSlotReference(int32_t code) {
    switch (code) {
    case 18:
    case 19:
    case 51:
    case 82:
    case 87:
    case 89:
    case 93: return true;
    default: return false;
    }
}

bool IsIntLike(int32_t code) { return code == kTypeInt || code == kTypeBool || code == kTypeEnum; }
bool IsStructCode(int32_t code) {
    return code == kTypeStruct || code == kTypeRefStruct || code == kTypeStructSlotRef || code == kTypeRefTarget;
}
bool IsDelegateCode(int32_t code) { return code == kTypeDelegate || code == kTypeRefDelegate; }
bool IsEnumCode(int32_t code) { return code == kTypeEnum || code == kTypeRefEnum; }
bool HasDeclarationNumber(int32_t code) { return IsStructCode(code) || IsDelegateCode(code) || IsEnumCode(code); }
// ReadFromCode does not apply this rule, so the walks below have to cope with a missing sub-type.
bool NeedsSubType(int32_t code) {
    return code == kTypeArray || code == kTypeRefArray || code == kTypeRef || code == kTypeOptional ||
           code == kTypeRefOptional;
}

// ---- descriptor ----------------------------------------------------------------------------

const IDebugFileObjType* CObjType::GetSubType(int32_t index) const {
    // The cast turns -1 into 4294967295, so one comparison refuses negative indexes as well.
    if (static_cast<uint32_t>(index) >= m_subTypes.size()) return nullptr;
    // Points into the vector, so it is valid only until the sub-types are changed.
    return &m_subTypes[static_cast<size_t>(index)];
}

CObjType CObjType::MakeRefType(const CObjType& t) {
    // The copied target keeps its own code: a struct stays 13, for which RefSlotCount gives 1,
    // while a target of code 100 gives 2.
    CObjType ref(kTypeRef, t.m_number);
    ref.m_subTypes.push_back(t);
    return ref;
}

bool CObjType::Equals(const CObjType& other) const {
    // The number counts for every code, even one that names no declaration: an int with number 0
    // differs from an int with the default -1.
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
            if (inner->m_subTypes.empty()) return 0;  // malformed
            inner = &inner->m_subTypes.front();
        }
        // inner is no longer an optional, so this call goes no deeper. A string? takes 1 + 1 = 2
        // slots, an optional of int& takes 2 + 1 = 3.
        return inner->SlotCount() + 1;
    }
    default: {
        const STypeCodeInfo* info = FindTypeCodeInfo(m_code);
        return info && info->slots > 0 ? info->slots : 0;
    }
    }
}

// Depends on the target's code alone: int& takes 2 slots, string& takes 1. A target outside the
// list, such as void or ref int, gives -1, and so does a missing sub-type; SlotCount turns that
// into 0.
int32_t CObjType::RefSlotCount() const {
    if (m_code != kTypeRef) return -1;
    switch (FirstSubType().m_code) {
    case kTypeInt:
    case kTypeFloat:
    case kTypeBool:
    case kTypeRef:
    case kTypeOptional:
    case kTypeEnum:
    case kTypeRefTarget: return 2;
    case kTypeString:
    case kTypeStruct:
    case kTypeDelegate:
    case kTypeArray: return 1;
    default: return -1;
    }
}

// Finds the specific reference code that matches the target: int& gives 18 from the row of code
// 10, and a target of code 100 gives 89.
int32_t CObjType::RefKind() const {
    if (m_code != kTypeRef) return -1;
    const STypeCodeInfo* info = FindTypeCodeInfo(FirstSubType().m_code);
    return info ? info->refKind : -1;
}

// Strips all array levels, then replaces a generic reference by its kind: array<array<int>> gives
// 10 and array<int&> gives 18. A type that is no array gives its own code, and an array without a
// sub-type gives -1.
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

// Starts at -1 so that the outermost array brings it to 0: array<array<int>> gives 1.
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

// ---- stored forms --------------------------------------------------------------------------

bool CObjType::ReadFromCode(fileimage::CFileImageAnalyser& reader) {
    // With the largest possible budget, only the remaining bytes and the nesting limit hold the
    // read back.
    uint64_t unbounded = UINT64_MAX;
    return ReadFromCode(reader, unbounded, 0);
}

bool CObjType::ReadFromCode(fileimage::CFileImageAnalyser& reader, uint64_t& budget) {
    return ReadFromCode(reader, budget, 0);
}

bool CObjType::ReadFromCode(fileimage::CFileImageAnalyser& reader, uint64_t& budget, int32_t depth) {
    // The outermost record has depth 0, so depths 0 to 63 are read and a record at 64 is refused.
    if (depth >= kMaxTypeNesting) return false;
    m_subTypes.clear();
    uint32_t count = 0;
    if (!reader.ReadInt32(m_code) || !reader.ReadInt32(m_number) || !reader.ReadUInt32(count)) return false;
    // Refuse a count the remaining bytes cannot hold, or the budget cannot pay for, before
    // allocating for it.
    if (!reader.HasRoomFor(count, kMinCodeRecordBytes)) return false;
    // Tested before the subtraction, which would wrap round otherwise. The budget is passed by
    // reference, so siblings and deeper levels all draw on the same amount; the outermost
    // descriptor is not charged.
    if (!fileimage::CountFits(count, sizeof(CObjType), budget)) return false;
    budget -= static_cast<uint64_t>(count) * sizeof(CObjType);
    m_subTypes.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        m_subTypes.emplace_back();
        if (!m_subTypes.back().ReadFromCode(reader, budget, depth + 1)) return false;
    }
    return true;
}

// ---- declaration names ---------------------------------------------------------------------

namespace {
// The release store and the acquire load pair up, so a thread that sees the new function also sees
// what was written before it was set.
std::atomic<DeclarationNameSource> g_declarationNames{nullptr};

const char* DeclarationName(EDeclarationKind kind, int32_t number) {
    // Loaded once, so the null test and the call use the same function even if another thread
    // replaces it in between.
    const DeclarationNameSource source = g_declarationNames.load(std::memory_order_acquire);
    return source ? source(kind, number) : "";
}
}  // namespace

void SetDeclarationNameSource(DeclarationNameSource source) {
    g_declarationNames.store(source, std::memory_order_release);
}

// The text belongs to the name source, and no copy is made here. A source must not return null,
// because StructName and its siblings build a std::string from the result.
const char* CObjType::GetTypeName() const {
    if (IsStructCode(m_code)) return DeclarationName(EDeclarationKind::kStruct, m_number);
    if (IsDelegateCode(m_code)) return DeclarationName(EDeclarationKind::kDelegate, m_number);
    if (IsEnumCode(m_code)) return DeclarationName(EDeclarationKind::kEnum, m_number);
    return "";
}

// These three look only at the number, so the caller has to know that the code is of the matching
// kind.
std::string CObjType::StructName() const { return DeclarationName(EDeclarationKind::kStruct, m_number); }
std::string CObjType::DelegateName() const { return DeclarationName(EDeclarationKind::kDelegate, m_number); }
std::string CObjType::EnumName() const { return DeclarationName(EDeclarationKind::kEnum, m_number); }

std::string CObjType::TypeName() const {
    std::string out;
    AppendTypeName(out, 0);
    return out;
}

// Appends to one shared string while going down, with prefixes before the sub-type and suffixes
// after it, so an array of int& prints as array<int&>. A missing sub-type prints as unknown_type.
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
        // Rows without a fixed name have their own cases above, so this fallback mainly serves
        // codes that have no row.
        out += info && info->name ? info->name : kUnknownTypeName;
        return;
    }
    }
}

}  // namespace vormelvm
