// Alpha-blend row kernels. The vector versions run the same formulas as the scalar ones,
// byte for byte; their row tails go through the scalar ones.
#include "cg/graph/blendkernels.h"

#include <algorithm>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Gates both the detection and the vector code, so other processors report Scalar and compile the
// forwarding versions further down.
#define TAMSEL_GRAPH_X86 1
#endif

namespace graph {

SimdLevel DetectSimdLevel() {
#ifdef TAMSEL_GRAPH_X86
    // Tests the highest level first, since a processor with AVX2 also has SSE2.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) return SimdLevel::AVX2;
    if (__builtin_cpu_supports("sse2")) return SimdLevel::SSE2;
#endif
    return SimdLevel::Scalar;
}

namespace kernel {

// Needs no clamp, because the result always lies between d and s. The shift rounds towards minus
// infinity, so full alpha isn't symmetric: s = 255 over d = 0 with a = 255 gives 65025 >> 8 = 254,
// while s = 0 over d = 255 gives 255 - 255 = 0.
void BlendAlphaRowScalar(uint8_t* dst, const uint8_t* src, int32_t n) {
    for (int32_t i = 0; i < n; ++i, dst += 4, src += 4) {
        int32_t a = src[3];
        for (int c = 0; c < 3; ++c) {
            int32_t d = dst[c];
            dst[c] = static_cast<uint8_t>(d + (((src[c] - d) * a) >> 8));
        }
    }
}

void BlendAlphaHalfRowScalar(uint8_t* dst, const uint8_t* src, int32_t n) {
    for (int32_t i = 0; i < n; ++i, dst += 4, src += 4) {
        // Halving alpha limits k to 127, so the largest product is 255 * 127 = 32385, which fits a
        // signed 16-bit lane; the full alpha would not. The cost is precision: alphas 254 and 255
        // blend alike, and white over black reaches only 32385 >> 7 = 253.
        int32_t k = src[3] >> 1;
        for (int c = 0; c < 3; ++c) {
            int32_t d = dst[c];
            // |s - d| * k stays within 16 bits, as in the vector version.
            auto prod = static_cast<int16_t>((src[c] - d) * k);
            int32_t v = d + (prod >> 7);
            // With k below 128 the value already lies between d and s; the clamp mirrors the
            // saturating pack of the vector version.
            dst[c] = static_cast<uint8_t>(std::clamp(v, 0, 255));
        }
        dst[3] = 0;
    }
}

void BlendAlphaMaxRowScalar(uint8_t* dst, const uint8_t* src, int32_t n) {
    for (int32_t i = 0; i < n; ++i, dst += 4, src += 4) {
        int32_t a = src[3];
        for (int c = 0; c < 3; ++c) {
            int32_t d = dst[c];
            dst[c] = static_cast<uint8_t>(d + (((src[c] - d) * a) >> 8));
        }
        dst[3] = std::max(dst[3], src[3]);
    }
}

#ifdef TAMSEL_GRAPH_X86

namespace {

// Formula A on two pixels widened to 16-bit lanes. With the alpha factor zeroed in the
// alpha lane the product sum there is d * 256, so the destination alpha comes back as it
// was; s * a + d * (256 - a) never exceeds 65280, so unsigned 16-bit lanes hold it.
inline __m128i FormulaA16(__m128i s16, __m128i d16, __m128i colourLanes) {
    // Copies word 3 of each half, a pixel's alpha, into all four lanes of that pixel.
    __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s16, 0xFF), 0xFF);
    a = _mm_and_si128(a, colourLanes);
    // s * a + d * (256 - a) equals 256 * d + (s - d) * a, so shifting it by 8 gives exactly the
    // scalar result while every term stays non-negative.
    __m128i inv = _mm_sub_epi16(_mm_set1_epi16(256), a);
    __m128i sum = _mm_add_epi16(_mm_mullo_epi16(s16, a), _mm_mullo_epi16(d16, inv));
    // The shift must be logical: sums above 32767 would count as negative in an arithmetic one.
    return _mm_srli_epi16(sum, 8);
}

// Works on signed lanes, since s - d can be negative, and therefore needs the arithmetic shift.
// The alpha lane gets a meaningless blend of the two alphas, which the caller masks to 0.
inline __m128i FormulaB16(__m128i s16, __m128i d16) {
    __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s16, 0xFF), 0xFF);
    __m128i k = _mm_srli_epi16(a, 1);
    __m128i prod = _mm_mullo_epi16(_mm_sub_epi16(s16, d16), k);
    return _mm_add_epi16(d16, _mm_srai_epi16(prod, 7));
}

