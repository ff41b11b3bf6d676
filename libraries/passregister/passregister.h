// The PassRegister library: numbered registers of "passed" marks (a set of ints and a set of
// strings each) that persist across play sessions, one file per register in the save folder. A
// register loads its file on first use and writes it back after changes at most once every
// 10000 ms of the main system's timer, at every end of the game what changed since, and once more
// when the library is torn down. The end and the teardown write the registers together: each file
// whole through the writer, their folder synced once for all of them.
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

namespace platform::files {
class CSafeBatch;
}

namespace passregister {

class CPassRegister;

inline constexpr uint32_t kSaveIntervalMs = 10000;
// Marks one register holds, ints and strings together: a file naming more is refused, and a full
// register takes no new mark, so that every register that saves loads again. A mark costs some
// fifty bytes in its set, ten times what it takes stored.
inline constexpr int64_t kMaxMarks = 1 << 18;

class CPassRegisterSlot {
public:
    // A slot of the register, which writes it at the end and at the teardown.
    explicit CPassRegisterSlot(CPassRegister& owner);
    virtual ~CPassRegisterSlot() = default;
    CPassRegisterSlot(const CPassRegisterSlot&) = delete;
    CPassRegisterSlot& operator=(const CPassRegisterSlot&) = delete;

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
    friend class CPassRegister;
    bool LoadFile();
    // The load does not take the file: the slot starts empty; true.
    bool Refuse(const char* why);
    // With a batch, the folder's sync is the batch's.
    bool Save(uint32_t now, platform::files::CSafeBatch* batch = nullptr);
    uint32_t Now() const;

    CPassRegister& m_owner;
    std::string m_fileName;
    bool m_loaded = false;
    ITimer* m_timer = nullptr;
    uint32_t m_lastSaveTime = 0;
    bool m_dirty = true;
    std::set<int32_t> m_ints;
    std::set<std::string> m_strings;
};

// The registers of a game by number, and the one store of the end's list that writes them.
class CPassRegister {
public:
    CPassRegister() = default;
    // Writes every loaded slot one last time, changed or not, as the end's walk would.
    virtual ~CPassRegister();
    CPassRegister(const CPassRegister&) = delete;
    CPassRegister& operator=(const CPassRegister&) = delete;

    // The slot of the number, made empty when absent.
    CPassRegisterSlot* GetSlot(int32_t number);
    // Held by a slot while it changes what the end writes.
    endstore::CEntry& EndEntry() { return m_endStore; }
    // The end's list, joined when the first slot loads.
    void JoinEnd();

private:
    // The loaded slots (only those with changes when `changedOnly`), their last save times kept:
    // one batch, the folder synced once. False when a file could not be written (each is told).
    bool WriteSlots(bool changedOnly);

    std::map<int32_t, std::unique_ptr<CPassRegisterSlot>> m_slots;
    bool m_tearingDown = false;
    endstore::CEntry m_endStore;  // last, so it leaves first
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
