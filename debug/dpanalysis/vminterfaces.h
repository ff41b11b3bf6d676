// The machine as the debugger sees it: the views a paused machine hands out by GUID (vm/views.h).
// Nothing here touches the machine itself; values are read only through these views.
//
// The debugger's own words for the views, and the names they carry here:
//   page count → GetPageSlotCount, reference count → GetPageRefCount, global page →
//   GetGlobalPageNumber, call depth → GetLocalStackDepth, frame local page i →
//   GetLocalStackEntry(i) (from the top), this page of a local page → GetPageThis, return offset i →
//   GetReturnStackEntry(i) (from the bottom), function of a local page → GetPageFunction, struct of a
//   struct page → GetPageStruct, element type → GetArrayElementType, struct of an array's elements →
//   GetArrayElementStruct, locals → GetFunctionVar*, members → GetStructMember*; run, step one
//   instruction, is running, leave and enter pump mode → Go, Step, IsGoing, Resume, Pause (the
//   running flag is the hold flag).
//
// The local-page stack has a bottom -1 entry below the frames (GetLocalStackDepth is one more than
// the number of frames; main alone gives 2). That entry has no function and no this page, so a
// walk over every entry finds nothing there.
#pragma once

#include "vm/views.h"

namespace vormelvm {
class IVM;
}

namespace dpanalysis {

// The bundle the debugger's controller keeps; the same bundle is the context expressions are
// evaluated in. Any pointer may be null: what needs a missing view is not valid.
struct SVMInterfaces {
    vormelvm::IVM* vm = nullptr;
    vormelvm::IVMDebug* debug = nullptr;
    vormelvm::IVMSetTraceCallback* setTrace = nullptr;
    vormelvm::IVMDebugPage* page = nullptr;
    vormelvm::IVMDebugOkbFile* okbFile = nullptr;
    // Set when the debugger's trace logic stopped the machine; cleared by the step commands.
    bool stoppedByDebugger = false;
};

// Asks the machine for every view; false (with the views found so far kept) when one is missing,
// as outside debug mode. Clears the stopped flag.
bool AcquireVMInterfaces(vormelvm::IVM* vm, SVMInterfaces& out);

// 32-bit slots a variable of a type code takes in a page: 1 or 2 for the plain codes, 0 for the
// codes that need their sub-type (arrays, optionals) and for codes that cannot be read.
int32_t PlainTypeSlotCount(int32_t code);
// Slots an array element takes, by the element type's code (0 when it cannot be read).
int32_t ArrayElementSlotCount(int32_t code);

}  // namespace dpanalysis
