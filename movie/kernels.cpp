/*
 * Builds, for each level of vector instructions, a table of function pointers that add motion
 * predictions to 8 x 8 blocks, invert the DCT and pack sample rows into 32-bit words. The scalar
 * functions define the results. The SSE2 and AVX2 functions repeat the same steps on several
 * samples at once, so a change to rounding or wrapping in one level has to be made in all three.
 * Control runs from the process-wide cap through GetSimdLevel and KernelsFor to a table, and
 * callers then call through its pointers. Block samples stay unclamped 16-bit values until the row
 * packers limit them.
 */
#include "movie/kernels.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Compile-time gate: without it the SSE2 and AVX2 namespaces vanish and KernelsFor has only the
// scalar table to return.
#define OVEK_X86 1
#endif

namespace ovek {

namespace {

// The cap set by SetSimdLevel; -1 means that none was set. Relaxed access is enough because the
// number stands alone and guards no other data.
std::atomic<int32_t> g_simdLimit{-1};

// ---- scalar: the oracle ------------------------------------------------------------------------
// 32-bit arithmetic that wraps as the machine's does, without the undefined behaviour of signed
// overflow.
inline int32_t Add(int32_t a, int32_t b) {
    // Unsigned addition is defined modulo 2^32, so the result matches what the packed 32-bit
    // additions give on overflow.
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t Sub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t Mul(int32_t k, int32_t a) {
    // The low 32 bits of a product are the same for signed and unsigned factors, which is what
    // lets the unsigned multiply in sse2::MulK agree with this.
    return static_cast<int32_t>(static_cast<uint32_t>(k) * static_cast<uint32_t>(a));
}
// (v + 128) / 256, truncating and flooring.
inline int32_t M(int32_t v) { return Add(v, 128) / 256; }
// Differs from M only for negative sums that are not multiples of 256: for v = -362 the sum is
// -234, which M turns into 0 and F into -1.
inline int32_t F(int32_t v) { return Add(v, 128) >> 8; }

// The one-dimensional transform over x[0], x[step], ..., x[7 * step], in place.
template <bool Floor>
inline void Transform(int32_t* x, int32_t step) {
    // All eight inputs are copied out before the first store, since the outputs overwrite the same
    // places.
    const int32_t x0 = x[0], x1 = x[step], x2 = x[2 * step], x3 = x[3 * step];
    const int32_t x4 = x[4 * step], x5 = x[5 * step], x6 = x[6 * step], x7 = x[7 * step];
    const int32_t s04 = Add(x0, x4), d04 = Sub(x0, x4), s26 = Add(x2, x6);
    // The constants are scaled by 256 and M takes the scale off again, so 362 multiplies by about
    // 1.414. Rounding happens at each such product, so regrouping the terms algebraically would
    // change the low bits.
    const int32_t t = Sub(M(Mul(362, Sub(x2, x6))), s26);
    const int32_t e0 = Add(s04, s26), e3 = Sub(s04, s26), e1 = Add(d04, t), e2 = Sub(d04, t);
    const int32_t s17 = Add(x1, x7), d17 = Sub(x1, x7), s35 = Add(x3, x5), d53 = Sub(x5, x3);
    const int32_t o7 = Add(s17, s35);
    const int32_t o6 = Sub(M(Sub(Mul(473, d17), Mul(196, d53))), o7);
    const int32_t r = Mul(362, Sub(s17, s35));
    // The one place where the two passes differ. With s17 - s35 = -1, r is -362 and o5 starts from
    // -1 in the flooring pass but from 0 in the truncating one. The later o4 is derived from o5
    // and inherits the difference.
    const int32_t o5 = Sub(Floor ? F(r) : M(r), o6);
    const int32_t o4 = Sub(o5, M(Add(Mul(196, d17), Mul(473, d53))));
    x[0] = Add(e0, o7);
    x[7 * step] = Sub(e0, o7);
    x[step] = Add(e1, o6);
    x[6 * step] = Sub(e1, o6);
    x[2 * step] = Add(e2, o5);
    x[5 * step] = Sub(e2, o5);
    x[3 * step] = Sub(e3, o4);
    x[4 * step] = Add(e3, o4);
}

// The scalar level: the reference arithmetic, passing over columns that the transform leaves as
// they are (all zero, or only the first coefficient: every output is that coefficient) and rows
// that are all zero (every sample 0).
void InverseDCTScalar(int32_t* c, int16_t* block) {
    for (int32_t col = 0; col < 8; ++col) {
        int32_t* x = c + col;
        // With these seven zero, every product is zero, and both M(0) and F(0) are 128 / 256 = 0,
        // so e0 to e3 all equal x[0]. Copying it down is therefore exact, not an approximation.
        if ((x[8] | x[16] | x[24] | x[32] | x[40] | x[48] | x[56]) == 0) {
            for (int32_t r = 1; r < 8; ++r) x[8 * r] = x[0];
            continue;
        }
        Transform<true>(x, 8);
    }
    // The row pass mixes all eight columns, so it can start only after the last column is
    // finished.
    for (int32_t row = 0; row < 8; ++row) {
        int32_t* x = c + row * 8;
        Transform<false>(x, 1);
        // Removes the remaining scale of 256 and keeps the low 16 bits: 1000 becomes 1128 / 256 =
        // 4, and -1000 becomes -872 / 256 = -3.
        for (int32_t k = 0; k < 8; ++k) block[row * 8 + k] = static_cast<int16_t>(M(x[k]));
    }
}

// One prediction sample. The int16 values are promoted to int, so four of them plus 2 cannot
// overflow. Division truncates toward zero: for -4 and 0 the average is -3 / 2 = -1, where a plain
// right shift would give -2. Over a block, cases 1 and 3 read a ninth column and cases 2 and 3 a
// ninth row, which must be readable in the reference.
template <int H>
inline int32_t Predict(const int16_t* r, int32_t s) {
    if constexpr (H == 0) return r[0];
    if constexpr (H == 1) return (r[0] + r[1] + 1) / 2;
    if constexpr (H == 2) return (r[0] + r[s] + 1) / 2;
    if constexpr (H == 3) return (r[0] + r[1] + r[s] + r[s + 1] + 2) / 4;
}

void CopyBlock(int16_t* d, const int16_t* r, int32_t s) {
    // 16 bytes are the 8 samples of one row. memcpy requires that source and destination do not
    // overlap.
    for (int32_t y = 0; y < 8; ++y) std::memcpy(d + y * s, r + y * s, 16);
}

// Writes while it is still reading the reference, whereas the vector versions compute the whole
// prediction first. The levels agree only if the destination block does not overlap the reference
// window.
template <int H>
void AddScalar(int16_t* d, const int16_t* r, int32_t s) {
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x) {
            int16_t& v = d[y * s + x];
            // The sum is cut to its low 16 bits, without clamping to a picture range; the vector
            // versions use wrapping additions to match.
            v = static_cast<int16_t>(v + Predict<H>(r + y * s + x, s));
        }
}

// Both predictions are rounded on their own before they are averaged, so the order of roundings
// matters. With pf = 5 and pb = 8 the block gains 14 / 2 = 7; with -4 and 0 it gains -3 / 2 = -1.
template <int HF, int HB>
void BidirectionalScalar(int16_t* d, const int16_t* f, const int16_t* b, int32_t s) {
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x) {
            const int32_t i = y * s + x;
            const int32_t pf = Predict<HF>(f + i, s), pb = Predict<HB>(b + i, s);
            d[i] = static_cast<int16_t>(d[i] + (pf + pb + 1) / 2);
        }
}

// Clamping comes before the conversion to unsigned; a negative sample would otherwise set high
// bits and spill into the other channels of the packed word.
inline uint32_t ClampY(int16_t v) { return static_cast<uint32_t>(v < 16 ? 16 : (v > 235 ? 235 : v)); }
inline uint32_t ClampC(int16_t v) { return static_cast<uint32_t>(v < 16 ? 16 : (v > 240 ? 240 : v)); }

void PackRowScalar(uint32_t* out, const int16_t* y, const int16_t* cb, const int16_t* cr, int32_t n) {
    // Shifts bind tighter than the ORs. Y 100, Cb 128 and Cr 300 clamp to 0x64, 0x80 and 0xF0 and
    // give 0xFFF08064.
    for (int32_t i = 0; i < n; ++i) out[i] = ClampY(y[i]) | ClampC(cb[i]) << 8 | ClampC(cr[i]) << 16 | 0xFF000000u;
}

void PackLumaRowScalar(uint32_t* out, const int16_t* y, int32_t n) {
    for (int32_t i = 0; i < n; ++i) out[i] = ClampY(y[i]) | 0xFF000000u;
}

#ifdef OVEK_X86
// ---- SSE2 --------------------------------------------------------------------------------------
namespace sse2 {

// Unaligned access is needed because a displaced reference block, or its right neighbour at p + 1,
// can start at any sample.
inline __m128i Load(const int16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store(int16_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// (a + b + 1) / 2 truncating, in 16-bit lanes although the sum needs 17 bits: the floor through
// the unsigned average of biased values, then one up where the sum is negative and odd.
inline __m128i Average(__m128i a, __m128i b) {
    // Flipping the top bit adds 32768 to each value, so signed order becomes unsigned order and
    // the averaging instruction, which keeps the 17th bit internally, can be used.
    const __m128i bias = _mm_set1_epi16(-32768);
    const __m128i f = _mm_xor_si128(_mm_avg_epu16(_mm_xor_si128(a, bias), _mm_xor_si128(b, bias)), bias);
    // When a and b have the same parity, a + b + 1 is odd and the floor dropped a half; a negative
    // result then needs one added to truncate toward zero. For -4 and 0 the floor is -2 and the
    // correction makes it -1.
    const __m128i up = _mm_and_si128(_mm_srai_epi16(f, 15), _mm_andnot_si128(_mm_xor_si128(a, b), _mm_set1_epi16(1)));
    return _mm_add_epi16(f, up);
}
// Pairing each word with itself puts the sample in the upper half of a 32-bit lane, and the
// arithmetic shift brings it down with its sign.
inline __m128i WidenLo(__m128i v) { return _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16); }
inline __m128i WidenHi(__m128i v) { return _mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16); }
// s / 4 truncating.
inline __m128i Quarter(__m128i s) {
    // Negative lanes get 3 added before the shift, made from the sign mask shifted right by 30.
    // For s = -5 this gives -2 >> 2 = -1, as -5 / 4 does; the bare shift would give -2.
    return _mm_srai_epi32(_mm_add_epi32(s, _mm_srli_epi32(_mm_srai_epi32(s, 31), 30)), 2);
}

// The 8 prediction samples of the row at p.
template <int H>
inline __m128i Row(const int16_t* p, int32_t s) {
    if constexpr (H == 0) return Load(p);
    if constexpr (H == 1) return Average(Load(p), Load(p + 1));
    if constexpr (H == 2) return Average(Load(p), Load(p + s));
    if constexpr (H == 3) {
        const __m128i a = Load(p), b = Load(p + 1), c = Load(p + s), d = Load(p + s + 1);
        const __m128i two = _mm_set1_epi32(2);
        const __m128i lo = _mm_add_epi32(_mm_add_epi32(WidenLo(a), WidenLo(b)),
                                         _mm_add_epi32(_mm_add_epi32(WidenLo(c), WidenLo(d)), two));
        const __m128i hi = _mm_add_epi32(_mm_add_epi32(WidenHi(a), WidenHi(b)),
                                         _mm_add_epi32(_mm_add_epi32(WidenHi(c), WidenHi(d)), two));
        // The pack saturates, but the quarter of four int16 values plus 2 lies in -32767 .. 32767,
        // so no sample is altered here.
        return _mm_packs_epi32(Quarter(lo), Quarter(hi));
    }
}

// The 8 rows of a block's prediction. The four-sample case runs in 16-bit lanes when every sample
// of its 9 x 9 window lies in -8192 .. 8191 (its sums then fit), else in 32-bit lanes.
template <int H>
inline void Predict(const int16_t* p, int32_t s, __m128i* out) {
    if constexpr (H == 3) {
        __m128i h[9];
        // Start values that any sample replaces or equals, so the minimum and maximum cover just
        // the window.
        __m128i low = _mm_set1_epi16(32767), high = _mm_set1_epi16(-32768);
        for (int32_t i = 0; i < 9; ++i) {
            const __m128i a = Load(p + i * s), b = Load(p + i * s + 1);
            low = _mm_min_epi16(low, _mm_min_epi16(a, b));
            high = _mm_max_epi16(high, _mm_max_epi16(a, b));
            // Horizontal pair sums, kept because rows y and y + 1 of the output share one of them.
            // They may wrap for large samples, but then the range test fails and they are not
            // used.
            h[i] = _mm_add_epi16(a, b);
        }
        // The comparisons are strict, hence the bounds one step outside the range. At the limits 4
        // x 8191 + 2 = 32766 and 4 x -8192 + 2 = -32766 still fit in 16 bits, while four samples
        // of 8192 would give 32770 and wrap.
        const __m128i fits =
            _mm_and_si128(_mm_cmpgt_epi16(low, _mm_set1_epi16(-8193)), _mm_cmplt_epi16(high, _mm_set1_epi16(8192)));
        if (_mm_movemask_epi8(fits) == 0xFFFF) {
            for (int32_t y = 0; y < 8; ++y) {
                const __m128i sum = _mm_add_epi16(_mm_add_epi16(h[y], h[y + 1]), _mm_set1_epi16(2));
                // Quarter in 16-bit lanes: the sign mask shifted right by 14 supplies the 3 that
                // negative sums need for truncation.
                out[y] = _mm_srai_epi16(_mm_add_epi16(sum, _mm_srli_epi16(_mm_srai_epi16(sum, 15), 14)), 2);
            }
            return;
        }
    }
    // Reached by the cases 0 to 2, and by case 3 when the window holds samples too large for the
    // short path. Both paths give the same samples, so the choice affects speed only.
    for (int32_t y = 0; y < 8; ++y) out[y] = Row<H>(p + y * s, s);
}

template <int H>
void AddBlock(int16_t* d, const int16_t* r, int32_t s) {
    __m128i p[8];
    Predict<H>(r, s, p);
    // The addition must be the wrapping one: a saturating add would stop at 32767 where the scalar
    // version wraps.
    for (int32_t y = 0; y < 8; ++y) Store(d + y * s, _mm_add_epi16(Load(d + y * s), p[y]));
}

// Averages the two finished predictions instead of summing all reference samples at once, which
// keeps the separate roundings of BidirectionalScalar.
template <int HF, int HB>
void Bidirectional(int16_t* d, const int16_t* f, const int16_t* b, int32_t s) {
    __m128i pf[8], pb[8];
    Predict<HF>(f, s, pf);
    Predict<HB>(b, s, pb);
    for (int32_t y = 0; y < 8; ++y) Store(d + y * s, _mm_add_epi16(Load(d + y * s), Average(pf[y], pb[y])));
}

// Low 32 bits of each lane's product by a constant (SSE2 has no 32-bit multiply).
inline __m128i MulK(__m128i a, int32_t k) {
    const __m128i kk = _mm_set1_epi32(k);
    // The instruction multiplies only lanes 0 and 2, giving 64-bit products; the shift by 32 below
    // moves lanes 1 and 3 into those places for a second multiply.
    const __m128i even = _mm_mul_epu32(a, kk);
    const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), kk);
    // Each shuffle gathers the low halves of its two products, and the interleave puts them back
    // in lane order 0, 1, 2, 3.
    return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                              _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
}
inline __m128i MT(__m128i v) {
    const __m128i t = _mm_add_epi32(v, _mm_set1_epi32(128));
    // The packed form of M. Negative lanes get 255 added, from the sign mask shifted right by 24,
    // so that the shift truncates: v = -362 gives -234 + 255 = 21, then 0.
    return _mm_srai_epi32(_mm_add_epi32(t, _mm_srli_epi32(_mm_srai_epi32(t, 31), 24)), 8);
}
inline __m128i MF(__m128i v) { return _mm_srai_epi32(_mm_add_epi32(v, _mm_set1_epi32(128)), 8); }

