// The vector loops run the scalar formulas in 16-bit lanes; their row tails go through the scalar
// versions.
#include "graphengine/device/kernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphengine/device/softimpl.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
// Set only on x86, where the intrinsics exist; other builds leave the vector code out and run the
// scalar loops. The AVX2 functions carry their own target attribute, so the rest of the code may
// be built for older processors, but they must be reached only after a check of the level.
#define TAMSEL_DEVICE_X86 1
#endif

namespace graphdevice {

// Picks the highest level the processor reports, testing from the top down. F16C is not part of
// the answer: the half-float loops ask for it separately.
SimdLevel DetectSimdLevel() {
#ifdef TAMSEL_DEVICE_X86
    // Fills in the data that __builtin_cpu_supports reads, which matters if this runs from a
    // static initialiser before the runtime's own set-up.
    __builtin_cpu_init();
    // Every processor with AVX2 also has FMA; the AVX2 loops may use both.
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) return SimdLevel::AVX2;
    if (__builtin_cpu_supports("sse2")) return SimdLevel::SSE2;
#endif
    return SimdLevel::Scalar;
}

namespace kernel {

// Blend factors in byte units, where 255 stands for one, so an inverse is 255 minus the value. The
// caller divides the product by 255 again. For the alpha channel sc and dc are the alphas
// themselves, so the colour factors read alpha there.
uint32_t BlendFactor(D3D11_BLEND blend, uint32_t sc, uint32_t sa, uint32_t dc, uint32_t da) {
    switch (blend) {
    case D3D11_BLEND_ZERO: return 0;
    case D3D11_BLEND_ONE: return 255;
    case D3D11_BLEND_SRC_COLOR: return sc;
    case D3D11_BLEND_INV_SRC_COLOR: return 255 - sc;
    case D3D11_BLEND_SRC_ALPHA: return sa;
    case D3D11_BLEND_INV_SRC_ALPHA: return 255 - sa;
    case D3D11_BLEND_DEST_ALPHA: return da;
    case D3D11_BLEND_INV_DEST_ALPHA: return 255 - da;
    case D3D11_BLEND_DEST_COLOR: return dc;
    case D3D11_BLEND_INV_DEST_COLOR: return 255 - dc;
    }
    return 0;
}

// Blends with whatever pair of factors the description names, choosing them anew for each channel,
// and honours a partial write mask. The fixed modes below do the same sums for a few common pairs,
// with the factors settled at compile time.
void BlendSpanReference(const D3D11_RENDER_TARGET_BLEND_DESC& desc, uint8_t* dst, const uint8_t* src, int32_t n) {
    const uint32_t mask = desc.RenderTargetWriteMask;
    for (int32_t i = 0; i < n; ++i, dst += 4, src += 4) {
        uint8_t out[4];
        for (int c = 0; c < 4; ++c) {
            if (!desc.BlendEnable) {
                out[c] = src[c];
                continue;
            }
            const bool alpha = c == 3;
            const uint32_t fs = BlendFactor(alpha ? desc.SrcBlendAlpha : desc.SrcBlend, src[c], src[3], dst[c], dst[3]);
            const uint32_t fd =
                BlendFactor(alpha ? desc.DestBlendAlpha : desc.DestBlend, src[c], src[3], dst[c], dst[3]);
            // The cap is 255 * 255, so the quotient cannot pass 255. With both factors one, 200
            // over 100 gives 300 * 255 = 76500, which is capped to 65025 and comes out as 255.
            out[c] = static_cast<uint8_t>(Div255(std::min<uint32_t>(src[c] * fs + dst[c] * fd, 65025)));
        }
        // A channel whose mask bit is clear keeps the destination's byte.
        for (int c = 0; c < 4; ++c)
            if (mask & (1u << c)) dst[c] = out[c];
    }
}

namespace {

struct FixedMode {
    D3D11_BLEND src, dst;
};
// An entry's position is its mode number: FixedBlendMode returns it, GetFixedBlendSpan switches on
// it and the Mode template argument selects the formula by it. Reordering or inserting an entry
// means changing the formulas in FixedScalar, Fixed16 and Fixed16y, and the Mode tests in the
// vector loops, to match.
constexpr FixedMode kModes[kFixedBlendModes] = {
    {D3D11_BLEND_ONE, D3D11_BLEND_ZERO},
    {D3D11_BLEND_SRC_ALPHA, D3D11_BLEND_INV_SRC_ALPHA},
    {D3D11_BLEND_ONE, D3D11_BLEND_ONE},
    {D3D11_BLEND_SRC_ALPHA, D3D11_BLEND_ONE},
    {D3D11_BLEND_INV_DEST_COLOR, D3D11_BLEND_ONE},
    {D3D11_BLEND_ZERO, D3D11_BLEND_SRC_COLOR},
    {D3D11_BLEND_INV_SRC_ALPHA, D3D11_BLEND_ZERO},
};

// Mode 0. The check on n keeps a negative count from turning into a huge size_t, and memmove
// allows the two rows to overlap.
void CopySpan(uint8_t* dst, const uint8_t* src, int32_t n) {
    if (n > 0) std::memmove(dst, src, static_cast<size_t>(n) * 4);
}

// Per-pixel form of modes 1 to 6, and the formula the vector loops must reproduce byte for byte,
// since they hand their last pixels to it. Mode 0 does not come here, because Pick returns
// CopySpan for it.
template <int Mode>
void FixedScalar(uint8_t* dst, const uint8_t* src, int32_t n) {
    for (int32_t i = 0; i < n; ++i, dst += 4, src += 4) {
        const uint32_t a = src[3];
        for (int c = 0; c < 3; ++c) {
            const uint32_t s = src[c], d = dst[c];
            uint32_t v = 0;
            // The weights a and 255 - a add up to 255, so the sum is at most 65025 and needs no
            // cap. With s = 200, d = 100 and a = 64 it is 12800 + 19100 = 31900, which gives 125.
            if constexpr (Mode == 1) v = Div255(s * a + d * (255 - a));
            if constexpr (Mode == 2) v = std::min<uint32_t>(s + d, 255);
            // Adding d outside the division gives the same result as rounding s * a + d * 255 as a
            // whole, because d * 255 divides by 255 exactly.
            if constexpr (Mode == 3) v = std::min<uint32_t>(d + Div255(s * a), 255);
            // This cannot pass 255: even s = 255 adds only 255 - d. With s = 200 and d = 100 it
            // adds 31000 / 255, rounded to 122, and gives 222.
            if constexpr (Mode == 4) v = d + Div255(s * (255 - d));
            if constexpr (Mode == 5) v = Div255(d * s);
            if constexpr (Mode == 6) v = Div255(s * (255 - a));
            dst[c] = static_cast<uint8_t>(v);
        }
        // FixedBlendMode accepts only alpha factors of one and zero, so the source's alpha
        // replaces the destination's in every mode.
        dst[3] = static_cast<uint8_t>(a);
    }
}

#ifdef TAMSEL_DEVICE_X86

// (t + (t >> 8)) >> 8 equals (t * 257) >> 16 for 16-bit t: one multiply instead of three steps.
inline __m128i Div255x(__m128i x) {
    // The largest product, 65025, plus 128 is 65153 and still fits an unsigned 16-bit lane; the
    // unsigned high multiply is needed because such values have the top bit set. For x = 31000:
    // 31128 * 257 = 7999896, and its high 16 bits are 122.
    return _mm_mulhi_epu16(_mm_add_epi16(x, _mm_set1_epi16(128)), _mm_set1_epi16(257));
}

// The selector 0xFF picks lane 3 four times, in the low half for the first pixel and in the high
// half for the second.
inline __m128i AlphaLanes(__m128i p16) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(p16, 0xFF), 0xFF); }

