/*
 * Keeps a delegate's callable entries as a packed run of 12-byte records in the page's data, and
 * looks after the links each entry owns: a back-reference in its object's page and a reference on
 * its captured page. Additions go through Remove first, so an equal pair moves to the end instead
 * of appearing twice. Links are taken before an entry is stored and dropped only after it has left
 * the data, because a release can reach this same page again. Calls walk the entries with a cursor
 * and an end that Remove adjusts, so the list may change while it is being called.
 */
#include "vm/pages/delegatepage.h"

#include <cstring>
#include <limits>
#include <string>

#include "vm/codemodel.h"
#include "vm/pages/imagestream.h"
#include "vm/pages/pageheap.h"

namespace vormelvm {

namespace {

// Keeps one reference on a page for the length of an operation whose releases could otherwise
// recycle the page under it.
class CSelfHold {
public:
    CSelfHold(CPageHeap& heap, CPage* page, int32_t number) : m_heap(heap), m_number(number) {
        // A page that is unnumbered, or whose number now names another page, gets no hold; m_held
        // records this so that the destructor gives back only a reference that was really taken.
        m_held = number >= 0 && heap.GetPage(number) == page && heap.AddPageRef(number);
    }
    ~CSelfHold() {
        if (m_held) m_heap.ReleasePage(m_number);
    }
    CSelfHold(const CSelfHold&) = delete;
    CSelfHold& operator=(const CSelfHold&) = delete;

private:
    CPageHeap& m_heap;
    int32_t m_number;
    bool m_held = false;
};

// Smallest image of one entry: object, an empty signature, captured page.
constexpr int32_t kMinEntryImage = 4 + 1 + 4;

}  // namespace

// Gives a copy, so callers can loop over it while removals shift or empty the page's own data.
std::vector<SDelegateEntry> CDelegatePage::Entries() const {
    std::vector<SDelegateEntry> out(static_cast<size_t>(EntryCount()));
    if (!out.empty()) std::memcpy(out.data(), m_data.buffer, out.size() * kEntrySize);
    return out;
}

bool CDelegatePage::GetEntry(int32_t index, SDelegateEntry& out) const {
    // The unsigned comparison also rejects negative indices: -1 becomes 4294967295, which is above
    // any count.
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(EntryCount())) return false;
    std::memcpy(&out, m_data.buffer + static_cast<size_t>(index) * kEntrySize, kEntrySize);
    return true;
}

void CDelegatePage::WriteEntry(int32_t index, const SDelegateEntry& entry) {
    std::memcpy(m_data.buffer + static_cast<size_t>(index) * kEntrySize, &entry, kEntrySize);
}

int32_t CDelegatePage::GetObject(int32_t index) {
    SDelegateEntry e;
    return GetEntry(index, e) ? e.object : -1;
}

// An index outside the entries gives -1, which stays distinct from 0, the number of an entry that
// names no function.
int32_t CDelegatePage::GetFunction(int32_t index) {
    SDelegateEntry e;
    return GetEntry(index, e) ? e.function : -1;
}

int32_t CDelegatePage::GetCaptured(int32_t index) const {
    SDelegateEntry e;
    return GetEntry(index, e) ? e.captured : -1;
}

// The caller has to keep the links balanced and the (object, function) pairs unique, since neither
// is checked here.
bool CDelegatePage::SetEntry(int32_t index, int32_t object, int32_t function, int32_t captured) {
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(EntryCount())) return false;
    WriteEntry(index, SDelegateEntry{object, function, captured});
    return true;
}

// The captured page is not compared, so two entries that differ only in it count as equal. As
// pairs are unique, the first match is the only one.
int32_t CDelegatePage::Find(int32_t object, int32_t function) const {
    const int32_t count = EntryCount();
    for (int32_t i = 0; i < count; ++i) {
        SDelegateEntry e;
        std::memcpy(&e, m_data.buffer + static_cast<size_t>(i) * kEntrySize, kEntrySize);
        if (e.object == object && e.function == function) return i;
    }
    return -1;
}

void CDelegatePage::DropEntryLinks(const SDelegateEntry& entry) {
    m_heap.RemoveStructBackReference(entry.object, m_number);
    if (entry.captured != -1) m_heap.ReleasePage(entry.captured);
}

bool CDelegatePage::Clear() {
    CSelfHold hold(m_heap, this, m_number);
    // The entries leave the page before any release runs, so that code reached through the
    // releases sees a consistent (empty) delegate.
    const std::vector<SDelegateEntry> entries = Entries();
    m_data.size = 0;
    // Zeroing cursor and end makes a call in progress finish at its next NextCallEntry.
    m_callCursor = 0;
    m_callEnd = 0;
    for (const SDelegateEntry& e : entries) DropEntryLinks(e);
    return true;
}

