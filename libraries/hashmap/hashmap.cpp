/*
 * Keeps the scripts' string-to-int maps in numbered slots and can turn the whole table into an int
 * array and back. A script holds only a handle, the slot's index, which Dispatch looks up in one
 * program-wide table on each call. Each map is a sequence of entries in insertion order plus an
 * index whose keys are views of the stored strings, so the two must change in a fixed order.
 * Saving builds an image, compresses it and packs the bytes into ints; loading discards the
 * current maps first and then reverses those steps.
 */
#include "libraries/hashmap/hashmap.h"

#include <algorithm>
#include <memory>
#include <new>

#include "foundation/common/interfaceptr.h"
#include "foundation/fileimage/fileimage.h"
#include "foundation/wembly/zlibcodec.h"
#include "libraries/binding/binding.h"
#include "vm/pages/arraypage.h"

namespace hashmap {

namespace {

// A function-local static is built on first use, so the table can be reached from other start-up
// code whatever the order of initialization.
std::unique_ptr<CHashMapTable>& TableHolder() {
    static std::unique_ptr<CHashMapTable> table;
    return table;
}

}  // namespace

// ---- map

CMap::CMap(std::initializer_list<Entry> entries) {
    for (const Entry& e : entries) Insert(e.first, e.second);
}

// A key already present is refused and keeps its value: after ("a", 1), inserting ("a", 2) returns
// false and "a" stays 1.
bool CMap::Insert(std::string key, int32_t value) {
    if (m_index.count(key) != 0) return false;
    m_entries.emplace_back(std::move(key), value);
    const auto last = std::prev(m_entries.end());
    // The index must view the key stored in the entry, not the parameter, which dies on return. If
    // adding to the index throws, the new entry is taken out again, so entries and index always
    // match.
    try {
        m_index.emplace(std::string_view(last->first), last);
    } catch (...) {
        m_entries.pop_back();
        throw;
    }
    return true;
}

void CMap::Erase(std::string_view key) {
    const auto found = m_index.find(key);
    if (found == m_index.end()) return;
    // Copied out because erasing from the index destroys the iterator held there.
    const auto entry = found->second;
    m_index.erase(found);  // before the entry whose key it views
    m_entries.erase(entry);
}

void CMap::Clear() {
    // The index goes first, as in Erase, so that no view outlives its string.
    m_index.clear();
    m_entries.clear();
}

// The pointer leads into the entry itself and holds only until that entry is erased or the map is
// cleared.
const int32_t* CMap::Find(std::string_view key) const {
    const auto found = m_index.find(key);
    return found == m_index.end() ? nullptr : &found->second->second;
}

// ---- table

int32_t CHashMapTable::Create() {
    // No slot below m_firstFree is free, so the scan finds the lowest free handle. With slots 0 to
    // 2 in use, Release(1) sets the mark to 1; the next Create returns 1 and moves the mark to 2,
    // and the one after finds 2 taken and appends slot 3.
    for (size_t i = m_firstFree; i < m_slots.size(); ++i) {
        if (!m_slots[i]) {
            m_slots[i] = std::make_unique<CMap>();
            m_firstFree = i + 1;
            return static_cast<int32_t>(i);
        }
    }
    m_slots.push_back(std::make_unique<CMap>());
    m_firstFree = m_slots.size();
    return static_cast<int32_t>(m_slots.size() - 1);
}

// The slot is emptied but not removed, since removing it would shift the handles above it. A
// handle that is unknown or already released changes nothing.
void CHashMapTable::Release(int32_t handle) {
    if (!Find(handle)) return;
    m_slots[static_cast<size_t>(handle)].reset();
    m_firstFree = std::min(m_firstFree, static_cast<size_t>(handle));
}

// Null for a negative handle, one past the end or a released slot. The sign is tested before the
// cast, which would turn -1 into a huge index.
CMap* CHashMapTable::Find(int32_t handle) const {
    if (handle < 0 || static_cast<size_t>(handle) >= m_slots.size()) return nullptr;
    return m_slots[static_cast<size_t>(handle)].get();
}

int32_t CHashMapTable::CountMaps() const {
    int32_t n = 0;
    for (const auto& slot : m_slots) n += slot ? 1 : 0;
    return n;
}

void CHashMapTable::Clear() {
    m_slots.clear();
    m_firstFree = 0;
}

// Free slots count too, because a load has to make them again: three slots, one free, with maps of
// 2 and 5 entries give 3 + 7 = 10. ParseImage counts the same way, so both directions share one
// limit.
int64_t CHashMapTable::CountObjects() const {
    int64_t n = static_cast<int64_t>(m_slots.size());
    for (const auto& slot : m_slots) n += slot ? static_cast<int64_t>(slot->Size()) : 0;
    return n;
}

// Writes the version, the slot count, then for each slot -1 when free or its entry count and the
// key and value pairs. Free slots are written so that the maps behind them keep their handles
// after a load; an empty map writes 0 and so stays distinct from a free slot.
std::vector<uint8_t> CHashMapTable::BuildImage() const {
    fileimage::CFileImageMaker maker;
    maker.WriteInt32(kImageVersion);
    maker.WriteInt32(GetSlotCount());
    for (const auto& slot : m_slots) {
        if (!slot) {
            maker.WriteInt32(-1);
            continue;
        }
        maker.WriteInt32(static_cast<int32_t>(slot->Size()));
        for (const auto& [key, value] : slot->Entries()) {
            maker.WriteString(key);
            maker.WriteInt32(value);
        }
    }
    return maker.TakeData();
}

// Appends to the slots already there and leaves what it made when it fails, so the caller clears
// the table first.
bool CHashMapTable::ParseImage(const uint8_t* data, size_t size) {
    fileimage::CFileImageAnalyser reader(data, size);
    int32_t version = 0, slots = 0;
    if (!reader.ReadInt32(version) || version != kImageVersion) return false;
    if (!reader.ReadInt32(slots) || slots < 0) return false;
    // Every slot takes at least four bytes and every entry five, so the loops end with the data
    // whatever the counts claim; nothing is reserved from them. What is made is counted as it is
    // made: a slot or an entry costs a hundred bytes or so, twenty times what it takes stored.
    int64_t objects = CountObjects();
    for (int32_t s = 0; s < slots; ++s) {
        int32_t entries = 0;
        if (!reader.ReadInt32(entries)) return false;
        // Tested before the slot is made, so the limit holds at every moment of the load and not
        // just at its end.
        if (++objects > kMaxTableObjects) return false;
        if (entries == -1) {
            m_slots.emplace_back();
            continue;
        }
        // Counts below -1 name no slot state.
        if (entries < 0) return false;
        m_slots.push_back(std::make_unique<CMap>());
        CMap& map = *m_slots.back();
        for (int32_t e = 0; e < entries; ++e) {
            std::string key;
            int32_t value = 0;
            if (!reader.ReadString(key) || !reader.ReadInt32(value)) return false;
            if (++objects > kMaxTableObjects) return false;
            map.Insert(std::move(key), value);  // a repeated key keeps its first value
        }
    }
    return true;
}

// Element 0 receives the image's uncompressed size in bytes, and the compressed bytes follow, four
// to an element. The array is not touched when a step before the packing fails.
bool CHashMapTable::SaveToElements(std::vector<int32_t>& elements) const {
    // A table a load would refuse is not saved.
    if (CountObjects() > kMaxTableObjects) return false;
    const std::vector<uint8_t> image = BuildImage();
    if (image.size() > kMaxImageBytes) return false;
    common::CInterfacePtr<ICompressor> compressor = wembly::CreateZlibCompressor(wembly::kZlibModeDefault);
    if (compressor.IsNull()) return false;
    IMemory* packed = compressor->Compress(image.data(), static_cast<uint32_t>(image.size()));
    if (!packed) return false;
    const uint8_t* bytes = packed->GetData();
    const size_t size = static_cast<size_t>(packed->GetSize());
    // Rounds up to whole elements: 10 bytes need (10 + 3) / 4 = 3, plus one for the size, so 4.
    // The zero fill matters because the bytes are combined with OR, and it pads the last element.
    elements.assign(1 + (size + 3) / 4, 0);
    elements[0] = static_cast<int32_t>(image.size());
    // The lowest byte comes first: byte 5 goes to element 2, shifted by 8. The shift is done
    // unsigned so that a high byte moved by 24 does not overflow a signed int.
    for (size_t i = 0; i < size; ++i)
        elements[1 + i / 4] |= static_cast<int32_t>(static_cast<uint32_t>(bytes[i]) << (8 * (i % 4)));
    packed->Release();
    return true;
}

bool CHashMapTable::LoadFromElements(const int32_t* elements, size_t count) {
    // Runs before the input is looked at, so a failed load also loses the previous maps and their
    // handles.
    Clear();
    // Memory a load cannot have is a table that does not load; the slots made so far stay.
    try {
        return ReadElements(elements, count);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Needs the size element and at least one element of data.
bool CHashMapTable::ReadElements(const int32_t* elements, size_t count) {
    if (!elements || count < 2) return false;
    const int32_t unpacked = elements[0];
    if (unpacked < 0) return false;
    // Four bytes an element: the array's own size, never more.
    std::vector<uint8_t> stream((count - 1) * 4);
    // Mirrors the packing in SaveToElements. The padding comes back as well, so 10 packed bytes
    // return as 12.
    for (size_t i = 0; i < stream.size(); ++i)
        stream[i] = static_cast<uint8_t>(static_cast<uint32_t>(elements[1 + i / 4]) >> (8 * (i % 4)));
    // A size of 0 marks an image stored without compression. SaveToElements does not produce it,
    // since an image holds at least the version and the slot count.
    if (unpacked == 0) return ParseImage(stream.data(), stream.size());

    // The claimed size is checked before any inflating, so a refused one costs no work.
    if (static_cast<uint64_t>(unpacked) > kMaxImageBytes) return false;
    if (!wembly::InflatedSizePlausible(stream.size(), static_cast<uint64_t>(unpacked))) return false;
    std::vector<uint8_t> image;
    if (!wembly::InflateGrowing(image, static_cast<uint64_t>(unpacked), stream.data(), stream.size())) return false;
    return ParseImage(image.data(), image.size());
}

// ---- program-wide table

void CreateHashMapTable() { TableHolder() = std::make_unique<CHashMapTable>(); }

// The next GetHashMapTable makes a new, empty table, so earlier handles find nothing.
void ReleaseHashMapTable() { TableHolder().reset(); }

// Creates the table when there is none, so callers need no null test. The reference lasts until
// the table is replaced or released.
CHashMapTable& GetHashMapTable() {
    std::unique_ptr<CHashMapTable>& table = TableHolder();
    if (!table) table = std::make_unique<CHashMapTable>();
    return *table;
}

// ---- dispatcher

namespace {

using vormelvm::CHLLArg;
using vormelvm::CHLLValue;

using vormelvm::ArgAt;

// Null when the handle in argument 0 names no live map; each caller has to allow for that.
CMap* MapOf(const std::vector<CHLLArg>& args) { return GetHashMapTable().Find(ArgAt(args, 0).ToInt()); }

bool IsIntArray(vormelvm::IVMArray* array) {
    return array && vormelvm::IsIntLike(array->GetElementCode()) && array->GetElementCode() != vormelvm::kTypeBool;
}

bool Save(const CHLLArg& arg) {
    vormelvm::IVMArray* array = arg.GetArray();
    // Anything but an array of int is refused before it is touched.
    if (!IsIntArray(array)) return false;
    std::vector<int32_t> elements;
    if (!GetHashMapTable().SaveToElements(elements)) return false;
    const int32_t n = static_cast<int32_t>(elements.size());
    // The count is read back after Alloc because the writes below rely on exactly n elements.
    if (!array->Alloc(n) || array->GetCount() != n) return false;
    if (!array->SetInt(0, elements[0])) return false;
    // The address is that of element 1, so words[i - 1] is element i.
    int32_t* words = array->GetIntAddress(1);
    if (!words) return false;
    for (int32_t i = 1; i < n; ++i) words[i - 1] = elements[static_cast<size_t>(i)];
    return true;
}

bool Load(const CHLLArg& arg) {
    CHashMapTable& table = GetHashMapTable();
    // Cleared ahead of the argument checks, so an array refused here leaves an empty table too, as
    // a failed LoadFromElements does at the start of its work.
    table.Clear();
    vormelvm::IVMArray* array = arg.GetArray();
    if (!IsIntArray(array) || array->GetCount() < 2) return false;
    const int32_t n = array->GetCount();
    const int32_t* words = array->GetIntAddress(0);
    if (!words) return false;
    return table.LoadFromElements(words, static_cast<size_t>(n));
}

}  // namespace

// A handle without a map is no error: release, clear and erase do nothing, the count is 0, and the
// key and value lists are empty.
CHLLValue* Dispatch(CHLLValue* result, uint32_t function, std::vector<CHLLArg>& args) {
    CHashMapTable& table = GetHashMapTable();
    switch (function) {
    case kHashMapCreate: result->InitInt(table.Create()); break;
    case kHashMapRelease:
        table.Release(ArgAt(args, 0).ToInt());
        result->InitVoid();
        break;
    case kHashMapClear:
        if (CMap* map = MapOf(args)) map->Clear();
        result->InitVoid();
        break;
    case kHashMapInsert: {
        CMap* map = MapOf(args);
        if (map) map->Insert(ArgAt(args, 1).ToString(), ArgAt(args, 2).ToInt());
        // Answers whether the map exists, not whether the pair was added: a repeated key still
        // gives true and keeps its first value.
        result->InitBool(map != nullptr);
        break;
    }
    case kHashMapErase:
        if (CMap* map = MapOf(args)) map->Erase(ArgAt(args, 1).ToString());
        result->InitVoid();
        break;
    case kHashMapCount: {
        CMap* map = MapOf(args);
        result->InitInt(map ? static_cast<int32_t>(map->Size()) : 0);
        break;
    }
    case kHashMapIsEmpty: {
        CMap* map = MapOf(args);
        result->InitBool(map && map->Empty());
        break;
    }
    // The exact opposite of the case above, so a handle without a map answers false to IsEmpty and
    // true here.
    case kHashMapIsNotEmpty: {
        CMap* map = MapOf(args);
        result->InitBool(!(map && map->Empty()));
        break;
    }
    case kHashMapContains: {
        CMap* map = MapOf(args);
        result->InitBool(map && map->Find(ArgAt(args, 1).ToString()) != nullptr);
        break;
    }
    case kHashMapGet: {
        bool found = false;
        if (CMap* map = MapOf(args)) {
            const int32_t* value = map->Find(ArgAt(args, 1).ToString());
            int32_t* out = ArgAt(args, 2).GetRefInt();
            // The script's variable is written only when the key is found; otherwise it keeps its
            // value and the answer is false.
            if (value && out) {
                *out = *value;
                found = true;
            }
        }
        result->InitBool(found);
        break;
    }
    case kHashMapGetKeys: {
        std::vector<std::string> keys;
        if (CMap* map = MapOf(args))
            for (const auto& entry : map->Entries()) keys.push_back(entry.first);
        result->InitStringArray(keys);
        break;
    }
    // Walks the entries in the same insertion order as the key list, so value i belongs to key i
    // as long as the map is not changed between the two calls.
    case kHashMapGetValues: {
        std::vector<int32_t> values;
        if (CMap* map = MapOf(args))
            for (const auto& entry : map->Entries()) values.push_back(entry.second);
        result->InitIntArray(values);
        break;
    }
    case kHashMapSave: result->InitBool(Save(ArgAt(args, 0))); break;
    case kHashMapLoad: result->InitBool(Load(ArgAt(args, 0))); break;
    default: result->InitInvalid(); break;
    }
    return result;
}

bool RegisterHashMapLibrary() { return hllbinder::RegisterBuiltinLibrary<kHashMapLibrary, &Dispatch>(); }

}  // namespace hashmap
