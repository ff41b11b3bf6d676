#include "foundation/memory/fastmemory.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <new>

#include "foundation/win32only/systeminfo.h"
#include "platform/workingset.h"

namespace memory {

namespace {

// The hand-over behind every move of both arrays: to frees its own block and takes from's
// buffer, size and capacity; from is left empty. Moving onto itself changes nothing.
template <class Array>
void TakeBlock(Array& to, Array& from) noexcept {
    if (&from == &to) return;
    std::free(to.buffer);
    to.buffer = from.buffer;
    to.size = from.size;
    to.capacity = from.capacity;
    from.buffer = nullptr;
    from.size = from.capacity = 0;
}

}  // namespace

// ---- CFastIntVector ----

CFastIntVector::~CFastIntVector() { std::free(buffer); }

CFastIntVector::CFastIntVector(CFastIntVector&& other) noexcept { TakeBlock(*this, other); }

CFastIntVector& CFastIntVector::operator=(CFastIntVector&& other) noexcept {
    TakeBlock(*this, other);
    return *this;
}

// Capacity grows by the requested count, not by doubling. A capacity that no longer fits
// 32 bits would wrap to less than what was asked for, so it is refused like an
// allocation failure.
void CFastIntVector::Grow(uint64_t newCapacity) {
    if (newCapacity > std::numeric_limits<uint32_t>::max()) throw std::bad_alloc();
    void* p = std::realloc(buffer, static_cast<size_t>(newCapacity) * sizeof(int32_t));
    if (!p) throw std::bad_alloc();
    buffer = static_cast<int32_t*>(p);
    capacity = static_cast<uint32_t>(newCapacity);
}

bool CFastIntVector::GrowForPush() {
    Grow(static_cast<uint64_t>(capacity) + size + 1);
    return true;
}

void CFastIntVector::Resize(uint32_t n) {
    if (n > capacity) Grow(static_cast<uint64_t>(capacity) + n);
    size = n;
}

// ---- CFastMemory ----

CFastMemory::~CFastMemory() {
    std::free(buffer);
    buffer = nullptr;
    size = capacity = 0;
}

CFastMemory::CFastMemory(CFastMemory&& other) noexcept { MoveAssign(other); }

CFastMemory& CFastMemory::operator=(CFastMemory&& other) noexcept {
    MoveAssign(other);
    return *this;
}

bool CFastMemory::Resize(uint32_t n) {
    if (n >= capacity && !Reallocate(static_cast<uint64_t>(capacity) + n)) return false;
    size = n;
    return true;
}

bool CFastMemory::ResizeWithin(uint32_t n, uint32_t most) {
    if (n >= capacity && !Reallocate(std::max<uint64_t>(std::min<uint64_t>(uint64_t{capacity} + n, most), n)))
        return false;
    size = n;
    return true;
}

bool CFastMemory::Reallocate(uint64_t newCapacity) {
    if (newCapacity == 0) return true;
    if (newCapacity > std::numeric_limits<uint32_t>::max()) return false;
    void* p = std::realloc(buffer, static_cast<size_t>(newCapacity));
    if (!p) return false;  // the old block stays ours and stays valid
    buffer = static_cast<uint8_t*>(p);
    capacity = static_cast<uint32_t>(newCapacity);
    return true;
}

void CFastMemory::MoveAssign(CFastMemory& other) { TakeBlock(*this, other); }

// ---- processor and process ----

bool CpuidFeatureBit(uint32_t highestLeaf, uint32_t leaf1Edx, int bit) {
    if (highestLeaf == 0 || bit < 0 || bit > 31) return false;
    return (leaf1Edx >> bit) & 1u;
}

namespace {

bool Leaf1Edx(uint32_t& highest, uint32_t& edx) {
    uint32_t a = 0, b = 0, c = 0, d = 0;
    highest = 0;
    edx = 0;
    if (!win32only::ExecuteCpuid(0, a, b, c, d) || a == 0) return false;
    highest = a;
    win32only::ExecuteCpuid(1, a, b, c, d);
    edx = d;
    return true;
}

bool HasEdxBit(int bit) {
    uint32_t highest = 0, edx = 0;
    if (!Leaf1Edx(highest, edx)) return false;
    return CpuidFeatureBit(highest, edx, bit);
}

}  // namespace

bool IsSSESupported() { return HasEdxBit(25); }
bool IsSSE2Supported() { return HasEdxBit(26); }

int32_t WorkingSetBytesToMB(uint64_t bytes) {
    const uint64_t mb = bytes >> 20;
    return mb > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max()
                                                                           : static_cast<int32_t>(mb);
}

int32_t GetWorkingSetMB() {
    uint64_t bytes = 0;
    if (!platform::QueryWorkingSetBytes(bytes)) return 0;
    return WorkingSetBytesToMB(bytes);
}

}  // namespace memory
