// What each instruction operand refers to, so that the text can name it (a label, a function, a
// struct ...) instead of giving its number. The opcode table says how many operands there are;
// this only says how to write them.
#pragma once

#include <cstdint>

namespace okbasm {

enum class EOperand : int32_t {
    Int,          // plain word (Push takes f:1.5 for a float's bits)
    Address,      // code offset: a label
    Function,     // function number
    Struct,       // struct number
    Delegate,     // delegate-type number
    Switch,       // switch-table number
    String,       // STR0 index: a literal "text"
    Message,      // MSG1 index: a literal "text"
    Library,      // library number
    HllFunction,  // function number inside the library of the operand before it
};

// Kind of operand `index` of an instruction; Int for anything not listed.
EOperand OperandKind(int32_t opcode, int32_t index);

}  // namespace okbasm
