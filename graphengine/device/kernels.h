// Inner loops of the pixel stage on RGBA8 rows, each with a scalar version (the reference) and
// SSE2 and AVX2 versions that give the same bytes.
#pragma once

#include <cstdint>

#include "graphengine/device/d3d11.h"
#include "graphengine/device/simd.h"

namespace graphdevice::kernel {

// round(x / 255) for 0 <= x <= 65025.
inline uint32_t Div255(uint32_t x) {
    const uint32_t t = x + 128;
    return (t + (t >> 8)) >> 8;
}

// One channel's factor of a D3D11_BLEND for source s and destination d (colour and alpha bytes).
uint32_t BlendFactor(D3D11_BLEND blend, uint32_t sc, uint32_t sa, uint32_t dc, uint32_t da);

// The reference blend of n pixels: per channel round((s * Fs + d * Fd) / 255), saturated, operation
// ADD; channels outside the write mask keep the destination. Blending off: the source is written.
void BlendSpanReference(const D3D11_RENDER_TARGET_BLEND_DESC& desc, uint8_t* dst, const uint8_t* src, int32_t n);

// The fixed blend modes of the engine's blend states (source and destination colour factors, alpha
// ONE/ZERO, all channels written): 0 copy, 1 alpha, 2 add, 3 alpha-weighted add, 4 screen,
// 5 multiply, 6 source scaled by inverse alpha.
inline constexpr int32_t kFixedBlendModes = 7;
// The mode a descriptor is, or -1 when it is none of them.
int32_t FixedBlendMode(const D3D11_RENDER_TARGET_BLEND_DESC& desc);

using BlendSpanFunc = void (*)(uint8_t* dst, const uint8_t* src, int32_t n);
// The fixed mode's row loop at a level (clamped to the processor's).
BlendSpanFunc GetFixedBlendSpan(int32_t mode, SimdLevel level);

// out = round(src * colour / 255) per channel.
void ModulateSpan(SimdLevel level, uint8_t* out, const uint8_t* src, const uint8_t colour[4], int32_t n);

// out = src with every alpha byte 255 (a texture without alpha); out may be src.
void OpaqueSpan(SimdLevel level, uint8_t* out, const uint8_t* src, int32_t n);

// The alpha blend (fixed mode 1) of src modulated by colour: the bytes of ModulateSpan into a
// scratch row and that row blended, in one pass.
void BlendTintedSpan(SimdLevel level, uint8_t* dst, const uint8_t* src, const uint8_t colour[4], int32_t n);

// The alpha blend (fixed mode 1) of src over `under` into dst: the bytes of copying `under` into
// dst and blending src over it, without writing it first (opaque source pixels never read it).
// The blend reads no destination alpha, so that alone may differ between `under` and what the
// copy would have written. dst may not overlap src or under.
void BlendOverSpan(SimdLevel level, uint8_t* dst, const uint8_t* src, const uint8_t* under, int32_t n);

// The three above at a level, picked once for many rows: the same bytes as the calls above.
using OpaqueSpanFunc = void (*)(uint8_t* out, const uint8_t* src, int32_t n);
using BlendTintedSpanFunc = void (*)(uint8_t* dst, const uint8_t* src, const uint8_t colour[4], int32_t n);
using BlendOverSpanFunc = void (*)(uint8_t* dst, const uint8_t* src, const uint8_t* under, int32_t n);
OpaqueSpanFunc GetOpaqueSpan(SimdLevel level);
BlendTintedSpanFunc GetBlendTintedSpan(SimdLevel level);
BlendOverSpanFunc GetBlendOverSpan(SimdLevel level);

// Bilinear samples of an RGBA8 level along an affine row: pixel i reads at u = u0 + du * i,
// v = v0 + dv * i (16.16 texels: left texel u >> 16, the right one's weight wx = (u >> 8) & 255;
// the same for v), per channel
//   ((t00 (256 - wx) + t10 wx) (256 - wy) + (t01 (256 - wx) + t11 wx) wy + 32768) >> 16.
// Every pixel's four texels must lie inside the level (texel x + 1 and row y + 1 included).
void BilinearSpan(SimdLevel level, uint8_t* out, const uint8_t* texels, size_t pitch, int64_t u0, int64_t du,
                  int64_t v0, int64_t dv, int32_t n);

// The same samples at points of their own: pixel i reads at u[i], v[i] (16.16 texels as above, the
// weights in bits 8-15). Every pixel's four texels must lie inside the level.
void BilinearPoints(SimdLevel level, uint8_t* out, const uint8_t* texels, size_t pitch, const int32_t* u,
                    const int32_t* v, int32_t n);

// Each pixel's red and green bytes b of src as the half floats of b / 255 rounded to the nearest
// (ties to even), red's then green's, into dst (four bytes a pixel): a two-channel half-float
// target written unblended. `halves` holds the 256 halves of b / 255, which the scalar path reads;
// the AVX2 path (with the processor's half conversion) gives the same bytes.
void UnitHalvesRG(SimdLevel level, uint8_t* dst, const uint8_t* src, int32_t n, const uint16_t* halves);

// The first `channels` (2 or 4) of each pixel's four floats as half floats rounded to the nearest
// (ties to even; FloatToHalf's bits, NaN included) into dst, `channels` halves a pixel: a half-float
// target written unblended. The AVX2 path converts pairs of pixels with the processor's half
// conversion (a pair holding a NaN, whose payload it would keep, through FloatToHalf).
void FloatHalves(SimdLevel level, uint8_t* dst, const float* colours, int32_t n, int32_t channels);

// The shadow map's blur of pixels 0 .. n - 1 from `count` rows of two-channel halves (tap t's texel
// of pixel i at rows[t] + 4 i, every one inside its row): red and green each the sum, in tap order
// from 0, of weights[t] times the tap's half, divided by total, into out as (red, green, 0, 1) a
// pixel. `halves` holds every half's float, which the scalar path reads; the AVX2 path converts four
// pixels' halves at a time with the processor's half conversion, the same floats.
void SumHalfRowsRG(SimdLevel level, float* out, const uint8_t* const* rows, const float* weights, int32_t count,
                   float total, int32_t n, const float* halves);

}  // namespace graphdevice::kernel
