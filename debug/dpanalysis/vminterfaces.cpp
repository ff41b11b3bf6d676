#include "debug/dpanalysis/vminterfaces.h"

#include "vm/ivm.h"

namespace dpanalysis {

bool AcquireVMInterfaces(vormelvm::IVM* vm, SVMInterfaces& out) {
    out = SVMInterfaces();
    out.vm = vm;
    if (!vm) return false;
    out.debug = static_cast<vormelvm::IVMDebug*>(vm->QueryInterface(&vormelvm::kDebugGuid));
    out.setTrace = static_cast<vormelvm::IVMSetTraceCallback*>(vm->QueryInterface(&vormelvm::kSetTraceCallbackGuid));
    out.page = static_cast<vormelvm::IVMDebugPage*>(vm->QueryInterface(&vormelvm::kDebugPageGuids[0]));
    out.okbFile = static_cast<vormelvm::IVMDebugOkbFile*>(vm->QueryInterface(&vormelvm::kDebugOkbFileGuid));
    return out.debug && out.setTrace && out.page && out.okbFile;
}

}  // namespace dpanalysis