// The shuffles act within each 128-bit half, so the SSE2 pattern spreads alpha correctly for all
// four pixels. The target attribute permits AVX2 instructions in this function alone, so it may
// run only after detection has found them.
__attribute__((target("avx2"))) inline __m256i FormulaA16x(__m256i s16, __m256i d16, __m256i colourLanes) {
    __m256i a = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s16, 0xFF), 0xFF);
    a = _mm256_and_si256(a, colourLanes);
    __m256i inv = _mm256_sub_epi16(_mm256_set1_epi16(256), a);
    __m256i sum = _mm256_add_epi16(_mm256_mullo_epi16(s16, a), _mm256_mullo_epi16(d16, inv));
    return _mm256_srli_epi16(sum, 8);
}

__attribute__((target("avx2"))) inline __m256i FormulaB16x(__m256i s16, __m256i d16) {
    __m256i a = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s16, 0xFF), 0xFF);
    __m256i k = _mm256_srli_epi16(a, 1);
    __m256i prod = _mm256_mullo_epi16(_mm256_sub_epi16(s16, d16), k);
    return _mm256_add_epi16(d16, _mm256_srai_epi16(prod, 7));
}

// Mode: 0 formula A, 1 formula B, 2 formula A with max alpha.
template <int Mode>
void RowSSE2(uint8_t* dst, const uint8_t* src, int32_t n) {
    const __m128i zero = _mm_setzero_si128();
    // The arguments run from the highest lane down, so the zeros fall on lanes 7 and 3, the alphas
    // of the two pixels.
    const __m128i colourLanes = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
    // In little-endian order this keeps bytes 0 to 2 of each pixel and clears byte 3, the alpha.
    const __m128i colourBytes = _mm_set1_epi32(0x00FFFFFF);
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        // Loads and stores are the unaligned kind, so rows may start at any address.
        __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i * 4));
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i * 4));
        // Interleaving with zero widens bytes to 16 bits: sl holds pixels 0 and 1, sh pixels 2 and
        // 3. The pack below joins them again in the same order.
        __m128i sl = _mm_unpacklo_epi8(s, zero), sh = _mm_unpackhi_epi8(s, zero);
        __m128i dl = _mm_unpacklo_epi8(d, zero), dh = _mm_unpackhi_epi8(d, zero);
        __m128i out;
        if constexpr (Mode == 1) {
            out = _mm_packus_epi16(FormulaB16(sl, dl), FormulaB16(sh, dh));
            out = _mm_and_si128(out, colourBytes);
        } else {
            out = _mm_packus_epi16(FormulaA16(sl, dl, colourLanes), FormulaA16(sh, dh, colourLanes));
            // Colour comes from the blend and byte 3 from the larger of the two alphas. The
            // maximum must be taken from s and d as loaded, because out only carries the
            // destination's alpha.
            if constexpr (Mode == 2)
                out = _mm_or_si128(_mm_and_si128(out, colourBytes), _mm_andnot_si128(colourBytes, _mm_max_epu8(s, d)));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i * 4), out);
    }
    // The tail must use the scalar kernel of the same mode, or the last one to three pixels of a
    // row would differ from the rest.
    if (i < n) {
        if constexpr (Mode == 0) BlendAlphaRowScalar(dst + i * 4, src + i * 4, n - i);
        if constexpr (Mode == 1) BlendAlphaHalfRowScalar(dst + i * 4, src + i * 4, n - i);
        if constexpr (Mode == 2) BlendAlphaMaxRowScalar(dst + i * 4, src + i * 4, n - i);
    }
}