// Two pixels in 16-bit lanes; the alpha lanes are replaced by the source's afterwards.
template <int Mode>
inline __m128i Fixed16(__m128i s, __m128i d) {
    const __m128i k255 = _mm_set1_epi16(255);
    const __m128i a = AlphaLanes(s);
    // Both products share weights that add up to 255, so their sum stays within 65025 and the
    // 16-bit add does not wrap.
    if constexpr (Mode == 1)
        return Div255x(_mm_add_epi16(_mm_mullo_epi16(s, a), _mm_mullo_epi16(d, _mm_sub_epi16(k255, a))));
    // The sum may reach 510 here. The caller's unsigned saturating pack brings it down to 255,
    // which stands in for the scalar loop's std::min.
    if constexpr (Mode == 3) return _mm_add_epi16(d, Div255x(_mm_mullo_epi16(s, a)));
    if constexpr (Mode == 4) return _mm_add_epi16(d, Div255x(_mm_mullo_epi16(s, _mm_sub_epi16(k255, d))));
    if constexpr (Mode == 5) return Div255x(_mm_mullo_epi16(d, s));
    if constexpr (Mode == 6) return Div255x(_mm_mullo_epi16(s, _mm_sub_epi16(k255, a)));
    // Modes 0 and 2 have no formula here: the first is a copy and the second a saturating byte add
    // in the calling loop.
    return s;
}

// Four pixels a step, using unaligned loads and stores so that a span may start at any pixel. The
// up to three pixels left over go to FixedScalar.
template <int Mode>
void FixedSSE2(uint8_t* dst, const uint8_t* src, int32_t n) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaBytes = _mm_set1_epi32(static_cast<int32_t>(0xFF000000u));
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i * 4));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i * 4));
        __m128i out;
        // Adding with saturation works on the bytes directly, so this mode needs no widening to 16
        // bits.
        if constexpr (Mode == 2) {
            out = _mm_adds_epu8(s, d);
        } else {
            const __m128i lo = Fixed16<Mode>(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero));
            const __m128i hi = Fixed16<Mode>(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero));
            out = _mm_packus_epi16(lo, hi);
        }
        // The alpha is byte 3 of a pixel, the top byte of its little-endian dword. The formulas
        // also ran over the alpha lanes, so that result is thrown away and the source's alpha put
        // in.
        out = _mm_or_si128(_mm_andnot_si128(alphaBytes, out), _mm_and_si128(alphaBytes, s));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i * 4), out);
    }
    if (i < n) FixedScalar<Mode>(dst + i * 4, src + i * 4, n - i);
}

// Div255x on sixteen lanes, with the same limit: an input up to 65025 leaves room for the added
// 128.
__attribute__((target("avx2"))) inline __m256i Div255y(__m256i x) {
    return _mm256_mulhi_epu16(_mm256_add_epi16(x, _mm256_set1_epi16(128)), _mm256_set1_epi16(257));
}

// A colour's four channels in every pixel's 16-bit lanes.
__attribute__((target("avx2"))) inline __m256i ColourLanesY(const uint8_t colour[4]) {
    // The order matches bytes unpacked against zero, and it repeats for every pixel, so one vector
    // serves both the low and the high halves.
    return _mm256_setr_epi16(colour[0], colour[1], colour[2], colour[3], colour[0], colour[1], colour[2], colour[3],
                             colour[0], colour[1], colour[2], colour[3], colour[0], colour[1], colour[2], colour[3]);
}

// Pixels times a colour from ColourLanesY, /255 rounded, in 16-bit lanes: the low and the high
// half of each 128-bit lane.
__attribute__((target("avx2"))) inline __m256i ModulateLowY(__m256i pixels, __m256i colour) {
    return Div255y(_mm256_mullo_epi16(_mm256_unpacklo_epi8(pixels, _mm256_setzero_si256()), colour));
}
__attribute__((target("avx2"))) inline __m256i ModulateHighY(__m256i pixels, __m256i colour) {
    return Div255y(_mm256_mullo_epi16(_mm256_unpackhi_epi8(pixels, _mm256_setzero_si256()), colour));
}

// Fixed16 on four pixels. FixedAVX2 takes modes 3 to 6 from here; its mode 1 goes through
// AlphaBlendY instead, while BlendTintedAVX2 uses mode 1 here because its source is already in
// 16-bit lanes.
template <int Mode>
__attribute__((target("avx2"))) inline __m256i Fixed16y(__m256i s, __m256i d) {
    const __m256i k255 = _mm256_set1_epi16(255);
    // The alpha word of each pixel into its four words.
    const __m256i a = _mm256_shuffle_epi8(s, _mm256_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15, 6,
                                                              7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15));
    if constexpr (Mode == 1)
        return Div255y(_mm256_add_epi16(_mm256_mullo_epi16(s, a), _mm256_mullo_epi16(d, _mm256_sub_epi16(k255, a))));
    // As in Fixed16, a sum above 255 is left for the pack to saturate.
    if constexpr (Mode == 3) return _mm256_add_epi16(d, Div255y(_mm256_mullo_epi16(s, a)));
    if constexpr (Mode == 4) return _mm256_add_epi16(d, Div255y(_mm256_mullo_epi16(s, _mm256_sub_epi16(k255, d))));
    if constexpr (Mode == 5) return Div255y(_mm256_mullo_epi16(d, s));
    if constexpr (Mode == 6) return Div255y(_mm256_mullo_epi16(s, _mm256_sub_epi16(k255, a)));
    return s;
}

// The alpha blend s a + d (255 - a), rounded / 255, of every colour byte, with 8-bit multiplies:
// a (s - 128) + (255 - a) (d - 128) stays within 16 signed bits, and adding 128 * 255 + 128 (the
// top bit flipped) gives s a + d (255 - a) + 128 exactly. `weight` holds each pixel's a in all
// four of its bytes; the alpha bytes of the result are those of `weight`.
__attribute__((target("avx2"))) inline __m256i AlphaBlendY(__m256i s, __m256i d, __m256i weight) {
    // With s = 200, d = 100 and a = 64: 64 * 72 + 191 * -28 = -740. Flipping the top bit adds
    // 32768 and gives 32028, which is 12800 + 19100 + 128; times 257 and shifted by 16 that is
    // 125.
    const __m256i bias = _mm256_set1_epi8(-128), top = _mm256_set1_epi16(-32768);
    // Flipping all bits of a byte gives 255 minus it.
    const __m256i inverse = _mm256_xor_si256(weight, _mm256_set1_epi8(-1));
    // maddubs takes its first operand as unsigned bytes and its second as signed ones. The weights
    // need the full 0 to 255, so the colours are the ones moved to the signed range, by flipping
    // their top bit.
    const __m256i sb = _mm256_xor_si256(s, bias), db = _mm256_xor_si256(d, bias);
    // Unpacking puts each a beside its 255 - a, and each s beside its d, so that maddubs forms the
    // two products and adds them in one step. The total lies between -128 * 255 and 127 * 255, so
    // its signed saturation does not come into play.
    const __m256i lo = _mm256_mulhi_epu16(
        _mm256_xor_si256(_mm256_maddubs_epi16(_mm256_unpacklo_epi8(weight, inverse), _mm256_unpacklo_epi8(sb, db)),
                         top),
        _mm256_set1_epi16(257));
    const __m256i hi = _mm256_mulhi_epu16(
        _mm256_xor_si256(_mm256_maddubs_epi16(_mm256_unpackhi_epi8(weight, inverse), _mm256_unpackhi_epi8(sb, db)),
                         top),
        _mm256_set1_epi16(257));
    // The colour bytes come from the blend and the alpha bytes from the weight. A caller passing a
    // modulated alpha as the weight therefore gets that alpha stored.
    return _mm256_blendv_epi8(_mm256_packus_epi16(lo, hi), weight,
                              _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u)));
}

// Each pixel's alpha byte into all four of its bytes.
__attribute__((target("avx2"))) inline __m256i AlphaBytesY(__m256i p) {
    return _mm256_shuffle_epi8(p, _mm256_setr_epi8(3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15, 3, 3, 3, 3,
                                                   7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15));
}

