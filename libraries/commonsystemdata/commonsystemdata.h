// The CommonSystemData library: typed values that belong to the installation rather than to a
// save slot, kept in "CommonSystemData.sav" in the save folder. The script loads the file once;
// what it sets lives in memory until the end of the game, or a restart, writes the file.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "foundation/common/interfaceptr.h"
#include "foundation/shellapi/endstores.h"
#include "libraries/commonsystemdata/commonsystemdatatable.h"
#include "libraries/savedata/savedata.h"
#include "vm/hllvalue.h"

namespace commonsystemdata {

enum EPropertyType : int32_t {
    kTypeNotSet = 0,
    kTypeInt = 1,
    kTypeFloat = 2,
    kTypeString = 3,
    kTypeBool = 4,
};

class CProperty {
public:
    virtual ~CProperty() = default;

    int32_t type = kTypeNotSet;
    int32_t intValue = 0;
    float floatValue = 0.0f;
    std::string text;
    bool boolValue = false;
};

inline constexpr const char* kFileName = "CommonSystemData.sav";
// Entries a file may hold: a file naming more is refused before any entry is read. An entry takes
// nine bytes stored and some 130 in memory, so this keeps a crafted file near 130 MB.
inline constexpr int32_t kMaxEntries = 1 << 20;

class CCommonSystemData {
public:
    CCommonSystemData();
    virtual ~CCommonSystemData() = default;

    // Reads the file into the table, replacing it. No file: true, the table unchanged. A file it
    // does not take (unreadable, empty, damaged, another version, an entry of an unknown type, past
    // the bounds) answers false with the table unchanged; the player is told once and the file is
    // kept aside by the next save (savedata::RefuseFile).
    bool Load();
    // Writes the table (every entry with a type); the write notice when the service fails.
    bool Save();
    // The script has loaded the file or set a value since the store was made. A store it never
    // touched holds nothing of the player's: written, it would empty the player's file.
    bool IsInUse() const { return m_inUse; }

    // A name keeps the type of its first assignment: another type is refused.
    bool SetInt(const std::string& name, int32_t value);
    bool SetFloat(const std::string& name, float value);
    bool SetString(const std::string& name, const std::string& value);
    bool SetBool(const std::string& name, bool value);
    // False, with the output untouched, unless the name holds that type.
    bool GetInt(const std::string& name, int32_t& value) const;
    bool GetFloat(const std::string& name, float& value) const;
    bool GetString(const std::string& name, std::string& value) const;
    bool GetBool(const std::string& name, bool& value) const;

    const std::map<std::string, CProperty>& GetTable() const { return m_table; }

private:
    // Finds or adds the name; null when it holds a type other than `type`.
    CProperty* Assign(const std::string& name, int32_t type);
    const CProperty* Find(const std::string& name, int32_t type) const;
    // The load does not take the file; false.
    bool Refuse(const char* why);

    common::CInterfacePtr<ISaveData> m_saveData;
    std::string m_fileName = kFileName;
    std::map<std::string, CProperty> m_table;  // written in this (byte) order
    bool m_inUse = false;
    endstore::CEntry m_endStore;  // last: it leaves first
};

// The unpacked data both ways. ParseEntries fills `table` (emptied first) and stops at the first
// fault, keeping the entries before it; false then, and before any entry for a count above
// kMaxEntries.
bool ParseEntries(const std::vector<uint8_t>& data, std::map<std::string, CProperty>& table);
std::vector<uint8_t> BuildEntries(const std::map<std::string, CProperty>& table);

// Component start-up: a new empty store in place of any previous one (which is not saved).
bool CreateCommonSystemData();
// Component teardown; does not save.
void ReleaseCommonSystemData();
// The store, or null.
CCommonSystemData* GetCommonSystemData();

vormelvm::CHLLValue* Dispatch(vormelvm::CHLLValue* result, uint32_t function, std::vector<vormelvm::CHLLArg>& args);
// Installs the dispatcher under "CommonSystemData".
bool RegisterCommonSystemDataLibrary();

}  // namespace commonsystemdata
