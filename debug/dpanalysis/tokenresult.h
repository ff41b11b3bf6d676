// The debugger's value: a typed value in the machine's type numbering, where it came from, and
// its sub-values. Expressions compute with it, the machine's pages fill it, and it prints as the
// text the debugger tool shows. Nothing here raises an error: what cannot be read or computed is
// the not-valid value, shown as "?".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "debug/dpanalysis/vminterfaces.h"

class IDebugFileObjType;
class IDebugFileVarSource;
class IMemory;

namespace dpanalysis {

class CTokenResult {
public:
    // Kinds of variable results; computed values are kind 0.
    enum EKind : int32_t { kGlobal = 0, kLocal = 1, kConst = 2, kMember = 3 };

    // Codes computed values carry beside the machine's own (vm/api/objtype.h).
    static constexpr int32_t kComputedInt = 2;
    static constexpr int32_t kComputedFloat = 3;
    static constexpr int32_t kComputedString = 4;
    static constexpr int32_t kNullLiteral = 35;
    static constexpr int32_t kComputedBool = 48;
    static constexpr int32_t kComputedEnum = 91;
    static constexpr int32_t kArrayForSubscript = 78;

    struct SType {
        int32_t code = -1;
        std::string name;
        // Only the first entry is used: element type, target of a T&, inner type of an optional.
        std::vector<SType> subTypes;

        // Code, name and the first sub-type, followed down; null gives the unset type.
        static SType FromObjType(const IDebugFileObjType* type);
        // 32-bit slots a variable of this type takes in a page; 0 for types that cannot be read.
        int32_t GetSlotCount() const;
        // The printed name (cp932).
        std::string GetName() const;
        const SType* First() const { return subTypes.empty() ? nullptr : &subTypes.front(); }
    };

    CTokenResult() { Reset(); }

    // Makers; each overwrites the whole result.
    void MakeInvalid();
    void MakeNull();
    void MakeInt(int32_t value);
    void MakeFloat(float value);
    void MakeString(std::string text);
    void MakeBool(bool value);
    void Reset();

    // Group tests by type code.
    bool IsBool() const;
    bool IsInt() const;
    bool IsFloat() const;
    bool IsString() const;
    bool IsReference() const;

    int32_t ToInt() const;
    float ToFloat() const;
    std::string ToString() const;

    CTokenResult Add(const CTokenResult& other) const;
    CTokenResult Subtract(const CTokenResult& other) const;
    CTokenResult Multiply(const CTokenResult& other) const;
    CTokenResult Divide(const CTokenResult& other) const;
    CTokenResult Modulus(const CTokenResult& other) const;
    CTokenResult LeftShift(const CTokenResult& other) const;
    CTokenResult RightShift(const CTokenResult& other) const;
    CTokenResult Less(const CTokenResult& other) const;
    CTokenResult LessEqual(const CTokenResult& other) const;
    CTokenResult Greater(const CTokenResult& other) const;
    CTokenResult GreaterEqual(const CTokenResult& other) const;
    CTokenResult Equal(const CTokenResult& other) const;
    CTokenResult NotEqual(const CTokenResult& other) const;
    CTokenResult BitAnd(const CTokenResult& other) const;
    CTokenResult BitNot(const CTokenResult& other) const;  // exclusive or
    CTokenResult BitOr(const CTokenResult& other) const;
    CTokenResult LogicalAnd(const CTokenResult& other) const;
    CTokenResult LogicalOr(const CTokenResult& other) const;
    CTokenResult Plus() const;
    CTokenResult Negate() const;
    CTokenResult LogicalNot() const;
    CTokenResult Complement() const;
    // Whether the identity of two references can be decided, and the answer in same.
    bool RefCompare(const CTokenResult& other, bool& same) const;

    // Reading from a paused machine.
    bool ResolveName(const std::string& name, const SVMInterfaces& vm);
    bool SetFromVarSource(const IDebugFileVarSource* source, const SVMInterfaces& vm);
    // Reads the value at that slot by this result's type, which must be set beforehand.
    bool ReadValue(int32_t page, int32_t slot, const SVMInterfaces& vm, int32_t depth);
    bool FindGlobal(const SVMInterfaces& vm);
    bool FindLocal(int32_t localPage, const SVMInterfaces& vm);
    bool FindMember(int32_t localPage, const SVMInterfaces& vm);
    bool SetConstant(const IDebugFileVarSource* source);

    // The one text for a variable: kind, type, name and value.
    std::string Describe() const;
    // The value part; structs and arrays deeper than limit show "{...}".
    std::string ValueText(int32_t limit, int32_t depth) const;

    int32_t kind = 0;
    SType type;
    std::string name;
    int32_t page = -1;
    int32_t index = -1;
    int32_t intValue = 0;
    float floatValue = 0.0f;
    std::string stringValue;
    std::vector<CTokenResult> children;
    bool valid = false;

private:
    // The search over one list of candidates (globals, a function's locals, a struct's members).
    template <class NameOf, class TypeOf, class PageOf>
    bool FindIn(int32_t count, const NameOf& nameOf, const TypeOf& typeOf, const PageOf& pageOf,
                const SVMInterfaces& vm);
    void ClearValue();
};

// Value trees are read this deep below the variable: a struct or array reached there has no
// children.
constexpr int32_t kMaxReadDepth = 4;

bool ReadStructMembers(std::vector<CTokenResult>& children, const SVMInterfaces& vm, int32_t structPage,
                       std::string& typeName, int32_t depth);
bool ReadArrayElements(std::vector<CTokenResult>& children, const SVMInterfaces& vm, int32_t arrayPage,
                       const CTokenResult::SType& arrayType, int32_t depth);
bool ReadOptionalValue(std::vector<CTokenResult>& children, const SVMInterfaces& vm, int32_t page, int32_t slot,
                       const CTokenResult::SType& optionalType, int32_t depth);
bool ReadPageSlot(IMemory* memory, int32_t slot, int32_t& word);
bool ReadStringPage(IMemory* memory, std::string& text);
// The local page of the innermost frame running that function; -1 when none.
int32_t FindFramePage(vormelvm::IVMDebugPage* pages, int32_t function);

std::string StructText(const std::vector<CTokenResult>& children, int32_t limit, int32_t depth);
std::string ArrayText(const std::vector<CTokenResult>& children, int32_t limit, int32_t depth);

}  // namespace dpanalysis
