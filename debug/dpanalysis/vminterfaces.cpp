/*
 * Gathers the machine's debug views into one bundle through QueryInterface, and looks up how many
 * slots a type code takes. The two lookups are separate because a variable and an array element of
 * the same type can differ in size; they share no state with the bundle.
 */
#include "debug/dpanalysis/vminterfaces.h"

#include "vm/ivm.h"

namespace dpanalysis {

bool AcquireVMInterfaces(vormelvm::IVM* vm, SVMInterfaces& out) {
    // Emptied before the null test, so a failed call leaves no view of an earlier machine behind.
    out = SVMInterfaces();
    out.vm = vm;
    if (!vm) return false;
    out.debug = static_cast<vormelvm::IVMDebug*>(vm->QueryInterface(&vormelvm::kDebugGuid));
    out.setTrace = static_cast<vormelvm::IVMSetTraceCallback*>(vm->QueryInterface(&vormelvm::kSetTraceCallbackGuid));
    out.page = static_cast<vormelvm::IVMDebugPage*>(vm->QueryInterface(&vormelvm::kDebugPageGuids[0]));
    out.okbFile = static_cast<vormelvm::IVMDebugOkbFile*>(vm->QueryInterface(&vormelvm::kDebugOkbFileGuid));
    return out.debug && out.setTrace && out.page && out.okbFile;
}

int32_t PlainTypeSlotCount(int32_t code) {
    switch (code) {
    case 10:
    case 11:
    case 12:
    case 13:
    case 20:
    case 21:
    case 47:
    case 63:
    case 67:
    case 79:
    case 80:
    case 92: return 1;
    case 18:
    case 19:
    case 51:
    case 87:
    case 89:
    case 93: return 2;
    default: return 0;
    }
}

// Code 10 takes 2 slots here but 1 as a plain variable.
int32_t ArrayElementSlotCount(int32_t code) {
    switch (code) {
    case 10:
    case 11:
    case 47:
    case 82:
    case 86:
    case 92:
    case 100: return 2;
    case 12:
    case 13:
    case 63:
    case 79: return 1;
    default: return 0;
    }
}

}  // namespace dpanalysis
