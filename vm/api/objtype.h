// Script types: the one table of type codes, the type descriptor and the rules derived from a
// code (slot counts, reference kinds, printed names), and the two stored forms of a type.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fileimage {
class CFileImageAnalyser;
}

// The type descriptor as the debugging tools see it (the debug file's type records share it).
class IDebugFileObjType {
public:
    virtual int32_t GetTypeCode() const = 0;
    // The struct, delegate or enum declaration name of the codes that carry a number; "" for
    // every other code. Valid while the descriptor and the loaded script live.
    virtual const char* GetTypeName() const = 0;
    virtual int32_t GetSubTypeCount() const = 0;
    // Null when index is not below the count (negative included).
    virtual const IDebugFileObjType* GetSubType(int32_t index) const = 0;
    virtual ~IDebugFileObjType() = default;
};

namespace vormelvm {

class CImageStream;

// Type codes. Every other code prints "unknown_type" and takes 0 slots.
enum ETypeCode : int32_t {
    kTypeUnset = -1,  // no type, or a lookup that failed
    kTypeVoid = 0,    // no value; also the filler slots after a multi-slot value
    kTypeInt = 10,
    kTypeFloat = 11,
    kTypeString = 12,
    kTypeStruct = 13,
    kTypeRefInt = 18,
    kTypeRefFloat = 19,
    kTypeRefString = 20,
    kTypeRefStruct = 21,
    kTypeBool = 47,
    kTypeRefBool = 51,
    kTypeDelegate = 63,
    kTypeRefDelegate = 67,
    kTypeHllParam = 74,  // a library parameter of several kinds (its flags word decides)
    kTypeArray = 79,
    kTypeRefArray = 80,
    kTypeRef = 82,            // generic reference T&
    kTypeOptional = 86,       // T?
    kTypeRefOptional = 87,    // ref T?
    kTypeStructSlotRef = 89,  // reference to a slot of code 100
    kTypeEnum = 92,
    kTypeRefEnum = 93,
    kTypeFunction = 95,    // function value: library arguments only
    kTypeRefTarget = 100,  // struct seen through a generic reference (sub-type of 82)
};

// One row of the type-code table. name is the printed name of codes whose name is fixed;
// nullptr for codes whose name is built from a declaration or a sub-type.
struct STypeCodeInfo {
    int32_t code;
    const char* name;
    int32_t slots;    // -2: derived from the sub-type (82, 86)
    bool holdsPage;   // the first slot holds a counted page reference
    int32_t refKind;  // RefKind of a generic reference to this code; -1 for none
};
// The row of a code in the table, or nullptr for codes outside it (-1 included).
const STypeCodeInfo* FindTypeCodeInfo(int32_t code);

// Code sets that the machine tests.
bool HoldsPageReference(int32_t code);    // 12 13 18 19 20 21 51 63 67 79 80 82 87 89 93
bool IsReferenceType(int32_t code);       // 18 19 20 21 51 67 80 82 87 89 93
bool IsPageSlotReference(int32_t code);   // 18 19 51 82 87 89 93
bool IsIntLike(int32_t code);             // 10 47 92
bool IsStructCode(int32_t code);          // 13 21 89 100
bool IsDelegateCode(int32_t code);        // 63 67
bool IsEnumCode(int32_t code);            // 92 93
bool HasDeclarationNumber(int32_t code);  // any of the three above
// Codes that must carry a first sub-type: 79 80 82 86 87.
bool NeedsSubType(int32_t code);

// Deepest sub-type nesting a stored type record may have (compiled script and images alike);
// deeper records are refused as malformed rather than recursed into.
constexpr int32_t kMaxTypeNesting = 64;

// Declaration names live in the loaded script, which only the machine knows: it installs the
// source (when a code model is made). Without one every declaration name is "".
enum class EDeclarationKind { kStruct, kDelegate, kEnum };
using DeclarationNameSource = const char* (*)(EDeclarationKind kind, int32_t number);
void SetDeclarationNameSource(DeclarationNameSource source);

class CObjType final : public IDebugFileObjType {
public:
    CObjType() = default;
    explicit CObjType(int32_t code) : m_code(code) {}
    CObjType(int32_t code, int32_t number) : m_code(code), m_number(number) {}
    CObjType(int32_t code, int32_t number, std::vector<CObjType> subTypes)
        : m_code(code), m_number(number), m_subTypes(std::move(subTypes)) {}
    CObjType(const CObjType&) = default;
    CObjType(CObjType&&) noexcept = default;
    CObjType& operator=(const CObjType&) = default;
    CObjType& operator=(CObjType&&) noexcept = default;
    ~CObjType() override = default;

