// HashMap table images in their script-array form from arbitrary bytes (read as little-endian
// int32 elements; element 0 the unpacked size, 0 for an uncompressed image). A load must never
// crash or ask for memory far beyond its input; a table that loads must save, and the saved array
// must load back into the same slots and entries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "libraries/hashmap/hashmap.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

bool SameTables(const hashmap::CHashMapTable& a, const hashmap::CHashMapTable& b) {
    if (a.GetSlotCount() != b.GetSlotCount()) return false;
    for (int32_t i = 0; i < a.GetSlotCount(); ++i) {
        const hashmap::CMap* x = a.Find(i);
        const hashmap::CMap* y = b.Find(i);
        if ((x == nullptr) != (y == nullptr)) return false;
        if (x && !(*x == *y)) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x40000) return 0;
    std::vector<int32_t> elements((size + 3) / 4, 0);
    for (size_t i = 0; i < size; ++i)
        elements[i / 4] = static_cast<int32_t>(static_cast<uint32_t>(elements[i / 4]) | static_cast<uint32_t>(data[i])
                                                                                            << (8 * (i % 4)));

    hashmap::CHashMapTable table;
    if (!table.LoadFromElements(elements.data(), elements.size())) return 0;

    std::vector<int32_t> saved;
    Check(table.SaveToElements(saved));
    hashmap::CHashMapTable again;
    Check(again.LoadFromElements(saved.data(), saved.size()));
    Check(SameTables(table, again));
    // Handles keep working on a loaded table.
    const int32_t h = again.Create();
    Check(again.Find(h) != nullptr);
    return 0;
}
