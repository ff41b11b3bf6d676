// Character-index coding: a text kept as indices into a table of the (scrambled) bytes it uses,
// and the bit-stream layout of tables and index lists with pseudo-random filler bits before each
// element. Version-3 archive entry names use it, and so do compiled scenario texts: both go
// through this one implementation so that writers and readers can never drift apart.
//
// Stream layout (most significant bit first, multi-byte values low byte first at any bit offset):
//   table: int32 count n, then n times { 1..4 filler bits, 8-bit scrambled character }
//   list:  int32 count n, then n times { 1..4 filler bits, 16-bit index }
// A count below 1 is an empty table or list. The filler bits come from a fresh generator per
// table or list (formatconst::CharIndexFillerSeed of the count): per element one word gives the
// run length (formatconst::CharIndexFillerBits), the next word the bits' values (its low bits).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/fileimage/fileimage.h"
#include "foundation/math/msequencerand.h"

namespace charindex {

// The filler-bit runs of one table or list.
class CFillerBits {
public:
    explicit CFillerBits(int32_t count);
    // The next element's run: bits in 1..4, and the word whose low `bits` bits are written.
    void Next(int32_t& bits, uint32_t& value);

private:
    math::CMSequenceRand m_rand;
};

// Run lengths of the filler bits of lists, per element count, worked out once per count: lists
// of equal length share them, and seeding one generator per name made opening a large archive
// eight times slower. Counts above kMaxCachedCount are not kept, and the readers ask only for
// counts whose least bits the stream still holds (the runs grow with the bytes read).
class CFillerRunCache {
public:
    static constexpr int32_t kMaxCachedCount = 4096;
    // The run lengths for a list of count elements (1 <= count <= kMaxCachedCount).
    const std::vector<uint8_t>& Runs(int32_t count);

private:
    std::vector<std::vector<uint8_t>> m_runs;  // by count
};

// Index of each byte of text in the table (bytes are compared scrambled). A byte the table lacks
// is appended when adding is allowed, otherwise skipped (it contributes no index).
std::vector<int32_t> Encode(std::vector<char>& table, const std::string& text, bool allowAdd);
// The bytes the indices select, unscrambled; indices outside the table are skipped.
std::string Decode(const std::vector<char>& table, const std::vector<int32_t>& indices);

// Replace table or list with one read from the stream. False when the stream ends before an
// element (the elements read so far stay). With a cache, the filler runs come from it (a table's
// are those of a list of its length) and a stream that holds every element is read in one pass.
bool ReadCharTable(fileimage::CFileImageBitAnalyser& reader, std::vector<char>& table,
                   CFillerRunCache* cache = nullptr);
bool ReadCharIndexList(fileimage::CFileImageBitAnalyser& reader, std::vector<int32_t>& list,
                       CFillerRunCache* cache = nullptr);
// Indices keep their low 16 bits.
void WriteCharTable(fileimage::CFileImageBitMaker& maker, const std::vector<char>& table);
void WriteCharIndexList(fileimage::CFileImageBitMaker& maker, const std::vector<int32_t>& list);

}  // namespace charindex