    // IDebugFileObjType
    int32_t GetTypeCode() const override { return m_code; }
    const char* GetTypeName() const override;
    int32_t GetSubTypeCount() const override { return static_cast<int32_t>(m_subTypes.size()); }
    const IDebugFileObjType* GetSubType(int32_t index) const override;

    // The generic reference T& of t: code 82, t's number, one sub-type copying t.
    static CObjType MakeRefType(const CObjType& t);

    int32_t GetCode() const { return m_code; }
    int32_t GetNumber() const { return m_number; }
    void SetCode(int32_t code) { m_code = code; }
    void SetNumber(int32_t number) { m_number = number; }
    const std::vector<CObjType>& GetSubTypes() const { return m_subTypes; }
    std::vector<CObjType>& GetSubTypes() { return m_subTypes; }

    bool Equals(const CObjType& other) const;
    bool operator==(const CObjType& other) const { return Equals(other); }

    // The first sub-type; a type without one is malformed, and this then returns a shared
    // unset type (code -1), so callers never read out of bounds.
    const CObjType& FirstSubType() const;
    bool HasFirstSubType() const { return !m_subTypes.empty(); }

    int32_t SlotCount() const;
    int32_t RefSlotCount() const;  // code 82 only; -1 otherwise
    int32_t RefKind() const;       // code 82 only; -1 otherwise
    int32_t ElementCode() const;
    int32_t BaseCode() const;
    int32_t ArrayDepth() const;     // -1 unless 79/80; 0 for array<int>
    int32_t OptionalDepth() const;  // -1 unless 86/87; 0 for int?

    // The printed name (cp932), e.g. "array<ref int>", "string&", "ref int?".
    std::string TypeName() const;
    // Declaration names, from the source the machine installs (SetDeclarationNameSource): "" with
    // no script loaded; "struct"/"delegate"/"enum" when the number is outside the declarations.
    std::string StructName() const;
    std::string DelegateName() const;
    std::string EnumName() const;

    // Compiled-script form (code, number, count, count sub-records). False when the bytes run
    // out, when a count cannot fit the remaining bytes, or when records nest deeper than
    // kMaxTypeNesting; what was read so far stays.
    bool ReadFromCode(fileimage::CFileImageAnalyser& reader);
    // The same, spending sizeof(CObjType) of `budget` (bytes a loader may still make in memory)
    // on every sub-type before it is made; false when the budget cannot pay for a count.
    bool ReadFromCode(fileimage::CFileImageAnalyser& reader, uint64_t& budget);
    // Image form (code, declaration name for the numbered codes, count, sub-records); the
    // number is looked up by name in the loaded script. Both fail when no script is loaded. The
    // machine implements them (vm/objtypescript.cpp): only its own code calls them.
    bool ReadFromImage(CImageStream& stream);
    bool WriteToImage(CImageStream& stream) const;

private:
    bool ReadFromCode(fileimage::CFileImageAnalyser& reader, uint64_t& budget, int32_t depth);
    bool ReadFromImage(CImageStream& stream, int32_t depth);
    void AppendTypeName(std::string& out, int32_t depth) const;

    int32_t m_code = kTypeUnset;
    int32_t m_number = -1;
    std::vector<CObjType> m_subTypes;
};

}  // namespace vormelvm