// With a function number of 0 or less the delegate ends up empty and the result is still true.
bool CDelegatePage::Set(int32_t object, int32_t function) {
    Clear();
    return Add(object, function);
}

bool CDelegatePage::Add(int32_t object, int32_t function) {
    if (function <= 0) return true;
    int32_t captured = -1;
    const CCodeModel* model = m_heap.CodeModel();
    const SFunctionInfo* info = model ? model->GetFunction(function) : nullptr;
    // A function with the flag set keeps the local page current at this moment alive for as long
    // as the entry exists.
    if (info && info->flag) captured = m_heap.GetCurrentLocalPage();
    return AddEntry(object, function, captured);
}

bool CDelegatePage::AddEntry(int32_t object, int32_t function, int32_t captured) {
    m_heap.AddStructBackReference(object, m_number);
    // Taken before the equal entry goes, which may own the last reference of the same page.
    if (captured != -1) m_heap.AddPageRef(captured);
    const SDelegateEntry entry{object, function, captured};
    if (!Remove(object, function)) {
        DropEntryLinks(entry);
        return false;
    }
    const int32_t count = EntryCount();
    // The limit is 2147483647 / 12 = 178956970 entries, so the byte size of count + 1 entries
    // still fits an int32.
    if (count >= std::numeric_limits<int32_t>::max() / kEntrySize ||
        !m_data.Resize(static_cast<uint32_t>(count + 1) * kEntrySize)) {
        DropEntryLinks(entry);
        return false;
    }
    WriteEntry(count, entry);
    return true;
}

bool CDelegatePage::Remove(int32_t object, int32_t function) {
    CSelfHold hold(m_heap, this, m_number);
    const int32_t i = Find(object, function);
    // A pair that is not present counts as removed, which lets AddEntry call this without looking
    // first.
    if (i < 0) return true;
    SDelegateEntry entry;
    GetEntry(i, entry);
    // Keeps the cursor on the same next entry after the shift. With cursor 1 and end 3, removing
    // entry 0 gives cursor 0 and end 2, and the former entry 1 is called next. Removing the entry
    // at the cursor itself leaves the cursor alone, as its successor slides into place.
    if (i < m_callCursor) --m_callCursor;
    // Entries at or after the end were added during the current call and are not part of it.
    if (i < m_callEnd) --m_callEnd;
    const int32_t count = EntryCount();
    std::memmove(m_data.buffer + static_cast<size_t>(i) * kEntrySize,
                 m_data.buffer + static_cast<size_t>(i + 1) * kEntrySize,
                 static_cast<size_t>(count - i - 1) * kEntrySize);
    m_data.size = static_cast<uint32_t>(count - 1) * kEntrySize;
    // The entry is out of the data before its links go, so that releases see a consistent page.
    DropEntryLinks(entry);
    return true;
}

void CDelegatePage::GetNames(IString* out) {
    if (!out) return;
    std::string names;
    const CCodeModel* model = m_heap.CodeModel();
    for (const SDelegateEntry& e : Entries()) {
        const SFunctionInfo* info = model ? model->GetFunction(e.function) : nullptr;
        if (!info) continue;
        if (!names.empty()) names += ", ";
        names += info->name;
    }
    out->SetString(names.c_str());
}

bool CDelegatePage::AppendAll(CDelegatePage& source) {
    // A snapshot: the source may be this page, and the removals below may reach it.
    const std::vector<SDelegateEntry> added = source.Entries();
    if (added.empty()) return true;
    // All links are taken up front, so the removals below cannot free a captured page that the
    // snapshot still needs; undo gives back exactly this set on failure.
    for (const SDelegateEntry& e : added) {
        m_heap.AddStructBackReference(e.object, m_number);
        if (e.captured != -1) m_heap.AddPageRef(e.captured);
    }
    auto undo = [&] {
        for (const SDelegateEntry& e : added) DropEntryLinks(e);
    };
    {
        CSelfHold hold(m_heap, this, m_number);
        for (const SDelegateEntry& e : added) {
            if (!Remove(e.object, e.function)) {
                undo();
                return false;
            }
        }
    }
    const int64_t total = static_cast<int64_t>(EntryCount()) + static_cast<int64_t>(added.size());
    if (total > std::numeric_limits<int32_t>::max() / kEntrySize ||
        !m_data.Resize(static_cast<uint32_t>(total) * kEntrySize)) {
        undo();
        return false;
    }
    // Resize has already grown the size, so the new entries start at its end minus their own
    // length: one kept entry and two added give 36 - 24 = 12.
    std::memcpy(m_data.buffer + m_data.size - added.size() * kEntrySize, added.data(), added.size() * kEntrySize);
    return true;
}

