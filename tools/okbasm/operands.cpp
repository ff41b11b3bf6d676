/*
 * Maps an opcode and operand position to the kind of thing the operand's number refers to, by a
 * plain switch without state.
 */
#include "tools/okbasm/operands.h"

#include "vm/opcodes.h"

namespace okbasm {

EOperand OperandKind(int32_t opcode, int32_t index) {
    using namespace vormelvm::op;
    switch (opcode) {
    case Jump:
    case JumpIfZero:
    case JumpIfNotZero: return EOperand::Address;
    case CallFunc:
    case FunctionStart:
    case FunctionEnd: return EOperand::Function;
    case Switch:
    case StringSwitch: return EOperand::Switch;
    case Message: return EOperand::Message;
    case NewString: return EOperand::String;
    case NewStruct: return index == 0 ? EOperand::Struct : EOperand::Function;
    case As: return EOperand::Struct;
    case StringToMethod:
    case PrepareCallDelegate: return EOperand::Delegate;
    case CallDelegate: return index == 0 ? EOperand::Delegate : EOperand::Address;
    // Operand 0 gives the library that operand 1 is numbered in, so whoever names operand 1 must
    // keep the word before it.
    case CallHll: return index == 0 ? EOperand::Library : index == 1 ? EOperand::HllFunction : EOperand::Int;
    default: return EOperand::Int;
    }
}

}  // namespace okbasm