// Runs four independent transforms, one for each lane, with x[i] holding input i of all four. The
// operations follow the scalar Transform step by step, so wrapping and rounding fall in the same
// places.
template <bool Floor>
inline void Transform(__m128i* x) {
    const __m128i s04 = _mm_add_epi32(x[0], x[4]), d04 = _mm_sub_epi32(x[0], x[4]), s26 = _mm_add_epi32(x[2], x[6]);
    const __m128i t = _mm_sub_epi32(MT(MulK(_mm_sub_epi32(x[2], x[6]), 362)), s26);
    const __m128i e0 = _mm_add_epi32(s04, s26), e3 = _mm_sub_epi32(s04, s26);
    const __m128i e1 = _mm_add_epi32(d04, t), e2 = _mm_sub_epi32(d04, t);
    const __m128i s17 = _mm_add_epi32(x[1], x[7]), d17 = _mm_sub_epi32(x[1], x[7]);
    const __m128i s35 = _mm_add_epi32(x[3], x[5]), d53 = _mm_sub_epi32(x[5], x[3]);
    const __m128i o7 = _mm_add_epi32(s17, s35);
    const __m128i o6 = _mm_sub_epi32(MT(_mm_sub_epi32(MulK(d17, 473), MulK(d53, 196))), o7);
    const __m128i r = MulK(_mm_sub_epi32(s17, s35), 362);
    const __m128i o5 = _mm_sub_epi32(Floor ? MF(r) : MT(r), o6);
    const __m128i o4 = _mm_sub_epi32(o5, MT(_mm_add_epi32(MulK(d17, 196), MulK(d53, 473))));
    x[0] = _mm_add_epi32(e0, o7);
    x[7] = _mm_sub_epi32(e0, o7);
    x[1] = _mm_add_epi32(e1, o6);
    x[6] = _mm_sub_epi32(e1, o6);
    x[2] = _mm_add_epi32(e2, o5);
    x[5] = _mm_sub_epi32(e2, o5);
    x[3] = _mm_sub_epi32(e3, o4);
    x[4] = _mm_add_epi32(e3, o4);
}