// Eight pixels a step. The up to seven left over go to FixedSSE2, which does four of them if it
// can and passes the rest to FixedScalar, so the three loops must agree on every byte.
template <int Mode>
__attribute__((target("avx2"))) void FixedAVX2(uint8_t* dst, const uint8_t* src, int32_t n) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i alphaBytes = _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u));
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i * 4));
        if constexpr (Mode == 1 || Mode == 3) {
            // Whole blocks of opaque or of clear pixels, as sprites are away from their edges.
            const int mask = _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_and_si256(s, alphaBytes), alphaBytes));
            // The mask is -1 when all 32 bytes compared equal. The colour bytes were cleared on
            // both sides and match anyway, so only the alphas decide. Opaque pixels replace the
            // destination in mode 1 but not in mode 3, which still adds to it.
            if (Mode == 1 && mask == -1) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i * 4), s);
                continue;
            }
            // With all eight alphas 0 both modes leave the destination's colours as they were. Its
            // alpha still becomes the source's, which is 0, so the block is stored with the alpha
            // bytes cleared rather than skipped.
            if (_mm256_testz_si256(s, alphaBytes)) {
                const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i * 4));
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i * 4), _mm256_andnot_si256(alphaBytes, d));
                continue;
            }
        }
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i * 4));
        __m256i out;
        if constexpr (Mode == 1) {
            out = AlphaBlendY(s, d, AlphaBytesY(s));
        } else if constexpr (Mode == 2) {
            out = _mm256_adds_epu8(s, d);
        } else {
            // unpack and pack work within 128-bit halves, so the pixel order comes back as it was.
            const __m256i lo = Fixed16y<Mode>(_mm256_unpacklo_epi8(s, zero), _mm256_unpacklo_epi8(d, zero));
            const __m256i hi = Fixed16y<Mode>(_mm256_unpackhi_epi8(s, zero), _mm256_unpackhi_epi8(d, zero));
            out = _mm256_packus_epi16(lo, hi);
        }
        // Takes the source's byte where alphaBytes has its top bit set, that is in byte 3 of each
        // pixel.
        out = _mm256_blendv_epi8(out, s, alphaBytes);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i * 4), out);
    }
    if (i < n) FixedSSE2<Mode>(dst + i * 4, src + i * 4, n - i);
}

#endif

// Turns a level into the function compiled for this mode. The level has to be clamped beforehand,
// as GetFixedBlendSpan does, since an AVX2 function is returned here without a look at the
// processor.
template <int Mode>
BlendSpanFunc Pick(SimdLevel level) {
    if constexpr (Mode == 0) return CopySpan;
#ifdef TAMSEL_DEVICE_X86
    if (level == SimdLevel::AVX2) return FixedAVX2<Mode>;
    if (level == SimdLevel::SSE2) return FixedSSE2<Mode>;
#endif
    return FixedScalar<Mode>;
}

}  // namespace

// Returns the index in kModes that gives the same result as the description, or -1 if only the
// general blend will do. A partial write mask rules out every fixed mode, since those loops store
// whole pixels.
int32_t FixedBlendMode(const D3D11_RENDER_TARGET_BLEND_DESC& desc) {
    if (desc.RenderTargetWriteMask != D3D11_COLOR_WRITE_ENABLE_ALL) return -1;
    // This comes before the tests of operations and factors because they have no effect while
    // blending is off.
    if (!desc.BlendEnable) return 0;
    if (desc.BlendOp != D3D11_BLEND_OP_ADD || desc.BlendOpAlpha != D3D11_BLEND_OP_ADD) return -1;
    // The fixed loops take alpha straight from the source, which is what one and zero mean. A
    // description that blends its alpha in another way gets -1 even if its colour factors are in
    // the table.
    if (desc.SrcBlendAlpha != D3D11_BLEND_ONE || desc.DestBlendAlpha != D3D11_BLEND_ZERO) return -1;
    // An enabled blend with factors one and zero matches entry 0 and so becomes a plain copy.
    for (int32_t m = 0; m < kFixedBlendModes; ++m)
        if (kModes[m].src == desc.SrcBlend && kModes[m].dst == desc.DestBlend) return m;
    return -1;
}

// Returns nullptr for a mode outside 0 to 6, among them the -1 of FixedBlendMode, so that result
// may be passed straight in but the returned pointer must be tested before it is called.
BlendSpanFunc GetFixedBlendSpan(int32_t mode, SimdLevel level) {
    level = ClampSimdLevel(level);
    // The mode is known only at run time and the loops take it as a template argument; the switch
    // joins the two, once per lookup instead of once per pixel.
    switch (mode) {
    case 0: return Pick<0>(level);
    case 1: return Pick<1>(level);
    case 2: return Pick<2>(level);
    case 3: return Pick<3>(level);
    case 4: return Pick<4>(level);
    case 5: return Pick<5>(level);
    case 6: return Pick<6>(level);
    }
    return nullptr;
}

namespace {

// Multiplies every channel, alpha included, by the colour's and divides by 255. A colour byte of
// 255 leaves its channel exactly as it was, which BlendTintedAVX2 relies on for its shortcut.
void ModulateScalar(uint8_t* out, const uint8_t* src, const uint8_t colour[4], int32_t n) {
    for (int32_t i = 0; i < n; ++i, out += 4, src += 4)
        for (int c = 0; c < 4; ++c) out[c] = static_cast<uint8_t>(Div255(uint32_t{src[c]} * colour[c]));
}

#ifdef TAMSEL_DEVICE_X86
void ModulateSSE2(uint8_t* out, const uint8_t* src, const uint8_t colour[4], int32_t n) {
    const __m128i zero = _mm_setzero_si128();
    // _mm_set_epi16 takes the highest lane first, so the channels are written backwards to put
    // colour[0] in lane 0.
    const __m128i k =
        _mm_set_epi16(colour[3], colour[2], colour[1], colour[0], colour[3], colour[2], colour[1], colour[0]);
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i * 4));
        const __m128i lo = Div255x(_mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), k));
        const __m128i hi = Div255x(_mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), k));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i * 4), _mm_packus_epi16(lo, hi));
    }
    // The same formula finishes the last one to three pixels.
    if (i < n) ModulateScalar(out + i * 4, src + i * 4, colour, n - i);
}
__attribute__((target("avx2"))) void ModulateAVX2(uint8_t* out, const uint8_t* src, const uint8_t colour[4],
                                                  int32_t n) {
    const __m256i k = ColourLanesY(colour);
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i * 4));
        // Both halves are unpacked within 128-bit lanes, and the pack below works within them too,
        // so the pixels return to their order without a permute.
        const __m256i lo = ModulateLowY(s, k), hi = ModulateHighY(s, k);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i * 4), _mm256_packus_epi16(lo, hi));
    }
    if (i < n) ModulateSSE2(out + i * 4, src + i * 4, colour, n - i);
}
#endif

}  // namespace

namespace {

// Copies the pixels with their alpha set to 255. Going through memcpy lets rows start at any
// address; the constant's top byte is byte 3 of a little-endian pixel.
void OpaqueScalar(uint8_t* out, const uint8_t* src, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        uint32_t v;
        std::memcpy(&v, src + i * 4, 4);
        v |= 0xFF000000u;
        std::memcpy(out + i * 4, &v, 4);
    }
}

#ifdef TAMSEL_DEVICE_X86
// A whole frame's background goes through here: 32 bytes a step keep up with the copy itself.
__attribute__((target("avx2"))) void OpaqueAVX2(uint8_t* out, const uint8_t* src, int32_t n) {
    const __m256i alpha = _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u));
    int32_t i = 0;
    for (; i + 8 <= n; i += 8)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i * 4),
                            _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i * 4)), alpha));
    // Called even when nothing is left, in which case its loop does not run.
    OpaqueScalar(out + i * 4, src + i * 4, n - i);
}
#endif

