// One handler per implemented instruction that is not executed inline by the dispatch loop.
// Every handler has the signature InstructionHandler (vm/vm.h): it runs with the instruction
// pointer after the opcode, its operands already known to lie inside the code (ReadOperand needs
// no check), and it reports its own failures through the machine's error functions, completing
// its stack effect with the fallback value its instruction defines.
//
// Executed inline by the dispatch loop (vm/exec/dispatch.inc), so they have no handler here:
//   Push, Pop, PushGlobalPage, PushLocalPage, PushStructPage,
//   IntNegate, IntLogicalNot, IntBitNot, IntPlus .. IntEqualTo (opcodes 9-24),
//   FloatToInt, IntToFloat, IntToBool, Jump, JumpIfZero, JumpIfNotZero.
// The loop also has inline fast paths for Ref 1, Assign 1, VariableInc and VariableDec on the
// current local page and the global page with an index in range; every other case (other pages,
// errors, other word counts) calls the handler below, which stays the one that defines them.
#pragma once

#include "vm/vm.h"

namespace vormelvm::exec {

// ---- vm/exec/operators.cpp: operand stack, constants and operators
void IntPlusAssign(CPellamVM& vm);
void IntMinusAssign(CPellamVM& vm);
void IntMultipliesAssign(CPellamVM& vm);
void IntDividesAssign(CPellamVM& vm);
void IntModulusAssign(CPellamVM& vm);
void IntBitAndAssign(CPellamVM& vm);
void IntBitOrAssign(CPellamVM& vm);
void IntBitXorAssign(CPellamVM& vm);
void IntLeftShiftAssign(CPellamVM& vm);
void IntRightShiftAssign(CPellamVM& vm);
void F_PLUSA(CPellamVM& vm);
void F_MINUSA(CPellamVM& vm);
void F_MULA(CPellamVM& vm);
void F_DIVA(CPellamVM& vm);
void FloatNegate(CPellamVM& vm);
void FloatPlus(CPellamVM& vm);
void FloatMinus(CPellamVM& vm);
void FloatMultiplies(CPellamVM& vm);
void FloatDivides(CPellamVM& vm);
void FloatLess(CPellamVM& vm);
void FloatGreater(CPellamVM& vm);
void FloatLessEqual(CPellamVM& vm);
void FloatGreaterEqual(CPellamVM& vm);
void FloatNotEqualTo(CPellamVM& vm);
void FloatEqualTo(CPellamVM& vm);
void StringPlus(CPellamVM& vm);
void StringPlusAssign(CPellamVM& vm);
void StringModulus(CPellamVM& vm);
void StringNotEqualTo(CPellamVM& vm);
void StringEqualTo(CPellamVM& vm);
void StringLess(CPellamVM& vm);
void StringGreater(CPellamVM& vm);
void StringLessEqual(CPellamVM& vm);
void StringGreaterEqual(CPellamVM& vm);
void ToString(CPellamVM& vm);
void Duplicate(CPellamVM& vm);
void Rotate(CPellamVM& vm);

// ---- vm/exec/variables.cpp: variables, references and assignment
void Ref(CPellamVM& vm);
void Assign(CPellamVM& vm);
void VariableInc(CPellamVM& vm);
void VariableDec(CPellamVM& vm);
void VariableSwap(CPellamVM& vm);
void StringAssign(CPellamVM& vm);
void StructAssign(CPellamVM& vm);
void ArrayAssign(CPellamVM& vm);
void OptionalAssign(CPellamVM& vm);
void CharRef(CPellamVM& vm);
void CharAssign(CPellamVM& vm);
void NewString(CPellamVM& vm);
void NewStruct(CPellamVM& vm);
void ArrayAlloc(CPellamVM& vm);
void ArrayNumof(CPellamVM& vm);
void PageCopy(CPellamVM& vm);
void PageInc(CPellamVM& vm);
void PageDec(CPellamVM& vm);
void PushParentPage(CPellamVM& vm);
void RefEqualTo(CPellamVM& vm);
void RefNotEqualTo(CPellamVM& vm);
void As(CPellamVM& vm);

// ---- vm/exec/control.cpp: control flow
void Switch(CPellamVM& vm);
void StringSwitch(CPellamVM& vm);
void Assert(CPellamVM& vm);
void FunctionStart(CPellamVM& vm);
void FunctionEnd(CPellamVM& vm);
void EndOfFile(CPellamVM& vm);
void Message(CPellamVM& vm);

// ---- vm/exec/calls.cpp: calls, returns and call frames
void CallFunc(CPellamVM& vm);
void CallMethod(CPellamVM& vm);
void Return(CPellamVM& vm);

// ---- vm/exec/delegates.cpp: delegates
void CallDelegate(CPellamVM& vm);
void DelegateAssign(CPellamVM& vm);
void DelegatePlusAssign(CPellamVM& vm);
void NewDelegateFromMethod(CPellamVM& vm);
void DelegateMinusAssign(CPellamVM& vm);
void PrepareCallDelegate(CPellamVM& vm);
void NewDelegate(CPellamVM& vm);
void StringToMethod(CPellamVM& vm);
void DelegatePlus(CPellamVM& vm);
void DelegateMinus(CPellamVM& vm);

// ---- vm/exec/hllcall.cpp: the library call
void CallHll(CPellamVM& vm);
// CallHll's work after its look-ups, for a function with a dispatcher whose declared arguments
// are all immediates without sub-types, every one of them on the stack, and no profiling.
void CallHllImmediates(CPellamVM& vm, const SHllLibraryInfo& library, const SHllFunctionInfo& function,
                       int32_t functionNumber);

// The handler of an opcode (by number), or null for the inline instructions and undefined
// numbers. Used by the dispatch loop's table and by Execute.
InstructionHandler GetHandler(int32_t opcode);

}  // namespace vormelvm::exec