// Transposes a 4 x 4 square of 32-bit values in place: interleaving pairs of rows and then their
// 64-bit halves leaves element j of the four rows in the j-th register.
inline void Transpose4(__m128i& r0, __m128i& r1, __m128i& r2, __m128i& r3) {
    const __m128i t0 = _mm_unpacklo_epi32(r0, r1), t1 = _mm_unpacklo_epi32(r2, r3);
    const __m128i t2 = _mm_unpackhi_epi32(r0, r1), t3 = _mm_unpackhi_epi32(r2, r3);
    r0 = _mm_unpacklo_epi64(t0, t1);
    r1 = _mm_unpackhi_epi64(t0, t1);
    r2 = _mm_unpacklo_epi64(t2, t3);
    r3 = _mm_unpackhi_epi64(t2, t3);
}

// Unlike the scalar versions this leaves c unchanged, so callers must not depend on what c holds
// after a call at any level.
void InverseDCT(int32_t* c, int16_t* block) {
    // m[h][i]: row i, columns 4h .. 4h + 3.
    __m128i m[2][8];
    for (int32_t i = 0; i < 8; ++i)
        for (int32_t h = 0; h < 2; ++h) m[h][i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + i * 8 + h * 4));
    // Lanes are columns here, so these two calls are the column pass with its flooring step.
    Transform<true>(m[0]);
    Transform<true>(m[1]);
    // k[h][j]: column j, rows 4h .. 4h + 3.
    __m128i k[2][8];
    for (int32_t rh = 0; rh < 2; ++rh)
        for (int32_t ch = 0; ch < 2; ++ch) {
            // Transposing each 4 x 4 square and also swapping the two block indices transposes the
            // full 8 x 8. The value at row 1, column 6 sits in lane 2 of m[1][1] and ends in lane
            // 1 of k[0][6].
            __m128i a = m[ch][4 * rh], b = m[ch][4 * rh + 1], cc = m[ch][4 * rh + 2], d = m[ch][4 * rh + 3];
            Transpose4(a, b, cc, d);
            k[rh][4 * ch] = a;
            k[rh][4 * ch + 1] = b;
            k[rh][4 * ch + 2] = cc;
            k[rh][4 * ch + 3] = d;
        }
    // After the transpose a lane is a row of the block, so the same vertical code performs the row
    // pass.
    Transform<false>(k[0]);
    Transform<false>(k[1]);
    // Column j of the block over rows 0 .. 7, each sample's low 16 bits.
    __m128i col[8];
    for (int32_t j = 0; j < 8; ++j) {
        // Shifting up and back sign-extends the low 16 bits, so the saturating pack below changes
        // nothing. A value of 40000 must be stored as -25536, as the scalar cast does; packed
        // directly it would become 32767.
        const __m128i lo = _mm_srai_epi32(_mm_slli_epi32(MT(k[0][j]), 16), 16);
        const __m128i hi = _mm_srai_epi32(_mm_slli_epi32(MT(k[1][j]), 16), 16);
        col[j] = _mm_packs_epi32(lo, hi);
    }
    // The results are held by column, so a transpose of 16-bit samples follows in three
    // interleaving stages of 16, 32 and 64 bits; each b register holds half of two adjacent rows.
    const __m128i a0 = _mm_unpacklo_epi16(col[0], col[1]), a1 = _mm_unpackhi_epi16(col[0], col[1]);
    const __m128i a2 = _mm_unpacklo_epi16(col[2], col[3]), a3 = _mm_unpackhi_epi16(col[2], col[3]);
    const __m128i a4 = _mm_unpacklo_epi16(col[4], col[5]), a5 = _mm_unpackhi_epi16(col[4], col[5]);
    const __m128i a6 = _mm_unpacklo_epi16(col[6], col[7]), a7 = _mm_unpackhi_epi16(col[6], col[7]);
    const __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
    const __m128i b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
    const __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
    const __m128i b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
    Store(block + 0, _mm_unpacklo_epi64(b0, b4));
    Store(block + 8, _mm_unpackhi_epi64(b0, b4));
    Store(block + 16, _mm_unpacklo_epi64(b1, b5));
    Store(block + 24, _mm_unpackhi_epi64(b1, b5));
    Store(block + 32, _mm_unpacklo_epi64(b2, b6));
    Store(block + 40, _mm_unpackhi_epi64(b2, b6));
    Store(block + 48, _mm_unpacklo_epi64(b3, b7));
    Store(block + 56, _mm_unpackhi_epi64(b3, b7));
}

