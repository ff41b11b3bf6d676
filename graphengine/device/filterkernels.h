// Inner loops of the screen filters on RGBA8 rows: the weighted tap sum of the blurs and the two
// passes of the bicubic scale. Each has a scalar version (the reference) and SSE2 and AVX2
// versions that give the same bytes.
#pragma once

#include <cstdint>

#include "graphengine/device/simd.h"

namespace graphdevice::kernel {

// Blurs: out[j] = (sum over taps of weights[i] * taps[i][j]) * scale + 32768 >> 16, for the n * 4
// bytes of a span. The weights add up to at most 256 and scale is at most 65535, so the sum fits
// 16 bits and the result 0..255 when scale is round(65536 / total weight).
void WeightedSumSpan(SimdLevel level, uint8_t* out, const uint8_t* const* taps, const uint16_t* weights, int32_t count,
                     uint32_t scale, int32_t n);
// round(65536 / total), held to 65535 (which still gives a single tap's bytes back exactly).
uint32_t WeightedSumScale(uint32_t total);

// Catmull-Rom (a = -0.5) weights of the four taps around a position whose fraction past the
// second tap is f / 256, rounded to integers that add up to exactly 256 (vertical pass) or 128
// (horizontal pass); the rounding remainder goes to the larger middle weight.
const int32_t* CubicWeights256(uint32_t f);
const int32_t* CubicWeights128(uint32_t f);

// Vertical pass: columns[c * 4 + ch] = sum over r of w[r] * rows[r][c * 4 + ch], for `count`
// columns. The sums are whole numbers (held exactly in the floats).
void CubicColumns(SimdLevel level, float* columns, const uint8_t* const rows[4], const int32_t w[4], int32_t count);

// Horizontal pass along a row whose pixel i lies at first + step * i (16.16 fixed point, in columns
// of `columns`): with b = that >> 16 and f = (that >> 8) & 255, pixel i is O = sum over j of
// CubicWeights128(f)[j] * columns[(b + j) * 4 + ch], written as (O + 16384) >> 15 held to 0..255.
void CubicRow(SimdLevel level, uint8_t* out, const float* columns, int64_t first, int64_t step, int32_t n);

}  // namespace graphdevice::kernel