bool CDelegatePage::RemoveEntriesOf(CDelegatePage& other) {
    CSelfHold hold(m_heap, this, m_number);
    for (const SDelegateEntry& e : other.Entries())
        if (!Remove(e.object, e.function)) return false;
    return true;
}

bool CDelegatePage::RemoveAllFor(int32_t page) {
    CSelfHold hold(m_heap, this, m_number);
    // Walking backwards means a removal shifts only entries that were already visited.
    for (int32_t i = EntryCount() - 1; i >= 0; --i) {
        SDelegateEntry e;
        // Releases on the way may have removed entries already.
        if (!GetEntry(i, e) || e.object != page) continue;
        if (!Remove(e.object, e.function)) return false;
    }
    return true;
}

bool CDelegatePage::DuplicateEntries(int32_t a, int32_t b) {
    // Collected first: adding for b may remove an earlier (b, f) entry and shift the rest, which
    // would make an index walk skip entries.
    std::vector<SDelegateEntry> sources;
    for (const SDelegateEntry& e : Entries())
        if (e.object == a) sources.push_back(e);
    // Example: (1,7), (2,7), (1,9) with a = 1 and b = 2 becomes (1,7), (1,9), (2,7), (2,9).
    for (const SDelegateEntry& e : sources)
        if (!AddEntry(b, e.function, e.captured)) return false;
    return true;
}

void CDelegatePage::BeginCall() {
    m_callCursor = 0;
    // Fixes the end for this call: entries added while it runs land at or after it and wait for
    // the next call.
    m_callEnd = EntryCount();
}

bool CDelegatePage::NextCallEntry(int32_t& object, int32_t& function, int32_t& captured) {
    // The cursor and end can come straight from an image through Load, so they are checked against
    // the real entry count as well.
    if (m_callCursor < 0 || m_callCursor >= m_callEnd || m_callCursor >= EntryCount()) return false;
    SDelegateEntry e;
    GetEntry(m_callCursor, e);
    // Advanced before the entry runs, so that an entry removing itself lies below the cursor and
    // Remove steps the cursor back onto its successor.
    ++m_callCursor;
    object = e.object;
    function = e.function;
    captured = e.captured;
    return true;
}

bool CDelegatePage::Load(CImageStream& reader) {
    int32_t count = 0;
    if (!LoadRefCount(reader) || !reader.ReadInt32(m_callCursor) || !reader.ReadInt32(m_callEnd) ||
        !reader.ReadInt32(count))
        return false;
    // Refused before allocating: every entry takes at least kMinEntryImage bytes.
    if (count < 0 || count > reader.GetRemaining() / kMinEntryImage) return false;
    if (!m_data.Resize(static_cast<uint32_t>(count) * kEntrySize)) return false;
    const CCodeModel* model = m_heap.CodeModel();
    std::string signature;
    for (int32_t i = 0; i < count; ++i) {
        SDelegateEntry e;
        if (!reader.ReadInt32(e.object) || !reader.ReadString(signature) || !reader.ReadInt32(e.captured)) {
            // Drops the whole list, as the slots not yet read hold no valid entries.
            m_data.size = 0;
            return false;
        }
        // A function the rebuilt script no longer has loads as 0 (no function).
        int32_t number = 0;
        e.function = !signature.empty() && model && model->FindFunctionBySignature(signature, number) ? number : 0;
        // Stores the fields only; no reference or back-reference is taken while loading.
        WriteEntry(i, e);
    }
    return true;
}

bool CDelegatePage::Save(CImageStream& writer) {
    if (!SaveHeader(writer) || !writer.WriteInt32(m_callCursor) || !writer.WriteInt32(m_callEnd) ||
        !writer.WriteInt32(EntryCount()))
        return false;
    const CCodeModel* model = m_heap.CodeModel();
    for (const SDelegateEntry& e : Entries()) {
        // The signature is written in place of the number, because numbers can differ once the
        // script is rebuilt.
        const SFunctionInfo* info = model ? model->GetFunction(e.function) : nullptr;
        if (!writer.WriteInt32(e.object) || !writer.WriteString(info ? info->signature : std::string()) ||
            !writer.WriteInt32(e.captured))
            return false;
    }
    return true;
}

void CDelegatePage::ResetForReuse() {
    CPage::ResetForReuse();
    // Dropping entry links needs this number to find the back-references, so Clear has to run
    // before the reset.
    m_number = -1;
    m_callCursor = 0;
    m_callEnd = 0;
}

}  // namespace vormelvm