// The comparisons are signed, so negative samples rise to 16 before anything treats the words as
// unsigned bytes.
inline __m128i ClampWords(const int16_t* p, int16_t high) {
    return _mm_min_epi16(_mm_max_epi16(Load(p), _mm_set1_epi16(16)), _mm_set1_epi16(high));
}

void PackRow(uint32_t* out, const int16_t* y, const int16_t* cb, const int16_t* cr, int32_t n) {
    int32_t i = 0;
    const __m128i alpha = _mm_set1_epi8(-1);
    for (; i + 8 <= n; i += 8) {
        const __m128i y8 = _mm_packus_epi16(ClampWords(y + i, 235), _mm_setzero_si128());
        const __m128i cb8 = _mm_packus_epi16(ClampWords(cb + i, 240), _mm_setzero_si128());
        const __m128i cr8 = _mm_packus_epi16(ClampWords(cr + i, 240), _mm_setzero_si128());
        // Interleaving bytes as Y, Cb and Cr, 255, and then those pairs as words, lays the four
        // bytes of a pixel in the little-endian order of the scalar word.
        const __m128i ycb = _mm_unpacklo_epi8(y8, cb8), cra = _mm_unpacklo_epi8(cr8, alpha);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi16(ycb, cra));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 4), _mm_unpackhi_epi16(ycb, cra));
    }
    // Finishes the fewer than 8 pixels left over. For n = 21 the loop covers 16 and the scalar
    // code 5; for n = 0 neither does anything.
    PackRowScalar(out + i, y + i, cb + i, cr + i, n - i);
}

