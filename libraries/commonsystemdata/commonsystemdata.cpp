/*
 * Keeps named, typed values in memory for scripts and moves them to and from one packed save file.
 * Dispatch hands a script call to Call, which works on the single store; setters go through Assign
 * and getters through Find, so a name answers only to the type it holds. Load unpacks the file and
 * has ParseEntries rebuild the table, while Save runs the other way through BuildEntries and Pack.
 * No script function saves: the constructor registers a callback with the end-of-game stores, and
 * that callback calls Save only for a store that was loaded or set.
 */
#include "libraries/commonsystemdata/commonsystemdata.h"

#include <cstring>
#include <memory>
#include <new>

#include "foundation/fileimage/fileimage.h"
#include "foundation/shellapi/endstores.h"
#include "libraries/binding/binding.h"
#include "libraries/packedsave/packedsave.h"

namespace commonsystemdata {

namespace {

// Load and Save must pass the same tag, since Unpack refuses an image packed under another one.
constexpr const char* kTag = "CSD";

// Null before CreateCommonSystemData and after ReleaseCommonSystemData; the library's known
// functions then answer false.
std::unique_ptr<CCommonSystemData> g_store;

// Fills only the field that matches `type`. An unknown type has to end the whole parse: the length
// of its value is not known, so neither is the place where the next entry starts.
bool ReadValue(fileimage::CFileImageAnalyser& reader, int32_t type, CProperty& property) {
    switch (type) {
    case kTypeInt: return reader.ReadInt32(property.intValue);
    case kTypeFloat: return reader.ReadFloat(property.floatValue);
    case kTypeString: return reader.ReadString(property.text);
    case kTypeBool: {
        // A bool takes a full 32-bit word in the file. Any nonzero word reads as true, though
        // BuildEntries writes only 0 or 1.
        int32_t word = 0;
        if (!reader.ReadInt32(word)) return false;
        property.boolValue = word != 0;
        return true;
    }
    default: return false;
    }
}

}  // namespace

bool ParseEntries(const std::vector<uint8_t>& data, std::map<std::string, CProperty>& table) {
    table.clear();
    fileimage::CFileImageAnalyser reader(data);
    int32_t count = 0;
    if (!reader.ReadInt32(count)) return false;
    // Each entry is read before it is stored, so a count the bytes cannot hold costs nothing; one
    // above what a store holds is refused at once.
    if (count > kMaxEntries) return false;
    for (int32_t i = 0; i < count; ++i) {
        std::string name;
        if (!reader.ReadString(name)) return false;
        // Read into a copy: an entry that breaks off keeps what it had, and a name that was new
        // is not left behind without a type (it could never be saved).
        auto found = table.find(name);
        CProperty property = found != table.end() ? found->second : CProperty();
        int32_t type = 0;
        if (!reader.ReadInt32(type) || !ReadValue(reader, type, property)) return false;
        property.type = type;
        // A name that occurs twice ends with the later type and value. If "a" comes as int 5 and
        // then as string "x", it is a string holding "x", and the 5 stays behind in intValue,
        // where Find no longer lets a getter reach it.
        table[name] = std::move(property);
    }
    return true;
}

// The layout must match what ParseEntries reads: a count, then name, type and value for each
// entry.
std::vector<uint8_t> BuildEntries(const std::map<std::string, CProperty>& table) {
    fileimage::CFileImageMaker maker;
    maker.WriteInt32(0);  // the count, once known
    int32_t count = 0;
    for (const auto& [name, property] : table) {
        switch (property.type) {
        case kTypeInt:
            maker.WriteString(name);
            maker.WriteInt32(kTypeInt);
            maker.WriteInt32(property.intValue);
            break;
        case kTypeFloat:
            maker.WriteString(name);
            maker.WriteInt32(kTypeFloat);
            maker.WriteFloat(property.floatValue);
            break;
        case kTypeString:
            maker.WriteString(name);
            maker.WriteInt32(kTypeString);
            maker.WriteString(property.text);
            break;
        case kTypeBool:
            maker.WriteString(name);
            maker.WriteInt32(kTypeBool);
            maker.WriteInt32(property.boolValue ? 1 : 0);
            break;
        default:
            // A value without a type has nothing to write; skipping it keeps every other
            // value savable.
            continue;
        }
        // The `continue` in the default case belongs to the loop and jumps past this line, so of
        // three entries with one untyped the count is 2, matching what was written.
        ++count;
    }
    std::vector<uint8_t> data = maker.TakeData();
    const uint32_t word = static_cast<uint32_t>(count);
    // Overwrites the four placeholder bytes at the front, lowest byte first: a count of 258
    // (0x102) becomes 2, 1, 0, 0.
    for (int i = 0; i < 4; ++i) data[static_cast<size_t>(i)] = static_cast<uint8_t>(word >> (8 * i));
    return data;
}

CCommonSystemData::CCommonSystemData() : m_saveData(savedata::CreateSaveData()) {
    // A store the script never loaded nor set is not written: it would empty the player's file.
    m_endStore.Join(
        "the common system data", endstore::EOrder::kCommonSystemData,
        [](void* store) {
            // `store` is the `this` handed to Join below, so the object must stay at its address
            // for as long as the entry is joined.
            auto* self = static_cast<CCommonSystemData*>(store);
            return !self->m_inUse ? endstore::NothingToWrite() : self->Save();
        },
        this);
}

bool CCommonSystemData::Load() {
    // Declared first so that its scope covers both the flag and the replacement of the table, on
    // every return path.
    const endstore::CEntry::CChange change(m_endStore);
    // Set before anything can fail. On a first run there is no file to read, yet the store must
    // count as used so that it is written at the end.
    m_inUse = true;
    if (!m_saveData.IsValid()) return false;
    if (!m_saveData->Exists(m_fileName)) return true;
    // A file this store does not take leaves the table as it was and is kept aside by the save that
    // replaces it: the values of a later build, or those before a fault, are the player's still.
    std::vector<uint8_t> image;
    if (!m_saveData->LoadAtMost(m_fileName, image, packedsave::kMaxFileBytes))
        return Refuse("not read (unreadable, or larger than the store writes)");
    if (image.empty()) return Refuse("empty");
    std::vector<uint8_t> data;
    // Only kData goes on to the parser; kNoData is a success that leaves the table alone.
    switch (packedsave::Unpack(image, kTag, data)) {
    case packedsave::EUnpack::kNoData: return true;
    case packedsave::EUnpack::kRefused: return Refuse("another tag or version, or its packed data is damaged");
    case packedsave::EUnpack::kData: break;
    }
    // ParseEntries empties its target and leaves partial entries there on a fault, so it works on
    // a local table. m_table is replaced only after the whole file has parsed.
    std::map<std::string, CProperty> table;
    bool parsed = false;
    try {
        parsed = ParseEntries(data, table);
    } catch (const std::bad_alloc&) {
        // Memory the entries cannot have: a file that does not load.
    }
    if (!parsed) return Refuse("an entry of a type this build does not know, past the store's bounds, or cut short");
    m_table = std::move(table);
    return true;
}

// The fixed false lets Load report the reason and leave in one statement.
bool CCommonSystemData::Refuse(const char* why) {
    savedata::RefuseFile(m_fileName, why);
    return false;
}

// A failed Pack skips the write, and either failure ends in the same notice.
bool CCommonSystemData::Save() {
    if (!m_saveData.IsValid()) return false;
    std::vector<uint8_t> image;
    // A table too large to read back is not written over the last good file.
    if (!packedsave::Pack(kTag, BuildEntries(m_table), image) || !m_saveData->Save(m_fileName, image))
        return endstore::TellNotWritten(m_fileName);
    return true;
}

CProperty* CCommonSystemData::Assign(const std::string& name, int32_t type) {
    // Counts as use even when the assignment is refused below.
    m_inUse = true;
    // A full store takes no new name: a file with more entries would load none of them.
    if (m_table.size() >= static_cast<size_t>(kMaxEntries) && m_table.find(name) == m_table.end()) return nullptr;
    // The size check has to come first because this call inserts a missing name. In a full store,
    // names already present still reach this point and can take new values.
    auto [it, added] = m_table.try_emplace(name);
    if (added) {
        // A new entry starts as kTypeNotSet, which BuildEntries would skip, so it gets its type at
        // once.
        it->second.type = type;
        return &it->second;
    }
    // After SetInt("a", 1), SetFloat("a", 2.0f) ends here with null, and the 1 is kept.
    return it->second.type == type ? &it->second : nullptr;
}

// A missing name and a name of another type look the same to the caller: null.
const CProperty* CCommonSystemData::Find(const std::string& name, int32_t type) const {
    auto it = m_table.find(name);
    return it != m_table.end() && it->second.type == type ? &it->second : nullptr;
}

// The four setters share one shape: the change guard opens before Assign, which may already insert
// the name, and a null from Assign becomes false with no value written.
bool CCommonSystemData::SetInt(const std::string& name, int32_t value) {
    const endstore::CEntry::CChange change(m_endStore);
    CProperty* p = Assign(name, kTypeInt);
    if (p) p->intValue = value;
    return p != nullptr;
}

bool CCommonSystemData::SetFloat(const std::string& name, float value) {
    const endstore::CEntry::CChange change(m_endStore);
    CProperty* p = Assign(name, kTypeFloat);
    if (p) p->floatValue = value;
    return p != nullptr;
}

bool CCommonSystemData::SetString(const std::string& name, const std::string& value) {
    const endstore::CEntry::CChange change(m_endStore);
    CProperty* p = Assign(name, kTypeString);
    if (p) p->text = value;
    return p != nullptr;
}

bool CCommonSystemData::SetBool(const std::string& name, bool value) {
    const endstore::CEntry::CChange change(m_endStore);
    CProperty* p = Assign(name, kTypeBool);
    if (p) p->boolValue = value;
    return p != nullptr;
}

bool CCommonSystemData::GetInt(const std::string& name, int32_t& value) const {
    const CProperty* p = Find(name, kTypeInt);
    if (p) value = p->intValue;
    return p != nullptr;
}

bool CCommonSystemData::GetFloat(const std::string& name, float& value) const {
    const CProperty* p = Find(name, kTypeFloat);
    if (p) value = p->floatValue;
    return p != nullptr;
}

bool CCommonSystemData::GetString(const std::string& name, std::string& value) const {
    const CProperty* p = Find(name, kTypeString);
    if (p) value = p->text;
    return p != nullptr;
}

bool CCommonSystemData::GetBool(const std::string& name, bool& value) const {
    const CProperty* p = Find(name, kTypeBool);
    if (p) value = p->boolValue;
    return p != nullptr;
}

bool CreateCommonSystemData() {
    // Without this reset the new store would be constructed, and would join the end stores, while
    // the old one was still joined.
    g_store.reset();
    g_store = std::make_unique<CCommonSystemData>();
    return true;
}

void ReleaseCommonSystemData() { g_store.reset(); }

CCommonSystemData* GetCommonSystemData() { return g_store.get(); }

namespace {

using vormelvm::CHLLArg;
using vormelvm::CHLLValue;

using vormelvm::ArgAt;

bool Call(CCommonSystemData& store, uint32_t function, const std::vector<CHLLArg>& args) {
    // A lambda, so argument 0 is read only by the functions that take a name; LoadCommonSystemData
    // has no arguments.
    const auto name = [&] { return ArgAt(args, 0).ToString(); };
    switch (function) {
    case kLoadCommonSystemData: return store.Load();
    case kSetCommonInt: return store.SetInt(name(), ArgAt(args, 1).ToInt());
    case kSetCommonFloat: return store.SetFloat(name(), ArgAt(args, 1).ToFloat());
    case kSetCommonString: return store.SetString(name(), ArgAt(args, 1).ToString());
    case kSetCommonBool: return store.SetBool(name(), ArgAt(args, 1).ToBool());
    case kGetCommonInt: {
        int32_t* out = ArgAt(args, 1).GetRefInt();
        return out && store.GetInt(name(), *out);
    }
    case kGetCommonFloat: {
        int32_t* out = ArgAt(args, 1).GetRefFloat();
        float value = 0.0f;
        if (!out || !store.GetFloat(name(), value)) return false;
        // The script's float variable is reached as a 32-bit integer slot, so the bits are copied,
        // not converted: 1.0f is stored as 0x3F800000, whereas an assignment would store the
        // integer 1.
        std::memcpy(out, &value, sizeof value);
        return true;
    }
    case kGetCommonString: {
        IString* out = ArgAt(args, 1).GetRefString();
        std::string value;
        if (!out || !store.GetString(name(), value)) return false;
        out->SetString(value.c_str());
        return true;
    }
    case kGetCommonBool: {
        // The script's bool is also a 32-bit slot, so the value passes through a local bool and is
        // written as 1 or 0.
        int32_t* out = ArgAt(args, 1).GetRefBool();
        bool value = false;
        if (!out || !store.GetBool(name(), value)) return false;
        *out = value ? 1 : 0;
        return true;
    }
    default: return false;
    }
}

}  // namespace

CHLLValue* Dispatch(CHLLValue* result, uint32_t function, std::vector<CHLLArg>& args) {
    // This bound relies on GetCommonBool being the last row of the function table; a function
    // added after it would be turned away here. An unknown number gives the invalid result, while
    // a known function that fails gives false.
    if (function > kGetCommonBool) {
        result->InitInvalid();
        return result;
    }
    result->InitBool(g_store && Call(*g_store, function, args));
    return result;
}

bool RegisterCommonSystemDataLibrary() {
    return hllbinder::RegisterBuiltinLibrary<kCommonSystemDataLibrary, &Dispatch>();
}

}  // namespace commonsystemdata
