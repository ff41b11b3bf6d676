// Code offset → (file, line) for the debugger, which locates every instruction while stepping.
// Built once from the line tables, it gives exactly the answers of trying the files in order with
// CLineTable::FindLine, as one binary search over the offsets where the answer changes.
#pragma once

#include <cstdint>
#include <vector>

#include "debug/debugfile/records.h"

namespace debugfile {

class CSourceIndex {
public:
    // The line tables of the files, in file order.
    void Build(const std::vector<const CLineTable*>& tables);
    void Clear();
    // False (and both -1) when no file's table holds the offset.
    bool Find(uint32_t codeOffset, int32_t& file, int32_t& line) const;

private:
    static constexpr uint32_t kNone = UINT32_MAX;

    struct SRange {
        uint32_t start;
        uint32_t end;  // exclusive
        uint32_t id;   // lower ids win: file order, then line order
    };
    // Ranges that overlap or run backwards: a sweep over their ends (the usual layout, each
    // file's code after the previous file's with lines ascending, is written out directly).
    void BuildOverlapping(std::vector<SRange> ranges);
    void Push(uint32_t start, uint32_t id);

    // Where the answer changes, ascending, and the answer from there on: a line id (the line
    // plus the number of lines of the files before it) or kNone.
    std::vector<uint32_t> m_starts;
    std::vector<uint32_t> m_ids;
    // The id of each file's line 0.
    std::vector<uint32_t> m_fileBase;
};

}  // namespace debugfile