void PackLumaRow(uint32_t* out, const int16_t* y, int32_t n) {
    int32_t i = 0;
    const __m128i alpha = _mm_set1_epi32(static_cast<int32_t>(0xFF000000u));
    for (; i + 8 <= n; i += 8) {
        const __m128i v = ClampWords(y + i, 235);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_or_si128(_mm_unpacklo_epi16(v, _mm_setzero_si128()), alpha));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 4),
                         _mm_or_si128(_mm_unpackhi_epi16(v, _mm_setzero_si128()), alpha));
    }
    PackLumaRowScalar(out + i, y + i, n - i);
}

}  // namespace sse2

// ---- AVX2 --------------------------------------------------------------------------------------
namespace avx2 {

// Enables AVX2 for single functions, so the rest of the file can be built for a plainer processor.
// Code so marked may run only where the processor supports it, which the limit in KernelsFor
// ensures.
#define OVEK_AVX2 __attribute__((target("avx2")))

OVEK_AVX2 inline __m128i Load(const int16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
// The rows at p and p + s, one in each half.
OVEK_AVX2 inline __m256i Load2(const int16_t* p, int32_t s) {
    // The cast leaves the upper half undefined, and the insert fills it with the second row.
    return _mm256_inserti128_si256(_mm256_castsi128_si256(Load(p)), Load(p + s), 1);
}
OVEK_AVX2 inline void Store2(int16_t* p, int32_t s, __m256i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(v));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + s), _mm256_extracti128_si256(v, 1));
}

// Same bias and parity correction as sse2::Average, on two rows at once.
OVEK_AVX2 inline __m256i Average(__m256i a, __m256i b) {
    const __m256i bias = _mm256_set1_epi16(-32768);
    const __m256i f = _mm256_xor_si256(_mm256_avg_epu16(_mm256_xor_si256(a, bias), _mm256_xor_si256(b, bias)), bias);
    const __m256i up =
        _mm256_and_si256(_mm256_srai_epi16(f, 15), _mm256_andnot_si256(_mm256_xor_si256(a, b), _mm256_set1_epi16(1)));
    return _mm256_add_epi16(f, up);
}
// The 256-bit unpack works inside each 128-bit half, so the low form yields samples 0 to 3 of both
// rows and the high form samples 4 to 7.
OVEK_AVX2 inline __m256i WidenLo(__m256i v) { return _mm256_srai_epi32(_mm256_unpacklo_epi16(v, v), 16); }
OVEK_AVX2 inline __m256i WidenHi(__m256i v) { return _mm256_srai_epi32(_mm256_unpackhi_epi16(v, v), 16); }
OVEK_AVX2 inline __m256i Quarter(__m256i s) {
    return _mm256_srai_epi32(_mm256_add_epi32(s, _mm256_srli_epi32(_mm256_srai_epi32(s, 31), 30)), 2);
}

// Prediction samples of the rows at p and p + s.
template <int H>
OVEK_AVX2 inline __m256i Rows(const int16_t* p, int32_t s) {
    if constexpr (H == 0) return Load2(p, s);
    if constexpr (H == 1) return Average(Load2(p, s), Load2(p + 1, s));
    // The rows below p and p + s are p + s and p + 2 s, so the middle row is loaded twice.
    if constexpr (H == 2) return Average(Load2(p, s), Load2(p + s, s));
    if constexpr (H == 3) {
        const __m256i a = Load2(p, s), b = Load2(p + 1, s), c = Load2(p + s, s), d = Load2(p + s + 1, s);
        const __m256i two = _mm256_set1_epi32(2);
        const __m256i lo = _mm256_add_epi32(_mm256_add_epi32(WidenLo(a), WidenLo(b)),
                                            _mm256_add_epi32(_mm256_add_epi32(WidenLo(c), WidenLo(d)), two));
        const __m256i hi = _mm256_add_epi32(_mm256_add_epi32(WidenHi(a), WidenHi(b)),
                                            _mm256_add_epi32(_mm256_add_epi32(WidenHi(c), WidenHi(d)), two));
        // The pack also works inside each half, which undoes the split made by the widening and
        // leaves both rows in order without a permute.
        return _mm256_packs_epi32(Quarter(lo), Quarter(hi));
    }
}

