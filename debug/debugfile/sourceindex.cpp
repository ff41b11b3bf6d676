#include "debug/debugfile/sourceindex.h"

#include <algorithm>
#include <queue>

namespace debugfile {
namespace {

// Calls emit(start, end, id) for every range of the tables in the order the files and lines are
// tried; stops early when emit answers false. A line's range ends at the next line with code; the
// last line with code holds its own offset alone.
template <class Emit>
bool ForEachRange(const std::vector<const CLineTable*>& tables, Emit emit) {
    uint32_t base = 0;
    for (const CLineTable* table : tables) {
        const std::vector<int32_t>& offsets = table->GetOffsets();
        bool havePrevious = false;
        uint32_t previousStart = 0, previousId = 0;
        for (size_t i = 0; i < offsets.size(); ++i) {
            if (offsets[i] == CLineTable::kNoCode) continue;
            const uint32_t start = static_cast<uint32_t>(offsets[i]);
            if (havePrevious && !emit(previousStart, start, previousId)) return false;
            havePrevious = true;
            previousStart = start;
            previousId = base + static_cast<uint32_t>(i);
        }
        // -1 is no code, so the start is below UINT32_MAX and the end cannot wrap.
        if (havePrevious && !emit(previousStart, previousStart + 1, previousId)) return false;
        base += static_cast<uint32_t>(offsets.size());
    }
    return true;
}

}  // namespace

void CSourceIndex::Clear() {
    m_starts.clear();
    m_ids.clear();
    m_fileBase.clear();
}

void CSourceIndex::Push(uint32_t start, uint32_t id) {
    if (!m_starts.empty() && m_starts.back() == start) {
        m_ids.back() = id;
        return;
    }
    m_starts.push_back(start);
    m_ids.push_back(id);
}

void CSourceIndex::Build(const std::vector<const CLineTable*>& tables) {
    Clear();
    size_t lines = 0;
    m_fileBase.reserve(tables.size());
    for (const CLineTable* table : tables) {
        m_fileBase.push_back(static_cast<uint32_t>(lines));
        lines += table->GetOffsets().size();
    }
    m_starts.reserve(lines + tables.size());
    m_ids.reserve(lines + tables.size());

    // The usual layout first: every range starts where or after the one tried before it ended,
    // so each offset lies in at most one range and the ranges are the answer as they come.
    bool havePending = false;
    uint32_t pendingEnd = 0;
    const bool ordered = ForEachRange(tables, [&](uint32_t start, uint32_t end, uint32_t id) {
        if (start >= end) return false;
        if (havePending) {
            if (pendingEnd > start) return false;
            if (pendingEnd < start) Push(pendingEnd, kNone);
        }
        Push(start, id);
        pendingEnd = end;
        havePending = true;
        return true;
    });
    if (ordered) {
        if (havePending) Push(pendingEnd, kNone);
        return;
    }

    // Otherwise ranges overlap or run backwards: sweep over their ends, the lowest id among the
    // ranges open at a point being the answer there.
    m_starts.clear();
    m_ids.clear();
    std::vector<SRange> ranges;
    ForEachRange(tables, [&](uint32_t start, uint32_t end, uint32_t id) {
        if (start < end) ranges.push_back({start, end, id});
        return true;
    });
    BuildOverlapping(std::move(ranges));
}

void CSourceIndex::BuildOverlapping(std::vector<SRange> ranges) {
    std::vector<uint32_t> points;
    points.reserve(ranges.size() * 2);
    for (const SRange& r : ranges) {
        points.push_back(r.start);
        points.push_back(r.end);
    }
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    std::sort(ranges.begin(), ranges.end(), [](const SRange& a, const SRange& b) { return a.start < b.start; });

    // Open ranges by id; ranges that ended are dropped when they come to the top.
    using Open = std::pair<uint32_t, uint32_t>;  // id, end
    std::priority_queue<Open, std::vector<Open>, std::greater<Open>> open;
    size_t next = 0;
    uint32_t current = kNone;
    for (uint32_t point : points) {
        while (next < ranges.size() && ranges[next].start == point) {
            open.push({ranges[next].id, ranges[next].end});
            ++next;
        }
        while (!open.empty() && open.top().second <= point) open.pop();
        const uint32_t answer = open.empty() ? kNone : open.top().first;
        if (answer == current) continue;
        Push(point, answer);
        current = answer;
    }
}

bool CSourceIndex::Find(uint32_t codeOffset, int32_t& file, int32_t& line) const {
    file = -1;
    line = -1;
    const auto after = std::upper_bound(m_starts.begin(), m_starts.end(), codeOffset);
    if (after == m_starts.begin()) return false;
    const uint32_t id = m_ids[static_cast<size_t>(after - m_starts.begin()) - 1];
    if (id == kNone) return false;
    // Files without lines share their base with the next file: the last base not above the id
    // is the file that holds it.
    const auto base = std::upper_bound(m_fileBase.begin(), m_fileBase.end(), id) - 1;
    file = static_cast<int32_t>(base - m_fileBase.begin());
    line = static_cast<int32_t>(id - *base);
    return true;
}

}  // namespace debugfile
