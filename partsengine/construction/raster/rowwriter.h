// How a span batch's coverage values become pixels: a table of each coverage's bytes for the
// writing mode, and a writer of a stretch of values (-1 untouched) into a surface row. The
// batch's flush uses it, and so do stroke pieces resolved outside the batch's plane.
#pragma once

#include <cstdint>

namespace partsengine {

class CRowWriter {
public:
    // Mode 1..3 (kModeColour, kModeAlpha, kModeColourAlpha); colour and alpha clamped to 0..255.
    CRowWriter(int32_t mode, int32_t c1, int32_t c2, int32_t c3, int32_t a);
    // count pixels from p (4 bytes each) from values 0..255, or -1 for a pixel left as it is.
    void Write(uint8_t* p, const int32_t* values, int32_t count) const { m_write(p, values, count, m_table); }

private:
    void (*m_write)(uint8_t*, const int32_t*, int32_t, const uint32_t*);
    uint32_t m_table[256];
};

}  // namespace partsengine
