#include "debug/debugfile/sourceindex.h"

#include <algorithm>
#include <queue>

namespace debugfile {
namespace {

// A search touches one bucket word and a cache line of items.
constexpr uint64_t kItemsPerBucket = 4;

// The shift may reach 32: bucket numbers are 64-bit.
uint64_t BucketOf(uint32_t offset, uint32_t shift) { return static_cast<uint64_t>(offset) >> shift; }

// The least shift that leaves no more than `buckets` buckets up to the last offset.
uint32_t ShiftForBuckets(uint32_t lastOffset, uint64_t buckets) {
    uint32_t shift = 0;
    while (BucketOf(lastOffset, shift) >= buckets) ++shift;
    return shift;
}

// The offset a line answers for alone: its own. -1 is no code, so a start is below UINT32_MAX and
// the end cannot wrap.
uint32_t EndOfLastLine(uint32_t start) { return start + 1; }

// Calls emit(start, end, id) for every range of the tables in the order the files and lines are
// tried. A line's range ends at the next line with code; the last line with code holds its own
// offset alone.
template <class Emit>
void ForEachRange(const std::vector<const CLineTable*>& tables, Emit emit) {
    uint32_t base = 0;
    for (const CLineTable* table : tables) {
        const std::span<const int32_t> offsets = table->GetOffsets();
        bool havePrevious = false;
        uint32_t previousStart = 0, previousId = 0;
        for (size_t i = 0; i < offsets.size(); ++i) {
            if (offsets[i] == CLineTable::kNoCode) continue;
            const uint32_t start = static_cast<uint32_t>(offsets[i]);
            if (havePrevious) emit(previousStart, start, previousId);
            havePrevious = true;
            previousStart = start;
            previousId = base + static_cast<uint32_t>(i);
        }
        if (havePrevious) emit(previousStart, EndOfLastLine(previousStart), previousId);
        base += static_cast<uint32_t>(offsets.size());
    }
}

}  // namespace

void CSourceIndex::Clear() {
    m_words = nullptr;
    m_codeWords.reset();
    m_fileWord.clear();
    m_fileOf.clear();
    m_fileLastCode.clear();
    m_entries.reset();
    m_fileBase.clear();
    m_inPlace = false;
    m_count = 0;
    m_buckets.clear();
    m_shift = 0;
}

void CSourceIndex::Build(const std::vector<const CLineTable*>& tables, std::span<const int32_t> words) {
    Clear();
    if (BuildInPlace(tables, words)) {
        m_inPlace = true;
        BuildBuckets([this](size_t k) { return static_cast<uint32_t>(m_words[m_codeWords[k]]); });
        return;
    }
    Clear();
    BuildSwept(tables);
    BuildBuckets([this](size_t k) { return m_entries[k].start; });
}

bool CSourceIndex::Find(uint32_t codeOffset, int32_t& file, int32_t& line) const {
    file = -1;
    line = -1;
    if (m_count == 0) return false;
    return m_inPlace ? FindInPlace(codeOffset, file, line) : FindSwept(codeOffset, file, line);
}

// ---- buckets

template <class Start>
void CSourceIndex::BuildBuckets(Start start) {
    m_buckets.clear();
    m_shift = 0;
    if (m_count == 0) return;
    m_shift = ShiftForBuckets(start(m_count - 1), std::max<uint64_t>(m_count / kItemsPerBucket, 1));
    const auto buckets = static_cast<uint32_t>(BucketOf(start(m_count - 1), m_shift) + 1);
    m_buckets.resize(static_cast<size_t>(buckets) + 1);
    // Each bucket begins at its first item; an empty one where the next begins.
    size_t k = 0;
    for (uint32_t b = 0; b < buckets; ++b) {
        while (k < m_count && BucketOf(start(k), m_shift) < b) ++k;
        m_buckets[b] = static_cast<uint32_t>(k);
    }
    m_buckets[buckets] = static_cast<uint32_t>(m_count);
}

std::pair<size_t, size_t> CSourceIndex::Bucket(uint32_t codeOffset) const {
    // Offsets past the last bucket search the last one.
    const size_t lastBucket = m_buckets.size() - 2;
    const size_t b = std::min<uint64_t>(BucketOf(codeOffset, m_shift), lastBucket);
    return {m_buckets[b], m_buckets[b + 1]};
}

// ---- the usual layout

bool CSourceIndex::BuildInPlace(const std::vector<const CLineTable*>& tables, std::span<const int32_t> words) {
    if (words.empty()) return false;
    size_t lines = 0;
    for (const CLineTable* table : tables) {
        const std::span<const int32_t> offsets = table->GetOffsets();
        if (offsets.empty()) continue;
        // Only tables that are words of the body, one after another.
        if (offsets.data() < words.data() || offsets.data() + offsets.size() > words.data() + words.size())
            return false;
        lines += offsets.size();
    }
    // Not cleared: only the first m_count are ever read.
    m_codeWords.reset(new uint32_t[lines + 1]);
    m_words = words.data();
    uint32_t* out = m_codeWords.get();
    // Each range must start where or after the one before it ended: then each offset lies in at
    // most one range and the last line with code at or before an offset answers for it (unless
    // that is a file's last line with code, which holds its own offset alone).
    bool haveEnd = false;
    uint32_t end = 0;
    for (size_t f = 0; f < tables.size(); ++f) {
        const std::span<const int32_t> offsets = tables[f]->GetOffsets();
        const int32_t* w = offsets.data();
        const size_t n = offsets.size();
        const auto base = static_cast<uint32_t>(w - words.data());
        size_t i = 0;
        while (i < n && w[i] == CLineTable::kNoCode) ++i;
        if (i == n) continue;
        uint32_t previous = static_cast<uint32_t>(w[i]);
        if (haveEnd && end > previous) return false;
        *out++ = base + static_cast<uint32_t>(i);
        for (++i; i < n; ++i) {
            if (w[i] == CLineTable::kNoCode) continue;
            const auto start = static_cast<uint32_t>(w[i]);
            if (start <= previous) return false;
            *out++ = base + static_cast<uint32_t>(i);
            previous = start;
        }
        end = EndOfLastLine(previous);
        haveEnd = true;
        m_fileWord.push_back(base);
        m_fileOf.push_back(static_cast<uint32_t>(f));
        m_fileLastCode.push_back(*(out - 1));
    }
    m_count = static_cast<size_t>(out - m_codeWords.get());
    return true;
}

bool CSourceIndex::FindInPlace(uint32_t codeOffset, int32_t& file, int32_t& line) const {
    const auto [begin, end] = Bucket(codeOffset);
    // The last line with code at or before the offset: in the bucket, or else the last one
    // before it.
    const uint32_t* after =
        std::upper_bound(m_codeWords.get() + begin, m_codeWords.get() + end, codeOffset,
                         [this](uint32_t x, uint32_t w) { return x < static_cast<uint32_t>(m_words[w]); });
    if (after == m_codeWords.get()) return false;
    const uint32_t w = after[-1];
    const size_t f = FileOfWord(w);
    const bool alone = w == m_fileLastCode[f];
    if (alone && codeOffset != static_cast<uint32_t>(m_words[w])) return false;
    file = static_cast<int32_t>(m_fileOf[f]);
    line = static_cast<int32_t>(w - m_fileWord[f]);
    return true;
}

size_t CSourceIndex::FileOfWord(uint32_t word) const {
    return static_cast<size_t>(std::upper_bound(m_fileWord.begin(), m_fileWord.end(), word) - m_fileWord.begin()) - 1;
}

// ---- any other layout

void CSourceIndex::BuildSwept(const std::vector<const CLineTable*>& tables) {
    size_t lines = 0;
    m_fileBase.reserve(tables.size());
    for (const CLineTable* table : tables) {
        m_fileBase.push_back(static_cast<uint32_t>(lines));
        lines += table->GetOffsets().size();
    }
    std::vector<SRange> ranges;
    ForEachRange(tables, [&](uint32_t start, uint32_t end, uint32_t id) {
        if (start < end) ranges.push_back({start, end, id});
    });
    // Sweep over the ends of the ranges: the lowest id among those open at a point is the answer
    // from there on.
    std::vector<uint32_t> points;
    points.reserve(ranges.size() * 2);
    for (const SRange& r : ranges) {
        points.push_back(r.start);
        points.push_back(r.end);
    }
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    std::sort(ranges.begin(), ranges.end(), [](const SRange& a, const SRange& b) { return a.start < b.start; });

    // One entry at most a point. Not cleared: only the first m_count are ever read.
    m_entries.reset(new SEntry[points.size() + 1]);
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
        m_entries[m_count++] = {point, answer};
        current = answer;
    }
}

bool CSourceIndex::FindSwept(uint32_t codeOffset, int32_t& file, int32_t& line) const {
    const auto [begin, end] = Bucket(codeOffset);
    const SEntry* after = std::upper_bound(m_entries.get() + begin, m_entries.get() + end, codeOffset,
                                           [](uint32_t x, const SEntry& e) { return x < e.start; });
    if (after == m_entries.get()) return false;
    const uint32_t id = after[-1].id;
    if (id == kNone) return false;
    // Files without lines share their base with the next file: the last base not above the id
    // is the file that holds it.
    const auto base = std::upper_bound(m_fileBase.begin(), m_fileBase.end(), id) - 1;
    file = static_cast<int32_t>(base - m_fileBase.begin());
    line = static_cast<int32_t>(id - *base);
    return true;
}

}  // namespace debugfile
