/*
 * Answers questions about instructions from one constant table: what a number or name stands for,
 * how long the instruction is and where it may send control. At compile time the table is checked
 * and inverted into a byte array that maps each opcode number to its row position. Lookups by
 * number pass through GetOpcodeHandlerIndex, then FindOpcode turns the position into a row, from
 * which size and control are read. Lookup by name scans the rows instead. All the data is
 * constant, so no call depends on an earlier one.
 */
#include "vm/opcodes.h"

#include <array>

namespace vormelvm {
namespace {

// A row's position is its handler index, so inserting a row shifts the index of those after it,
// and a table indexed by it has to shift the same way. Rows without a fourth value get
// EControl::kNone from the struct's default.
constexpr SOpcodeInfo kOpcodes[] = {
    {op::Push, "Push", 1},
    {op::Pop, "Pop", 0},
    {op::PushGlobalPage, "PushGlobalPage", 0},
    {op::PushLocalPage, "PushLocalPage", 0},
    {op::IntNegate, "IntNegate", 0},
    {op::IntLogicalNot, "IntLogicalNot", 0},
    {op::IntBitNot, "IntBitNot", 0},
    {op::IntPlus, "IntPlus", 0},
    {op::IntMinus, "IntMinus", 0},
    {op::IntMultiplies, "IntMultiplies", 0},
    {op::IntDivides, "IntDivides", 0},
    {op::IntModulus, "IntModulus", 0},
    {op::IntBitAnd, "IntBitAnd", 0},
    {op::IntBitOr, "IntBitOr", 0},
    {op::IntBitXor, "IntBitXor", 0},
    {op::IntLeftShift, "IntLeftShift", 0},
    {op::IntRightShift, "IntRightShift", 0},
    {op::IntLess, "IntLess", 0},
    {op::IntGreater, "IntGreater", 0},
    {op::IntLessEqual, "IntLessEqual", 0},
    {op::IntGreaterEqual, "IntGreaterEqual", 0},
    {op::IntNotEqualTo, "IntNotEqualTo", 0},
    {op::IntEqualTo, "IntEqualTo", 0},
    {op::IntPlusAssign, "IntPlusAssign", 0},
    {op::IntMinusAssign, "IntMinusAssign", 0},
    {op::IntMultipliesAssign, "IntMultipliesAssign", 0},
    {op::IntDividesAssign, "IntDividesAssign", 0},
    {op::IntModulusAssign, "IntModulusAssign", 0},
    {op::IntBitAndAssign, "IntBitAndAssign", 0},
    {op::IntBitOrAssign, "IntBitOrAssign", 0},
    {op::IntBitXorAssign, "IntBitXorAssign", 0},
    {op::IntLeftShiftAssign, "IntLeftShiftAssign", 0},
    {op::IntRightShiftAssign, "IntRightShiftAssign", 0},
    {op::F_PLUSA, "F_PLUSA", 0},
    {op::F_MINUSA, "F_MINUSA", 0},
    {op::F_MULA, "F_MULA", 0},
    {op::F_DIVA, "F_DIVA", 0},
    {op::Jump, "Jump", 1, EControl::kJump},
    {op::JumpIfZero, "JumpIfZero", 1, EControl::kJump},
    {op::JumpIfNotZero, "JumpIfNotZero", 1, EControl::kJump},
    {op::Return, "Return", 0, EControl::kReturn},
    {op::CallFunc, "CallFunc", 1, EControl::kCall},
    {op::VariableInc, "VariableInc", 0},
    {op::VariableDec, "VariableDec", 0},
    {op::FloatToInt, "FloatToInt", 0},
    {op::IntToFloat, "IntToFloat", 0},
    {op::FloatNegate, "FloatNegate", 0},
    {op::FloatPlus, "FloatPlus", 0},
    {op::FloatMinus, "FloatMinus", 0},
    {op::FloatMultiplies, "FloatMultiplies", 0},
    {op::FloatDivides, "FloatDivides", 0},
    {op::FloatLess, "FloatLess", 0},
    {op::FloatGreater, "FloatGreater", 0},
    {op::FloatLessEqual, "FloatLessEqual", 0},
    {op::FloatGreaterEqual, "FloatGreaterEqual", 0},
    {op::FloatNotEqualTo, "FloatNotEqualTo", 0},
    {op::FloatEqualTo, "FloatEqualTo", 0},
    {op::NewString, "NewString", 1},
    {op::StringPlus, "StringPlus", 0},
    {op::StringAssign, "StringAssign", 0},
    {op::StringNotEqualTo, "StringNotEqualTo", 0},
    {op::StringEqualTo, "StringEqualTo", 0},
    {op::StructAssign, "StructAssign", 0},
    {op::CharRef, "CharRef", 0},
    {op::CharAssign, "CharAssign", 0},
    {op::Message, "Message", 1},
    {op::CallHll, "CallHll", 3},
    {op::PushStructPage, "PushStructPage", 0},
    {op::CallMethod, "CallMethod", 1, EControl::kCall},
    {op::Switch, "Switch", 1, EControl::kJump},
    {op::StringSwitch, "StringSwitch", 1, EControl::kJump},
    {op::FunctionStart, "FunctionStart", 1},
    {op::EndOfFile, "EndOfFile", 0},
    {op::Assert, "Assert", 0},
    {op::StringLess, "StringLess", 0},
    {op::StringGreater, "StringGreater", 0},
    {op::StringLessEqual, "StringLessEqual", 0},
    {op::StringGreaterEqual, "StringGreaterEqual", 0},
    {op::NewStruct, "NewStruct", 2, EControl::kCall},
    {op::PageDec, "PageDec", 0},
    {op::PageCopy, "PageCopy", 0},
    {op::PageInc, "PageInc", 0},
    {op::FunctionEnd, "FunctionEnd", 1},
    {op::RefEqualTo, "RefEqualTo", 0},
    {op::RefNotEqualTo, "RefNotEqualTo", 0},
    {op::IntToBool, "IntToBool", 0},
    {op::StringModulus, "StringModulus", 1},
    {op::StringPlusAssign, "StringPlusAssign", 0},
    {op::VariableSwap, "VariableSwap", 1},
    {op::CallDelegate, "CallDelegate", 2, EControl::kCall},
    {op::DelegateAssign, "DelegateAssign", 0},
    {op::DelegatePlusAssign, "DelegatePlusAssign", 0},
    {op::NewDelegateFromMethod, "NewDelegateFromMethod", 0},
    {op::DelegateMinusAssign, "DelegateMinusAssign", 0},
    {op::PrepareCallDelegate, "PrepareCallDelegate", 1},
    {op::NewDelegate, "NewDelegate", 0},
    {op::StringToMethod, "StringToMethod", 1},
    {op::PushParentPage, "PushParentPage", 0},
    {op::ArrayAssign, "ArrayAssign", 0},
    {op::As, "As", 1},
    {op::OptionalAssign, "OptionalAssign", 1},
    {op::DelegatePlus, "DelegatePlus", 0},
    {op::DelegateMinus, "DelegateMinus", 0},
    {op::Duplicate, "Duplicate", 1},
    {op::Rotate, "Rotate", 2},
    {op::Ref, "Ref", 1},
    {op::Assign, "Assign", 1},
    {op::ArrayAlloc, "ArrayAlloc", 1},
    {op::ArrayNumof, "ArrayNumof", 0},
    {op::ToString, "ToString", 1},
};
// Adding a row means raising kImplementedOpcodeCount and kUndefinedOpcodeHandler together: a row
// at position 110 would otherwise be taken for the undefined marker.
static_assert(std::size(kOpcodes) == kImplementedOpcodeCount);

// Opcode → handler index (position in kOpcodes), undefined numbers → kUndefinedOpcodeHandler.
constexpr std::array<uint8_t, kOpcodeCount> MakeHandlerIndex() {
    std::array<uint8_t, kOpcodeCount> index{};
    // The fill has to come before the rows are entered. Left at zero, the gaps in the numbering
    // would map to position 0, which is Push. The bytes have room for positions up to 255.
    for (auto& entry : index) entry = static_cast<uint8_t>(kUndefinedOpcodeHandler);
    // PushGlobalPage has number 4 but sits in the third row, so index[4] becomes 2, while index[2]
    // and index[3] keep 110.
    for (size_t i = 0; i < std::size(kOpcodes); ++i)
        index[static_cast<size_t>(kOpcodes[i].number)] = static_cast<uint8_t>(i);
    return index;
}

constexpr bool IsAscending() {
    for (size_t i = 1; i < std::size(kOpcodes); ++i) {
        // Using >= refuses equal neighbours as well as wrong order. With a duplicate number, the
        // later row would overwrite the earlier one's index entry and hide it from lookups by
        // number.
        if (kOpcodes[i - 1].number >= kOpcodes[i].number) return false;
    }
    // In ascending order the last number is the largest, so this one test bounds the whole table:
    // ToString is 272, below 273.
    return kOpcodes[std::size(kOpcodes) - 1].number < kOpcodeCount;
}
static_assert(IsAscending(), "the opcode table must be sorted, unique and below kOpcodeCount");

constexpr std::array<uint8_t, kOpcodeCount> kHandlerIndex = MakeHandlerIndex();

}  // namespace

std::span<const SOpcodeInfo> GetOpcodeTable() { return std::span<const SOpcodeInfo>(kOpcodes); }

int32_t GetOpcodeHandlerIndex(int32_t number) {
    // The range test comes before the cast, because a negative number would turn into a huge array
    // index.
    if (number < 0 || number >= kOpcodeCount) return kUndefinedOpcodeHandler;
    return kHandlerIndex[static_cast<size_t>(number)];
}

// The pointer refers to the static table, so it stays valid for the whole run and the caller must
// not free it.
const SOpcodeInfo* FindOpcode(int32_t number) {
    const int32_t index = GetOpcodeHandlerIndex(number);
    return index == kUndefinedOpcodeHandler ? nullptr : &kOpcodes[index];
}

// The whole name has to match, so a prefix or an empty name finds nothing.
const SOpcodeInfo* FindOpcodeByName(std::string_view name) {
    // 110 short names: a scan is cheaper than building a map, and this is only used by tools.
    for (const SOpcodeInfo& info : kOpcodes) {
        if (name == info.name) return &info;
    }
    return nullptr;
}

bool IsOpcodeImplemented(int32_t number) { return FindOpcode(number) != nullptr; }

// Push has one operand and takes 6 bytes, CallHll has three and takes 14. Code that steps through
// instructions by this size must stop at 0, or it would stay on the same spot.
int32_t GetInstructionSize(int32_t number) {
    const SOpcodeInfo* info = FindOpcode(number);
    return info ? 2 + 4 * info->operands : 0;
}

// kNone alone doesn't show that an opcode exists; IsOpcodeImplemented tells an undefined number
// from an instruction that simply runs on.
EControl GetOpcodeControl(int32_t number) {
    const SOpcodeInfo* info = FindOpcode(number);
    return info ? info->control : EControl::kNone;
}

}  // namespace vormelvm