#ifdef TAMSEL_DEVICE_X86
// UnitHalvesRG eight pixels at a time: each byte to float, divided by 255 (correctly rounded, as
// the scalar division), then to a half rounded to the nearest. Returns the pixels done.
__attribute__((target("avx2,f16c"))) int32_t UnitHalvesRGF16C(uint8_t* dst, const uint8_t* src, int32_t n) {
    // Keeps the lowest byte of each pixel's dword, which is red; green is moved down into that
    // place first. Blue and alpha are dropped.
    const __m256i low = _mm256_set1_epi32(255);
    const __m256 k255 = _mm256_set1_ps(255.0f);
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i * 4));
        const __m256 r = _mm256_div_ps(_mm256_cvtepi32_ps(_mm256_and_si256(p, low)), k255);
        const __m256 g = _mm256_div_ps(_mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(p, 8), low)), k255);
        const __m128i rh = _mm256_cvtps_ph(r, _MM_FROUND_TO_NEAREST_INT),
                      gh = _mm256_cvtps_ph(g, _MM_FROUND_TO_NEAREST_INT);
        // Two halves take 4 bytes, the same as a source pixel, so i * 4 is the offset on both
        // sides. The low interleave holds pixels 0 to 3 and the high one pixels 4 to 7.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i * 4), _mm_unpacklo_epi16(rh, gh));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i * 4 + 16), _mm_unpackhi_epi16(rh, gh));
    }
    // A multiple of eight, possibly 0; UnitHalvesRG does the rest from its table.
    return i;
}
#endif

#ifdef TAMSEL_DEVICE_X86
// FloatHalves two pixels at a time, up to the first pair holding a NaN. Returns the pixels done.
__attribute__((target("avx2,f16c"))) int32_t FloatHalvesF16C(uint8_t* dst, const float* colours, int32_t n,
                                                             int32_t channels) {
    int32_t i = 0;
    for (; i + 2 <= n; i += 2) {
        const __m256 c = _mm256_loadu_ps(colours + static_cast<size_t>(i) * 4);
        // A value compares as unordered with itself only if it is a NaN. Stopping here leaves such
        // pixels to FloatToHalf, so a NaN becomes the same half at every level. All four channels
        // are tested, even when only two of them are stored.
        if (_mm256_movemask_ps(_mm256_cmp_ps(c, c, _CMP_UNORD_Q)) != 0) break;
        const __m128i h = _mm256_cvtps_ph(c, _MM_FROUND_TO_NEAREST_INT);
        // With four channels the eight converted halves are two whole pixels, so all 16 bytes go
        // out.
        if (channels == 4) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + static_cast<size_t>(i) * 8), h);
        } else {
            // Red and green of both pixels: 32-bit lanes 0 and 2.
            _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + static_cast<size_t>(i) * 4),
                             _mm_shuffle_epi32(h, _MM_SHUFFLE(3, 1, 2, 0)));
        }
    }
    return i;
}

// SumHalfRowsRG four pixels at a time: each row's eight halves of four pixels converted, weighed
// and added in tap order, in their interleaved order (red, green, red, green ...). Returns the
// pixels done.
__attribute__((target("avx2,f16c"))) int32_t SumHalfRowsRGF16C(float* out, const uint8_t* const* rows,
                                                               const float* weights, int32_t count, float total,
                                                               int32_t n) {
    // The constants 0 and 1 become the blue and alpha of every output pixel, as the scalar loop of
    // SumHalfRowsRG writes them.
    const __m256 divisor = _mm256_set1_ps(total), zeroOne = _mm256_setr_ps(0, 1, 0, 1, 0, 1, 0, 1);
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        __m256 sum = _mm256_setzero_ps();
        for (int32_t t = 0; t < count; ++t) {
            const __m128i h = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[t] + static_cast<size_t>(i) * 4));
            // Multiply and add are separate steps, as in the scalar loop. A fused one would round
            // once instead of twice, and pixels could then differ between the vector part and the
            // tail.
            sum = _mm256_add_ps(sum, _mm256_mul_ps(_mm256_set1_ps(weights[t]), _mm256_cvtph_ps(h)));
        }
        const __m256 mean = _mm256_div_ps(sum, divisor);
        // (red, green) of pixels 0 and 2, and of 1 and 3, each beside (0, 1).
        const __m256 even = _mm256_castpd_ps(_mm256_unpacklo_pd(_mm256_castps_pd(mean), _mm256_castps_pd(zeroOne)));
        const __m256 odd = _mm256_castpd_ps(_mm256_unpackhi_pd(_mm256_castps_pd(mean), _mm256_castps_pd(zeroOne)));
        float* o = out + static_cast<size_t>(i) * 4;
        // The selector 0x20 joins the low lanes, giving pixels 0 and 1, and 0x31 below joins the
        // high lanes, giving pixels 2 and 3.
        _mm256_storeu_ps(o, _mm256_permute2f128_ps(even, odd, 0x20));
        _mm256_storeu_ps(o + 8, _mm256_permute2f128_ps(even, odd, 0x31));
    }
    return i;
}

// Whether the processor converts halves in hardware, asked once through CPUID and then remembered.
// It has to be tested beside the AVX2 level, because DetectSimdLevel looks only for AVX2 and FMA.
bool HasF16C() {
    static const bool f16c = [] {
        unsigned a = 0, b = 0, c = 0, d = 0;
        return __get_cpuid(1, &a, &b, &c, &d) && (c & bit_F16C) != 0;
    }();
    return f16c;
}
#endif

}  // namespace

// Stores the first `channels` floats of each four-float pixel as packed halves. The vector loop
// and the scalar loop take turns: the first runs until it meets a NaN or fewer than two pixels,
// the second does the pair that stopped it.
void FloatHalves(SimdLevel level, uint8_t* dst, const float* colours, int32_t n, int32_t channels) {
    int32_t i = 0;
    // Each round through the scalar part finishes at least one pixel, so the loop ends. With n = 5
    // and a NaN in pixel 2: pixels 0 and 1 go as vectors, 2 and 3 one by one, then pixel 4 alone.
    for (;;) {
#ifdef TAMSEL_DEVICE_X86
        if (ClampSimdLevel(level) == SimdLevel::AVX2 && HasF16C())
            i += FloatHalvesF16C(dst + static_cast<size_t>(i) * channels * 2, colours + static_cast<size_t>(i) * 4,
                                 n - i, channels);
#else
        (void)level;
#endif
        // Also the way out when n is 0 or when the vector loop has done everything.
        if (i >= n) return;
        // A pair with a NaN (or the last pixel): its pixels one by one, then on.
        const int32_t end = std::min(n, i + 2);
        for (; i < end; ++i)
            for (int32_t c = 0; c < channels; ++c) {
                // The source moves four floats a pixel whatever is stored, the target only
                // `channels` halves.
                const uint16_t h = soft::FloatToHalf(colours[static_cast<size_t>(i) * 4 + c]);
                std::memcpy(dst + (static_cast<size_t>(i) * channels + c) * 2, &h, 2);
            }
    }
}

// Weighted mean of `count` rows of red and green halves, written as four floats a pixel with blue
// 0 and alpha 1. Every row must hold n pixels of 4 bytes, and total is the divisor, so it must not
// be zero. The vector part converts in hardware and leaves `halves` unread.
void SumHalfRowsRG(SimdLevel level, float* out, const uint8_t* const* rows, const float* weights, int32_t count,
                   float total, int32_t n, const float* halves) {
    int32_t i = 0;
#ifdef TAMSEL_DEVICE_X86
    if (ClampSimdLevel(level) == SimdLevel::AVX2 && HasF16C())
        i = SumHalfRowsRGF16C(out, rows, weights, count, total, n);
#else
    (void)level;
#endif
    for (; i < n; ++i) {
        float r = 0.0f, g = 0.0f;
        // The taps are added in the same order as in the vector loop. Float addition depends on
        // its order, so changing it in one place would make the tail differ from the rest of the
        // row.
        for (int32_t t = 0; t < count; ++t) {
            uint16_t h[2];
            std::memcpy(h, rows[t] + static_cast<size_t>(i) * 4, 4);
            // The half's 16 bits are used as the index as they stand, so the table needs an entry
            // for every bit pattern the rows can hold.
            r += weights[t] * halves[h[0]];
            g += weights[t] * halves[h[1]];
        }
        float* o = out + static_cast<size_t>(i) * 4;
        o[0] = r / total;
        o[1] = g / total;
        o[2] = 0.0f;
        o[3] = 1.0f;
    }
}

