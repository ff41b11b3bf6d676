// The PassRegister library: numbered registers of "passed" marks (a set of ints and a set of
// strings each) that persist across play sessions, one file per register in the save folder. A
// register loads its file on first use and writes it back after changes at most once every
// 10000 ms of the main system's timer, at every end of the game what changed since, and once more
// when the library is torn down.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/common/interfaceptr.h"
#include "foundation/shellapi/endstores.h"
#include "libraries/passregister/passregistertable.h"
#include "libraries/savedata/savedata.h"
#include "vm/hllvalue.h"

class ITimer;

namespace passregister {

inline constexpr uint32_t kSaveIntervalMs = 10000;
// Marks one register holds, ints and strings together: a file naming more is refused, and a full
// register takes no new mark, so that every register that saves loads again. A mark costs some
// fifty bytes in its set, ten times what it takes stored.
inline constexpr int64_t kMaxMarks = 1 << 18;

class CPassRegisterSlot {
public:
    CPassRegisterSlot();
    // Writes the file one last time when the slot was loaded (changed or not).
    virtual ~CPassRegisterSlot();

    void SetFileName(const std::string& name) { m_fileName = name; }
    // Loads the file on first use: the notice and false without a file name; false when the main
    // system has no timer. A file the slot does not take (unreadable, damaged, another version,
    // past the bounds) is told once and kept aside by the next save; the slot starts empty.
    bool EnsureLoaded();
    // Each change marks the slot dirty and then saves when due; the result is false when a save
    // was attempted and failed, or when a new mark finds the register full (kMaxMarks).
    bool AddInt(int32_t value);
    bool AddString(const std::string& value);
    bool RemoveInt(int32_t value);
    bool RemoveString(const std::string& value);
    bool Clear();
    bool HasInt(int32_t value) const { return m_ints.count(value) != 0; }
    bool HasString(const std::string& value) const { return m_strings.count(value) != 0; }
    // Saves when loaded, dirty and 10000 ms have passed since the last save (or none was made).
    bool SaveWhenDue();
    bool IsFull() const { return static_cast<int64_t>(m_ints.size() + m_strings.size()) >= kMaxMarks; }

    bool IsLoaded() const { return m_loaded; }
    bool IsDirty() const { return m_dirty; }
    const std::set<int32_t>& GetInts() const { return m_ints; }
    // std::string orders by unsigned bytes, as the file does.
    const std::set<std::string>& GetStrings() const { return m_strings; }

private:
    bool LoadFile();
    // The load does not take the file: the slot starts empty; true.
    bool Refuse(const char* why);
    bool Save(uint32_t now);
    uint32_t Now() const;

    common::CInterfacePtr<ISaveData> m_saveData;
    std::string m_fileName;
    bool m_loaded = false;
    ITimer* m_timer = nullptr;
    uint32_t m_lastSaveTime = 0;
    bool m_dirty = true;
    std::set<int32_t> m_ints;
    std::set<std::string> m_strings;
    endstore::CEntry m_endStore;  // joined once loaded; last, so it leaves first
};

// The unpacked data both ways. ParseSets empties both sets, then fills them; false at the first
// fault, keeping what was inserted before it, and before anything is read when the two counts
// together pass kMaxMarks.
bool ParseSets(const std::vector<uint8_t>& data, std::set<int32_t>& ints, std::set<std::string>& strings);
std::vector<uint8_t> BuildSets(const std::set<int32_t>& ints, const std::set<std::string>& strings);

// Component start-up: destroys any previous store (its slots write their files) and makes an
// empty one.
bool CreatePassRegister();
// Component teardown: destroys the store, each loaded slot writing its file.
void ReleasePassRegister();
// The slot of the number, made empty when absent; null when there is no store.
CPassRegisterSlot* GetSlot(int32_t number);

vormelvm::CHLLValue* Dispatch(vormelvm::CHLLValue* result, uint32_t function, std::vector<vormelvm::CHLLArg>& args);
bool RegisterPassRegisterLibrary();

}  // namespace passregister
