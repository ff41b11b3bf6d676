// Helpers of the call and control-flow tests.
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "vm/hllvalue.h"
#include "vm/vm.h"

namespace vmtest {

// Value records made by the test work on this machine's heap while the guard lives.
class SValueHeapGuard {
public:
    explicit SValueHeapGuard(vormelvm::CPellamVM& vm) { vormelvm::SetValueHeap(&vm.GetPageHeap()); }
    ~SValueHeapGuard() { vormelvm::SetValueHeap(nullptr); }
    SValueHeapGuard(const SValueHeapGuard&) = delete;
    SValueHeapGuard& operator=(const SValueHeapGuard&) = delete;
};

inline std::vector<int32_t> Stack(const vormelvm::CPellamVM& vm) {
    return std::vector<int32_t>(vm.Stack().buffer, vm.Stack().buffer + vm.Stack().size);
}

// The depths of the four call stacks and the value stack, and the instruction pointer.
struct SStackDepths {
    explicit SStackDepths(const vormelvm::CPellamVM& vm)
        : value(vm.StackDepth()),
          localPages(vm.LocalPageStack().Depth()),
          callKinds(vm.CallKindStack().Depth()),
          returnOffsets(vm.ReturnStack().Depth()),
          thisPages(vm.ThisPageStack().Depth()),
          ip(vm.CodeOffset()) {}
    bool operator==(const SStackDepths&) const = default;

    int32_t value, localPages, callKinds, returnOffsets, thisPages, ip;
};

inline std::ostream& operator<<(std::ostream& out, const SStackDepths& d) {
    return out << "{value " << d.value << ", local " << d.localPages << ", kinds " << d.callKinds << ", returns "
               << d.returnOffsets << ", this " << d.thisPages << ", ip " << d.ip << "}";
}

}  // namespace vmtest
