// The machine the resume-image and global-save fuzz targets (and their seed generators) work on:
// a small assembled script whose globals hold every kind a save handles, filled with values.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/okbasm/okbasm.h"
#include "vm/api/objtype.h"
#include "vm/pages/arraypage.h"
#include "vm/pages/structpage.h"
#include "vm/vm.h"

namespace resumefuzz {

// Global indices.
enum : int32_t { kA, kS, kSt, kGrid, kOi, kOiState, kD, kF, kStructs, kOpts, kFlag };

// The order of the .global lines fixes the indices in the enum above. A lone optional takes two
// words, its value and the void "" line after it for the state, so oi is 4, its state 5 and d 6.
// The helper function passes the global page and Push 10 as the ref result of ResumeSave, which is
// flag (kFlag). Adding, removing or moving a global before flag means changing the enum and that
// 10 together.
inline const char* ScriptText() {
    return R"(
.main main
.objgroup grp
.delegate void D
.struct S
.member int x
.member string t
.member array<int> list
.member int? o
.member void ""
.global int a group=grp
.global string s group=grp
.global S st group=grp
.global array<array<int>> grid group=grp
.global int? oi group=grp
.global void ""
.global D d group=grp
.global float f group=grp
.global array<S> structs group=grp
.global array<string?> opts group=grp
.global int flag
.library system
    .hllfunc bool ResumeSave(string key, string name, ref int result)
    .hllfunc void ResumeLoad(string key, string name)
.function void helper at=h
    .local string text
    FunctionStart helper
h:
    PushLocalPage
    Push 0
    NewString "local"
    Assign 1
    Pop
    NewString "k"
    NewString "<memory>image"
    PushGlobalPage
    Push 10
    CallHll system, ResumeSave, 0
    Pop
    Return
    FunctionEnd helper
.function void main at=body
    .local int i
    FunctionStart main
body:
    CallFunc helper
    FunctionEnd main
)";
}

// Answers every report with "stop" and shows nothing.
class CQuietDialog final : public vormelvm::IVMErrorDialog {
public:
    int Show(const std::string&, const std::vector<std::string>&, bool, std::uintptr_t, std::uintptr_t,
             bool& doNotShowAgain) override {
        doNotShowAgain = false;
        return 0;
    }
};

// Assembled on the first call and kept in a static, so the reference stays valid for later calls
// and further machines skip the assembler. An empty result aborts the process, so no caller goes
// on without a script.
inline const std::vector<uint8_t>& ScriptBytes() {
    static const std::vector<uint8_t> bytes = [] {
        std::string error;
        std::vector<uint8_t> b = okbasm::AssembleOrError(ScriptText(), error);
        if (b.empty()) std::abort();
        return b;
    }();
    return bytes;
}

// Writes one raw word of the global page. For a string, struct, array or delegate that word is a
// page number, and no reference is added here: the number a New...Page call returns goes straight
// into the global.
inline void SetGlobal(vormelvm::CPellamVM& vm, int32_t index, int32_t word) {
    vm.GetPageHeap().WritePageWord(vm.GetPageHeap().GetGlobalPageNumber(), index, word);
}
// The -1 is what comes back if the read leaves word untouched, so a caller cannot tell that case
// from a global that holds -1.
inline int32_t Global(vormelvm::CPellamVM& vm, int32_t index) {
    int32_t word = -1;
    vm.GetPageHeap().ReadPageWord(vm.GetPageHeap().GetGlobalPageNumber(), index, word);
    return word;
}

// A machine (count 1, owned by the caller) with the script loaded and its globals filled; the
// instruction pointer stands at the start of main. Null when that fails.
inline vormelvm::CPellamVM* MakeMachine(vormelvm::IVMErrorDialog* dialog) {
    using namespace vormelvm;
    auto* vm = new CPellamVM();
    vm->SetErrorDialog(dialog);
    const std::vector<uint8_t>& bytes = ScriptBytes();
    // On failure the dialog, which the caller owns, is detached before the machine's count is
    // given back, in the same order as in Destroy.
    if (!vm->LoadForTest(bytes.data(), bytes.size())) {
        vm->SetErrorDialog(nullptr);
        vm->Release();
        return nullptr;
    }
    CPageHeap& heap = vm->GetPageHeap();
    SetGlobal(*vm, kA, 42);
    SetGlobal(*vm, kS, heap.NewStringPage("\x82\xA0 text"));
    const int32_t st = heap.NewStructPage(0, false);
    SetGlobal(*vm, kSt, st);
    // The words follow the .member lines of S: x is 0, t 1, list 2, o 3 and the state of o 4. Word
    // 2 is read as the page number of list's array.
    if (CStructPage* s = heap.GetStructPage(st)) {
        s->SetWord(0, 7);
        s->SetString(1, "member");
        if (CArrayPage* list = heap.GetArrayPage(s->GetData()[2])) {
            list->Alloc(2);
            list->SetInt(1, 5);
        }
        s->SetWord(3, 3);
        s->SetWord(4, 0);
    }
    const int32_t grid = heap.NewArrayPage(CObjType(kTypeArray, -1, {CObjType(kTypeInt)}));
    SetGlobal(*vm, kGrid, grid);
    // The rows differ in length: row i gets i + 1 elements and only its last is set, to i * 10, so
    // the rows of 1, 2 and 3 elements end in 0, 10 and 20.
    if (CArrayPage* g = heap.GetArrayPage(grid); g && g->Alloc(3)) {
        for (int32_t i = 0; i < 3; ++i)
            if (CArrayPage* row = heap.GetArrayPage(g->ElementWords(i)[0]); row && row->Alloc(i + 1))
                row->SetInt(i, i * 10);
    }
    SetGlobal(*vm, kOi, 11);
    // State 0 goes with a value that is present, as for o in the struct above and element 1 of
    // opts below.
    SetGlobal(*vm, kOiState, 0);
    SetGlobal(*vm, kD, heap.NewDelegatePage());
    const int32_t structs = heap.NewArrayPage(CObjType(kTypeStruct, 0));
    SetGlobal(*vm, kStructs, structs);
    if (CArrayPage* a = heap.GetArrayPage(structs)) a->Alloc(2);
    const int32_t opts = heap.NewArrayPage(CObjType(kTypeOptional, -1, {CObjType(kTypeString)}));
    SetGlobal(*vm, kOpts, opts);
    if (CArrayPage* a = heap.GetArrayPage(opts); a && a->Alloc(2)) {
        a->SetOptionalState(1, 0);
        if (IString* text = a->GetString(1)) text->SetString("present");
    }
    return vm;
}

// Gives back the count MakeMachine handed out and accepts its null result. The dialog is detached
// first, so the machine does not point at the caller's object while it is released.
inline void Destroy(vormelvm::CPellamVM* vm) {
    if (!vm) return;
    vm->SetErrorDialog(nullptr);
    vm->Release();
}

}  // namespace resumefuzz