// Turns the red and green bytes of each pixel into two halves. The table is indexed by the byte
// and must hold the half of byte / 255 rounded to the nearest; otherwise the tail would differ
// from the vector loop, which computes it.
void UnitHalvesRG(SimdLevel level, uint8_t* dst, const uint8_t* src, int32_t n, const uint16_t* halves) {
    int32_t i = 0;
#if defined(TAMSEL_DEVICE_X86) && defined(__GNUC__)
    static const bool f16c = [] {
        unsigned a = 0, b = 0, c = 0, d = 0;
        return __get_cpuid(1, &a, &b, &c, &d) && (c & bit_F16C) != 0;
    }();
    // An AVX2 level alone is not enough, as F16C has its own CPUID bit.
    if (f16c && ClampSimdLevel(level) == SimdLevel::AVX2) i = UnitHalvesRGF16C(dst, src, n);
#else
    (void)level;
#endif
    // Goes on from where the vector loop stopped, or from pixel 0 if it did not run.
    for (; i < n; ++i) {
        std::memcpy(dst + i * 4, &halves[src[i * 4]], 2);
        std::memcpy(dst + i * 4 + 2, &halves[src[i * 4 + 1]], 2);
    }
}

// There is no SSE2 version, so that level runs the scalar loop as well.
void OpaqueSpan(SimdLevel level, uint8_t* out, const uint8_t* src, int32_t n) {
#ifdef TAMSEL_DEVICE_X86
    if (ClampSimdLevel(level) == SimdLevel::AVX2) {
        OpaqueAVX2(out, src, n);
        return;
    }
#endif
    OpaqueScalar(out, src, n);
}

// The level is clamped before it selects a loop, so a caller may ask for more than the machine
// offers.
void ModulateSpan(SimdLevel level, uint8_t* out, const uint8_t* src, const uint8_t colour[4], int32_t n) {
#ifdef TAMSEL_DEVICE_X86
    level = ClampSimdLevel(level);
    if (level == SimdLevel::AVX2) {
        ModulateAVX2(out, src, colour, n);
        return;
    }
    if (level == SimdLevel::SSE2) {
        ModulateSSE2(out, src, colour, n);
        return;
    }
#endif
    ModulateScalar(out, src, colour, n);
}

namespace {

#ifdef TAMSEL_DEVICE_X86
// FixedAVX2<1> on the modulated source: the modulate's 16-bit lanes feed the blend as they are
// (they are below 256, so packing them back is exact).
// The tint of a panel's alpha alone (colour 255, 255, 255, ka): the colour bytes stay as they are,
// so only the alpha is modulated, a whole pixel (a dword) at a time.
__attribute__((target("avx2"))) void BlendAlphaTintedAVX2(uint8_t* dst, const uint8_t* src, uint8_t ka, int32_t n) {
    // The high word of every dword stays 0: 0 * 0, + 0, and (0 * 257) >> 16.
    const __m256i k = _mm256_set1_epi32(ka), round = _mm256_set1_epi32(128), by257 = _mm256_set1_epi16(257);
    // Takes byte 0 of each dword, where the modulated alpha lies, into all four bytes, the form of
    // weight that AlphaBlendY expects.
    const __m256i spread = _mm256_setr_epi8(0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12, 0, 0, 0, 0, 4, 4, 4, 4,
                                            8, 8, 8, 8, 12, 12, 12, 12);
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i * 4));
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i * 4));
        const __m256i a =
            _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_srli_epi32(s, 24), k), round), by257);
        // AlphaBlendY puts the weight in the result's alpha, so the modulated alpha is stored
        // without a separate step. With a texture alpha of 200 and ka = 128 it is 25728 * 257 >>
        // 16 = 100.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i * 4), AlphaBlendY(s, d, _mm256_shuffle_epi8(a, spread)));
    }
    // The last one to seven pixels take the plain two-step way, modulate then blend, with the full
    // colour. The buffer has room for eight.
    if (i < n) {
        const uint8_t colour[4] = {255, 255, 255, ka};
        uint8_t tail[8 * 4];
        ModulateSSE2(tail, src + i * 4, colour, n - i);
        FixedSSE2<1>(dst + i * 4, tail, n - i);
    }
}

// Modulates the source by the colour and alpha-blends it in one pass, without storing the
// modulated pixels in between.
__attribute__((target("avx2"))) void BlendTintedAVX2(uint8_t* dst, const uint8_t* src, const uint8_t colour[4],
                                                     int32_t n) {
    // The AND of three bytes is 255 only if each of them is 255, so one comparison tests the whole
    // colour.
    if ((colour[0] & colour[1] & colour[2]) == 255) {
        BlendAlphaTintedAVX2(dst, src, colour[3], n);
        return;
    }
    const __m256i zero = _mm256_setzero_si256();
    const __m256i alphaBytes = _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u));
    const __m256i k = ColourLanesY(colour);
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i raw = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i * 4));
        const __m256i sl = ModulateLowY(raw, k), sh = ModulateHighY(raw, k);
        // The packed form serves the alpha tests, the opaque store and the final alpha bytes; the
        // blend itself uses the 16-bit lanes.
        const __m256i s = _mm256_packus_epi16(sl, sh);
        const int mask = _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_and_si256(s, alphaBytes), alphaBytes));
        // The test is on the alpha after modulation. It is 255 only where both the texture's and
        // the colour's are, as 254 * 255 / 255 is still 254.
        if (mask == -1) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i * 4), s);
            continue;
        }
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i * 4));
        // Small products round to 0 and count as clear too: alphas of 10 and 12 give 120 / 255,
        // which is 0.
        if (_mm256_testz_si256(s, alphaBytes)) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i * 4), _mm256_andnot_si256(alphaBytes, d));
            continue;
        }
        const __m256i lo = Fixed16y<1>(sl, _mm256_unpacklo_epi8(d, zero));
        const __m256i hi = Fixed16y<1>(sh, _mm256_unpackhi_epi8(d, zero));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i * 4),
                            _mm256_blendv_epi8(_mm256_packus_epi16(lo, hi), s, alphaBytes));
    }
    if (i < n) {
        uint8_t tail[8 * 4];
        ModulateSSE2(tail, src + i * 4, colour, n - i);
        FixedSSE2<1>(dst + i * 4, tail, n - i);
    }
}
#endif

}  // namespace

// AVX2 does both steps in one loop. The other levels modulate a piece into a small buffer and
// blend that with mode 1, which gives the same bytes.
void BlendTintedSpan(SimdLevel level, uint8_t* dst, const uint8_t* src, const uint8_t colour[4], int32_t n) {
    level = ClampSimdLevel(level);
#ifdef TAMSEL_DEVICE_X86
    if (level == SimdLevel::AVX2) {
        BlendTintedAVX2(dst, src, colour, n);
        return;
    }
#endif
    const BlendSpanFunc blend = GetFixedBlendSpan(1, level);
    uint8_t part[64 * 4];
    // Pieces of 64 pixels keep the buffer on the stack; n = 150 runs as 64, 64 and 22. An n of 0
    // or less does nothing.
    for (int32_t done = 0; done < n; done += 64) {
        const int32_t m = n - done < 64 ? n - done : 64;
        ModulateSpan(level, part, src + done * 4, colour, m);
        blend(dst + done * 4, part, m);
    }
}