// The block's prediction as four pairs of rows; the four-sample case in 16-bit lanes when its
// window's samples lie in -8192 .. 8191, as at SSE2.
template <int H>
OVEK_AVX2 inline void Predict(const int16_t* p, int32_t s, __m256i* out) {
    if constexpr (H == 3) {
        __m128i h[9];
        __m128i low = _mm_set1_epi16(32767), high = _mm_set1_epi16(-32768);
        for (int32_t i = 0; i < 9; ++i) {
            const __m128i a = Load(p + i * s), b = Load(p + i * s + 1);
            low = _mm_min_epi16(low, _mm_min_epi16(a, b));
            high = _mm_max_epi16(high, _mm_max_epi16(a, b));
            h[i] = _mm_add_epi16(a, b);
        }
        const __m128i fits =
            _mm_and_si128(_mm_cmpgt_epi16(low, _mm_set1_epi16(-8193)), _mm_cmplt_epi16(high, _mm_set1_epi16(8192)));
        if (_mm_movemask_epi8(fits) == 0xFFFF) {
            const __m256i two = _mm256_set1_epi16(2);
            for (int32_t k = 0; k < 4; ++k) {
                // Row 2k needs the pair sums h[2k] and h[2k + 1], and row 2k + 1 needs h[2k + 1]
                // and h[2k + 2]. The last pass, k = 3, therefore uses h[8], the row below the
                // block.
                const __m256i upper = _mm256_castsi128_si256(_mm_add_epi16(h[2 * k], h[2 * k + 1]));
                const __m256i sum =
                    _mm256_add_epi16(_mm256_inserti128_si256(upper, _mm_add_epi16(h[2 * k + 1], h[2 * k + 2]), 1), two);
                out[k] = _mm256_srai_epi16(_mm256_add_epi16(sum, _mm256_srli_epi16(_mm256_srai_epi16(sum, 15), 14)), 2);
            }
            return;
        }
    }
    for (int32_t k = 0; k < 4; ++k) out[k] = Rows<H>(p + 2 * k * s, s);
}

template <int H>
OVEK_AVX2 void AddBlock(int16_t* d, const int16_t* r, int32_t s) {
    __m256i p[4];
    Predict<H>(r, s, p);
    // Each step loads, adds and stores rows 2k and 2k + 1 together, after the whole prediction has
    // been computed.
    for (int32_t k = 0; k < 4; ++k) Store2(d + 2 * k * s, s, _mm256_add_epi16(Load2(d + 2 * k * s, s), p[k]));
}

template <int HF, int HB>
OVEK_AVX2 void Bidirectional(int16_t* d, const int16_t* f, const int16_t* b, int32_t s) {
    __m256i pf[4], pb[4];
    Predict<HF>(f, s, pf);
    Predict<HB>(b, s, pb);
    for (int32_t k = 0; k < 4; ++k)
        Store2(d + 2 * k * s, s, _mm256_add_epi16(Load2(d + 2 * k * s, s), Average(pf[k], pb[k])));
}

// Keeps the low 32 bits of each product, the same result that the SSE2 version assembles from two
// multiplies.
OVEK_AVX2 inline __m256i MulK(__m256i a, int32_t k) { return _mm256_mullo_epi32(a, _mm256_set1_epi32(k)); }
OVEK_AVX2 inline __m256i MT(__m256i v) {
    const __m256i t = _mm256_add_epi32(v, _mm256_set1_epi32(128));
    return _mm256_srai_epi32(_mm256_add_epi32(t, _mm256_srli_epi32(_mm256_srai_epi32(t, 31), 24)), 8);
}
OVEK_AVX2 inline __m256i MF(__m256i v) { return _mm256_srai_epi32(_mm256_add_epi32(v, _mm256_set1_epi32(128)), 8); }

// Eight transforms at once, one for each lane, so a single call covers a whole pass. It must stay
// in step with the scalar and SSE2 forms, including which product is floored.
template <bool Floor>
OVEK_AVX2 inline void Transform(__m256i* x) {
    const __m256i s04 = _mm256_add_epi32(x[0], x[4]), d04 = _mm256_sub_epi32(x[0], x[4]);
    const __m256i s26 = _mm256_add_epi32(x[2], x[6]);
    const __m256i t = _mm256_sub_epi32(MT(MulK(_mm256_sub_epi32(x[2], x[6]), 362)), s26);
    const __m256i e0 = _mm256_add_epi32(s04, s26), e3 = _mm256_sub_epi32(s04, s26);
    const __m256i e1 = _mm256_add_epi32(d04, t), e2 = _mm256_sub_epi32(d04, t);
    const __m256i s17 = _mm256_add_epi32(x[1], x[7]), d17 = _mm256_sub_epi32(x[1], x[7]);
    const __m256i s35 = _mm256_add_epi32(x[3], x[5]), d53 = _mm256_sub_epi32(x[5], x[3]);
    const __m256i o7 = _mm256_add_epi32(s17, s35);
    const __m256i o6 = _mm256_sub_epi32(MT(_mm256_sub_epi32(MulK(d17, 473), MulK(d53, 196))), o7);
    const __m256i r = MulK(_mm256_sub_epi32(s17, s35), 362);
    const __m256i o5 = _mm256_sub_epi32(Floor ? MF(r) : MT(r), o6);
    const __m256i o4 = _mm256_sub_epi32(o5, MT(_mm256_add_epi32(MulK(d17, 196), MulK(d53, 473))));
    x[0] = _mm256_add_epi32(e0, o7);
    x[7] = _mm256_sub_epi32(e0, o7);
    x[1] = _mm256_add_epi32(e1, o6);
    x[6] = _mm256_sub_epi32(e1, o6);
    x[2] = _mm256_add_epi32(e2, o5);
    x[5] = _mm256_sub_epi32(e2, o5);
    x[3] = _mm256_sub_epi32(e3, o4);
    x[4] = _mm256_add_epi32(e3, o4);
}

