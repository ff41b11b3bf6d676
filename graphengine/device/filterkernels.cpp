// The vector loops compute the scalar formulas exactly: the blur in 16-bit lanes (the sums fit),
// the bicubic passes in floats that only ever hold whole numbers below 2^24. Row tails go through
// the scalar versions.
#include "graphengine/device/filterkernels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Guards the vector loops and the code that selects them. On other processors the scalar loops
// start at 0 and do the whole span, whatever level is passed.
#define TAMSEL_DEVICE_X86 1
#endif

namespace graphdevice::kernel {

// ---- weighted tap sums ---------------------------------------------------------------------------

uint32_t WeightedSumScale(uint32_t total) {
    // A zero total would divide by zero. Scale 0 turns the output bytes to 0 instead, since 32768
    // >> 16 is 0.
    if (total == 0) return 0;
    // Adding half the total rounds to nearest: nine taps of weight 1 give 65540 / 9 = 7282, and
    // nine bytes of 255 come back as (2295 * 7282 + 32768) >> 16 = 255. A total of 1 would give
    // 65536, which does not fit the 16-bit lanes that hold the scale, hence the cap.
    return std::min<uint32_t>(65535, (65536 + total / 2) / total);
}

namespace {

void WeightedSumScalar(uint8_t* out, const uint8_t* const* taps, const uint16_t* weights, int32_t count, uint32_t scale,
                       int32_t from, int32_t bytes) {
    for (int32_t j = from; j < bytes; ++j) {
        // With weights adding up to at most 256, acc is at most 256 * 255 = 65280, and even times
        // 65535 plus 32768 it stays below 2^32, so the unsigned arithmetic does not wrap.
        uint32_t acc = 0;
        for (int32_t i = 0; i < count; ++i) acc += uint32_t{weights[i]} * taps[i][j];
        out[j] = static_cast<uint8_t>(std::min<uint32_t>(255, (acc * scale + 32768) >> 16));
    }
}

#ifdef TAMSEL_DEVICE_X86
// (acc * scale + 32768) >> 16 from the two halves of the 32-bit product.
inline __m128i ScaleRound(__m128i acc, __m128i scale) {
    // Adding 32768 carries into the high half exactly when bit 15 of the low half is set, so that
    // bit is added on its own. Product 0x18000: high half 1, low half 0x8000 gives 1, result 2.
    return _mm_add_epi16(_mm_mulhi_epu16(acc, scale), _mm_srli_epi16(_mm_mullo_epi16(acc, scale), 15));
}

// Handles whole blocks of 16 bytes from j on and returns the first byte not written, where the
// next loop must carry on.
int32_t WeightedSumSSE2(uint8_t* out, const uint8_t* const* taps, const uint16_t* weights, int32_t count,
                        uint32_t scale, int32_t j, int32_t bytes) {
    const __m128i zero = _mm_setzero_si128();
    // The cast only keeps the 16 bits. A scale above 32767 looks negative here, but mulhi_epu16
    // reads it as unsigned again.
    const __m128i k = _mm_set1_epi16(static_cast<int16_t>(scale));
    for (; j + 16 <= bytes; j += 16) {
        __m128i lo = zero, hi = zero;
        for (int32_t i = 0; i < count; ++i) {
            const __m128i w = _mm_set1_epi16(static_cast<int16_t>(weights[i]));
            const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(taps[i] + j));
            // mullo keeps just the low 16 bits of each product, which is enough only because the
            // whole weighted sum is at most 65280. Larger weight totals would wrap here but not in
            // the scalar loop.
            lo = _mm_add_epi16(lo, _mm_mullo_epi16(_mm_unpacklo_epi8(t, zero), w));
            hi = _mm_add_epi16(hi, _mm_mullo_epi16(_mm_unpackhi_epi8(t, zero), w));
        }
        // packus reads its words as signed, so they must stay below 32768. A scale from
        // WeightedSumScale for the same weights keeps them within 0..255.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j), _mm_packus_epi16(ScaleRound(lo, k), ScaleRound(hi, k)));
    }
    return j;
}

__attribute__((target("avx2"))) inline __m256i ScaleRoundY(__m256i acc, __m256i scale) {
    return _mm256_add_epi16(_mm256_mulhi_epu16(acc, scale), _mm256_srli_epi16(_mm256_mullo_epi16(acc, scale), 15));
}

__attribute__((target("avx2"))) int32_t WeightedSumAVX2(uint8_t* out, const uint8_t* const* taps,
                                                        const uint16_t* weights, int32_t count, uint32_t scale,
                                                        int32_t j, int32_t bytes) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i k = _mm256_set1_epi16(static_cast<int16_t>(scale));
    for (; j + 32 <= bytes; j += 32) {
        // The unpacks work inside each 128-bit lane: lo gets bytes 0..7 and 16..23, hi gets 8..15
        // and 24..31. The packus below works by lane too and puts them back in order, so no
        // permute is needed.
        __m256i lo = zero, hi = zero;
        for (int32_t i = 0; i < count; ++i) {
            const __m256i w = _mm256_set1_epi16(static_cast<int16_t>(weights[i]));
            const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(taps[i] + j));
            lo = _mm256_add_epi16(lo, _mm256_mullo_epi16(_mm256_unpacklo_epi8(t, zero), w));
            hi = _mm256_add_epi16(hi, _mm256_mullo_epi16(_mm256_unpackhi_epi8(t, zero), w));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j),
                            _mm256_packus_epi16(ScaleRoundY(lo, k), ScaleRoundY(hi, k)));
    }
    return j;
}
#endif

}  // namespace

