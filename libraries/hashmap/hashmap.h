// The "HashMap" library: dictionaries from cp932 text keys to ints, kept on the native side in
// one program-wide table and named by int handles. The whole table can be written into a script
// int array (zlib-compressed) and read back, so a script can keep its maps in its own save data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "libraries/hashmap/hashmaptable.h"
#include "vm/hllvalue.h"

namespace hashmap {

// Version field of the table image.
constexpr int32_t kImageVersion = 1;

using CMap = std::unordered_map<std::string, int32_t>;

class CHashMapTable {
public:
    // The lowest empty slot gets a new map, else one appended; its handle.
    int32_t Create();
    // Frees the map and empties its slot; an invalid handle does nothing.
    void Release(int32_t handle);
    // The map of a valid handle, else null.
    CMap* Find(int32_t handle) const;
    int32_t GetSlotCount() const { return static_cast<int32_t>(m_slots.size()); }
    // Number of slots holding a map.
    int32_t CountMaps() const;
    // Frees every map and empties the table.
    void Clear();

    // The table image (version, slot count, per slot its entries in iteration order).
    std::vector<uint8_t> BuildImage() const;
    // Appends the slots of an image to the table. False for a malformed image; the slots read
    // so far stay.
    bool ParseImage(const uint8_t* data, size_t size);

    // The array form: element 0 the image's size, then the zlib stream of the image packed four
    // bytes to an element (little-endian, zero-padded). False when compression fails.
    bool SaveToElements(std::vector<int32_t>& elements) const;
    // Empties the table, then reads the array form (element 0 of 0: the elements hold the image
    // itself). False for fewer than two elements, a negative size, a size larger than the stream
    // could possibly unpack to, a stream that does not unpack to exactly that size, or a
    // malformed image.
    bool LoadFromElements(const int32_t* elements, size_t count);

private:
    std::vector<std::unique_ptr<CMap>> m_slots;
};

// The program-wide table: made empty at component creation, freed at teardown. Using the
// library without a creation makes it on first use.
void CreateHashMapTable();
void ReleaseHashMapTable();
CHashMapTable& GetHashMapTable();

// The dispatcher (vormelvm::HLLDispatchFunc). A number above 13 gives the invalid result.
vormelvm::CHLLValue* Dispatch(vormelvm::CHLLValue* result, uint32_t function, std::vector<vormelvm::CHLLArg>& args);

// Installs the dispatcher under "HashMap".
bool RegisterHashMapLibrary();

}  // namespace hashmap
