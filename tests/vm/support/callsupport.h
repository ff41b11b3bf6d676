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
    explicit SValueHeapGuard(vormelvm::CPellamVM& vm) { vormelvm::SetValueHeap(&vm.m_heap); }
    ~SValueHeapGuard() { vormelvm::SetValueHeap(nullptr); }
    SValueHeapGuard(const SValueHeapGuard&) = delete;
    SValueHeapGuard& operator=(const SValueHeapGuard&) = delete;
};

inline std::vector<int32_t> Stack(const vormelvm::CPellamVM& vm) {
    return std::vector<int32_t>(vm.m_stack.buffer, vm.m_stack.buffer + vm.m_stack.size);
}

// The depths of the four call stacks and the value stack, and the instruction pointer.
struct SStackDepths {
    explicit SStackDepths(const vormelvm::CPellamVM& vm)
        : value(vm.StackDepth()), localPages(vm.m_localPageStack.Depth()), callKinds(vm.m_callKindStack.Depth()),
          returnOffsets(vm.m_returnStack.Depth()), thisPages(vm.m_thisPageStack.Depth()), ip(vm.CodeOffset()) {}
    bool operator==(const SStackDepths&) const = default;

    int32_t value, localPages, callKinds, returnOffsets, thisPages, ip;
};

inline std::ostream& operator<<(std::ostream& out, const SStackDepths& d) {
    return out << "{value " << d.value << ", local " << d.localPages << ", kinds " << d.callKinds << ", returns "
               << d.returnOffsets << ", this " << d.thisPages << ", ip " << d.ip << "}";
}

}  // namespace vmtest