void WeightedSumSpan(SimdLevel level, uint8_t* out, const uint8_t* const* taps, const uint16_t* weights, int32_t count,
                     uint32_t scale, int32_t n) {
    // The four channels are treated alike, so the loops count bytes, not pixels.
    const int32_t bytes = n * 4;
    int32_t done = 0;
#ifdef TAMSEL_DEVICE_X86
    level = ClampSimdLevel(level);
    // Each loop takes over where the one before stopped. At the AVX2 level a span of 13 pixels (52
    // bytes) has 32 bytes done here, 16 by SSE2 and the last 4 by the scalar loop.
    if (level == SimdLevel::AVX2) done = WeightedSumAVX2(out, taps, weights, count, scale, done, bytes);
    if (level != SimdLevel::Scalar) done = WeightedSumSSE2(out, taps, weights, count, scale, done, bytes);
#endif
    WeightedSumScalar(out, taps, weights, count, scale, done, bytes);
}

// ---- bicubic -------------------------------------------------------------------------------------

namespace {

using Weights = std::array<std::array<int32_t, 4>, 256>;

// Builds one row of four weights for each of the 256 fractions. Each row adds up to exactly total,
// so a flat area keeps its colour through both passes: 200 * 256 * 128 = 200 << 15, which shifts
// back to 200.
Weights MakeCubicWeights(int32_t total) {
    Weights table{};
    for (int32_t f = 0; f < 256; ++f) {
        const double t = f / 256.0;
        // At t = 0 these are 0, 1, 0, 0, so a position right on a column returns it unchanged. At
        // t = 0.5 they are -0.0625, 0.5625, 0.5625, -0.0625, or -8, 72, 72, -8 for a total of 128.
        const double w[4] = {((-0.5 * t + 1.0) * t - 0.5) * t, (1.5 * t - 2.5) * t * t + 1.0,
                             ((-1.5 * t + 2.0) * t + 0.5) * t, (0.5 * t - 0.5) * t * t};
        int32_t sum = 0;
        for (int k = 0; k < 4; ++k) {
            table[f][k] = static_cast<int32_t>(std::lround(w[k] * total));
            sum += table[f][k];
        }
        // Rounding each weight alone can miss the total. For f = 2 and total 128 the weights round
        // to 0, 128, 1, 0, which is 129, so the second one drops to 127.
        table[f][f < 128 ? 1 : 2] += total - sum;
    }
    return table;
}

const Weights& Table256() {
    // Built on the first call, with initialisation that the language makes thread-safe, and kept
    // until the program ends, so pointers into its rows stay valid.
    static const Weights t = MakeCubicWeights(256);
    return t;
}
const Weights& Table128() {
    static const Weights t = MakeCubicWeights(128);
    return t;
}

void CubicColumnsScalar(float* columns, const uint8_t* const rows[4], const int32_t w[4], int32_t from,
                        int32_t values) {
    // Outer weights are negative, so sums leave the range of a byte range times 256: with weights
    // -16, 144, 144, -16 they run from -8160 to 73440. Clamping waits until the row pass.
    for (int32_t j = from; j < values; ++j)
        columns[j] = static_cast<float>(w[0] * rows[0][j] + w[1] * rows[1][j] + w[2] * rows[2][j] + w[3] * rows[3][j]);
}

int32_t RowValue(const int32_t* w, const float* c, int ch) {
    // The casts back to int lose nothing, as the columns hold whole numbers. With f = 128 in both
    // passes the sum reaches at most 144 * 73440 + 16 * 8160 = 10705920, still below 2^24, which
    // the float versions rely on.
    const int32_t o = w[0] * static_cast<int32_t>(c[ch]) + w[1] * static_cast<int32_t>(c[4 + ch]) +
                      w[2] * static_cast<int32_t>(c[8 + ch]) + w[3] * static_cast<int32_t>(c[12 + ch]);
    // The passes scale by 256 and 128, together 2^15, and 16384 is half of that for rounding. The
    // clamp is needed because the negative weights can overshoot both ways.
    return std::clamp((o + 16384) >> 15, 0, 255);
}

// Column and weight row of pixel i.
inline const float* ColumnsOf(const float* columns, int64_t position) {
    // The position is relative to the start of columns and names the leftmost of four taps.
    // 0x28000 means column 2 with fraction 128, reading columns 2 to 5, so the caller must have
    // filled three columns past the index.
    return columns + static_cast<std::ptrdiff_t>(position >> 16) * 4;
}
inline uint32_t FractionOf(int64_t position) { return static_cast<uint32_t>(position >> 8) & 255; }

void CubicRowScalar(uint8_t* out, const float* columns, int64_t first, int64_t step, int32_t from, int32_t n) {
    for (int32_t i = from; i < n; ++i) {
        // Computed from the absolute pixel index, so a tail lands on the same positions that the
        // vector loops reach by adding step in 64-bit integers.
        const int64_t position = first + step * i;
        const int32_t* w = Table128()[FractionOf(position)].data();
        const float* c = ColumnsOf(columns, position);
        for (int ch = 0; ch < 4; ++ch) out[i * 4 + ch] = static_cast<uint8_t>(RowValue(w, c, ch));
    }
}

#ifdef TAMSEL_DEVICE_X86
// Vertical pass, four pixels (16 values) a step: rows interleaved in pairs, multiplied and added
// pairwise by madd.
int32_t CubicColumnsSSE2(float* columns, const uint8_t* const rows[4], const int32_t w[4], int32_t j, int32_t values) {
    const __m128i zero = _mm_setzero_si128();
    // madd multiplies pairs of signed 16-bit values, so w[0] sits in the low half and w[1] in the
    // high half. The mask stops the sign bits of a negative w[0] from spilling over w[1]: -16 and
    // 144 pack to 0x0090FFF0.
    const __m128i w01 = _mm_set1_epi32(static_cast<int32_t>((static_cast<uint32_t>(w[1]) << 16) | (w[0] & 0xFFFF)));
    const __m128i w23 = _mm_set1_epi32(static_cast<int32_t>((static_cast<uint32_t>(w[3]) << 16) | (w[2] & 0xFFFF)));
    for (; j + 16 <= values; j += 16) {
        const __m128i r0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[0] + j));
        const __m128i r1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[1] + j));
        const __m128i r2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[2] + j));
        const __m128i r3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[3] + j));
        const __m128i a[2] = {_mm_unpacklo_epi8(r0, r1), _mm_unpackhi_epi8(r0, r1)};
        const __m128i b[2] = {_mm_unpacklo_epi8(r2, r3), _mm_unpackhi_epi8(r2, r3)};
        // Each half covers eight values, two pixels: lo is the first pixel and hi the second,
        // hence the store offsets h * 8 and h * 8 + 4.
        for (int h = 0; h < 2; ++h) {
            const __m128i lo = _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(a[h], zero), w01),
                                             _mm_madd_epi16(_mm_unpacklo_epi8(b[h], zero), w23));
            const __m128i hi = _mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi8(a[h], zero), w01),
                                             _mm_madd_epi16(_mm_unpackhi_epi8(b[h], zero), w23));
            _mm_storeu_ps(columns + j + h * 8, _mm_cvtepi32_ps(lo));
            _mm_storeu_ps(columns + j + h * 8 + 4, _mm_cvtepi32_ps(hi));
        }
    }
    return j;
}