OVEK_AVX2 inline void Transpose8(__m256i* r) {
    const __m256i t0 = _mm256_unpacklo_epi32(r[0], r[1]), t1 = _mm256_unpackhi_epi32(r[0], r[1]);
    const __m256i t2 = _mm256_unpacklo_epi32(r[2], r[3]), t3 = _mm256_unpackhi_epi32(r[2], r[3]);
    const __m256i t4 = _mm256_unpacklo_epi32(r[4], r[5]), t5 = _mm256_unpackhi_epi32(r[4], r[5]);
    const __m256i t6 = _mm256_unpacklo_epi32(r[6], r[7]), t7 = _mm256_unpackhi_epi32(r[6], r[7]);
    const __m256i u0 = _mm256_unpacklo_epi64(t0, t2), u1 = _mm256_unpackhi_epi64(t0, t2);
    const __m256i u2 = _mm256_unpacklo_epi64(t1, t3), u3 = _mm256_unpackhi_epi64(t1, t3);
    const __m256i u4 = _mm256_unpacklo_epi64(t4, t6), u5 = _mm256_unpackhi_epi64(t4, t6);
    const __m256i u6 = _mm256_unpacklo_epi64(t5, t7), u7 = _mm256_unpackhi_epi64(t5, t7);
    // The unpacks leave columns 0 to 3 in the low halves and 4 to 7 in the high halves, each with
    // only four rows. Selector 0x20 joins two low halves and 0x31 two high halves, so r[0] becomes
    // all of column 0 and r[4] all of column 4.
    r[0] = _mm256_permute2x128_si256(u0, u4, 0x20);
    r[1] = _mm256_permute2x128_si256(u1, u5, 0x20);
    r[2] = _mm256_permute2x128_si256(u2, u6, 0x20);
    r[3] = _mm256_permute2x128_si256(u3, u7, 0x20);
    r[4] = _mm256_permute2x128_si256(u0, u4, 0x31);
    r[5] = _mm256_permute2x128_si256(u1, u5, 0x31);
    r[6] = _mm256_permute2x128_si256(u2, u6, 0x31);
    r[7] = _mm256_permute2x128_si256(u3, u7, 0x31);
}

OVEK_AVX2 void InverseDCT(int32_t* c, int16_t* block) {
    __m256i x[8];
    for (int32_t i = 0; i < 8; ++i) x[i] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c + i * 8));
    Transform<true>(x);
    // Turns lanes from columns into rows for the second pass; the second transpose further down
    // restores row order before storing.
    Transpose8(x);
    Transform<false>(x);
    // Keeps the low 16 bits with their sign, so that the saturating pack cannot clip a value the
    // scalar cast would wrap.
    for (int32_t i = 0; i < 8; ++i) x[i] = _mm256_srai_epi32(_mm256_slli_epi32(MT(x[i]), 16), 16);
    Transpose8(x);
    for (int32_t i = 0; i < 8; i += 2) {
        // The pack leaves the 64-bit quarters as row i low, row i + 1 low, row i high, row i + 1
        // high. Selector 0xD8 picks quarters 0, 2, 1, 3, so each 256-bit store writes two complete
        // rows.
        const __m256i two = _mm256_permute4x64_epi64(_mm256_packs_epi32(x[i], x[i + 1]), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(block + i * 8), two);
    }
}

OVEK_AVX2 inline __m256i ClampWords(const int16_t* p, int16_t high) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    return _mm256_min_epi16(_mm256_max_epi16(v, _mm256_set1_epi16(16)), _mm256_set1_epi16(high));
}

OVEK_AVX2 inline void StoreWords(uint32_t* out, __m256i w0, __m256i w1) {
    // w0 holds words 0-3 and 8-11, w1 words 4-7 and 12-15.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_permute2x128_si256(w0, w1, 0x20));
    // Words 8 to 15 are in the upper halves of both registers because the unpacks that made them
    // do not cross the 128-bit boundary.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8), _mm256_permute2x128_si256(w0, w1, 0x31));
}

OVEK_AVX2 void PackRow(uint32_t* out, const int16_t* y, const int16_t* cb, const int16_t* cr, int32_t n) {
    int32_t i = 0;
    const __m256i alpha = _mm256_set1_epi8(-1);
    for (; i + 16 <= n; i += 16) {
        const __m256i y8 = _mm256_packus_epi16(ClampWords(y + i, 235), _mm256_setzero_si256());
        const __m256i cb8 = _mm256_packus_epi16(ClampWords(cb + i, 240), _mm256_setzero_si256());
        const __m256i cr8 = _mm256_packus_epi16(ClampWords(cr + i, 240), _mm256_setzero_si256());
        const __m256i ycb = _mm256_unpacklo_epi8(y8, cb8), cra = _mm256_unpacklo_epi8(cr8, alpha);
        StoreWords(out + i, _mm256_unpacklo_epi16(ycb, cra), _mm256_unpackhi_epi16(ycb, cra));
    }
    // Passes on the fewer than 16 remaining pixels, which may still fill one group of 8. For n =
    // 29 the split is 16 here, 8 in the SSE2 loop and 5 in the scalar one.
    sse2::PackRow(out + i, y + i, cb + i, cr + i, n - i);
}

OVEK_AVX2 void PackLumaRow(uint32_t* out, const int16_t* y, int32_t n) {
    int32_t i = 0;
    const __m256i alpha = _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u));
    for (; i + 16 <= n; i += 16) {
        const __m256i v = ClampWords(y + i, 235);
        // A clamped luma value fits in the low byte, so widening it with zeros leaves the Cb and
        // Cr bytes 0 and the OR only has to set the top byte.
        StoreWords(out + i, _mm256_or_si256(_mm256_unpacklo_epi16(v, _mm256_setzero_si256()), alpha),
                   _mm256_or_si256(_mm256_unpackhi_epi16(v, _mm256_setzero_si256()), alpha));
    }
    sse2::PackLumaRow(out + i, y + i, n - i);
}