namespace {

// What BlendOverSpan does, as its words say: `under` copied first, then blended over.
void BlendOverCopied(SimdLevel level, uint8_t* dst, const uint8_t* src, const uint8_t* under, int32_t n) {
    // Stops a negative count before the cast to size_t. It also covers the call from BlendOverAVX2
    // when no pixels are left.
    if (n <= 0) return;
    // This overwrites dst before src is read, so src must not share memory with dst; memcpy also
    // requires that dst and under do not overlap.
    std::memcpy(dst, under, static_cast<size_t>(n) * 4);
    GetFixedBlendSpan(1, level)(dst, src, n);
}

#ifdef TAMSEL_DEVICE_X86
// FixedAVX2<1> with the destination read from `under`: opaque blocks leave it unread.
__attribute__((target("avx2"))) void BlendOverAVX2(uint8_t* dst, const uint8_t* src, const uint8_t* under, int32_t n) {
    const __m256i alphaBytes = _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u));
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i * 4));
        const int mask = _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_and_si256(s, alphaBytes), alphaBytes));
        // Opaque pixels hide what lies under them, so they go straight to dst.
        if (mask == -1) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i * 4), s);
            continue;
        }
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(under + i * 4));
        __m256i out;
        // Clear pixels show `under`, but with alpha 0, because the alpha stored is the source's
        // here as well. The block must still be written, since dst does not yet hold these
        // colours.
        if (_mm256_testz_si256(s, alphaBytes))
            out = _mm256_andnot_si256(alphaBytes, d);
        else
            out = _mm256_blendv_epi8(AlphaBlendY(s, d, AlphaBytesY(s)), s, alphaBytes);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i * 4), out);
    }
    BlendOverCopied(SimdLevel::SSE2, dst + i * 4, src + i * 4, under + i * 4, n - i);
}
#endif

}  // namespace

// Writes src blended over `under` into dst. The AVX2 loop reads `under` only where it shows
// through; the other levels copy all of it first.
void BlendOverSpan(SimdLevel level, uint8_t* dst, const uint8_t* src, const uint8_t* under, int32_t n) {
    level = ClampSimdLevel(level);
#ifdef TAMSEL_DEVICE_X86
    if (level == SimdLevel::AVX2) {
        BlendOverAVX2(dst, src, under, n);
        return;
    }
#endif
    BlendOverCopied(level, dst, src, under, n);
}

// Gives the loop itself, so a caller working through many rows settles the level once instead of
// at every OpaqueSpan call.
OpaqueSpanFunc GetOpaqueSpan(SimdLevel level) {
#ifdef TAMSEL_DEVICE_X86
    if (ClampSimdLevel(level) == SimdLevel::AVX2) return OpaqueAVX2;
#endif
    (void)level;
    return OpaqueScalar;
}

// Like GetOpaqueSpan, for the tinted blend. The returned type has no place for a level, so the
// lower levels get lambdas with the level written in; having no captures, they convert to plain
// function pointers.
BlendTintedSpanFunc GetBlendTintedSpan(SimdLevel level) {
    switch (ClampSimdLevel(level)) {
#ifdef TAMSEL_DEVICE_X86
    case SimdLevel::AVX2: return BlendTintedAVX2;
#endif
    case SimdLevel::SSE2:
        return [](uint8_t* dst, const uint8_t* src, const uint8_t colour[4], int32_t n) {
            BlendTintedSpan(SimdLevel::SSE2, dst, src, colour, n);
        };
    default:
        return [](uint8_t* dst, const uint8_t* src, const uint8_t colour[4], int32_t n) {
            BlendTintedSpan(SimdLevel::Scalar, dst, src, colour, n);
        };
    }
}

// The same scheme as GetBlendTintedSpan. The lambdas call BlendOverCopied directly, since the
// level has been clamped by then.
BlendOverSpanFunc GetBlendOverSpan(SimdLevel level) {
    switch (ClampSimdLevel(level)) {
#ifdef TAMSEL_DEVICE_X86
    case SimdLevel::AVX2: return BlendOverAVX2;
#endif
    case SimdLevel::SSE2:
        return [](uint8_t* dst, const uint8_t* src, const uint8_t* under, int32_t n) {
            BlendOverCopied(SimdLevel::SSE2, dst, src, under, n);
        };
    default:
        return [](uint8_t* dst, const uint8_t* src, const uint8_t* under, int32_t n) {
            BlendOverCopied(SimdLevel::Scalar, dst, src, under, n);
        };
    }
}

namespace {

// Samples along a line through the texture. Coordinates are 16.16 fixed point: the bits from 16 up
// are the texel, and bits 8 to 15 the weight of its neighbour. Nothing is clamped or wrapped, so u
// and v must stay non-negative, and the texel to the right and the row below must be readable even
// where their weight is 0.
void BilinearScalar(uint8_t* out, const uint8_t* texels, size_t pitch, int64_t u, int64_t du, int64_t v, int64_t dv,
                    int32_t n) {
    for (int32_t i = 0; i < n; ++i, u += du, v += dv, out += 4) {
        const uint8_t* p = texels + static_cast<size_t>(v >> 16) * pitch + static_cast<size_t>(u >> 16) * 4;
        const uint8_t* q = p + pitch;
        // For u = 0x28000, which is 2.5, the texel is 2 and wx is 128. The lowest 8 bits of the
        // fraction are dropped.
        const auto wx = static_cast<uint32_t>((u >> 8) & 255), wy = static_cast<uint32_t>((v >> 8) & 255);
        for (int c = 0; c < 4; ++c) {
            const uint32_t top = p[c] * (256 - wx) + p[4 + c] * wx;
            const uint32_t bottom = q[c] * (256 - wx) + q[4 + c] * wx;
            // Each pass weighs by 256 in total, so the shift is 16, and 32768 rounds it. Texels
            // 100 and 200 with wx = 128 give top = 38400; with wy = 0 that is (9830400 + 32768) >>
            // 16 = 150. The largest result is 255.
            out[c] = static_cast<uint8_t>((top * (256 - wy) + bottom * wy + 32768) >> 16);
        }
    }
}

#ifdef TAMSEL_DEVICE_X86
// Texels x and x + 1 of two pixels a and b as 16-bit lanes: left = (a.x, b.x), right = (a.x + 1,
// b.x + 1), and the horizontal pass left (256 - w) + right w, which stays below 2^16.
inline __m128i HorizontalPair(const uint8_t* a, const uint8_t* b, __m128i wRight, __m128i wLeft) {
    const __m128i zero = _mm_setzero_si128();
    __m128i t = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a)),
                                   _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b)));
    // The loads give a.x, a.x + 1, b.x, b.x + 1; swapping the middle two dwords puts both left
    // texels in the low half and both right ones in the high half.
    t = _mm_shuffle_epi32(t, _MM_SHUFFLE(3, 1, 2, 0));
    // The two weights add up to 256, so a lane is at most 255 * 256 = 65280. It fits only as an
    // unsigned value, which is why VerticalPair uses the unsigned high multiply.
    return _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(t, zero), wLeft),
                         _mm_mullo_epi16(_mm_unpackhi_epi8(t, zero), wRight));
}

// Four lanes of a pixel's weight w, then four of the next pixel's.
inline __m128i PairWeights(uint32_t a, uint32_t b) {
    return _mm_unpacklo_epi64(_mm_set1_epi16(static_cast<int16_t>(a)), _mm_set1_epi16(static_cast<int16_t>(b)));
}

