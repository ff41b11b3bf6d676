// The "HashMap" library: dictionaries from cp932 text keys to ints, kept on the native side in
// one program-wide table and named by int handles. The whole table can be written into a script
// int array (zlib-compressed) and read back, so a script can keep its maps in its own save data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "libraries/hashmap/hashmaptable.h"
#include "vm/hllvalue.h"

namespace hashmap {

// Version field of the table image.
constexpr int32_t kImageVersion = 1;
// What one table may hold: slots and entries together, and the bytes of its image. A save of a
// larger table fails, and a load stops at the bound, so every image that saves also loads.
constexpr int64_t kMaxTableObjects = 1 << 20;
constexpr uint64_t kMaxImageBytes = 64u << 20;

// A map from keys to ints that lists its entries in the order their keys were first inserted (a
// key erased and inserted again goes last). Keys, values and the image all use that order, so a
// map lists the same way after a save and a load, and saving it again gives the same bytes.
class CMap {
public:
    using Entry = std::pair<std::string, int32_t>;

    CMap() = default;
    CMap(std::initializer_list<Entry> entries);
    CMap(const CMap&) = delete;
    CMap& operator=(const CMap&) = delete;

    // Adds the key with the value when the key is absent; false, the old value kept, otherwise.
    bool Insert(std::string key, int32_t value);
    void Erase(std::string_view key);
    void Clear();
    // The key's value, or null.
    const int32_t* Find(std::string_view key) const;
    size_t Size() const { return m_entries.size(); }
    bool Empty() const { return m_entries.empty(); }
    // The entries in the map's order.
    const std::list<Entry>& Entries() const { return m_entries; }
    // The same entries in the same order.
    bool operator==(const CMap& other) const { return m_entries == other.m_entries; }

private:
    // List nodes never move, so the index keeps views of their keys.
    std::list<Entry> m_entries;
    std::unordered_map<std::string_view, std::list<Entry>::iterator> m_index;
};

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

    // Slots and entries together: what kMaxTableObjects bounds.
    int64_t CountObjects() const;

    // The table image (version, slot count, per slot its entries in the map's order).
    std::vector<uint8_t> BuildImage() const;
    // Appends the slots of an image to the table. False for a malformed image, or once the slots
    // and entries made pass kMaxTableObjects; the slots read so far stay.
    bool ParseImage(const uint8_t* data, size_t size);

    // The array form: element 0 the image's size, then the zlib stream of the image packed four
    // bytes to an element (little-endian, zero-padded). False when compression fails or the
    // table is larger than a load takes (kMaxTableObjects, kMaxImageBytes).
    bool SaveToElements(std::vector<int32_t>& elements) const;
    // Empties the table, then reads the array form (element 0 of 0: the elements hold the image
    // itself). False for fewer than two elements, a negative size or one above kMaxImageBytes, a
    // size larger than the stream could possibly unpack to, a stream that does not unpack to
    // exactly that size, or a malformed image. The buffer grows only as the stream yields.
    bool LoadFromElements(const int32_t* elements, size_t count);

private:
    bool ReadElements(const int32_t* elements, size_t count);

    std::vector<std::unique_ptr<CMap>> m_slots;
    // Every slot below it holds a map: a run of creations does not search the table again.
    size_t m_firstFree = 0;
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