__attribute__((target("avx2"))) int32_t CubicColumnsAVX2(float* columns, const uint8_t* const rows[4],
                                                         const int32_t w[4], int32_t j, int32_t values) {
    const __m256i w01 = _mm256_set1_epi32(static_cast<int32_t>((static_cast<uint32_t>(w[1]) << 16) | (w[0] & 0xFFFF)));
    const __m256i w23 = _mm256_set1_epi32(static_cast<int32_t>((static_cast<uint32_t>(w[3]) << 16) | (w[2] & 0xFFFF)));
    for (; j + 16 <= values; j += 16) {
        __m256i r[4];
        for (int k = 0; k < 4; ++k)
            r[k] = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + j)));
        // Lanes: low pixels 0 and 2, high pixels 1 and 3 (each lane holds two pixels' bytes).
        const __m256i lo = _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(r[0], r[1]), w01),
                                            _mm256_madd_epi16(_mm256_unpacklo_epi16(r[2], r[3]), w23));
        const __m256i hi = _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(r[0], r[1]), w01),
                                            _mm256_madd_epi16(_mm256_unpackhi_epi16(r[2], r[3]), w23));
        // Selector 0x20 joins the low lanes (pixels 0 and 1) and 0x31 the high lanes (pixels 2 and
        // 3), restoring memory order before the stores.
        const __m256 first = _mm256_cvtepi32_ps(_mm256_permute2x128_si256(lo, hi, 0x20));
        const __m256 second = _mm256_cvtepi32_ps(_mm256_permute2x128_si256(lo, hi, 0x31));
        _mm256_storeu_ps(columns + j, first);
        _mm256_storeu_ps(columns + j + 8, second);
    }
    return j;
}

