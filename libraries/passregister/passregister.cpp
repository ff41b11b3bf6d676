/*
 * Keeps numbered registers of marks, ints and strings, each slot saved in a packed file of its
 * own. Dispatch finds the slot; Call either names its file or has EnsureLoaded read it first, then
 * changes or searches the sets. A change makes the slot dirty, and SaveWhenDue writes it at once
 * or leaves it for a later call, the end's walk or the destructor. Changes to the sets of a loaded
 * slot are made under a CChange on the owner's end entry, because the end may walk the slots from
 * another thread.
 */
#include "libraries/passregister/passregister.h"

#include <algorithm>
#include <new>

#include "foundation/common/codepage.h"
#include "foundation/fileimage/fileimage.h"
#include "foundation/shellapi/endstores.h"
#include "foundation/shellapi/guids.h"
#include "foundation/shellapi/mainsystem.h"
#include "foundation/shellapi/processwide.h"
#include "foundation/shellapi/services.h"
#include "foundation/shellapi/usernotice.h"
#include "libraries/binding/binding.h"
#include "libraries/packedsave/packedsave.h"
#include "libraries/savedata/savedata.h"
#include "platform/files.h"

namespace passregister {

namespace {

constexpr const char* kTag = "PSR";

std::unique_ptr<CPassRegister> g_store;

std::string NoFileNameText() {
    std::string out;
    common::ConvertUtf8ToSjis(out, "ファイル名が登録されていない状態で機能が呼び出されました");
    return out;
}

}  // namespace

// Reads the int count, the ints, the string count and the strings, as BuildSets writes them. After
// a false answer the sets may be half filled, and the caller has to empty them. Empty data is a
// valid empty register.
bool ParseSets(const std::vector<uint8_t>& data, std::set<int32_t>& ints, std::set<std::string>& strings) {
    ints.clear();
    strings.clear();
    if (data.empty()) return true;
    fileimage::CFileImageAnalyser reader(data);
    int32_t n = 0;
    if (!reader.ReadInt32(n)) return false;
    if (n > 0) {
        // This one check of n * 4 bytes covers the whole loop, which reads without checking.
        if (n > kMaxMarks || !reader.HasRoomFor(static_cast<uint64_t>(n), 4)) return false;
        for (int32_t i = 0; i < n; ++i) ints.insert(reader.ReadInt32Unchecked());
    }
    // The limit holds for ints and strings together. The sum is made in 64 bits, so a huge string
    // count cannot overflow past it.
    int32_t m = 0;
    if (!reader.ReadInt32(m)) return false;
    // Each string is read before it is stored; a count beyond the register is refused at once.
    if (std::max(n, 0) + int64_t{m} > kMaxMarks) return false;
    for (int32_t i = 0; i < m; ++i) {
        std::string text;
        if (!reader.ReadString(text)) return false;
        strings.insert(std::move(text));
    }
    return true;
}

// The sets are walked in sorted order, so the same marks give the same bytes whatever order they
// were added in.
std::vector<uint8_t> BuildSets(const std::set<int32_t>& ints, const std::set<std::string>& strings) {
    fileimage::CFileImageMaker maker;
    maker.WriteInt32(static_cast<int32_t>(ints.size()));
    for (int32_t v : ints) maker.WriteInt32(v);
    maker.WriteInt32(static_cast<int32_t>(strings.size()));
    for (const std::string& s : strings) maker.WriteString(s);
    return maker.TakeData();
}

CPassRegisterSlot::CPassRegisterSlot(CPassRegister& owner) : m_owner(owner) {}

// Answers 0 while the slot has no timer, which SaveWhenDue takes as no known time.
uint32_t CPassRegisterSlot::Now() const { return m_timer ? static_cast<uint32_t>(m_timer->GetTime()) : 0; }

bool CPassRegisterSlot::EnsureLoaded() {
    if (m_fileName.empty()) return usernotice::Error(NoFileNameText());
    if (m_loaded) return true;
    // With no main system the slot loads without a timer. A main system that lacks the timer
    // service fails the call before the file is touched, and the next call tries again.
    ITimer* timer = nullptr;
    if (IMainSystem* system = mainsystem::GetMainSystem()) {
        timer = static_cast<ITimer*>(system->QueryInterface(&iid::ITimer));
        if (!timer) return false;
    }
    if (!LoadFile()) return false;
    // The sets were filled while m_loaded was still false, and the end's walk skips such a slot.
    // The flag is set under the change, so the walk meets the slot only when it is complete.
    const endstore::CEntry::CChange change(m_owner.EndEntry());
    m_timer = timer;
    m_loaded = true;
    // Counting from the load makes the first change wait for the interval like later ones.
    m_lastSaveTime = Now();
    m_owner.JoinEnd();
    return true;
}

// True means that the slot can be used, not that marks were read: a missing, empty or refused file
// answers true as well.
bool CPassRegisterSlot::LoadFile() {
    if (!savedata::SaveFileExists(m_fileName)) return true;
    // A file the slot does not take is kept aside by its next save, the slot starting empty: its
    // marks are the player's still, and the register goes on working.
    std::vector<uint8_t> image;
    if (!savedata::ReadSaveFile(m_fileName, image, packedsave::kMaxFileBytes))
        return Refuse("not read (unreadable, or larger than the register writes)");
    if (image.empty()) return true;
    std::vector<uint8_t> data;
    switch (packedsave::Unpack(image, kTag, data)) {
    case packedsave::EUnpack::kNoData: return true;
    case packedsave::EUnpack::kRefused: return Refuse("another tag or version, or its packed data is damaged");
    case packedsave::EUnpack::kData: break;
    }
    bool parsed = false;
    try {
        parsed = ParseSets(data, m_ints, m_strings);
    } catch (const std::bad_alloc&) {
        // Memory the sets cannot have: a file that does not load, as a damaged one.
    }
    return parsed || Refuse("more marks than a register holds, or cut short");
}

// Returns true so that LoadFile can pass it on as its own answer and the slot goes on empty.
bool CPassRegisterSlot::Refuse(const char* why) {
    // What was half read must not reach the file saved in its place.
    m_ints.clear();
    m_strings.clear();
    savedata::RefuseFile(m_fileName, why);
    return true;
}

// True also when a change is still waiting in memory; false comes only from a save that was tried.
bool CPassRegisterSlot::SaveWhenDue() {
    if (!m_loaded || !m_dirty) return true;
    const uint32_t now = Now();
    // A last save time of 0 means there is nothing to measure from, so a slot without a timer
    // writes each change at once.
    if (m_lastSaveTime != 0 && now < m_lastSaveTime + kSaveIntervalMs) return true;
    return Save(now);
}

bool CPassRegisterSlot::Save(uint32_t now, platform::files::CSafeBatch* batch) {
    // Set before the write, so a failed one is tried again after the interval and not on each
    // call. The slot stays dirty until a write succeeds.
    m_lastSaveTime = now;
    std::vector<uint8_t> image;
    if (!packedsave::Pack(kTag, BuildSets(m_ints, m_strings), image) ||
        !savedata::WriteSaveFile(m_fileName, image, batch))
        return endstore::TellNotWritten(m_fileName);
    m_dirty = false;
    return true;
}

// A mark already held succeeds even in a full register, and does not make the slot dirty.
// SaveWhenDue runs in that case too, which gives an earlier waiting change its chance to be
// written.
bool CPassRegisterSlot::AddInt(int32_t value) {
    const endstore::CEntry::CChange change(m_owner.EndEntry());
    if (!HasInt(value)) {
        if (IsFull()) return false;
        m_ints.insert(value);
        m_dirty = true;
    }
    return SaveWhenDue();
}

bool CPassRegisterSlot::AddString(const std::string& value) {
    const endstore::CEntry::CChange change(m_owner.EndEntry());
    if (!HasString(value)) {
        if (IsFull()) return false;
        m_strings.insert(value);
        m_dirty = true;
    }
    return SaveWhenDue();
}

// Removing a mark that is not there is no failure; it only leaves the slot as clean or dirty as it
// was.
bool CPassRegisterSlot::RemoveInt(int32_t value) {
    const endstore::CEntry::CChange change(m_owner.EndEntry());
    if (m_ints.erase(value) != 0) m_dirty = true;
    return SaveWhenDue();
}

bool CPassRegisterSlot::RemoveString(const std::string& value) {
    const endstore::CEntry::CChange change(m_owner.EndEntry());
    if (m_strings.erase(value) != 0) m_dirty = true;
    return SaveWhenDue();
}

bool CPassRegisterSlot::Clear() {
    const endstore::CEntry::CChange change(m_owner.EndEntry());
    if (!m_ints.empty() || !m_strings.empty()) {
        m_ints.clear();
        m_strings.clear();
        m_dirty = true;
    }
    return SaveWhenDue();
}

CPassRegister::~CPassRegister() {
    // The last write happens whether or not anything changed. The time is not read: the main
    // system that lent the timer may already be going. As the end's walk writes it: a file the
    // walk told as not written is not told again.
    m_tearingDown = true;
    // The flag above must be set by now: the walk's callback reads it to write unchanged slots
    // too.
    endstore::SaveNow(m_endStore);
    // The entry holds a pointer to this object, so it leaves before the slots are destroyed.
    m_endStore.Leave();
}

// Makes the slot on first use. The map keeps ownership, and the pointer handed out ends with the
// store.
CPassRegisterSlot* CPassRegister::GetSlot(int32_t number) {
    // The end may walk the slots from another thread.
    const endstore::CEntry::CChange change(m_endStore);
    std::unique_ptr<CPassRegisterSlot>& slot = m_slots[number];
    if (!slot) slot = std::make_unique<CPassRegisterSlot>(*this);
    return slot.get();
}

void CPassRegister::JoinEnd() {
    // Each slot calls this when it loads; the first one joins for the whole store.
    if (m_endStore.Joined()) return;
    // What changed since the last save, at every end; the time is not read there (the timer may
    // be going) and each slot's last save time stays.
    m_endStore.Join(
        "the PassRegister slots", endstore::EOrder::kPassRegister,
        [](void* store) {
            auto* self = static_cast<CPassRegister*>(store);
            return self->WriteSlots(!self->m_tearingDown);
        },
        this);
}

bool CPassRegister::WriteSlots(bool changedOnly) {
    platform::files::CSafeBatch batch;
    bool all = true;
    // A slot that is not loaded is skipped, since writing its sets would replace a file nobody has
    // read. Save stands to the left of "&& all" so that it still runs after another slot has
    // failed.
    for (auto& [number, slot] : m_slots)
        if (slot && slot->m_loaded && (slot->m_dirty || !changedOnly))
            all = slot->Save(slot->m_lastSaveTime, &batch) && all;
    batch.Finish();
    return all;
}

bool CreatePassRegister() {
    // Destroying the old store first lets it write its files before the new one exists; assignment
    // alone would build the new one first.
    g_store.reset();
    g_store = std::make_unique<CPassRegister>();
    return true;
}

void ReleasePassRegister() { g_store.reset(); }

CPassRegisterSlot* GetSlot(int32_t number) { return g_store ? g_store->GetSlot(number) : nullptr; }

namespace {

using vormelvm::CHLLArg;
using vormelvm::CHLLValue;

using vormelvm::ArgAt;

// Argument 0 is the slot number, so values start at 1. The file name is set before EnsureLoaded is
// asked, which needs one. For the two Has functions false means either not marked or not loaded.
bool Call(CPassRegisterSlot& slot, uint32_t function, const std::vector<CHLLArg>& args) {
    if (function == kSetRegisterFile) {
        slot.SetFileName(ArgAt(args, 1).ToString());
        return true;
    }
    if (!slot.EnsureLoaded()) return false;
    switch (function) {
    case kAddRegisterInt: return slot.AddInt(ArgAt(args, 1).ToInt());
    case kAddRegisterString: return slot.AddString(ArgAt(args, 1).ToString());
    case kRemoveRegisterInt: return slot.RemoveInt(ArgAt(args, 1).ToInt());
    case kRemoveRegisterString: return slot.RemoveString(ArgAt(args, 1).ToString());
    case kClearRegister: return slot.Clear();
    case kHasRegisterInt: return slot.HasInt(ArgAt(args, 1).ToInt());
    case kHasRegisterString: return slot.HasString(ArgAt(args, 1).ToString());
    default: return false;
    }
}

}  // namespace

CHLLValue* Dispatch(CHLLValue* result, uint32_t function, std::vector<CHLLArg>& args) {
    // Relies on kHasRegisterString being the highest number; a function added after it is refused
    // until this bound moves.
    if (function > kHasRegisterString) {
        result->InitInvalid();
        return result;
    }
    CPassRegisterSlot* slot = GetSlot(ArgAt(args, 0).ToInt());
    // With no store the answer is a plain false, not the invalid result.
    result->InitBool(slot && Call(*slot, function, args));
    return result;
}

bool RegisterPassRegisterLibrary() { return hllbinder::RegisterBuiltinLibrary<kPassRegisterLibrary, &Dispatch>(); }

}  // namespace passregister
