// Code offset → (file, line) for the debugger, which locates every instruction while stepping.
// Built once from the line tables, it gives exactly the answers of trying the files in order with
// CLineTable::FindLine, sorted by offset and found through a table of buckets of the offset range
// and a short search inside one bucket.
//
// Two forms. The usual layout (each file's code after the previous file's, lines ascending, the
// tables words of the loaded body) keeps one word a line with code: where its offset lies in the
// body, the offset itself read from there. Any other layout (files or lines running backwards or
// overlapping) keeps the offsets where the answer changes, each with its answer, from a sweep.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "debug/debugfile/records.h"

namespace debugfile {

class CSourceIndex {
public:
    // The line tables of the files, in file order; `words` the body they may be views of.
    void Build(const std::vector<const CLineTable*>& tables, std::span<const int32_t> words = {});
    void Clear();
    // False (and both -1) when no file's table holds the offset.
    bool Find(uint32_t codeOffset, int32_t& file, int32_t& line) const;

private:
    static constexpr uint32_t kNone = UINT32_MAX;

    // ---- the usual layout
    bool BuildInPlace(const std::vector<const CLineTable*>& tables, std::span<const int32_t> words);
    bool FindInPlace(uint32_t codeOffset, int32_t& file, int32_t& line) const;
    const int32_t* m_words = nullptr;         // the body's words
    std::unique_ptr<uint32_t[]> m_codeWords;  // word index of each line with code, ascending
    std::vector<uint32_t> m_fileWord;         // per file with lines: the word index of its line 0
    std::vector<uint32_t> m_fileOf;           // ... its file number
    std::vector<uint32_t> m_fileLastCode;     // ... the word index of its last line with code

    // ---- any other layout
    // From `start` on the answer is line `id` (the line plus the number of lines of the files
    // before it), or no line for kNone.
    struct SEntry {
        uint32_t start;
        uint32_t id;
    };
    struct SRange {
        uint32_t start;
        uint32_t end;  // exclusive
        uint32_t id;   // lower ids win: file order, then line order
    };
    void BuildSwept(const std::vector<const CLineTable*>& tables);
    bool FindSwept(uint32_t codeOffset, int32_t& file, int32_t& line) const;
    std::unique_ptr<SEntry[]> m_entries;
    std::vector<uint32_t> m_fileBase;  // the id of each file's line 0

    // ---- both: m_count items sorted by offset, and buckets of the offset range. Bucket b holds
    // the items whose offset is in [b << m_shift, (b + 1) << m_shift): they begin at
    // m_buckets[b]; one more element closes the last bucket.
    template <class Start>
    void BuildBuckets(Start start);
    // The items a search for the offset looks at.
    std::pair<size_t, size_t> Bucket(uint32_t codeOffset) const;
    bool m_inPlace = false;
    size_t m_count = 0;
    std::vector<uint32_t> m_buckets;
    uint32_t m_shift = 0;
};

}  // namespace debugfile