// The vertical pass of two pixels: rows weighted 256 - wb and wb, rounded; needs 32 bits, so the
// products' low and high halves are interleaved. Returns the eight 16-bit channels.
inline __m128i VerticalPair(__m128i top, __m128i bottom, __m128i wb) {
    const __m128i k32768 = _mm_set1_epi32(32768);
    const __m128i wt = _mm_sub_epi16(_mm_set1_epi16(256), wb);
    // The low and high 16 bits of each 32-bit product, interleaved below into whole dwords. The
    // weight wt may be 256 itself, which still fits its lane.
    const __m128i tl = _mm_mullo_epi16(top, wt), th = _mm_mulhi_epu16(top, wt);
    const __m128i bl = _mm_mullo_epi16(bottom, wb), bh = _mm_mulhi_epu16(bottom, wb);
    __m128i ra = _mm_add_epi32(_mm_unpacklo_epi16(tl, th), _mm_unpacklo_epi16(bl, bh));
    __m128i rb = _mm_add_epi32(_mm_unpackhi_epi16(tl, th), _mm_unpackhi_epi16(bl, bh));
    ra = _mm_srli_epi32(_mm_add_epi32(ra, k32768), 16);
    rb = _mm_srli_epi32(_mm_add_epi32(rb, k32768), 16);
    // After the shift the values are at most 255, so the signed pack does not saturate and the
    // channels stay in order.
    return _mm_packs_epi32(ra, rb);
}

// Two pixels a step, with BilinearScalar's results. u, v and out move along with i, so the tail
// call passes them as they stand.
void BilinearSSE2(uint8_t* out, const uint8_t* texels, size_t pitch, int64_t u, int64_t du, int64_t v, int64_t dv,
                  int32_t n) {
    const __m128i k256 = _mm_set1_epi16(256);
    int32_t i = 0;
    // If v does not move and its weight is 0 at the start, it is 0 for the whole span and the
    // lower row adds nothing. That row must be readable all the same: an odd last pixel goes to
    // BilinearScalar, which loads it.
    if (dv == 0 && ((v >> 8) & 255) == 0) {
        // One texel row (wy = 0): the vertical pass is (top * 256 + 32768) >> 16 = (top + 128) >> 8.
        const uint8_t* row = texels + static_cast<size_t>(v >> 16) * pitch;
        const __m128i k128 = _mm_set1_epi16(128);
        for (; i + 2 <= n; i += 2, u += 2 * du, out += 8) {
            const int64_t ub = u + du;
            const __m128i wr =
                PairWeights(static_cast<uint32_t>((u >> 8) & 255), static_cast<uint32_t>((ub >> 8) & 255));
            const __m128i top = HorizontalPair(row + static_cast<size_t>(u >> 16) * 4,
                                               row + static_cast<size_t>(ub >> 16) * 4, wr, _mm_sub_epi16(k256, wr));
            // The largest top, 65280, plus 128 is 65408 and does not wrap in 16 bits.
            const __m128i r = _mm_srli_epi16(_mm_add_epi16(top, k128), 8);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(r, r));
        }
    } else {
        for (; i + 2 <= n; i += 2, u += 2 * du, v += 2 * dv, out += 8) {
            const int64_t ub = u + du, vb = v + dv;
            const uint8_t* a = texels + static_cast<size_t>(v >> 16) * pitch + static_cast<size_t>(u >> 16) * 4;
            const uint8_t* b = texels + static_cast<size_t>(vb >> 16) * pitch + static_cast<size_t>(ub >> 16) * 4;
            const __m128i wr =
                PairWeights(static_cast<uint32_t>((u >> 8) & 255), static_cast<uint32_t>((ub >> 8) & 255));
            const __m128i wl = _mm_sub_epi16(k256, wr);
            const __m128i top = HorizontalPair(a, b, wr, wl);
            const __m128i bottom = HorizontalPair(a + pitch, b + pitch, wr, wl);
            const __m128i wb =
                PairWeights(static_cast<uint32_t>((v >> 8) & 255), static_cast<uint32_t>((vb >> 8) & 255));
            const __m128i r = VerticalPair(top, bottom, wb);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(r, r));
        }
    }
    if (i < n) BilinearScalar(out, texels, pitch, u, du, v, dv, n - i);
}

// Texels x and x + 1 of four pixels (a and b in the low 128-bit lane, c and d in the high one).
__attribute__((target("avx2"))) inline __m256i Texels4(const uint8_t* a, const uint8_t* b, const uint8_t* c,
                                                       const uint8_t* d) {
    const __m128i ab = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a)),
                                          _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b)));
    const __m128i cd = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(c)),
                                          _mm_loadl_epi64(reinterpret_cast<const __m128i*>(d)));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(ab), cd, 1);
}

// The horizontal pass of four pixels in 16-bit lanes (see HorizontalPair).
__attribute__((target("avx2"))) inline __m256i Horizontal4(__m256i t, __m256i wRight, __m256i wLeft) {
    const __m256i zero = _mm256_setzero_si256();
    // The shuffle works within each 128-bit lane, so each half is rearranged just as in
    // HorizontalPair.
    t = _mm256_shuffle_epi32(t, _MM_SHUFFLE(3, 1, 2, 0));
    return _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(t, zero), wLeft),
                            _mm256_mullo_epi16(_mm256_unpackhi_epi8(t, zero), wRight));
}

// The vertical pass of four pixels (see VerticalPair).
__attribute__((target("avx2"))) inline __m256i Vertical4(__m256i top, __m256i bottom, __m256i wb) {
    const __m256i k32768 = _mm256_set1_epi32(32768);
    const __m256i wt = _mm256_sub_epi16(_mm256_set1_epi16(256), wb);
    const __m256i tl = _mm256_mullo_epi16(top, wt), th = _mm256_mulhi_epu16(top, wt);
    const __m256i bl = _mm256_mullo_epi16(bottom, wb), bh = _mm256_mulhi_epu16(bottom, wb);
    __m256i ra = _mm256_add_epi32(_mm256_unpacklo_epi16(tl, th), _mm256_unpacklo_epi16(bl, bh));
    __m256i rb = _mm256_add_epi32(_mm256_unpackhi_epi16(tl, th), _mm256_unpackhi_epi16(bl, bh));
    ra = _mm256_srli_epi32(_mm256_add_epi32(ra, k32768), 16);
    rb = _mm256_srli_epi32(_mm256_add_epi32(rb, k32768), 16);
    return _mm256_packs_epi32(ra, rb);
}