// The horizontal weights as vectors: four copies of each weight, or (w0 x4, w1 x4), (w2 x4, w3 x4).
struct alignas(32) WideWeights {
    // The 32-byte alignment lets w[0] and w[2] be read with aligned 256-bit loads that take two
    // weights at once, and each single row with aligned 128-bit loads.
    float w[4][4];
};
const std::array<WideWeights, 256>& Wide128() {
    static const std::array<WideWeights, 256> t = [] {
        std::array<WideWeights, 256> out{};
        for (int f = 0; f < 256; ++f)
            for (int k = 0; k < 4; ++k)
                for (int c = 0; c < 4; ++c) out[f].w[k][c] = static_cast<float>(Table128()[f][k]);
        return out;
    }();
    return t;
}

// max(o + 16384, 0) / 32768 held below 256 and truncated: (o + 16384) >> 15 held to 0..255.
inline __m128i FinishRow(__m128 o) {
    // Raising negatives to 0 first makes truncation agree with the scalar shift, which rounds
    // down. Multiplying by 1/32768, a power of two, is exact.
    const __m128 v =
        _mm_mul_ps(_mm_max_ps(_mm_add_ps(o, _mm_set1_ps(16384.0f)), _mm_setzero_ps()), _mm_set1_ps(1.0f / 32768.0f));
    return _mm_cvttps_epi32(_mm_min_ps(v, _mm_set1_ps(255.0f)));
}

int32_t CubicRowSSE2(uint8_t* out, const float* columns, int64_t first, int64_t step, int32_t i, int32_t n) {
    const auto& table = Wide128();
    // i may start above 0 after the AVX2 loop, so the position is worked out from it rather than
    // taken as first.
    int64_t position = first + step * i;
    for (; i + 4 <= n; i += 4) {
        __m128i px[4];
        for (int k = 0; k < 4; ++k, position += step) {
            const float* c = ColumnsOf(columns, position);
            const WideWeights& w = table[FractionOf(position)];
            const __m128 o = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_loadu_ps(c), _mm_load_ps(w.w[0])),
                                                   _mm_mul_ps(_mm_loadu_ps(c + 4), _mm_load_ps(w.w[1]))),
                                        _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(c + 8), _mm_load_ps(w.w[2])),
                                                   _mm_mul_ps(_mm_loadu_ps(c + 12), _mm_load_ps(w.w[3]))));
            px[k] = FinishRow(o);
        }
        // The values are already within 0..255, so both packs only narrow them.
        const __m128i words = _mm_packs_epi32(px[0], px[1]);
        const __m128i words2 = _mm_packs_epi32(px[2], px[3]);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i * 4), _mm_packus_epi16(words, words2));
    }
    return i;
}

// (o + 16384) / 32768 truncated: exact in one fused step (o + 16384 stays below 2^24). Negative
// results and those above 255 are left to the saturating packs that follow, which hold them to
// 0..255 as the scalar clamp does.
__attribute__((target("avx2,fma"))) inline __m256i FinishRowY(__m256 o) {
    // Truncation and the scalar shift can differ below zero, but the result is the same: o =
    // -20000 gives about -0.11, truncated to 0, while the shift gives -1, clamped to 0.
    return _mm256_cvttps_epi32(_mm256_fmadd_ps(o, _mm256_set1_ps(1.0f / 32768.0f), _mm256_set1_ps(0.5f)));
}

