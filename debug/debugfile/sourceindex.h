// Code offset → (file, line) for the debugger, which locates every instruction while stepping.
// Built once from the line tables, it gives exactly the answers of trying the files in order with
// CLineTable::FindLine: a line answers from its offset up to the next line with code; a file's
// last line with code answers for its own offset alone; the first file (then line) wins.
//
// Both forms keep m_count items sorted by offset and find the last item at or before an offset.
//
// The usual layout (each file's code after the previous file's, lines ascending, the tables words
// of the loaded body) copies nothing but one word index a line with code:
// - m_codeWords[k] indexes the body; the offsets m_words[m_codeWords[k]] strictly ascend over all
//   files, so no two lines' ranges overlap and the last item at or before an offset answers.
// - m_fileWord, m_fileOf and m_fileLastCode hold one entry per file with a line with code,
//   m_fileWord ascending: a word belongs to the last file whose line 0 lies at or before it, and
//   its line is its distance from there.
// Any other layout (files or lines running backwards or overlapping) is swept once into the
// offsets where the answer changes:
// - m_entries' starts strictly ascend and no two neighbours share an id; the id kNone is no line.
// - An id is the line plus the number of lines of the files before it (m_fileBase, which does
//   not fall; a file without lines shares its base with the next).
// Buckets split the offset range into runs of 2^m_shift offsets: item k is in bucket
// start(k) >> m_shift, bucket b's items are [m_buckets[b], m_buckets[b + 1]), and the shift is the
// least that makes no more buckets than m_count / kItemsPerBucket (one at least). Every item
// before a bucket starts below it, so when none of a bucket's items is at or before the offset the
// answer is the item just before the bucket.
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

    // ---- the usual layout (see the top of the file)
    bool BuildInPlace(const std::vector<const CLineTable*>& tables, std::span<const int32_t> words);
    bool FindInPlace(uint32_t codeOffset, int32_t& file, int32_t& line) const;
    const int32_t* m_words = nullptr;         // the body's words
    std::unique_ptr<uint32_t[]> m_codeWords;  // word index of each line with code, ascending
    std::vector<uint32_t> m_fileWord;         // per file with lines: the word index of its line 0
    std::vector<uint32_t> m_fileOf;           // ... its file number
    std::vector<uint32_t> m_fileLastCode;     // ... the word index of its last line with code

    // ---- any other layout (see the top of the file)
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

    // ---- both: the buckets (see the top of the file); one more element closes the last bucket.
    template <class Start>
    void BuildBuckets(Start start);
    // The items a search for the offset looks at.
    std::pair<size_t, size_t> Bucket(uint32_t codeOffset) const;
    // The in-place file that holds the word of a line with code.
    size_t FileOfWord(uint32_t word) const;
    bool m_inPlace = false;
    size_t m_count = 0;
    std::vector<uint32_t> m_buckets;
    uint32_t m_shift = 0;
};

}  // namespace debugfile
