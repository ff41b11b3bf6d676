// The head of an OVEK movie file as held in memory: version, picture size, the two weighting
// matrices, the length and the time index.
#pragma once

#include <cstdint>
#include <map>

namespace ovek {

struct SOvekHeader {
    uint32_t version = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    // Row-major in natural order: entry row * 8 + column.
    uint8_t intraMatrix[64] = {};
    uint8_t nonIntraMatrix[64] = {};
    uint32_t length = 0;  // milliseconds
    // Time in milliseconds to the file offset of a picture chunk; the first of equal times wins.
    std::map<uint32_t, uint32_t> index;

    // Parses a header block: the fixed fields and n index entries. False (the header empty) when
    // the block is shorter than 144 + 8 n bytes; the version is not checked here.
    bool Read(const uint8_t* block, uint32_t size);
    // The offset of the entry with the greatest time not above t (the first entry's when t is
    // below all of them); 0 for an empty index.
    uint32_t FindOffsetAtOrBefore(uint32_t t) const;
    // The offset of the entry with the smallest time not below t (the last entry's when all are
    // below t); 0 for an empty index.
    uint32_t FindOffsetAtOrAfter(uint32_t t) const;
};

}  // namespace ovek
