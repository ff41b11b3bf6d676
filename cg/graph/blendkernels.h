// Row kernels of alpha blending: plain scalar versions of the two blend formulas, which
// also serve as the reference the vector versions are tested against, and SSE2 and AVX2
// versions of each. Pixels are bytes R, G, B, A; n is the pixel count of the row.
#pragma once

#include <cstdint>

namespace graph {

// Which implementation of a formula runs. Each level falls back to the ones below it.
enum class SimdLevel : int32_t { Scalar = 0, SSE2 = 1, AVX2 = 2 };

// The best level this processor supports.
SimdLevel DetectSimdLevel();

namespace kernel {

using BlendRowFunc = void (*)(uint8_t* dst, const uint8_t* src, int32_t n);

// Formula A (destination with alpha, or SIMD off): per colour byte
// d + (((s - d) * a) >> 8), arithmetic shift; the destination alpha is kept.
void BlendAlphaRowScalar(uint8_t* dst, const uint8_t* src, int32_t n);
// Formula B (destination without alpha, SIMD on): per colour byte
// d + (((s - d) * (a >> 1)) >> 7) in 16-bit signed arithmetic, saturated; fourth byte 0.
void BlendAlphaHalfRowScalar(uint8_t* dst, const uint8_t* src, int32_t n);
// Formula A for colour; destination alpha = max(source alpha, destination alpha).
void BlendAlphaMaxRowScalar(uint8_t* dst, const uint8_t* src, int32_t n);

void BlendAlphaRowSSE2(uint8_t* dst, const uint8_t* src, int32_t n);
void BlendAlphaHalfRowSSE2(uint8_t* dst, const uint8_t* src, int32_t n);
void BlendAlphaMaxRowSSE2(uint8_t* dst, const uint8_t* src, int32_t n);

// Only to be called when DetectSimdLevel() reports AVX2.
void BlendAlphaRowAVX2(uint8_t* dst, const uint8_t* src, int32_t n);
void BlendAlphaHalfRowAVX2(uint8_t* dst, const uint8_t* src, int32_t n);
void BlendAlphaMaxRowAVX2(uint8_t* dst, const uint8_t* src, int32_t n);

// The kernels of one level (clamped to what the processor supports).
struct BlendKernels {
    BlendRowFunc blendAlpha;
    BlendRowFunc blendAlphaHalf;
    BlendRowFunc blendAlphaMax;
};
BlendKernels KernelsFor(SimdLevel level);

}  // namespace kernel
}  // namespace graph
