#include "foundation/common/idmanager.h"

#include <algorithm>
#include <limits>

#include "foundation/fileimage/fileimage.h"

namespace common {

namespace {

// Reads an int32 count and that many int32 values, appending them; false as soon as the
// data runs short (what was read stays).
bool ReadList(fileimage::CFileImageAnalyser& reader, std::vector<int32_t>& out) {
    int32_t count = 0;
    if (!reader.ReadInt32(count)) return false;
    for (int32_t i = 0; i < count; ++i) {
        int32_t v = 0;
        if (!reader.ReadInt32(v)) return false;
        out.push_back(v);
    }
    return true;
}

void WriteList(fileimage::CFileImageMaker& maker, const std::vector<int32_t>& list) {
    maker.WriteInt32(static_cast<int32_t>(list.size()));
    for (int32_t v : list) maker.WriteInt32(v);
}

}  // namespace

CIDManager::CIDManager(int32_t first, int32_t count)
    : m_first(first),
      m_end(static_cast<int32_t>(static_cast<uint32_t>(first) + static_cast<uint32_t>(count))),
      m_count(count) {}

// The test looks odd on purpose: it compares first with end instead of the id with end.
// Ids at or above end are therefore accepted and recorded (they sort after the whole range
// and never change what Allocate hands out), and a manager whose end wrapped below first
// accepts nothing at all. The EX library's reader handles rely on the latter: its range
// (2, 2147483646) wraps, so Free never returns a handle to the pool and a handle is never
// handed out twice, although the library frees an id right before storing a reader under it.
bool CIDManager::InRange(int32_t id) const { return id >= m_first && m_first < m_end; }

int32_t CIDManager::Allocate() {
    // m_used is sorted, unique and holds nothing below first, so m_used[k] == first + k
    // holds for a prefix of the list and the first gap is where it stops holding.
    const int64_t first = m_first;
    // Ids above the int32 range cannot be handed out, however large count is.
    const int64_t usable = std::min<int64_t>(m_count, int64_t{std::numeric_limits<int32_t>::max()} - first + 1);
    if (usable <= 0) return -1;
    const int64_t walk = std::min<int64_t>(usable, static_cast<int64_t>(m_used.size()));
    int64_t lo = 0, hi = walk;  // find the first k in [0, walk) with m_used[k] != first + k
    while (lo < hi) {
        const int64_t mid = lo + (hi - lo) / 2;
        if (m_used[static_cast<size_t>(mid)] == first + mid)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo == walk && lo >= usable) return -1;  // every id of the range is in use
    const auto id = static_cast<int32_t>(first + lo);
    m_used.insert(m_used.begin() + static_cast<std::ptrdiff_t>(lo), id);
    return id;
}

void CIDManager::Reserve(int32_t id) {
    if (!InRange(id)) return;
    auto it = std::lower_bound(m_used.begin(), m_used.end(), id);
    if (it != m_used.end() && *it == id) return;
    m_used.insert(it, id);
}

void CIDManager::Free(int32_t id) {
    if (!InRange(id)) return;
    auto it = std::lower_bound(m_used.begin(), m_used.end(), id);
    if (it != m_used.end() && *it == id) m_used.erase(it);
}

bool CIDManager::IsUsed(int32_t id) const { return std::binary_search(m_used.begin(), m_used.end(), id); }

bool CIDManager::Save(fileimage::CFileImageMaker& maker) const {
    WriteList(maker, m_used);
    WriteList(maker, m_extra);
    return true;
}

bool CIDManager::Load(int32_t dataVersion, fileimage::CFileImageAnalyser& reader) {
    if (dataVersion < 40) return true;
    m_used.clear();
    const bool usedOk = ReadList(reader, m_used);
    // A saved list may be out of order or hold an id twice (hand-edited or damaged images);
    // Allocate and Free need it sorted and unique, so it is put in order before use.
    NormaliseUsed();
    if (!usedOk) return false;
    m_extra.clear();
    return ReadList(reader, m_extra);
}

void CIDManager::NormaliseUsed() {
    std::sort(m_used.begin(), m_used.end());
    m_used.erase(std::unique(m_used.begin(), m_used.end()), m_used.end());
    // Nothing below first can have been recorded; such an id would stop Allocate's walk.
    m_used.erase(m_used.begin(), std::lower_bound(m_used.begin(), m_used.end(), m_first));
}

}  // namespace common
