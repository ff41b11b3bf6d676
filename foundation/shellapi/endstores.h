// Every store that the end of the game writes joins one list when it is made and leaves it when it
// goes: the window's setting, the cursor settings, the common system data, the read marks, the
// PassRegister slots, the script's open files, the volumes, and whatever keeps data of the
// player's later. Every end of the process walks that one list, in one order: the player's close,
// the script's EndGame, a signal, a time or frame limit, a lost display, an exception nothing
// caught. No end names a store of its own, so a store that joins is written by all of them.
//
// A store writes only what the game loaded or set: one the game never touched holds nothing of
// the player's, and writing it could only destroy what an earlier session kept.
//
// The list is intrusive: joining, leaving and the walk allocate nothing, so the walk runs where
// memory has run out. It runs on the main thread; joins and leaves may come from any thread.
#pragma once

#include <string>
#include <vector>

namespace endstore {

struct SList;

// The walk's order: the close's own (the window's end writes the first four, the teardown the
// rest). Stores of one rank are walked in the order they joined.
enum class EOrder : int {
    kWindowSetting = 0,
    kCommonSystemData,
    kReadMarks,
    kCursorSetting,
    kPassRegister,
    kScriptFiles,
    kVolumes,
    kLogViewerPlacement,
    kDebugPlugins,
    kSoundCapture,  // last: the list keeps a tail per rank up to it
};

class CEntry {
public:
    // Writes what the store holds of the player's; false when a write failed. It may throw: the
    // walk goes on with the next store.
    using SaveFunc = bool (*)(void* store);

    CEntry() = default;
    ~CEntry() { Leave(); }
    CEntry(const CEntry&) = delete;
    CEntry& operator=(const CEntry&) = delete;

    // Joins the list (an entry that had joined moves to its new place). `name` is static text, in
    // words ("the read marks"): it names the store in the trace when its write fails.
    void Join(const char* name, EOrder order, SaveFunc save, void* store);
    void Leave();
    bool Joined() const { return m_joined; }
    const char* Name() const { return m_name; }

private:
    friend struct SList;
    const char* m_name = "";
    EOrder m_order = EOrder::kWindowSetting;
    SaveFunc m_save = nullptr;
    void* m_store = nullptr;
    CEntry* m_prev = nullptr;
    CEntry* m_next = nullptr;
    bool m_joined = false;
};

// Each store in turn; one that fails or throws keeps none of the others from writing, and its
// name is traced. True when every store wrote what it had.
bool SaveAll();

// The names of the stores in the list, in the walk's order (tests and diagnostics; allocates).
std::vector<std::string> Names();

}  // namespace endstore
