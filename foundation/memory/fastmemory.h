// Minimal growable arrays for the interpreter's value stack, page contents and free lists,
// and the processor and process queries that go with them. The interpreter reads and
// writes buffer and size directly (pops lower size, peeks read buffer), so the fields are
// public and nothing is constructed, cleared or destroyed per element.
#pragma once

#include <cstdint>

namespace memory {

// 32-bit words. New elements hold whatever the heap gave. A refused growth throws
// std::bad_alloc, as a standard container would: the push has no way to report it.
class CFastIntVector {
public:
    CFastIntVector() = default;
    virtual ~CFastIntVector();
    CFastIntVector(const CFastIntVector&) = delete;
    CFastIntVector& operator=(const CFastIntVector&) = delete;
    CFastIntVector(CFastIntVector&& other) noexcept;
    CFastIntVector& operator=(CFastIntVector&& other) noexcept;

    // Grows the capacity to old capacity + n when n exceeds it; the size becomes n.
    void Resize(uint32_t n);
    // False, nothing pushed, when GrowForPush refuses the room.
    bool PushBack(int32_t value) {
        if (size >= capacity && !GrowForPush()) return false;
        buffer[size++] = value;
        return true;
    }

    int32_t* buffer = nullptr;
    uint32_t size = 0;
    uint32_t capacity = 0;

protected:
    // Room for one more word when the vector is full: here the capacity grows by the size plus
    // one (std::bad_alloc when the heap refuses). A bounded vector refuses past its bound.
    virtual bool GrowForPush();
    void Grow(uint64_t newCapacity);
};

// Bytes. A refused growth returns false and leaves buffer, size and capacity as they were.
class CFastMemory {
public:
    CFastMemory() = default;
    virtual ~CFastMemory();
    CFastMemory(const CFastMemory&) = delete;
    CFastMemory& operator=(const CFastMemory&) = delete;
    CFastMemory(CFastMemory&& other) noexcept;
    CFastMemory& operator=(CFastMemory&& other) noexcept;

    // Grows the capacity to old capacity + n when n reaches it (so asking for exactly the
    // capacity grows again); the size becomes n. False when the heap refuses.
    bool Resize(uint32_t n);
    // Resize, but a block that grows gets at most `most` bytes of capacity (n when n is more):
    // for data that never exceeds a bound, so the last growth does not double past it.
    bool ResizeWithin(uint32_t n, uint32_t most);
    // Takes other's buffer, size and capacity; other is left empty. Nothing on itself.
    void MoveAssign(CFastMemory& other);

    uint8_t* buffer = nullptr;
    uint32_t size = 0;
    uint32_t capacity = 0;

private:
    // The block gets that capacity (0: nothing changes); false, nothing changed, when refused.
    bool Reallocate(uint64_t newCapacity);
};

// Processor feature tests that choose the SIMD paths of the surface operations. False on
// processors that are not x86 or answer no CPUID leaf 1.
bool IsSSESupported();
bool IsSSE2Supported();
// The decision itself, from the highest standard CPUID leaf and EDX of leaf 1.
bool CpuidFeatureBit(uint32_t highestLeaf, uint32_t leaf1Edx, int bit);

// The process's working set in whole MiB (rounded down); 0 when it cannot be read.
int32_t GetWorkingSetMB();
int32_t WorkingSetBytesToMB(uint64_t bytes);

}  // namespace memory
