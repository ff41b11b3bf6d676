// Instructions whose machinery comes later (delegate pages' calls). Each one
// reports by name that it is not built yet and keeps the value stack as its stack effect would
// leave it where that effect is known; the report itself stops the machine.
#include "vm/exec/handlers.h"

namespace vormelvm::exec {

namespace {

void NotBuilt(CPellamVM& vm, const char* name) {
    static const std::string text = ToRuntimeText("この命令はまだ実装されていません");
    vm.NamedError(name, text);
}

// Pops `pop` words (as many as there are) and pushes `push` words of -1.
void Balance(CPellamVM& vm, int32_t pop, int32_t push) {
    while (pop-- > 0 && vm.StackDepth() > 0) vm.PopUnchecked();
    while (push-- > 0) vm.Push(-1);
}

// Keeps the top word and drops `below` words under it.
void KeepTop(CPellamVM& vm, int32_t below) {
    if (vm.StackDepth() < below + 1) return;
    const int32_t top = vm.PopUnchecked();
    Balance(vm, below, 0);
    vm.Push(top);
}

}  // namespace

void NewDelegate(CPellamVM& vm) {
    NotBuilt(vm, "NewDelegate");
    Balance(vm, 0, 1);
}

void NewDelegateFromMethod(CPellamVM& vm) {
    NotBuilt(vm, "NewDelegateFromMethod");
    Balance(vm, 2, 1);
}

void StringToMethod(CPellamVM& vm) {
    vm.ReadOperand();
    NotBuilt(vm, "StringToMethod");
    Balance(vm, 1, 0);
    vm.Push(0);
}

void DelegateAssign(CPellamVM& vm) {
    NotBuilt(vm, "DelegateAssign");
    KeepTop(vm, 2);
}

void DelegatePlusAssign(CPellamVM& vm) {
    NotBuilt(vm, "DelegatePlusAssign");
    KeepTop(vm, 2);
}

void DelegateMinusAssign(CPellamVM& vm) {
    NotBuilt(vm, "DelegateMinusAssign");
    KeepTop(vm, 2);
}

void DelegatePlus(CPellamVM& vm) {
    NotBuilt(vm, "DelegatePlus");
    Balance(vm, 1, 0);
}

void DelegateMinus(CPellamVM& vm) {
    NotBuilt(vm, "DelegateMinus");
    Balance(vm, 1, 0);
}

// The delegate call moves words around the entries it runs; without the machinery the stack is
// left as found and the stop report is all that happens.
void PrepareCallDelegate(CPellamVM& vm) {
    vm.ReadOperand();
    NotBuilt(vm, "PrepareCallDelegate");
}

void CallDelegate(CPellamVM& vm) {
    vm.ReadOperand();
    vm.ReadOperand();
    NotBuilt(vm, "CallDelegate");
}

}  // namespace vormelvm::exec
