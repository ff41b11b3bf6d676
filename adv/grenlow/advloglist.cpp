/*
 * Keeps the backlog as a queue of entries whose last one is being written, and converts it to and
 * from a byte image. AddText, NewLine and AddPair write to the current entry; NextEntry closes it
 * and trims the oldest. The lookups share FindEntry, so they treat out-of-range indexes alike.
 * Saving goes from MakeImage to SaveToArray, which packs the bytes into ints; loading unpacks them
 * in LoadFromArray and parses them through LoadFromImage. One shared instance exists between
 * CreateADVLogList and DeleteADVLogList.
 */
#include "adv/grenlow/advloglist.h"

#include <limits>
#include <memory>
#include <utility>

#include "foundation/fileimage/fileimage.h"
#include "vm/api/vmarray.h"

namespace grenlow {
namespace {

constexpr char kLogTag[] = "ADL";
// Three letters and the NUL that ends them in the image.
constexpr uint32_t kLogTagSize = 4;

std::unique_ptr<CADVLogList> g_list;

// A count of items of at least `minimumBytes` each that the bytes left could hold.
bool CountFits(int32_t count, size_t minimumBytes, const fileimage::CFileImageAnalyser& reader) {
    // The sign is tested first because the cast would turn a negative count into a huge one.
    return count >= 0 && fileimage::CountFits(static_cast<uint64_t>(count), minimumBytes, reader.GetRemaining());
}

// Counts a pair as two strings, just as ReadImage does, so saving and loading apply
// kMaxImageStrings to the same sum. An entry with 3 lines and 2 pairs counts 7.
int64_t CountStrings(const std::deque<CADVLogEntry>& entries) {
    int64_t n = 0;
    for (const CADVLogEntry& e : entries)
        n += static_cast<int64_t>(e.lines.size()) + 2 * static_cast<int64_t>(e.pairFirsts.size());
    return n;
}

}  // namespace

// Leaves out at most one empty line: "a", "", "" counts 2. A new entry, which starts with a single
// empty line, counts 0.
int32_t CADVLogEntry::GetTextLineCount() const {
    if (lines.empty()) return 0;
    const size_t n = lines.back().empty() ? lines.size() - 1 : lines.size();
    return static_cast<int32_t>(n);
}

// Stricter than a line count above 0: two empty lines count as one text line but hold no text.
bool CADVLogEntry::HoldsText() const {
    const int32_t n = GetTextLineCount();
    for (int32_t i = 0; i < n; ++i)
        if (!lines[static_cast<size_t>(i)].empty()) return true;
    return false;
}

// One entry from the start, because Current, FindEntry and GetEntryCount use front() or back()
// without a check.
CADVLogList::CADVLogList() { m_entries.emplace_back(); }

void CADVLogList::Reset() {
    // Cleared first so that ResetEntries adds a fresh entry; otherwise it would keep the oldest
    // one with its text.
    m_entries.clear();
    ResetEntries();
    m_enabled = true;
}

void CADVLogList::ResetEntries() {
    if (m_entries.empty())
        m_entries.emplace_back();
    else
        m_entries.resize(1);
}

void CADVLogList::AddText(const std::string& text, const std::string& key) {
    if (!m_enabled) return;
    // A changed key closes the current entry only if that holds text. Otherwise the new text goes
    // into the same entry, together with pairs already attached to it.
    if (key != m_currentKey) NextEntry();
    m_currentKey = key;
    CADVLogEntry& entry = Current();
    // An entry loaded from an image may have no lines at all, and back() needs one.
    if (entry.lines.empty()) entry.lines.emplace_back();
    entry.lines.back() += text;
}

void CADVLogList::NewLine() {
    if (!m_enabled) return;
    Current().lines.emplace_back();
}

void CADVLogList::NextEntry() {
    // Pairs alone do not count as text, so an entry that has nothing else stays current and
    // repeated calls do not pile up empty entries.
    if (!m_enabled || !Current().HoldsText()) return;
    // Adding entry 1001 drops the oldest, so the index of each remaining entry falls by one.
    // References to the dropped entry end here.
    m_entries.emplace_back();
    while (m_entries.size() > static_cast<size_t>(m_maximum)) m_entries.pop_front();
}

// The two vectors grow together; MakeImage relies on their equal length when it writes one count
// for both.
void CADVLogList::AddPair(const std::string& first, const std::string& second) {
    if (!m_enabled) return;
    CADVLogEntry& entry = Current();
    entry.pairFirsts.push_back(first);
    entry.pairSeconds.push_back(second);
}

int32_t CADVLogList::GetEntryCount() const {
    const auto n = static_cast<int32_t>(m_entries.size());
    // A fresh list gives 1 - 1 = 0. A current entry with pairs but no text line is left out of the
    // count as well, though the lookups still reach it by index.
    return m_entries.back().GetTextLineCount() == 0 ? n - 1 : n;
}

const CADVLogEntry* CADVLogList::FindEntry(int32_t entry) const {
    // The front entry exists because the queue is never empty.
    if (entry <= 0) return &m_entries.front();
    if (static_cast<size_t>(entry) >= m_entries.size()) return nullptr;
    return &m_entries[static_cast<size_t>(entry)];
}

int32_t CADVLogList::GetLineCount(int32_t entry) const {
    const CADVLogEntry* e = FindEntry(entry);
    return e ? e->GetTextLineCount() : 0;
}

std::string CADVLogList::GetLine(int32_t entry, int32_t line) const {
    const CADVLogEntry* e = FindEntry(entry);
    if (!e || line < 0 || static_cast<size_t>(line) >= e->lines.size()) return {};
    return e->lines[static_cast<size_t>(line)];
}

int32_t CADVLogList::GetPairCount(int32_t entry) const {
    const CADVLogEntry* e = FindEntry(entry);
    return e ? static_cast<int32_t>(e->pairFirsts.size()) : 0;
}

std::string CADVLogList::GetPairFirst(int32_t entry, int32_t pair) const {
    const CADVLogEntry* e = FindEntry(entry);
    if (!e || pair < 0 || static_cast<size_t>(pair) >= e->pairFirsts.size()) return {};
    return e->pairFirsts[static_cast<size_t>(pair)];
}

std::string CADVLogList::GetPairSecond(int32_t entry, int32_t pair) const {
    const CADVLogEntry* e = FindEntry(entry);
    if (!e || pair < 0 || static_cast<size_t>(pair) >= e->pairSeconds.size()) return {};
    return e->pairSeconds[static_cast<size_t>(pair)];
}

// The order of the writes is the format: ReadImage reads the same fields in the same order, so a
// change here needs one there, and a new kImageVersion.
std::vector<uint8_t> CADVLogList::MakeImage() const {
    fileimage::CFileImageMaker maker;
    maker.WriteString(kLogTag);
    maker.WriteInt32(kImageVersion);
    maker.WriteInt32(static_cast<int32_t>(m_entries.size()));
    for (const CADVLogEntry& entry : m_entries) {
        maker.WriteInt32(static_cast<int32_t>(entry.lines.size()));
        for (const std::string& line : entry.lines) maker.WriteString(line);
        maker.WriteInt32(static_cast<int32_t>(entry.pairFirsts.size()));
        for (size_t i = 0; i < entry.pairFirsts.size(); ++i) {
            maker.WriteString(entry.pairFirsts[i]);
            maker.WriteString(entry.pairSeconds[i]);
        }
    }
    maker.WriteByte(m_enabled ? 1 : 0);
    maker.WriteString(m_currentKey);
    while (maker.GetSize() % 4 != 0) maker.WriteByte(0);
    // The size is now a multiple of 4, so the division in SaveToArray loses no byte. ReadImage
    // stops after the key and does not look at the padding.
    return maker.TakeData();
}

bool CADVLogList::LoadFromImage(const uint8_t* data, size_t size) {
    // Read into a list of its own: a refused image leaves this one as it was.
    CADVLogList loaded;
    // The limit is not part of the image, yet ReadImage checks the entry count against it, and the
    // move below replaces this list's limit along with the rest.
    loaded.m_maximum = m_maximum;
    loaded.m_currentKey = m_currentKey;
    if (!loaded.ReadImage(data, size)) return false;
    *this = std::move(loaded);
    return true;
}

// Stops at the first field that fails, with the earlier ones already stored, so it should run on a
// list that can be thrown away. Null data is read as zero bytes.
bool CADVLogList::ReadImage(const uint8_t* data, size_t size) {
    fileimage::CFileImageAnalyser reader(data, data ? size : 0);
    std::string tag;
    int32_t version = 0, entryCount = 0;
    if (!reader.ReadFixedString(tag, kLogTagSize) || tag != kLogTag) return false;
    if (!reader.ReadInt32(version) || version != kImageVersion) return false;
    if (!reader.ReadInt32(entryCount) || entryCount > m_maximum) return false;
    Reset();
    // With a count of zero or below, the single empty entry from Reset stays and reading goes on
    // with the enabled byte.
    if (entryCount > 0) {
        m_entries.clear();
        int64_t strings = 0;
        for (int32_t i = 0; i < entryCount; ++i) {
            CADVLogEntry& entry = m_entries.emplace_back();
            // Every string takes at least its NUL: a count the bytes cannot hold, or one past the
            // image's string bound, is refused before anything is made for it.
            int32_t lineCount = 0;
            if (!reader.ReadInt32(lineCount) || !CountFits(lineCount, 1, reader)) return false;
            // The sum runs across entries: 600000 lines in one and 500000 in the next pass 1048576
            // together, though neither does alone.
            strings += lineCount;
            if (strings > kMaxImageStrings) return false;
            // A new entry already has one empty line; without this an image with 2 lines would
            // load as 3.
            entry.lines.clear();
            for (int32_t j = 0; j < lineCount; ++j) {
                std::string line;
                if (!reader.ReadString(line)) return false;
                entry.lines.push_back(std::move(line));
            }
            int32_t pairCount = 0;
            // A pair takes at least two bytes, the NULs of its two strings.
            if (!reader.ReadInt32(pairCount) || !CountFits(pairCount, 2, reader)) return false;
            // Widened before doubling, so a large count cannot overflow 32 bits.
            strings += 2 * static_cast<int64_t>(pairCount);
            if (strings > kMaxImageStrings) return false;
            for (int32_t j = 0; j < pairCount; ++j) {
                std::string first, second;
                if (!reader.ReadString(first) || !reader.ReadString(second)) return false;
                entry.pairFirsts.push_back(std::move(first));
                entry.pairSeconds.push_back(std::move(second));
            }
        }
    }
    uint8_t enabled = 0;
    if (!reader.ReadByte(enabled)) return false;
    // Only the value 1 enables the list; any other byte loads as disabled.
    m_enabled = enabled == 1;
    std::string key;
    if (!reader.ReadString(key)) return false;
    m_currentKey = std::move(key);
    return true;
}

bool CADVLogList::SaveToArray(vormelvm::IVMArray* array) const {
    // Only an int array holds the words; anything else is refused before it is touched.
    if (!array || !vormelvm::IsIntElementType(array->GetElementType())) return false;
    // Checked before the image is built, since LoadFromImage would refuse one with more strings.
    if (CountStrings(m_entries) > kMaxImageStrings) return false;
    const std::vector<uint8_t> image = MakeImage();
    if (image.size() / 4 > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return false;
    const auto words = static_cast<int32_t>(image.size() / 4);
    // The count is compared as well, so the loop below runs over exactly the elements the array
    // reports.
    if (!array->Alloc(words) || array->GetCount() != words) return false;
    for (int32_t k = 0; k < words; ++k) {
        int32_t* word = array->GetIntAddress(k);
        if (!word) return false;
        // Lowest byte first, whatever the machine's own byte order: the tag bytes 41 44 4C 00
        // become the word 0x004C4441.
        const uint8_t* b = &image[static_cast<size_t>(k) * 4];
        *word = static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                                     static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
    }
    return true;
}

bool CADVLogList::LoadFromArray(vormelvm::IVMArray* array) {
    if (!array) return false;
    const int32_t words = array->GetCount();
    if (words < 0) return false;
    // Comes before the element type check, so an empty array of another type also resets the list.
    if (words == 0) {
        Reset();
        return true;
    }
    if (!vormelvm::IsIntElementType(array->GetElementType())) return false;
    std::vector<uint8_t> image(static_cast<size_t>(words) * 4);
    for (int32_t k = 0; k < words; ++k) {
        const int32_t* word = array->GetIntAddress(k);
        if (!word) return false;
        // Unsigned, so the shifts below bring in zeros for a negative word too. The bytes come out
        // in the order SaveToArray packed them.
        const auto w = static_cast<uint32_t>(*word);
        uint8_t* b = &image[static_cast<size_t>(k) * 4];
        b[0] = static_cast<uint8_t>(w);
        b[1] = static_cast<uint8_t>(w >> 8);
        b[2] = static_cast<uint8_t>(w >> 16);
        b[3] = static_cast<uint8_t>(w >> 24);
    }
    return LoadFromImage(image.data(), image.size());
}

bool CreateADVLogList() {
    // The old list is destroyed before the new one is made, so a pointer taken earlier from
    // GetADVLogList must not be used after this call.
    g_list.reset();
    g_list = std::make_unique<CADVLogList>();
    return true;
}

void DeleteADVLogList() { g_list.reset(); }

// Null before the first CreateADVLogList and after DeleteADVLogList. The list stays owned here, so
// callers must not delete it.
CADVLogList* GetADVLogList() { return g_list.get(); }

}  // namespace grenlow
