// Delegate pages: an ordered list of callable entries, each a script function bound to the page
// it runs on; calling a delegate calls its entries in order.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "foundation/common/values.h"
#include "vm/pages/page.h"

namespace vormelvm {

class IVMDelegate {
public:
    virtual bool Clear() = 0;
    // Clear, then Add.
    virtual bool Set(int32_t object, int32_t function) = 0;
    // A function number of 0 or less adds nothing. A pair already present moves to the end.
    virtual bool Add(int32_t object, int32_t function) = 0;
    virtual bool Remove(int32_t object, int32_t function) = 0;
    virtual int32_t GetCount() = 0;
    // -1 for an index outside the entries.
    virtual int32_t GetObject(int32_t index) = 0;
    virtual int32_t GetFunction(int32_t index) = 0;
    virtual bool Contains(int32_t object, int32_t function) = 0;
    // The entries' function names joined by ", " (entries naming no function left out).
    virtual void GetNames(IString* out) = 0;

protected:
    ~IVMDelegate() = default;
};

// One entry as it lies in the data: three int32.
struct SDelegateEntry {
    int32_t object = -1;    // the page the function runs on (need not be a struct page)
    int32_t function = 0;   // function number in the loaded script
    int32_t captured = -1;  // a local page the entry keeps alive, or -1
};

// Invariants: no two entries share object and function; the entries keep the order in which they
// were added; every entry owns one reference of its captured page; every entry whose object is a
// struct page is recorded once in that page's back-reference list.
class CDelegatePage final : public CPage, public IVMDelegate {
public:
    static constexpr int32_t kEntrySize = 12;

    explicit CDelegatePage(CPageHeap& heap) : CPage(kPageDelegate), m_heap(heap) {}

    // IVMDelegate; Clear is also the page's Clear.
    bool Clear() override;
    bool Set(int32_t object, int32_t function) override;
    bool Add(int32_t object, int32_t function) override;
    bool Remove(int32_t object, int32_t function) override;
    int32_t GetCount() override { return EntryCount(); }
    int32_t GetObject(int32_t index) override;
    int32_t GetFunction(int32_t index) override;
    bool Contains(int32_t object, int32_t function) override { return Find(object, function) >= 0; }
    void GetNames(IString* out) override;

    int32_t EntryCount() const { return static_cast<int32_t>(m_data.size / kEntrySize); }
    // Index of the entry, or -1.
    int32_t Find(int32_t object, int32_t function) const;
    // Appends (object, function, captured), taking a reference of the captured page; an equal
    // pair already present is removed first.
    bool AddEntry(int32_t object, int32_t function, int32_t captured);
    // -1 outside the entries.
    int32_t GetCaptured(int32_t index) const;
    bool GetEntry(int32_t index, SDelegateEntry& out) const;
    // The entry at an index below EntryCount(), for the instruction loop (GetEntry's read).
    SDelegateEntry EntryAt(int32_t index) const {
        SDelegateEntry e;
        std::memcpy(&e, m_data.buffer + static_cast<size_t>(index) * kEntrySize, kEntrySize);
        return e;
    }
    // Writes the fields as they are: no reference or back-reference changes.
    bool SetEntry(int32_t index, int32_t object, int32_t function, int32_t captured);
    // Appends every entry of the source in its order (pairs already here move to the end).
    bool AppendAll(CDelegatePage& source);
    // Removes every (object, function) pair that the other page holds.
    bool RemoveEntriesOf(CDelegatePage& other);
    // Removes every entry whose object is the page.
    bool RemoveAllFor(int32_t page);
    // For every entry whose object is a, adds one for b with the same function and captured page.
    bool DuplicateEntries(int32_t a, int32_t b);

    // Delegate calls: BeginCall sets the cursor to 0 and the end to the count; NextCallEntry
    // gives the entry at the cursor and advances, false at the end.
    void BeginCall();
    bool NextCallEntry(int32_t& object, int32_t& function, int32_t& captured);
    int32_t GetCallCursor() const { return m_callCursor; }
    int32_t GetCallEnd() const { return m_callEnd; }
    // The instruction loop's steps: BeginCall and NextCallEntry of a first entry that exists;
    // NextCallEntry of an entry at the cursor that exists.
    void BeginCallPastFirst() {
        m_callCursor = 1;
        m_callEnd = EntryCount();
    }
    void AdvanceCall() { ++m_callCursor; }

    int32_t GetNumber() const { return m_number; }
    void SetNumber(int32_t number) { m_number = number; }

    // CPage
    bool Load(CImageStream& reader) override;
    bool Save(CImageStream& writer) override;
    void ResetForReuse() override;
    void AssignNumber(int32_t number) override { m_number = number; }

private:
    std::vector<SDelegateEntry> Entries() const;
    void WriteEntry(int32_t index, const SDelegateEntry& entry);
    // Undoes what an entry owns: its struct back-reference and its captured page's reference.
    void DropEntryLinks(const SDelegateEntry& entry);

    CPageHeap& m_heap;
    int32_t m_number = -1;
    int32_t m_callCursor = 0;
    int32_t m_callEnd = 0;
};

}  // namespace vormelvm
