// The sample kernels of the movie decoder, with the level of vector instructions they run at.
// Each kernel has a plain scalar version, the oracle that the SSE2 and AVX2 versions are tested
// against bit for bit: sums in 32 bits, "/" truncating toward zero, stores keeping the low 16 bits.
#pragma once

#include <cstdint>

#include "cg/graph/blendkernels.h"

namespace ovek {

// The level the decoder runs at: the processor's best unless capped (tests, benchmarks).
graph::SimdLevel GetSimdLevel();
// Caps the level for the whole process; clamped to what the processor supports.
void SetSimdLevel(graph::SimdLevel limit);

// The integer inverse DCT: 64 prescaled coefficients in natural order (overwritten, used as
// workspace) to an 8 x 8 block. Columns with R flooring, then rows with R truncating, then
// trunc((y + 128) / 256) stored as int16; 32-bit arithmetic wraps. The reference form of the
// transform, for tests; the decoder runs the kernel of its level.
void InverseDCT(int32_t* coefficients, int16_t* block);

namespace kernel {

// Block kernels work on one 8 x 8 block of one plane. dst and the reference pointers address the
// block's top-left sample (the reference already moved by its displacement); stride is the
// plane's width in samples. The half-sample case is 2 x vertical + horizontal: 0 the sample, 1
// (a + b + 1) / 2 with the right neighbour, 2 the same with the one below, 3 (a + b + c + d + 2)
// / 4 over the 2 x 2 square.
using CopyBlockFunc = void (*)(int16_t* dst, const int16_t* ref, int32_t stride);
// dst += prediction of the case.
using AddBlockFunc = void (*)(int16_t* dst, const int16_t* ref, int32_t stride);
// dst += (forward prediction + backward prediction + 1) / 2; the case number is 4 x forward case
// + backward case.
using AddBidirectionalBlockFunc = void (*)(int16_t* dst, const int16_t* forward, const int16_t* backward,
                                           int32_t stride);
using InverseDCTFunc = void (*)(int32_t* coefficients, int16_t* block);
// n words Y | Cb << 8 | Cr << 16 | 255 << 24 from n luma samples and n chroma samples of each
// plane; luma clamped to 16..235, chroma to 16..240.
using PackRowFunc = void (*)(uint32_t* out, const int16_t* y, const int16_t* cb, const int16_t* cr, int32_t n);
// n words of luma alone (Cb = Cr = 0).
using PackLumaRowFunc = void (*)(uint32_t* out, const int16_t* y, int32_t n);

struct SKernels {
    CopyBlockFunc copy;
    AddBlockFunc add[4];
    AddBidirectionalBlockFunc bidirectional[16];
    InverseDCTFunc inverseDCT;
    PackRowFunc packRow;
    PackLumaRowFunc packLumaRow;
};

// The kernels of a level (clamped to what the processor supports).
const SKernels& KernelsFor(graph::SimdLevel level);
// The kernels of the current level.
const SKernels& Kernels();

}  // namespace kernel
}  // namespace ovek
