/*
 * Checks two growable raw buffers, one of 32-bit integers and one of bytes, and then small
 * processor and working-set queries. The buffers expose their pointer, size and capacity as plain
 * fields, which the tests read and write directly between calls. Both grow to the old capacity
 * plus the requested size, and both refuse a sum beyond 32 bits, the integer one by throwing and
 * the byte one by returning false. They differ at the edge: a resize to exactly the capacity
 * leaves the integer buffer alone but makes the byte buffer grow again.
 */
#include <cstring>
#include <new>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/memory/fastmemory.h"

namespace {

using memory::CFastIntVector;
using memory::CFastMemory;

// A push into a full buffer of capacity c needs c + 1 elements, so the new capacity is c + (c +
// 1): 0 gives 1, 1 gives 3, 3 gives 7, and so on up to 63 for 40 elements.
TEST(FastIntVector, PushGrowsByOldCapacityPlusNewSize) {
    CFastIntVector v;
    EXPECT_EQ(v.buffer, nullptr);
    std::vector<uint32_t> capacities;
    for (int32_t i = 0; i < 40; ++i) {
        v.PushBack(i * 3);
        // Notes a capacity only when it differs from the last one, so the list holds the growth
        // steps and not one entry per push.
        if (capacities.empty() || capacities.back() != v.capacity) capacities.push_back(v.capacity);
    }
    EXPECT_EQ(capacities, (std::vector<uint32_t>{1, 3, 7, 15, 31, 63}));
    ASSERT_EQ(v.size, 40u);
    for (int32_t i = 0; i < 40; ++i) EXPECT_EQ(v.buffer[i], i * 3);
}

TEST(FastIntVector, Resize) {
    struct Case {
        const char* name;
        uint32_t startCapacity, n;
        uint32_t capacity;
    };
    const Case cases[] = {
        {"from nothing", 0, 5, 5},
        {"10 to 12 gives 22", 10, 12, 22},
        {"to the capacity: no growth", 10, 10, 10},
        {"smaller only lowers the size", 10, 3, 10},
        {"to 0", 10, 0, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CFastIntVector v;
        // On an empty vector the growth rule gives 0 + n, so this sets the starting capacity
        // exactly.
        v.Resize(c.startCapacity);
        for (uint32_t i = 0; i < v.size; ++i) v.buffer[i] = static_cast<int32_t>(100 + i);
        v.Resize(c.n);
        EXPECT_EQ(v.size, c.n);
        EXPECT_EQ(v.capacity, c.capacity);
        // Elements survive growth and shrinking (also beyond the new size).
        for (uint32_t i = 0; i < c.startCapacity; ++i) EXPECT_EQ(v.buffer[i], static_cast<int32_t>(100 + i));
    }
}

TEST(FastIntVector, InterpreterStyleDirectAccess) {
    CFastIntVector stack;
    stack.Resize(16);  // reserve the initial capacity, then start empty
    // Lowering the size by hand keeps the block and its capacity; the pushes below refill the same
    // 16 slots.
    stack.size = 0;
    for (int32_t i = 0; i < 16; ++i) stack.PushBack(i);
    EXPECT_EQ(stack.capacity, 16u);  // no growth within the capacity
    stack.size -= 2;                 // pop two
    // The pushes stored 0 to 15. With two dropped the size is 14, so the top is buffer[13], and
    // the next push lands at index 14.
    EXPECT_EQ(stack.buffer[stack.size - 1], 13);
    stack.PushBack(99);
    EXPECT_EQ(stack.buffer[14], 99);
    EXPECT_EQ(stack.capacity, 16u);
}

TEST(FastIntVector, GrowthBeyond32BitsIsRefused) {
    CFastIntVector v;
    v.Resize(1);
    EXPECT_THROW(v.Resize(0xFFFFFFFFu), std::bad_alloc);  // 1 + 2^32-1 does not fit
    // The refusal has to come before any field changes, so the vector is still usable after the
    // exception.
    EXPECT_EQ(v.capacity, 1u);
    EXPECT_EQ(v.size, 1u);
}

TEST(FastIntVector, MoveLeavesTheSourceEmpty) {
    CFastIntVector a;
    a.PushBack(7);
    CFastIntVector b(std::move(a));
    EXPECT_EQ(a.buffer, nullptr);
    EXPECT_EQ(a.size, 0u);
    ASSERT_EQ(b.size, 1u);
    EXPECT_EQ(b.buffer[0], 7);
    CFastIntVector c;
    c.PushBack(1);
    // Here the target already owns a block, unlike in the move construction above; the old element
    // 1 must give way to 7.
    c = std::move(b);
    EXPECT_EQ(c.buffer[0], 7);
}

TEST(FastMemory, Resize) {
    struct Case {
        const char* name;
        uint32_t startSize, n;
        uint32_t capacity;
        bool allocated;
    };
    const Case cases[] = {
        {"0 on nothing allocates nothing", 0, 0, 0, false},
        {"from nothing", 0, 7, 7, true},
        {"asking for the capacity grows again: 10 -> 20", 10, 10, 20, true},
        {"above the capacity", 10, 11, 21, true},
        {"below the capacity only sets the size", 10, 4, 10, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CFastMemory m;
        // With a start size of 0 the block stays untouched, so the resize under test is the first
        // call it sees.
        if (c.startSize) {
            ASSERT_TRUE(m.Resize(c.startSize));
            ASSERT_EQ(m.capacity, c.startSize);
            for (uint32_t i = 0; i < c.startSize; ++i) m.buffer[i] = static_cast<uint8_t>(i + 1);
        }
        EXPECT_TRUE(m.Resize(c.n));
        EXPECT_EQ(m.size, c.n);
        EXPECT_EQ(m.capacity, c.capacity);
        EXPECT_EQ(m.buffer != nullptr, c.allocated);
        // Runs to the start size even when the new size is smaller: shrinking from 10 to 4 leaves
        // bytes 4 to 9 in the kept block.
        for (uint32_t i = 0; i < c.startSize; ++i) EXPECT_EQ(m.buffer[i], i + 1);
    }
}

TEST(FastMemory, RefusedGrowthKeepsTheOldBlock) {
    CFastMemory m;
    ASSERT_TRUE(m.Resize(3));
    std::memcpy(m.buffer, "abc", 3);
    uint8_t* before = m.buffer;
    // 3 + 2^32-1 does not fit the 32-bit capacity: refused, nothing changes.
    EXPECT_FALSE(m.Resize(0xFFFFFFFFu));
    EXPECT_EQ(m.buffer, before);
    EXPECT_EQ(m.size, 3u);
    EXPECT_EQ(m.capacity, 3u);
    EXPECT_EQ(std::memcmp(m.buffer, "abc", 3), 0);
}

TEST(FastMemory, MoveAssign) {
    CFastMemory a, b;
    ASSERT_TRUE(a.Resize(4));
    std::memcpy(a.buffer, "wxyz", 4);
    ASSERT_TRUE(b.Resize(9));  // b's own block is freed (ASan would report a leak)
    b.MoveAssign(a);
    EXPECT_EQ(a.buffer, nullptr);
    EXPECT_EQ(a.size, 0u);
    EXPECT_EQ(a.capacity, 0u);
    EXPECT_EQ(b.size, 4u);
    EXPECT_EQ(b.capacity, 4u);
    EXPECT_EQ(std::memcmp(b.buffer, "wxyz", 4), 0);

    uint8_t* held = b.buffer;
    b.MoveAssign(b);  // onto itself: nothing
    EXPECT_EQ(b.buffer, held);
    EXPECT_EQ(b.size, 4u);
    EXPECT_EQ(b.capacity, 4u);

    // Construction hands over the block itself, so the pointer is the same one and the source ends
    // up null.
    CFastMemory c(std::move(b));
    EXPECT_EQ(c.buffer, held);
    EXPECT_EQ(b.buffer, nullptr);
}

TEST(ProcessorChecks, FeatureBitDecision) {
    struct Case {
        uint32_t highestLeaf, edx;
        int bit;
        bool expected;
    };
    const Case cases[] = {
        {0, 0xFFFFFFFFu, 25, false},  // no leaf 1: false whatever EDX says
        {1, 1u << 25, 25, true},     {1, 1u << 25, 26, false}, {13, 1u << 26, 26, true}, {13, ~(1u << 26), 26, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(memory::CpuidFeatureBit(c.highestLeaf, c.edx, c.bit), c.expected)
            << c.highestLeaf << " " << std::hex << c.edx << " bit " << std::dec << c.bit;
}

TEST(ProcessorChecks, ThisProcessor) {
#if defined(__x86_64__)
    // Every x86-64 processor has SSE and SSE2.
    EXPECT_TRUE(memory::IsSSESupported());
    EXPECT_TRUE(memory::IsSSE2Supported());
#else
    EXPECT_FALSE(memory::IsSSESupported());
    EXPECT_FALSE(memory::IsSSE2Supported());
#endif
}

TEST(WorkingSet, WholeMiBRoundedDown) {
    struct Case {
        uint64_t bytes;
        int32_t mb;
    };
    // The largest byte count is about 2^44 MiB, too big for the signed result, so it is held at
    // the 32-bit maximum instead of wrapping.
    const Case cases[] = {
        {0, 0}, {1048575, 0}, {1048576, 1}, {5 * 1048576ull + 1048575, 5}, {~0ull, 0x7FFFFFFF},
    };
    for (const auto& c : cases) EXPECT_EQ(memory::WorkingSetBytesToMB(c.bytes), c.mb) << c.bytes;
}

TEST(WorkingSet, GrowsWithTouchedMemory) {
    const int32_t before = memory::GetWorkingSetMB();
    EXPECT_GT(before, 0);
    std::vector<uint8_t> block(64u << 20);
    for (size_t i = 0; i < block.size(); i += 4096) block[i] = 1;  // make every page resident
    // Asks for only half of the 64 MiB, since the vector may reuse pages that were already
    // resident and other pages may leave meanwhile.
    EXPECT_GE(memory::GetWorkingSetMB(), before + 32);
    EXPECT_EQ(block[4096], 1);
}

}  // namespace