#undef OVEK_AVX2

}  // namespace avx2
#endif

// ---- the tables ---------------------------------------------------------------------------------

template <int H>
struct AddScalarOf {
    static void Run(int16_t* d, const int16_t* r, int32_t s) { AddScalar<H>(d, r, s); }
};
// Splits the table index back into its two cases: N = 14 gives forward case 3 and backward case 2.
template <int N>
struct BidirectionalScalarOf {
    static void Run(int16_t* d, const int16_t* f, const int16_t* b, int32_t s) {
        BidirectionalScalar<N / 4, N % 4>(d, f, b, s);
    }
};
#ifdef OVEK_X86
template <int H>
struct AddSSE2Of {
    static void Run(int16_t* d, const int16_t* r, int32_t s) { sse2::AddBlock<H>(d, r, s); }
};
template <int N>
struct BidirectionalSSE2Of {
    static void Run(int16_t* d, const int16_t* f, const int16_t* b, int32_t s) {
        sse2::Bidirectional<N / 4, N % 4>(d, f, b, s);
    }
};
template <int H>
struct AddAVX2Of {
    static void Run(int16_t* d, const int16_t* r, int32_t s) { avx2::AddBlock<H>(d, r, s); }
};
template <int N>
struct BidirectionalAVX2Of {
    static void Run(int16_t* d, const int16_t* f, const int16_t* b, int32_t s) {
        avx2::Bidirectional<N / 4, N % 4>(d, f, b, s);
    }
};
#endif

// Fills one table at run time from templates instantiated at compile time. The add and
// bidirectional entries come from the two wrappers, and the rest are passed in as plain functions.
template <template <int> class Add, template <int> class Bidirectional>
kernel::SKernels MakeKernels(kernel::InverseDCTFunc idct, kernel::PackRowFunc packRow,
                             kernel::PackLumaRowFunc packLumaRow) {
    kernel::SKernels k{};
    // The same copy serves every level, since it moves whole rows with memcpy and has no
    // arithmetic to vectorise.
    k.copy = &CopyBlock;
    [&]<size_t... I>(std::index_sequence<I...>) { ((k.add[I] = &Add<static_cast<int>(I)>::Run), ...); }
    (std::make_index_sequence<4>());
    [&]<size_t... I>(std::index_sequence<I...>) {
        ((k.bidirectional[I] = &Bidirectional<static_cast<int>(I)>::Run), ...);
    }
    (std::make_index_sequence<16>());
    k.inverseDCT = idct;
    k.packRow = packRow;
    k.packLumaRow = packLumaRow;
    return k;
}

}  // namespace

// Runs both passes in full with no shortcut for zero columns, which makes it a plain yardstick for
// the kernels. The coefficients are overwritten by intermediate values.
void InverseDCT(int32_t* c, int16_t* block) {
    for (int32_t col = 0; col < 8; ++col) Transform<true>(c + col, 8);
    for (int32_t row = 0; row < 8; ++row) {
        int32_t* x = c + row * 8;
        Transform<false>(x, 1);
        for (int32_t k = 0; k < 8; ++k) block[row * 8 + k] = static_cast<int16_t>(M(x[k]));
    }
}

namespace {

// The processor is queried on the first call only; initialisation of a function-local static is
// thread-safe, and later calls return the stored number.
int32_t BestLevel() {
    static const int32_t best = static_cast<int32_t>(graph::DetectSimdLevel());
    return best;
}

}  // namespace

graph::SimdLevel GetSimdLevel() {
    const int32_t best = BestLevel();
    const int32_t limit = g_simdLimit.load(std::memory_order_relaxed);
    // The smaller of cap and best wins, so a cap can lower the level but not raise it: a cap of 2
    // on a processor of level 1 still gives 1.
    return static_cast<graph::SimdLevel>(limit < 0 ? best : std::min(limit, best));
}

void SetSimdLevel(graph::SimdLevel limit) {
    // Stored values lie in 0 .. 2, so a negative argument selects the scalar level and does not
    // bring back the uncapped -1.
    g_simdLimit.store(std::clamp(static_cast<int32_t>(limit), 0, 2), std::memory_order_relaxed);
}

namespace kernel {

// The tables are built on first use and last until the program ends, so a returned reference stays
// valid. Building them only takes addresses and runs no vector instruction.
const SKernels& KernelsFor(graph::SimdLevel level) {
    static const SKernels scalar =
        MakeKernels<AddScalarOf, BidirectionalScalarOf>(&InverseDCTScalar, &PackRowScalar, &PackLumaRowScalar);
#ifdef OVEK_X86
    static const SKernels sse =
        MakeKernels<AddSSE2Of, BidirectionalSSE2Of>(&sse2::InverseDCT, &sse2::PackRow, &sse2::PackLumaRow);
    static const SKernels avx =
        MakeKernels<AddAVX2Of, BidirectionalAVX2Of>(&avx2::InverseDCT, &avx2::PackRow, &avx2::PackLumaRow);
    // Limits the request here as well, because callers may pass a level directly without going
    // through GetSimdLevel; the AVX2 functions must not be handed out on a processor without them.
    switch (std::min(static_cast<int32_t>(level), BestLevel())) {
    case 2: return avx;
    case 1: return sse;
    default: return scalar;
    }
#else
    (void)level;
    return scalar;
#endif
}

// Looks the level up on each call, so a new cap shows at the next call, while a reference obtained
// earlier keeps pointing at its old table.
const SKernels& Kernels() { return KernelsFor(GetSimdLevel()); }

}  // namespace kernel
}  // namespace ovek
