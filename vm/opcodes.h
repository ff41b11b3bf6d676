// The instruction set: opcode numbers, names and operand counts. One table shared by the
// interpreter, the assembler and the disassembler, so the three can never disagree.
//
// An instruction is a 16-bit little-endian opcode followed by its operands, each a 32-bit
// little-endian word.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace vormelvm {

// Where an instruction may send control besides the next instruction. Every instruction that moves
// control is a place where the machine takes an end another thread handed over
// (foundation/thread/fatalend.h), so a script busy in any loop takes it.
enum class EControl : uint8_t {
    kNone,    // on to the next instruction (a library call may run script code, and come back)
    kJump,    // elsewhere in the same function: a jump, a switch
    kCall,    // into a function: a call, a method call, a constructor, a delegate's entry
    kReturn,  // out of the running function
};

struct SOpcodeInfo {
    int32_t number;
    const char* name;
    int32_t operands;  // 32-bit words after the opcode
    EControl control = EControl::kNone;
};

// Opcode numbers run 0..kOpcodeCount-1; kImplementedOpcodeCount of them have an instruction,
// every other number (and every number from kOpcodeCount up) is undefined.
constexpr int32_t kOpcodeCount = 273;
constexpr int32_t kImplementedOpcodeCount = 110;
// Handler index of every undefined opcode; the implemented ones use 0..109 in table order.
constexpr int32_t kUndefinedOpcodeHandler = 110;

namespace op {
enum EOpcode : int32_t {
    Push = 0,
    Pop = 1,
    PushGlobalPage = 4,
    PushLocalPage = 5,
    IntNegate = 6,
    IntLogicalNot = 7,
    IntBitNot = 8,
    IntPlus = 9,
    IntMinus = 10,
    IntMultiplies = 11,
    IntDivides = 12,
    IntModulus = 13,
    IntBitAnd = 14,
    IntBitOr = 15,
    IntBitXor = 16,
    IntLeftShift = 17,
    IntRightShift = 18,
    IntLess = 19,
    IntGreater = 20,
    IntLessEqual = 21,
    IntGreaterEqual = 22,
    IntNotEqualTo = 23,
    IntEqualTo = 24,
    IntPlusAssign = 26,
    IntMinusAssign = 27,
    IntMultipliesAssign = 28,
    IntDividesAssign = 29,
    IntModulusAssign = 30,
    IntBitAndAssign = 31,
    IntBitOrAssign = 32,
    IntBitXorAssign = 33,
    IntLeftShiftAssign = 34,
    IntRightShiftAssign = 35,
    F_PLUSA = 37,
    F_MINUSA = 38,
    F_MULA = 39,
    F_DIVA = 40,
    Jump = 44,
    JumpIfZero = 45,
    JumpIfNotZero = 46,
    Return = 47,
    CallFunc = 48,
    VariableInc = 49,
    VariableDec = 50,
    FloatToInt = 51,
    IntToFloat = 52,
    FloatNegate = 53,
    FloatPlus = 54,
    FloatMinus = 55,
    FloatMultiplies = 56,
    FloatDivides = 57,
    FloatLess = 58,
    FloatGreater = 59,
    FloatLessEqual = 60,
    FloatGreaterEqual = 61,
    FloatNotEqualTo = 62,
    FloatEqualTo = 63,
    NewString = 65,
    StringPlus = 67,
    StringAssign = 68,
    StringNotEqualTo = 72,
    StringEqualTo = 73,
    StructAssign = 78,
    CharRef = 87,
    CharAssign = 88,
    Message = 89,
    CallHll = 90,
    PushStructPage = 91,
    CallMethod = 92,
    Switch = 95,
    StringSwitch = 96,
    FunctionStart = 97,
    EndOfFile = 98,
    Assert = 111,
    StringLess = 112,
    StringGreater = 113,
    StringLessEqual = 114,
    StringGreaterEqual = 115,
    NewStruct = 118,
    PageDec = 119,
    PageCopy = 121,
    PageInc = 124,
    FunctionEnd = 126,
    RefEqualTo = 127,
    RefNotEqualTo = 128,
    IntToBool = 141,
    StringModulus = 148,
    StringPlusAssign = 149,
    VariableSwap = 150,
    CallDelegate = 244,
    DelegateAssign = 250,
    DelegatePlusAssign = 251,
    NewDelegateFromMethod = 253,
    DelegateMinusAssign = 254,
    PrepareCallDelegate = 255,
    NewDelegate = 256,
    StringToMethod = 257,
    PushParentPage = 259,
    ArrayAssign = 260,
    As = 261,
    OptionalAssign = 262,
    DelegatePlus = 264,
    DelegateMinus = 265,
    Duplicate = 266,
    Rotate = 267,
    Ref = 268,
    Assign = 269,
    ArrayAlloc = 270,
    ArrayNumof = 271,
    ToString = 272,
};
}  // namespace op

// The implemented instructions in ascending opcode order.
std::span<const SOpcodeInfo> GetOpcodeTable();
// The instruction of a number, or nullptr when the number is undefined (negative included).
const SOpcodeInfo* FindOpcode(int32_t number);
// The instruction of a name (exact, case-sensitive), or nullptr.
const SOpcodeInfo* FindOpcodeByName(std::string_view name);
bool IsOpcodeImplemented(int32_t number);
// 0..109: the position of the instruction in GetOpcodeTable(); kUndefinedOpcodeHandler for
// undefined numbers. The interpreter's handler table is indexed by this.
int32_t GetOpcodeHandlerIndex(int32_t number);
// Size in bytes of an instruction (2 + 4 per operand); 0 for an undefined opcode.
int32_t GetInstructionSize(int32_t number);
// How the instruction moves control; kNone for an undefined opcode.
EControl GetOpcodeControl(int32_t number);

}  // namespace vormelvm
