// Motion-compensated prediction of one macroblock: the vectors' half-sample cases pick one block
// kernel per plane kind (luma, chroma), the displacement is worked out once per plane kind and
// reference, and the kernel runs on the four luma blocks, then on Cb and Cr. The CPicture
// operations of the same names run these at the decoder's current level.
#pragma once

#include <cstdint>

#include "movie/kernels.h"
#include "movie/picture.h"

namespace ovek::prediction {

// Luma parts of a half-sample vector component: floor(v / 2) and v & 1.
struct SPart {
    int32_t full;
    int32_t half;
};
SPart LumaPart(int32_t v);
// Chroma parts: c = v / 2 truncating, then floor(c / 2) and c & 1.
SPart ChromaPart(int32_t v);

// False, with nothing written, for an index past the last macroblock, references of another size,
// or a referenced window (with the extra column or row of its half-sample case) that leaves the
// plane's storage.
bool Copy(CPicture& dst, uint32_t index, const CPicture& reference, const kernel::SKernels& k);
bool Add(CPicture& dst, uint32_t index, const CPicture& reference, int32_t vx, int32_t vy, const kernel::SKernels& k);
bool AddBidirectional(CPicture& dst, uint32_t index, const CPicture& forward, int32_t fx, int32_t fy,
                      const CPicture& backward, int32_t bx, int32_t by, const kernel::SKernels& k);

}  // namespace ovek::prediction