// Four pixels of 16-bit results (two per 128-bit lane) as 16 bytes.
__attribute__((target("avx2"))) inline void Store4(uint8_t* out, __m256i r) {
    // The pack leaves two finished pixels in the low quadword of each 128-bit lane and repeats
    // them in the high one. The permute brings quadwords 0 and 2 together at the bottom, where the
    // store takes them.
    r = _mm256_permute4x64_epi64(_mm256_packus_epi16(r, r), _MM_SHUFFLE(3, 1, 2, 0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(r));
}

// Four pixels a step. Each coordinate is kept twice: in vectors, from which the weights are cut,
// and in plain integers, from which the addresses are made. Both must advance by the same four
// steps or the weights would belong to other texels.
__attribute__((target("avx2"))) void BilinearAVX2(uint8_t* out, const uint8_t* texels, size_t pitch, int64_t u,
                                                  int64_t du, int64_t v, int64_t dv, int32_t n) {
    const __m256i k256 = _mm256_set1_epi16(256);
    // The coordinates of four pixels in 64-bit lanes; a weight is byte 1 of its lane, spread over the
    // four 16-bit lanes of that pixel's channels.
    const __m256i spread = _mm256_setr_epi8(1, -1, 1, -1, 1, -1, 1, -1, 9, -1, 9, -1, 9, -1, 9, -1, 1, -1, 1, -1, 1, -1,
                                            1, -1, 9, -1, 9, -1, 9, -1, 9, -1);
    __m256i us = _mm256_setr_epi64x(u, u + du, u + 2 * du, u + 3 * du);
    __m256i vs = _mm256_setr_epi64x(v, v + dv, v + 2 * dv, v + 3 * dv);
    const __m256i uStep = _mm256_set1_epi64x(4 * du), vStep = _mm256_set1_epi64x(4 * dv);
    int32_t i = 0;
    // The single-row case of BilinearSSE2, under the same condition.
    if (dv == 0 && ((v >> 8) & 255) == 0) {
        const uint8_t* row = texels + static_cast<size_t>(v >> 16) * pitch;
        const __m256i k128 = _mm256_set1_epi16(128);
        for (; i + 4 <= n; i += 4, u += 4 * du, us = _mm256_add_epi64(us, uStep), out += 16) {
            // Byte 1 of a 64-bit lane is (u >> 8) & 255. An index of -1 in `spread` writes a zero
            // byte, which widens each weight to 16 bits.
            const __m256i wr = _mm256_shuffle_epi8(us, spread);
            const __m256i top = Horizontal4(
                Texels4(row + static_cast<size_t>(u >> 16) * 4, row + static_cast<size_t>((u + du) >> 16) * 4,
                        row + static_cast<size_t>((u + 2 * du) >> 16) * 4,
                        row + static_cast<size_t>((u + 3 * du) >> 16) * 4),
                wr, _mm256_sub_epi16(k256, wr));
            Store4(out, _mm256_srli_epi16(_mm256_add_epi16(top, k128), 8));
        }
    } else {
        for (; i + 4 <= n; i += 4, u += 4 * du, v += 4 * dv, us = _mm256_add_epi64(us, uStep),
                                                             vs = _mm256_add_epi64(vs, vStep), out += 16) {
            const uint8_t* p[4];
            // The four pixels may lie in four different rows, so each gets its own address.
            for (int32_t k = 0; k < 4; ++k)
                p[k] = texels + static_cast<size_t>((v + k * dv) >> 16) * pitch +
                       static_cast<size_t>((u + k * du) >> 16) * 4;
            const __m256i wr = _mm256_shuffle_epi8(us, spread), wl = _mm256_sub_epi16(k256, wr);
            const __m256i top = Horizontal4(Texels4(p[0], p[1], p[2], p[3]), wr, wl);
            const __m256i bottom = Horizontal4(Texels4(p[0] + pitch, p[1] + pitch, p[2] + pitch, p[3] + pitch), wr, wl);
            Store4(out, Vertical4(top, bottom, _mm256_shuffle_epi8(vs, spread)));
        }
    }
    // The up to three pixels left go on from the advanced u and v, first as a pair if there are
    // two.
    if (i < n) BilinearSSE2(out, texels, pitch, u, du, v, dv, n - i);
}

// Bilinear sampling at positions listed one by one instead of evenly spaced. Weights differ freely
// from pixel to pixel, so there is no shortcut for a single row.
void BilinearPointsSSE2(uint8_t* out, const uint8_t* texels, size_t pitch, const int32_t* u, const int32_t* v,
                        int32_t n) {
    const __m128i k256 = _mm_set1_epi16(256);
    int32_t i = 0;
    for (; i + 2 <= n; i += 2, out += 8) {
        const uint8_t* a = texels + static_cast<size_t>(v[i] >> 16) * pitch + static_cast<size_t>(u[i] >> 16) * 4;
        const uint8_t* b =
            texels + static_cast<size_t>(v[i + 1] >> 16) * pitch + static_cast<size_t>(u[i + 1] >> 16) * 4;
        const __m128i wr =
            PairWeights(static_cast<uint32_t>((u[i] >> 8) & 255), static_cast<uint32_t>((u[i + 1] >> 8) & 255));
        const __m128i wl = _mm_sub_epi16(k256, wr);
        const __m128i top = HorizontalPair(a, b, wr, wl);
        const __m128i bottom = HorizontalPair(a + pitch, b + pitch, wr, wl);
        const __m128i wb =
            PairWeights(static_cast<uint32_t>((v[i] >> 8) & 255), static_cast<uint32_t>((v[i + 1] >> 8) & 255));
        const __m128i r = VerticalPair(top, bottom, wb);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(r, r));
    }
    // At most one pixel is left, so the steps can be 0.
    if (i < n) BilinearScalar(out, texels, pitch, u[i], 0, v[i], 0, 1);
}

__attribute__((target("avx2"))) void BilinearPointsAVX2(uint8_t* out, const uint8_t* texels, size_t pitch,
                                                        const int32_t* u, const int32_t* v, int32_t n) {
    const __m256i k256 = _mm256_set1_epi16(256);
    // Four pixels' coordinates in 32-bit lanes, widened to 64-bit lanes; a weight is byte 1 of its
    // lane, spread over the four 16-bit lanes of that pixel's channels (as in BilinearAVX2).
    const __m256i spread = _mm256_setr_epi8(1, -1, 1, -1, 1, -1, 1, -1, 9, -1, 9, -1, 9, -1, 9, -1, 1, -1, 1, -1, 1, -1,
                                            1, -1, 9, -1, 9, -1, 9, -1, 9, -1);
    int32_t i = 0;
    for (; i + 4 <= n; i += 4, out += 16) {
        // Widened with zeros to give the 64-bit lanes that `spread` expects; only byte 1 of each
        // lane is used.
        const __m256i us = _mm256_cvtepu32_epi64(_mm_loadu_si128(reinterpret_cast<const __m128i*>(u + i)));
        const __m256i vs = _mm256_cvtepu32_epi64(_mm_loadu_si128(reinterpret_cast<const __m128i*>(v + i)));
        const uint8_t* p[4];
        for (int32_t k = 0; k < 4; ++k)
            p[k] = texels + static_cast<size_t>(v[i + k] >> 16) * pitch + static_cast<size_t>(u[i + k] >> 16) * 4;
        const __m256i wr = _mm256_shuffle_epi8(us, spread), wl = _mm256_sub_epi16(k256, wr);
        const __m256i top = Horizontal4(Texels4(p[0], p[1], p[2], p[3]), wr, wl);
        const __m256i bottom = Horizontal4(Texels4(p[0] + pitch, p[1] + pitch, p[2] + pitch, p[3] + pitch), wr, wl);
        Store4(out, Vertical4(top, bottom, _mm256_shuffle_epi8(vs, spread)));
    }
    // The coordinate arrays are not advanced in the loop, unlike out, so i is added to them here.
    if (i < n) BilinearPointsSSE2(out, texels, pitch, u + i, v + i, n - i);
}
#endif

}  // namespace

// The coordinates are 16.16 in 32 bits, so texel numbers reach at most 32767. The reads to the
// right and below are the same as in BilinearScalar, with the same demands on the texture.
void BilinearPoints(SimdLevel level, uint8_t* out, const uint8_t* texels, size_t pitch, const int32_t* u,
                    const int32_t* v, int32_t n) {
#ifdef TAMSEL_DEVICE_X86
    level = ClampSimdLevel(level);
    if (level == SimdLevel::AVX2) {
        BilinearPointsAVX2(out, texels, pitch, u, v, n);
        return;
    }
    if (level == SimdLevel::SSE2) {
        BilinearPointsSSE2(out, texels, pitch, u, v, n);
        return;
    }
#endif
    // A span of one pixel for each point, with steps of 0, reuses the scalar formula.
    for (int32_t i = 0; i < n; ++i) BilinearScalar(out + i * 4, texels, pitch, u[i], 0, v[i], 0, 1);
}

// Samples n pixels from (u0, v0) on, moving by (du, dv) each. The coordinates are 64-bit here, so
// the integer part of a long walk has more room than in BilinearPoints.
void BilinearSpan(SimdLevel level, uint8_t* out, const uint8_t* texels, size_t pitch, int64_t u0, int64_t du,
                  int64_t v0, int64_t dv, int32_t n) {
#ifdef TAMSEL_DEVICE_X86
    level = ClampSimdLevel(level);
    if (level == SimdLevel::AVX2) {
        BilinearAVX2(out, texels, pitch, u0, du, v0, dv, n);
        return;
    }
    if (level == SimdLevel::SSE2) {
        BilinearSSE2(out, texels, pitch, u0, du, v0, dv, n);
        return;
    }
#endif
    BilinearScalar(out, texels, pitch, u0, du, v0, dv, n);
}

}  // namespace kernel
}  // namespace graphdevice