// One pixel's four partial sums: (columns 0 and 1 weighted | columns 2 and 3 weighted). Products and
// sums are whole numbers below 2^24, so the fused multiply-add rounds nothing.
__attribute__((target("avx2,fma"))) inline __m256 PartialY(const float* c, const WideWeights& w) {
    // The low lane ends up with columns 0 and 2, the high lane with columns 1 and 3. A pixel is
    // finished only once its two lanes are added, which PairSum does.
    return _mm256_fmadd_ps(_mm256_loadu_ps(c + 8), _mm256_load_ps(w.w[2]),
                           _mm256_mul_ps(_mm256_loadu_ps(c), _mm256_load_ps(w.w[0])));
}

// Pixels a and b's sums (a | b) from their partial sums: (a.low | b.high) + (a.high | b.low), the
// halves of b added in the other order (float addition commutes exactly), with one lane-crossing
// permute for the two pixels.
__attribute__((target("avx2"))) inline __m256 PairSum(__m256 a, __m256 b) {
    return _mm256_add_ps(_mm256_blend_ps(a, b, 0xF0), _mm256_permute2f128_ps(a, b, 0x21));
}

// Eight pixels a step. The AVX2 level implies FMA (DetectSimdLevel).
__attribute__((target("avx2,fma"))) int32_t CubicRowAVX2(uint8_t* out, const float* columns, int64_t first,
                                                         int64_t step, int32_t i, int32_t n) {
    const auto& table = Wide128();
    // After the packs pixel k sits at dword (k % 2) * 4 + k / 2.
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    int64_t position = first + step * i;
    for (; i + 8 <= n; i += 8) {
        __m256 s[8];
        for (int k = 0; k < 8; ++k, position += step)
            s[k] = PartialY(ColumnsOf(columns, position), table[FractionOf(position)]);
        // Per 128-bit lane: words (p0, p2 | p1, p3) and (p4, p6 | p5, p7), then bytes
        // (p0 p2 p4 p6 | p1 p3 p5 p7).
        const __m256i w0 = _mm256_packs_epi32(FinishRowY(PairSum(s[0], s[1])), FinishRowY(PairSum(s[2], s[3])));
        const __m256i w1 = _mm256_packs_epi32(FinishRowY(PairSum(s[4], s[5])), FinishRowY(PairSum(s[6], s[7])));
        const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(w0, w1), order);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i * 4), bytes);
    }
    return i;
}
#endif

}  // namespace

// The mask wraps the index, so 256 selects row 0 again. The returned four weights belong to the
// shared table and must not be freed.
const int32_t* CubicWeights256(uint32_t f) { return Table256()[f & 255].data(); }
const int32_t* CubicWeights128(uint32_t f) { return Table128()[f & 255].data(); }

void CubicColumns(SimdLevel level, float* columns, const uint8_t* const rows[4], const int32_t w[4], int32_t count) {
    const int32_t values = count * 4;
    int32_t done = 0;
#ifdef TAMSEL_DEVICE_X86
    level = ClampSimdLevel(level);
    // Both vector loops step by 16 values, so after this one the SSE2 loop finds nothing to do and
    // up to three pixels are left to the scalar loop.
    if (level == SimdLevel::AVX2) done = CubicColumnsAVX2(columns, rows, w, done, values);
    if (level != SimdLevel::Scalar) done = CubicColumnsSSE2(columns, rows, w, done, values);
#endif
    CubicColumnsScalar(columns, rows, w, done, values);
}

// Expects columns made with weights adding up to 256, since the final shift by 15 removes that
// factor together with the 128 of the horizontal weights. A negative step is fine as long as each
// position stays inside the columns.
void CubicRow(SimdLevel level, uint8_t* out, const float* columns, int64_t first, int64_t step, int32_t n) {
    int32_t done = 0;
#ifdef TAMSEL_DEVICE_X86
    level = ClampSimdLevel(level);
    // Here done counts pixels, not bytes or values. At the AVX2 level, n = 15 splits into 8, then
    // 4 by SSE2, then 3 scalar pixels.
    if (level == SimdLevel::AVX2) done = CubicRowAVX2(out, columns, first, step, done, n);
    if (level != SimdLevel::Scalar) done = CubicRowSSE2(out, columns, first, step, done, n);
#endif
    CubicRowScalar(out, columns, first, step, done, n);
}

}  // namespace graphdevice::kernel