// Follows the steps of RowSSE2 with eight pixels a round. A row of 13 pixels takes one round here,
// one SSE2 round for the next four and the scalar kernel for the last.
template <int Mode>
__attribute__((target("avx2"))) void RowAVX2(uint8_t* dst, const uint8_t* src, int32_t n) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i colourLanes = _mm256_set_epi16(0, -1, -1, -1, 0, -1, -1, -1, 0, -1, -1, -1, 0, -1, -1, -1);
    const __m256i colourBytes = _mm256_set1_epi32(0x00FFFFFF);
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i * 4));
        __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i * 4));
        // Unpack and pack both work within 128-bit lanes, so the pixel order survives.
        __m256i sl = _mm256_unpacklo_epi8(s, zero), sh = _mm256_unpackhi_epi8(s, zero);
        __m256i dl = _mm256_unpacklo_epi8(d, zero), dh = _mm256_unpackhi_epi8(d, zero);
        __m256i out;
        if constexpr (Mode == 1) {
            out = _mm256_packus_epi16(FormulaB16x(sl, dl), FormulaB16x(sh, dh));
            out = _mm256_and_si256(out, colourBytes);
        } else {
            out = _mm256_packus_epi16(FormulaA16x(sl, dl, colourLanes), FormulaA16x(sh, dh, colourLanes));
            // As in RowSSE2, andnot keeps only byte 3 of the maximum, which fills the gap the
            // colour mask leaves.
            if constexpr (Mode == 2)
                out = _mm256_or_si256(_mm256_and_si256(out, colourBytes),
                                      _mm256_andnot_si256(colourBytes, _mm256_max_epu8(s, d)));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i * 4), out);
    }
    // The remaining 0..7 pixels: four at a time with SSE2, then scalar.
    if (i < n) RowSSE2<Mode>(dst + i * 4, src + i * 4, n - i);
}

}  // namespace

void BlendAlphaRowSSE2(uint8_t* dst, const uint8_t* src, int32_t n) { RowSSE2<0>(dst, src, n); }
void BlendAlphaHalfRowSSE2(uint8_t* dst, const uint8_t* src, int32_t n) { RowSSE2<1>(dst, src, n); }
void BlendAlphaMaxRowSSE2(uint8_t* dst, const uint8_t* src, int32_t n) { RowSSE2<2>(dst, src, n); }
void BlendAlphaRowAVX2(uint8_t* dst, const uint8_t* src, int32_t n) { RowAVX2<0>(dst, src, n); }
void BlendAlphaHalfRowAVX2(uint8_t* dst, const uint8_t* src, int32_t n) { RowAVX2<1>(dst, src, n); }
void BlendAlphaMaxRowAVX2(uint8_t* dst, const uint8_t* src, int32_t n) { RowAVX2<2>(dst, src, n); }

#else  // not x86: the vector entry points run the scalar formulas.

// These keep every declared kernel defined, so callers and KernelsFor link without conditions of
// their own.
void BlendAlphaRowSSE2(uint8_t* d, const uint8_t* s, int32_t n) { BlendAlphaRowScalar(d, s, n); }
void BlendAlphaHalfRowSSE2(uint8_t* d, const uint8_t* s, int32_t n) { BlendAlphaHalfRowScalar(d, s, n); }
void BlendAlphaMaxRowSSE2(uint8_t* d, const uint8_t* s, int32_t n) { BlendAlphaMaxRowScalar(d, s, n); }
void BlendAlphaRowAVX2(uint8_t* d, const uint8_t* s, int32_t n) { BlendAlphaRowScalar(d, s, n); }
void BlendAlphaHalfRowAVX2(uint8_t* d, const uint8_t* s, int32_t n) { BlendAlphaHalfRowScalar(d, s, n); }
void BlendAlphaMaxRowAVX2(uint8_t* d, const uint8_t* s, int32_t n) { BlendAlphaMaxRowScalar(d, s, n); }

#endif

BlendKernels KernelsFor(SimdLevel level) {
    SimdLevel best = DetectSimdLevel();
    // Relies on the enum values rising with capability. Asking for AVX2 on a processor with only
    // SSE2 yields the SSE2 set, while a request below the best level is honoured, which allows the
    // levels to be compared on one machine.
    if (static_cast<int32_t>(level) > static_cast<int32_t>(best)) level = best;
    switch (level) {
    case SimdLevel::AVX2: return {BlendAlphaRowAVX2, BlendAlphaHalfRowAVX2, BlendAlphaMaxRowAVX2};
    case SimdLevel::SSE2: return {BlendAlphaRowSSE2, BlendAlphaHalfRowSSE2, BlendAlphaMaxRowSSE2};
    default: return {BlendAlphaRowScalar, BlendAlphaHalfRowScalar, BlendAlphaMaxRowScalar};
    }
}

}  // namespace kernel
}  // namespace graph
