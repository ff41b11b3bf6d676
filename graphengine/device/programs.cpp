// The native shader programs and texture sampling.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#endif

#include "graphengine/device/kernels.h"
#include "graphengine/device/softimpl.h"
#include "graphengine/device/tiles.h"

namespace graphdevice::soft {

float ConstantView::Float(uint32_t i) const {
    if (!bytes || (i + 1) * 4 > size) return 0.0f;
    float f;
    std::memcpy(&f, bytes + i * 4, 4);
    return f;
}

void Span::Evaluate(int32_t k, float* out) const {
    const Interp& in = *interp;
    const float py = static_cast<float>(y) + 0.5f;
    const Plane& p = in.v[k];
    const float row = p.b * (py - in.y0) + p.f0;
    // Locals, so that stores to out cannot alias them and the loops vectorise.
    const float a = p.a, x0 = in.x0;
    const int32_t first = x, count = n;
    if (!in.perspective) {
        for (int32_t i = 0; i < count; ++i) out[i] = a * ((static_cast<float>(first + i) + 0.5f) - x0) + row;
        return;
    }
    const float qa = in.q.a, qrow = in.q.b * (py - in.y0) + in.q.f0;
    for (int32_t i = 0; i < count; ++i) {
        const float dx = (static_cast<float>(first + i) + 0.5f) - x0;
        out[i] = (a * dx + row) / (qa * dx + qrow);
    }
}

void Span::Evaluate(SimdLevel level, const int32_t* ks, int32_t count, float* const* out) const {
#ifdef __SSE2__
    if (level >= SimdLevel::SSE2 && count <= kMaxVaryings) {
        const Interp& in = *interp;
        const float py = static_cast<float>(y) + 0.5f;
        const __m128 x0 = _mm_set1_ps(in.x0), half = _mm_set1_ps(0.5f);
        // Evaluate's arithmetic in its order: dx = (x + 0.5) - x0, a * dx + row, over q's the same.
        float rowOf[kMaxVaryings], aOf[kMaxVaryings];
        for (int32_t j = 0; j < count; ++j) {
            const Plane& p = in.v[ks[j]];
            rowOf[j] = p.b * (py - in.y0) + p.f0;
            aOf[j] = p.a;
        }
        const __m128 qa = _mm_set1_ps(in.q.a), qrow = _mm_set1_ps(in.q.b * (py - in.y0) + in.q.f0);
        for (int32_t i = 0; i < n; i += 4) {
            const __m128 px = _mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(x + i), _mm_set_epi32(3, 2, 1, 0)));
            const __m128 dx = _mm_sub_ps(_mm_add_ps(px, half), x0);
            if (in.perspective) {
                const __m128 q = _mm_add_ps(_mm_mul_ps(qa, dx), qrow);
                for (int32_t j = 0; j < count; ++j)
                    _mm_storeu_ps(
                        out[j] + i,
                        _mm_div_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(aOf[j]), dx), _mm_set1_ps(rowOf[j])), q));
            } else {
                for (int32_t j = 0; j < count; ++j)
                    _mm_storeu_ps(out[j] + i, _mm_add_ps(_mm_mul_ps(_mm_set1_ps(aOf[j]), dx), _mm_set1_ps(rowOf[j])));
            }
        }
        return;
    }
#endif
    (void)level;
    for (int32_t j = 0; j < count; ++j) Evaluate(ks[j], out[j]);
}

#ifdef __SSE2__
namespace {

// l in the low four lanes, r in the high four.
__attribute__((target("avx2"))) inline __m256 Halves(float l, float r) {
    return _mm256_setr_m128(_mm_set1_ps(l), _mm_set1_ps(r));
}

// A plane's value at the row's start, as Span::Evaluate computes it.
inline float RowStart(const Plane& p, float py, const Interp& in) { return p.b * (py - in.y0) + p.f0; }

// The low half's value in every lane, or the high half's.
__attribute__((target("avx2"))) inline __m256 Lows(__m256 v) { return _mm256_permute2f128_ps(v, v, 0x00); }
__attribute__((target("avx2"))) inline __m256 Highs(__m256 v) { return _mm256_permute2f128_ps(v, v, 0x11); }

// Span::Evaluate's value a * dx + row, over q in perspective, in eight lanes.
__attribute__((target("avx2"))) inline __m256 Value(__m256 a, __m256 dx, __m256 row, __m256 q, bool perspective) {
    const __m256 v = _mm256_add_ps(_mm256_mul_ps(a, dx), row);
    return perspective ? _mm256_div_ps(v, q) : v;
}

// One group of four of eight lanes (n <= 4) or both.
__attribute__((target("avx2"))) inline void StoreGroups(float* to, __m256 v, int32_t n) {
    _mm_storeu_ps(to, _mm256_castps256_ps128(v));
    if (n > 4) _mm_storeu_ps(to + 4, _mm256_extractf128_ps(v, 1));
}

// Span::Evaluate's SSE2 groups of four in eight lanes: the left span's last group (at `head`)
// with the right one's first in one pass, and before it the left's first `before` pixels (0, 4
// or 8), after it the right's next `rest` (up to 8; none at 0 or less), each pass's lanes on
// their own span's constants. Each lane's operations are the four-lane ones on its span's
// constants (AVX2 alone, not FMA: nothing is contracted); a pass stores one or two groups of four,
// in the order of a span evaluated group by group, left first.
__attribute__((target("avx2"))) void EvaluateSpansAVX2(const Span& left, const Span& right, const int32_t* ks,
                                                       int32_t count, float* const* out, float* const* rightOut,
                                                       int32_t head, int32_t before, int32_t rest) {
    const Interp& li = *left.interp;
    const Interp& ri = *right.interp;
    const float lpy = static_cast<float>(left.y) + 0.5f, rpy = static_cast<float>(right.y) + 0.5f;
    const __m256 half = _mm256_set1_ps(0.5f);
    const __m256i steps = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const int32_t tx = left.x + head;
    const __m256 px =
        _mm256_cvtepi32_ps(_mm256_add_epi32(_mm256_setr_epi32(tx, tx, tx, tx, right.x, right.x, right.x, right.x),
                                            _mm256_setr_epi32(0, 1, 2, 3, 0, 1, 2, 3)));
    const __m256 x0 = _mm256_setr_m128(_mm_set1_ps(li.x0), _mm_set1_ps(ri.x0));
    const __m256 dx = _mm256_sub_ps(_mm256_add_ps(px, half), x0);
    // The left's groups before its last, the right's after its first: eight lanes of one span.
    const __m256 dxLeft =
        _mm256_sub_ps(_mm256_add_ps(_mm256_cvtepi32_ps(_mm256_add_epi32(_mm256_set1_epi32(left.x), steps)), half),
                      _mm256_set1_ps(li.x0));
    const __m256 dxRight =
        _mm256_sub_ps(_mm256_add_ps(_mm256_cvtepi32_ps(_mm256_add_epi32(_mm256_set1_epi32(right.x + 4), steps)), half),
                      _mm256_set1_ps(ri.x0));
    const bool perspective = li.perspective;
    __m256 qa = _mm256_setzero_ps(), qrow = _mm256_setzero_ps(), q = _mm256_set1_ps(1.0f);
    __m256 qLeft = q, qRight = q;
    if (perspective) {
        qa = Halves(li.q.a, ri.q.a);
        qrow = Halves(RowStart(li.q, lpy, li), RowStart(ri.q, rpy, ri));
        q = _mm256_add_ps(_mm256_mul_ps(qa, dx), qrow);
        qLeft = _mm256_add_ps(_mm256_mul_ps(Lows(qa), dxLeft), Lows(qrow));
        qRight = _mm256_add_ps(_mm256_mul_ps(Highs(qa), dxRight), Highs(qrow));
    }
    for (int32_t j = 0; j < count; ++j) {
        const Plane &lp = li.v[ks[j]], &rp = ri.v[ks[j]];
        const __m256 a = Halves(lp.a, rp.a), row = Halves(RowStart(lp, lpy, li), RowStart(rp, rpy, ri));
        if (before > 0) StoreGroups(out[j], Value(Lows(a), dxLeft, Lows(row), qLeft, perspective), before);
        const __m256 v = Value(a, dx, row, q, perspective);
        _mm_storeu_ps(out[j] + head, _mm256_castps256_ps128(v));
        _mm_storeu_ps(rightOut[j], _mm256_extractf128_ps(v, 1));
        if (rest > 0) StoreGroups(rightOut[j] + 4, Value(Highs(a), dxRight, Highs(row), qRight, perspective), rest);
    }
}

}  // namespace
#endif

void EvaluateSpans(const Span& left, const Span& right, SimdLevel level, const int32_t* ks, int32_t count,
                   float* const* out, float* const* rightOut) {
#ifdef __SSE2__
    if (ClampSimdLevel(level) == SimdLevel::AVX2 && left.n > 0 && right.n > 0 && count <= kMaxVaryings &&
        left.interp->perspective == right.interp->perspective) {
        // Left's groups of four but the last, then its last with right's first in one pass, then
        // right's others: the stores in the same order. A pixel's value depends on its x alone.
        // Up to two more groups on either side go in the same call, the others through
        // Span::Evaluate.
        const int32_t head = (left.n - 1) & ~3;
        if (head > 8) {
            Span part = left;
            part.n = head;
            part.Evaluate(level, ks, count, out);
        }
        EvaluateSpansAVX2(left, right, ks, count, out, rightOut, head, head <= 8 ? head : 0, std::min(right.n - 4, 8));
        if (right.n > 12) {
            Span more = right;
            more.x += 12;
            more.n -= 12;
            float* moreOut[kMaxVaryings];
            for (int32_t j = 0; j < count; ++j) moreOut[j] = rightOut[j] + 12;
            more.Evaluate(level, ks, count, moreOut);
        }
        return;
    }
#endif
    left.Evaluate(level, ks, count, out);
    right.Evaluate(level, ks, count, rightOut);
}

uint16_t FloatToHalf(float f) {
    uint32_t x;
    std::memcpy(&x, &f, 4);
    const uint32_t sign = (x >> 16) & 0x8000u;
    const int32_t exp = static_cast<int32_t>((x >> 23) & 0xFF) - 127 + 15;
    uint32_t mant = x & 0x7FFFFFu;
    if (((x >> 23) & 0xFF) == 0xFF) return static_cast<uint16_t>(sign | 0x7C00u | (mant ? 0x200u : 0));
    if (exp >= 31) return static_cast<uint16_t>(sign | 0x7C00u);
    if (exp <= 0) {
        if (exp < -10) return static_cast<uint16_t>(sign);
        mant |= 0x800000u;
        const uint32_t shift = static_cast<uint32_t>(14 - exp);
        uint32_t h = mant >> shift;
        const uint32_t rem = mant & ((1u << shift) - 1), half = 1u << (shift - 1);
        if (rem > half || (rem == half && (h & 1))) ++h;
        return static_cast<uint16_t>(sign | h);
    }
    uint32_t h = (static_cast<uint32_t>(exp) << 10) | (mant >> 13);
    const uint32_t rem = mant & 0x1FFFu;
    if (rem > 0x1000u || (rem == 0x1000u && (h & 1))) ++h;  // may carry into the exponent: still right
    return static_cast<uint16_t>(sign | h);
}

float HalfToFloat(uint16_t h) {
    const uint32_t sign = static_cast<uint32_t>(h & 0x8000u) << 16;
    const uint32_t exp = (h >> 10) & 0x1F, mant = h & 0x3FFu;
    uint32_t x;
    if (exp == 0) {
        if (mant == 0) {
            x = sign;
        } else {
            float f = static_cast<float>(mant) * (1.0f / 16777216.0f);  // mant * 2^-24
            return sign ? -f : f;
        }
    } else if (exp == 31) {
        x = sign | 0x7F800000u | (mant << 13);
    } else {
        x = sign | ((exp + 112) << 23) | (mant << 13);
    }
    float f;
    std::memcpy(&f, &x, 4);
    return f;
}

namespace {

uint8_t ToUnorm8(float v) {
    if (!(v > 0.0f)) return 0;  // also NaN
    if (v >= 1.0f) return 255;
    return static_cast<uint8_t>(v * 255.0f + 0.5f);
}

// ---- texel fetch -----------------------------------------------------------------------------

// ToUnorm8(HalfToFloat(h)) for every half h, made once and never freed: a draw drawn as the process
// exits may read it after the static objects made after its first use are gone.
const uint8_t* HalfToUnorm8Table() {
    static const uint8_t* const table = [] {
        auto* t = new uint8_t[65536];
        for (uint32_t h = 0; h < 65536; ++h) t[h] = ToUnorm8(HalfToFloat(static_cast<uint16_t>(h)));
        return t;
    }();
    return table;
}

void FetchTexel(const CTexture2D& t, const Level& l, int32_t x, int32_t y, uint8_t* out) {
    const uint8_t* p = l.Row(y);
    switch (t.m_desc.Format) {
    case DXGI_FORMAT_R8G8B8A8_UNORM: std::memcpy(out, p + static_cast<size_t>(x) * 4, 4); return;
    case DXGI_FORMAT_R16G16B16A16_FLOAT: {
        uint16_t h[4];
        std::memcpy(h, p + static_cast<size_t>(x) * 8, 8);
        const uint8_t* unorm = HalfToUnorm8Table();
        for (int c = 0; c < 4; ++c) out[c] = unorm[h[c]];
        return;
    }
    case DXGI_FORMAT_R16G16_FLOAT: {
        uint16_t h[2];
        std::memcpy(h, p + static_cast<size_t>(x) * 4, 4);
        const uint8_t* unorm = HalfToUnorm8Table();
        out[0] = unorm[h[0]];
        out[1] = unorm[h[1]];
        out[2] = 0;
        out[3] = 255;
        return;
    }
    case DXGI_FORMAT_R32_FLOAT: {
        float f;
        std::memcpy(&f, p + static_cast<size_t>(x) * 4, 4);
        out[0] = ToUnorm8(f);
        out[1] = out[2] = 0;
        out[3] = 255;
        return;
    }
    default: std::memset(out, 0, 4); return;
    }
}

int32_t Address(D3D11_TEXTURE_ADDRESS_MODE mode, int32_t t, int32_t size) {
    switch (mode) {
    case D3D11_TEXTURE_ADDRESS_WRAP: {
        const int32_t m = t % size;
        return m < 0 ? m + size : m;
    }
    case D3D11_TEXTURE_ADDRESS_MIRROR: {
        int32_t m = t % (2 * size);
        if (m < 0) m += 2 * size;
        return m < size ? m : 2 * size - 1 - m;
    }
    default: return t < 0 ? 0 : (t >= size ? size - 1 : t);
    }
}

constexpr float kCoordLimit = 16777216.0f;

// floor of a texture coordinate in texels, held inside int32 (and NaN taken as 0).
int32_t FloorCoord(float f) {
    if (!(f > -kCoordLimit)) return f != f ? 0 : -16777216;
    if (!(f < kCoordLimit)) return 16777216;
    // floor without the library call: truncation, one less below zero off the integers.
    const auto t = static_cast<int32_t>(f);
    return static_cast<float>(t) > f ? t - 1 : t;
}

void SamplePoint(const CTexture2D& t, const Level& l, const D3D11_SAMPLER_DESC& s, float u, float v, uint8_t* out) {
    const int32_t x = Address(s.AddressU, FloorCoord(u * static_cast<float>(l.width)), l.width);
    const int32_t y = Address(s.AddressV, FloorCoord(v * static_cast<float>(l.height)), l.height);
    FetchTexel(t, l, x, y, out);
}

void Bilinear(const CTexture2D& t, const Level& l, const D3D11_SAMPLER_DESC& s, int32_t x0, int32_t y0, int32_t wx,
              int32_t wy, uint8_t* out) {
    const int32_t xa = Address(s.AddressU, x0, l.width), xb = Address(s.AddressU, x0 + 1, l.width);
    const int32_t ya = Address(s.AddressV, y0, l.height), yb = Address(s.AddressV, y0 + 1, l.height);
    uint8_t t00[4], t10[4], t01[4], t11[4];
    FetchTexel(t, l, xa, ya, t00);
    FetchTexel(t, l, xb, ya, t10);
    FetchTexel(t, l, xa, yb, t01);
    FetchTexel(t, l, xb, yb, t11);
    for (int c = 0; c < 4; ++c) {
        const int32_t top = t00[c] * (256 - wx) + t10[c] * wx;
        const int32_t bottom = t01[c] * (256 - wx) + t11[c] * wx;
        out[c] = static_cast<uint8_t>((top * (256 - wy) + bottom * wy + 32768) >> 16);
    }
}

// Bilinear with 8-bit weights: (int)(fraction * 256).
void SampleLinear(const CTexture2D& t, const Level& l, const D3D11_SAMPLER_DESC& s, float u, float v, uint8_t* out) {
    const float fx = u * static_cast<float>(l.width) - 0.5f;
    const float fy = v * static_cast<float>(l.height) - 0.5f;
    const int32_t x0 = FloorCoord(fx), y0 = FloorCoord(fy);
    const bool xExact = fx == fx && std::fabs(fx) < kCoordLimit, yExact = fy == fy && std::fabs(fy) < kCoordLimit;
    const int32_t wx = xExact ? static_cast<int32_t>((fx - static_cast<float>(x0)) * 256.0f) : 0;
    const int32_t wy = yExact ? static_cast<int32_t>((fy - static_cast<float>(y0)) * 256.0f) : 0;
    if (t.m_desc.Format == DXGI_FORMAT_R8G8B8A8_UNORM && x0 >= 0 && y0 >= 0 && x0 < l.width - 1 && y0 < l.height - 1) {
        // All four texels inside: read them in place (the address modes change nothing).
        const uint8_t* a = l.Row(y0) + static_cast<size_t>(x0) * 4;
        const uint8_t* b = l.Row(y0 + 1) + static_cast<size_t>(x0) * 4;
        for (int c = 0; c < 4; ++c) {
            const int32_t top = a[c] * (256 - wx) + a[c + 4] * wx;
            const int32_t bottom = b[c] * (256 - wx) + b[c + 4] * wx;
            out[c] = static_cast<uint8_t>((top * (256 - wy) + bottom * wy + 32768) >> 16);
        }
        return;
    }
    if (t.m_desc.Format == DXGI_FORMAT_R16G16_FLOAT && x0 >= 0 && y0 >= 0 && x0 < l.width - 1 && y0 < l.height - 1) {
        // The shadow map's format, all four texels inside: as Bilinear reads them, without its
        // address modes and format switch.
        const uint8_t* unorm = HalfToUnorm8Table();
        const uint8_t* rows[2] = {l.Row(y0) + static_cast<size_t>(x0) * 4, l.Row(y0 + 1) + static_cast<size_t>(x0) * 4};
        uint8_t texel[2][2][4];
        for (int r = 0; r < 2; ++r)
            for (int k = 0; k < 2; ++k) {
                uint16_t h[2];
                std::memcpy(h, rows[r] + k * 4, 4);
                texel[r][k][0] = unorm[h[0]];
                texel[r][k][1] = unorm[h[1]];
                texel[r][k][2] = 0;
                texel[r][k][3] = 255;
            }
        for (int c = 0; c < 4; ++c) {
            const int32_t top = texel[0][0][c] * (256 - wx) + texel[0][1][c] * wx;
            const int32_t bottom = texel[1][0][c] * (256 - wx) + texel[1][1][c] * wx;
            out[c] = static_cast<uint8_t>((top * (256 - wy) + bottom * wy + 32768) >> 16);
        }
        return;
    }
    Bilinear(t, l, s, x0, y0, wx, wy, out);
}

#ifdef __SSE2__
// ToUnorm8(HalfToFloat(h)) of eight halves, in the low eight bytes. A half's magnitude bits moved
// up to a float's and scaled by 2^112 are its value exactly (subnormals too); negative halves and
// NaN give 0, 1 and above (infinity too) 255, the rest v * 255 + 0.5 truncated, as ToUnorm8.
__m128i HalvesToUnorm8(__m128i h) {
    const __m128i zero = _mm_setzero_si128(), magnitude = _mm_set1_epi32(0x7FFF);
    const __m128 scale = _mm_castsi128_ps(_mm_set1_epi32(0x77800000)), k255 = _mm_set1_ps(255.0f),
                 half = _mm_set1_ps(0.5f);
    auto four = [&](__m128i w) {
        const __m128i m = _mm_and_si128(w, magnitude);
        const __m128 v = _mm_mul_ps(_mm_castsi128_ps(_mm_slli_epi32(m, 13)), scale);
        const __m128i bytes = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(v, k255), half));
        // Below 1 and positive: the rounded value; 1 up to infinity: 255; NaN or negative: 0.
        const __m128i below = _mm_cmplt_epi32(m, _mm_set1_epi32(0x3C00));
        const __m128i numberAtLeastOne = _mm_andnot_si128(below, _mm_cmplt_epi32(m, _mm_set1_epi32(0x7C01)));
        const __m128i value =
            _mm_or_si128(_mm_and_si128(below, bytes), _mm_and_si128(numberAtLeastOne, _mm_set1_epi32(255)));
        return _mm_andnot_si128(_mm_cmpgt_epi32(w, magnitude), value);
    };
    const __m128i lo = four(_mm_unpacklo_epi16(h, zero)), hi = four(_mm_unpackhi_epi16(h, zero));
    return _mm_packus_epi16(_mm_packs_epi32(lo, hi), zero);
}
#endif

#ifdef __SSE2__
// What the coordinate loops of SampleLinearPoints read of a level: its size as floats, its last
// texels, and the wrap masks of power-of-two sizes (-1: none).
struct LinearLevel {
    float width, height;
    int32_t lastX, lastY, wrapX, wrapY;
};

// SampleLinear's coordinate arithmetic for pixels 0 .. m - 1, four at a time in its order (u and v
// are read to m rounded up to four): cu and cv packed as BilinearPoints reads them (0 where the
// pixel goes through SampleLinear), masks[j / 4] the group's pixels that do not.
void LinearCoords(const LinearLevel& l, const float* u, const float* v, int32_t m, int32_t* cu, int32_t* cv,
                  int32_t* masks) {
    const __m128 width = _mm_set1_ps(l.width), height = _mm_set1_ps(l.height);
    const __m128 half = _mm_set1_ps(0.5f), k256 = _mm_set1_ps(256.0f), limit = _mm_set1_ps(kCoordLimit);
    const __m128 negLimit = _mm_set1_ps(-kCoordLimit);
    const __m128i lastX = _mm_set1_epi32(l.lastX), lastY = _mm_set1_epi32(l.lastY);
    const __m128i minusOne = _mm_set1_epi32(-1);
    const __m128i wrapX = _mm_set1_epi32(l.wrapX), wrapY = _mm_set1_epi32(l.wrapY);
    for (int32_t j = 0; j < m; j += 4) {
        const __m128 uu = _mm_loadu_ps(u + j), vv = _mm_loadu_ps(v + j);
        const __m128 fx = _mm_sub_ps(_mm_mul_ps(uu, width), half);
        const __m128 fy = _mm_sub_ps(_mm_mul_ps(vv, height), half);
        const __m128 inRange = _mm_and_ps(_mm_and_ps(_mm_cmpgt_ps(fx, negLimit), _mm_cmplt_ps(fx, limit)),
                                          _mm_and_ps(_mm_cmpgt_ps(fy, negLimit), _mm_cmplt_ps(fy, limit)));
        // floor: truncation, one less where that is above the value.
        const __m128i tx = _mm_cvttps_epi32(fx), ty = _mm_cvttps_epi32(fy);
        __m128i x0 = _mm_add_epi32(tx, _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(tx), fx)));
        __m128i y0 = _mm_add_epi32(ty, _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(ty), fy)));
        const __m128i wx = _mm_cvttps_epi32(_mm_mul_ps(_mm_sub_ps(fx, _mm_cvtepi32_ps(x0)), k256));
        const __m128i wy = _mm_cvttps_epi32(_mm_mul_ps(_mm_sub_ps(fy, _mm_cvtepi32_ps(y0)), k256));
        // Wrapping a power-of-two size is the low bits; the weights are the unwrapped ones.
        x0 = _mm_and_si128(x0, wrapX);
        y0 = _mm_and_si128(y0, wrapY);
        const __m128i inside = _mm_and_si128(_mm_and_si128(_mm_cmpgt_epi32(x0, minusOne), _mm_cmplt_epi32(x0, lastX)),
                                             _mm_and_si128(_mm_cmpgt_epi32(y0, minusOne), _mm_cmplt_epi32(y0, lastY)));
        const __m128i fast = _mm_and_si128(inside, _mm_castps_si128(inRange));
        masks[j / 4] = _mm_movemask_ps(_mm_castsi128_ps(fast));
        // The others read texel (0, 0) here and are sampled again below.
        const __m128i pu = _mm_and_si128(fast, _mm_or_si128(_mm_slli_epi32(x0, 16), _mm_slli_epi32(wx, 8)));
        const __m128i pv = _mm_and_si128(fast, _mm_or_si128(_mm_slli_epi32(y0, 16), _mm_slli_epi32(wy, 8)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(cu + j), pu);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(cv + j), pv);
    }
}

// LinearCoords eight pixels at a time, a last group of four in the low lanes (each lane its
// four-lane operations; AVX2 alone, not FMA: nothing is contracted).
__attribute__((target("avx2"))) void LinearCoordsAVX2(const LinearLevel& l, const float* u, const float* v, int32_t m,
                                                      int32_t* cu, int32_t* cv, int32_t* masks) {
    const __m256 width = _mm256_set1_ps(l.width), height = _mm256_set1_ps(l.height);
    const __m256 half = _mm256_set1_ps(0.5f), k256 = _mm256_set1_ps(256.0f), limit = _mm256_set1_ps(kCoordLimit);
    const __m256 negLimit = _mm256_set1_ps(-kCoordLimit);
    const __m256i lastX = _mm256_set1_epi32(l.lastX), lastY = _mm256_set1_epi32(l.lastY);
    const __m256i minusOne = _mm256_set1_epi32(-1);
    const __m256i wrapX = _mm256_set1_epi32(l.wrapX), wrapY = _mm256_set1_epi32(l.wrapY);
    for (int32_t j = 0; j < m; j += 8) {
        // A last group of four reads only its own u and v (the lanes above are not stored).
        const bool four = j + 4 >= m;
        const __m256 uu = four ? _mm256_castps128_ps256(_mm_loadu_ps(u + j)) : _mm256_loadu_ps(u + j);
        const __m256 vv = four ? _mm256_castps128_ps256(_mm_loadu_ps(v + j)) : _mm256_loadu_ps(v + j);
        const __m256 fx = _mm256_sub_ps(_mm256_mul_ps(uu, width), half);
        const __m256 fy = _mm256_sub_ps(_mm256_mul_ps(vv, height), half);
        const __m256 inRange =
            _mm256_and_ps(_mm256_and_ps(_mm256_cmp_ps(fx, negLimit, _CMP_GT_OQ), _mm256_cmp_ps(fx, limit, _CMP_LT_OQ)),
                          _mm256_and_ps(_mm256_cmp_ps(fy, negLimit, _CMP_GT_OQ), _mm256_cmp_ps(fy, limit, _CMP_LT_OQ)));
        const __m256i tx = _mm256_cvttps_epi32(fx), ty = _mm256_cvttps_epi32(fy);
        __m256i x0 = _mm256_add_epi32(tx, _mm256_castps_si256(_mm256_cmp_ps(_mm256_cvtepi32_ps(tx), fx, _CMP_GT_OQ)));
        __m256i y0 = _mm256_add_epi32(ty, _mm256_castps_si256(_mm256_cmp_ps(_mm256_cvtepi32_ps(ty), fy, _CMP_GT_OQ)));
        const __m256i wx = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_sub_ps(fx, _mm256_cvtepi32_ps(x0)), k256));
        const __m256i wy = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_sub_ps(fy, _mm256_cvtepi32_ps(y0)), k256));
        x0 = _mm256_and_si256(x0, wrapX);
        y0 = _mm256_and_si256(y0, wrapY);
        const __m256i inside =
            _mm256_and_si256(_mm256_and_si256(_mm256_cmpgt_epi32(x0, minusOne), _mm256_cmpgt_epi32(lastX, x0)),
                             _mm256_and_si256(_mm256_cmpgt_epi32(y0, minusOne), _mm256_cmpgt_epi32(lastY, y0)));
        const __m256i fast = _mm256_and_si256(inside, _mm256_castps_si256(inRange));
        const int32_t bits = _mm256_movemask_ps(_mm256_castsi256_ps(fast));
        const __m256i pu = _mm256_and_si256(fast, _mm256_or_si256(_mm256_slli_epi32(x0, 16), _mm256_slli_epi32(wx, 8)));
        const __m256i pv = _mm256_and_si256(fast, _mm256_or_si256(_mm256_slli_epi32(y0, 16), _mm256_slli_epi32(wy, 8)));
        masks[j / 4] = bits & 0xF;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(cu + j), _mm256_castsi256_si128(pu));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(cv + j), _mm256_castsi256_si128(pv));
        if (four) break;
        masks[j / 4 + 1] = bits >> 4;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(cu + j + 4), _mm256_extracti128_si256(pu, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(cv + j + 4), _mm256_extracti128_si256(pv, 1));
    }
}
#endif

// SampleLinear of pixels 0 .. n - 1 at (u[i], v[i]) on level l into out. With `padded`, out holds n
// rounded up to four pixels at SSE2 and up (the extra ones unspecified): no copy of a last short group.
void SampleLinearPoints(SimdLevel level, const CTexture2D& t, const Level& l, const D3D11_SAMPLER_DESC& s,
                        const float* u, const float* v, int32_t n, uint8_t* out, bool padded = false) {
    int32_t i = 0;
#ifdef __SSE2__
    const DXGI_FORMAT format = t.m_desc.Format;
    const bool rgba8 = format == DXGI_FORMAT_R8G8B8A8_UNORM;
    if (ClampSimdLevel(level) >= SimdLevel::SSE2 && (rgba8 || format == DXGI_FORMAT_R16G16_FLOAT) && l.width >= 2 &&
        l.height >= 2 && l.width < 32768 && l.height < 32768) {
        // A pixel whose coordinates are beyond +-2^24 (or NaN), or whose four texels are not all
        // inside, goes through SampleLinear itself.
        auto wrapMask = [](D3D11_TEXTURE_ADDRESS_MODE mode, int32_t size) {
            return mode == D3D11_TEXTURE_ADDRESS_WRAP && (size & (size - 1)) == 0 ? size - 1 : -1;
        };
        const LinearLevel linear{
            static_cast<float>(l.width),   static_cast<float>(l.height),  l.width - 1, l.height - 1,
            wrapMask(s.AddressU, l.width), wrapMask(s.AddressV, l.height)};
        const bool avx2 = ClampSimdLevel(level) == SimdLevel::AVX2;
        constexpr int32_t kChunk = 64;
        alignas(16) int32_t cu[kChunk], cv[kChunk];
        // The RG16F texels as RGBA8 2 x 2 blocks, one per pixel, rows 8 bytes apart.
        alignas(16) uint8_t blocks[kChunk * 16];
        for (; i < n; i += kChunk) {
            const int32_t m = std::min(n - i, kChunk);
            int32_t masks[kChunk / 4];
            if (avx2)
                LinearCoordsAVX2(linear, u + i, v + i, m, cu, cv, masks);
            else
                LinearCoords(linear, u + i, v + i, m, cu, cv, masks);
            uint8_t* o = out + static_cast<size_t>(i) * 4;
            // The kernel runs on whole groups of four (the lanes past the end read texel (0, 0)).
            const int32_t m4 = (m + 3) & ~3;
            alignas(16) uint8_t part[kChunk * 4];
            uint8_t* to = m4 == m || padded ? o : part;
            if (rgba8) {
                kernel::BilinearPoints(level, to, l.bytes.data(), l.pitch, cu, cv, m4);
            } else {
                // Each pixel's four texels converted as FetchTexel converts them (its table's
                // bytes), then the same filter on its block: u = wx, v = row 2j of the blocks plus wy.
                // The lanes past m keep u = v = 0: pixel 0's block.
                for (int32_t j = 0; j < m; ++j) {
                    const uint8_t* top = l.Row(cv[j] >> 16) + static_cast<size_t>(cu[j] >> 16) * 4;
                    // The block's eight halves (two texels of red and green, two rows).
                    const __m128i h =
                        _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(top)),
                                           _mm_loadl_epi64(reinterpret_cast<const __m128i*>(top + l.pitch)));
                    const __m128i bytes = HalvesToUnorm8(h);
                    // Each texel's bytes: red, green, 0, 255.
                    _mm_store_si128(reinterpret_cast<__m128i*>(blocks + j * 16),
                                    _mm_unpacklo_epi16(bytes, _mm_set1_epi16(static_cast<int16_t>(0xFF00))));
                    cu[j] &= 0xFF00;
                    cv[j] = (cv[j] & 0xFF00) | ((2 * j) << 16);
                }
                kernel::BilinearPoints(level, to, blocks, 8, cu, cv, m4);
            }
            if (to != o) std::memcpy(o, part, static_cast<size_t>(m) * 4);
            for (int32_t j = 0; j < m; j += 4) {
                if (masks[j / 4] == 0xF) continue;
                for (int32_t k = j; k < std::min(j + 4, m); ++k)
                    if (!(masks[j / 4] & (1 << (k - j)))) SampleLinear(t, l, s, u[i + k], v[i + k], o + k * 4);
            }
        }
        return;
    }
#endif
    for (; i < n; ++i) SampleLinear(t, l, s, u[i], v[i], out + static_cast<size_t>(i) * 4);
}

bool IsPointFilter(D3D11_FILTER f) { return f == D3D11_FILTER_MIN_MAG_MIP_POINT; }

// The level of detail of a span: log2 of the larger screen-axis footprint in level-0 texels,
// taken at the span's centre.
// With `onlyAboveZero`, a footprint of at most one texel (a level of detail of at most 0) gives 0
// without the logarithm.
float SpanLod(const Span& span, int32_t uVar, int32_t vVar, float w, float h, bool onlyAboveZero) {
    const Interp& in = *span.interp;
    const float cx = (static_cast<float>(span.x) + static_cast<float>(span.n) * 0.5f) - in.x0;
    const float cy = (static_cast<float>(span.y) + 0.5f) - in.y0;
    const Plane& pu = in.v[uVar];
    const Plane& pv = in.v[vVar];
    float dudx = pu.a, dudy = pu.b, dvdx = pv.a, dvdy = pv.b;
    if (in.perspective) {
        const float q = in.q.a * cx + in.q.b * cy + in.q.f0;
        if (q == 0.0f) return 0.0f;
        const float nu = pu.a * cx + pu.b * cy + pu.f0, nv = pv.a * cx + pv.b * cy + pv.f0;
        const float q2 = q * q;
        dudx = (pu.a * q - nu * in.q.a) / q2;
        dudy = (pu.b * q - nu * in.q.b) / q2;
        dvdx = (pv.a * q - nv * in.q.a) / q2;
        dvdy = (pv.b * q - nv * in.q.b) / q2;
    }
    const float lx = (dudx * w) * (dudx * w) + (dvdx * h) * (dvdx * h);
    const float ly = (dudy * w) * (dudy * w) + (dvdy * h) * (dvdy * h);
    const float rho2 = std::max(lx, ly);
    if (!(rho2 > 0.0f)) return -1000.0f;
    if (onlyAboveZero && rho2 <= 1.0f) return 0.0f;
    return 0.5f * std::log2(rho2);
}

}  // namespace

namespace {

// Texture coordinates of an affine span in texels with 16 fractional bits: the first pixel's from
// the planes, the others by a fixed step, as a rasteriser's interpolators do. Held within 2^30
// texels (and NaN taken as 0).
struct FixedCoord {
    int64_t first = 0, step = 0;
};

// v * 65536 to the nearest integer (ties to even), inline: this runs for every span.
int64_t ToFixed(float v) {
    const float t = v * 65536.0f;  // exact: a power of two
    if (!(t > -7.0e13f)) return t != t ? 0 : -(int64_t{1} << 46);
    if (!(t < 7.0e13f)) return int64_t{1} << 46;
#ifdef __SSE__
    return _mm_cvtss_si64(_mm_set_ss(t));
#else
    return std::llrintf(t);
#endif
}

FixedCoord AffineCoord(const Span& span, const Plane& p, float size, bool linear) {
    const Interp& in = *span.interp;
    const float py = static_cast<float>(span.y) + 0.5f;
    const float t = p.a * ((static_cast<float>(span.x) + 0.5f) - in.x0) + (p.b * (py - in.y0) + p.f0);
    float f = t * size;
    if (!linear) return {ToFixed(f), ToFixed(p.a * size)};
    // Filter weights are 8-bit: the coordinate is rounded to the nearest weight step, so that a
    // texel centre missed by a rounding error of the planes still reads that texel alone.
    return {ToFixed(f - 0.5f) + 128, ToFixed(p.a * size)};
}

int32_t FixedTexel(int64_t v) { return static_cast<int32_t>(v >> 16); }
int32_t FixedWeight(int64_t v) { return static_cast<int32_t>((v >> 8) & 0xFF); }

std::atomic<bool> g_bilinearRows{true};

// Bilinear samples of an RGBA8 level along an affine span into out. The pixels whose four texels
// all lie inside the level form one run (the coordinates are affine in the pixel, so each bound
// holds on an interval): the row kernel reads those directly, the pixels outside go through the
// address modes.
void BilinearRuns(SimdLevel level, const CTexture2D& t, const Level& l, const D3D11_SAMPLER_DESC& s,
                  const FixedCoord& cu, const FixedCoord& cv, int32_t n, uint8_t* out) {
    auto inside = [&](int32_t i) {
        const int64_t x = (cu.first + cu.step * i) >> 16, y = (cv.first + cv.step * i) >> 16;
        return x >= 0 && x < l.width - 1 && y >= 0 && y < l.height - 1;
    };
    auto addressed = [&](int32_t i) {
        const int64_t u = cu.first + cu.step * i, v = cv.first + cv.step * i;
        Bilinear(t, l, s, FixedTexel(u), FixedTexel(v), FixedWeight(u), FixedWeight(v), out + i * 4);
    };
    int32_t from = 0;
    while (from < n && !inside(from)) addressed(from++);
    if (from == n) return;
    // The run's end: the first pixel past `from` outside, by bisection.
    int32_t in = from, end = n;
    while (end - in > 1) {
        const int32_t mid = in + (end - in) / 2;
        (inside(mid) ? in : end) = mid;
    }
    kernel::BilinearSpan(level, out + from * 4, l.bytes.data(), l.pitch, cu.first + cu.step * from, cu.step,
                         cv.first + cv.step * from, cv.step, end - from);
    for (int32_t i = end; i < n; ++i) addressed(i);
}

void BlendLevels(uint8_t* out, const uint8_t* second, int32_t wl) {
    for (int c = 0; c < 4; ++c) out[c] = static_cast<uint8_t>((out[c] * (256 - wl) + second[c] * wl + 128) >> 8);
}

}  // namespace

bool SampleSpansJoin(const Span& left, const Span& right, int32_t slot, int32_t uVar, int32_t vVar) {
    if (left.interp->perspective || right.interp->perspective) return false;
    const SamplerSlot& ss = left.inputs->slots[slot];
    if (!ss.texture || ss.mipCount < 1) return true;  // zeros either way
    const D3D11_SAMPLER_DESC& s = ss.sampler;
    // One level, chosen without the span's footprint.
    if (ss.mipCount > 1 || s.MipLODBias != 0.0f || s.MinLOD > 0.0f) return false;
    const Level& l = ss.texture->m_levels[ss.firstMip];
    const bool linear = !IsPointFilter(s.Filter);
    // Every pixel's coordinates are the first pixel's plus a step: equal when right's first is
    // where left's steps reach.
    for (const auto& [var, size] : {std::pair{uVar, l.width}, std::pair{vVar, l.height}}) {
        const FixedCoord a = AffineCoord(left, left.interp->v[var], static_cast<float>(size), linear);
        const FixedCoord b = AffineCoord(right, right.interp->v[var], static_cast<float>(size), linear);
        if (a.step != b.step || b.first != a.first + a.step * left.n) return false;
    }
    return true;
}

namespace {

#ifdef __SSE2__
// ToFixed of texel coordinates t * size (less half a texel, plus 128, when linear) of four pixels,
// when all four lie within +-2^30 / 65536 texels, where the 32-bit conversion rounds as ToFixed's
// does; false otherwise.
bool FixedCoords4(__m128 t, float size, bool linear, __m128i* out) {
    __m128 f = _mm_mul_ps(t, _mm_set1_ps(size));
    if (linear) f = _mm_sub_ps(f, _mm_set1_ps(0.5f));
    f = _mm_mul_ps(f, _mm_set1_ps(65536.0f));
    const __m128 limit = _mm_set1_ps(1073741824.0f);
    const __m128 inside = _mm_and_ps(_mm_cmplt_ps(f, limit), _mm_cmpgt_ps(f, _mm_sub_ps(_mm_setzero_ps(), limit)));
    if (_mm_movemask_ps(inside) != 0xF) return false;
    __m128i c = _mm_cvtps_epi32(f);
    if (linear) c = _mm_add_epi32(c, _mm_set1_epi32(128));
    *out = c;
    return true;
}

// Whether none of four coordinates has a filter weight.
bool Unweighted4(__m128i c) {
    return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(c, _mm_set1_epi32(0xFF00)), _mm_setzero_si128())) == 0xFFFF;
}

// Lanes x, x + 1, x + 2, x + 3 as floats at their pixel centres.
__m128 Centres4(int32_t x) {
    return _mm_add_ps(_mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(x), _mm_set_epi32(3, 2, 1, 0))), _mm_set1_ps(0.5f));
}
#endif

}  // namespace

namespace {

// The level a quad's texel rows would come from: SampleSpan's one level, chosen without the
// span's footprint; null when the quad or the slot rules the rows out.
const Level* AlignedLevel(const Interp& a, const Interp& b, const SamplerSlot& ss, int32_t xl, int32_t xr, int32_t yt,
                          int32_t yb) {
    if (a.perspective || b.perspective || xl > xr || yt > yb) return nullptr;
    if (!ss.texture || ss.mipCount != 1 || ss.texture->m_desc.Format != DXGI_FORMAT_R8G8B8A8_UNORM) return nullptr;
    if (ss.sampler.MipLODBias != 0.0f || ss.sampler.MinLOD > 0.0f) return nullptr;
    return &ss.texture->m_levels[ss.firstMip];
}

// The rows when AlignedLevel gave l.
bool FindAlignedTexels(const Interp& a, const Interp& b, const D3D11_SAMPLER_DESC& s, const Level& l, int32_t uVar,
                       int32_t vVar, int32_t xl, int32_t xr, int32_t yt, int32_t yb, int32_t* dx,
                       const uint8_t** rows) {
    const bool linear = !IsPointFilter(s.Filter);
    // u constant down a column and v along a row (a zero plane term adds a zero): each is checked
    // once per column or row, for every span start SampleSpan may be given.
    for (const Interp* in : {&a, &b})
        if (in->v[uVar].b != 0.0f || in->v[vVar].a != 0.0f) return false;
    auto same = [](const Plane& p, const Plane& q) { return p.a == q.a && p.b == q.b && p.f0 == q.f0; };
    const bool sameU = same(a.v[uVar], b.v[uVar]) && a.x0 == b.x0;
    const bool sameV = same(a.v[vVar], b.v[vVar]) && a.y0 == b.y0;
    // AffineCoord's arithmetic, in its order, with the term that stays the same taken once.
    auto fixed = [linear](float t, float size) { return linear ? ToFixed(t * size - 0.5f) + 128 : ToFixed(t * size); };
    const auto width = static_cast<float>(l.width), height = static_cast<float>(l.height);
    int32_t tx0 = 0;
    for (const Interp* in : {&a, &b}) {
        if (in == &b && sameU) break;
        const Plane& p = in->v[uVar];
        if (ToFixed(p.a * width) != 65536) return false;
        const float row = p.b * ((static_cast<float>(yt) + 0.5f) - in->y0) + p.f0;
        const float x0 = in->x0;
        int32_t x = xl;
        if (in == &a) {  // the first column's texel first
            const int64_t c = fixed(p.a * ((static_cast<float>(x) + 0.5f) - x0) + row, width);
            if (linear && FixedWeight(c) != 0) return false;
            tx0 = FixedTexel(c);
            ++x;
        }
#ifdef __SSE2__
        for (; x + 3 <= xr; x += 4) {
            const __m128 t =
                _mm_add_ps(_mm_mul_ps(_mm_set1_ps(p.a), _mm_sub_ps(Centres4(x), _mm_set1_ps(x0))), _mm_set1_ps(row));
            __m128i c;
            if (!FixedCoords4(t, width, linear, &c)) break;  // the rest one by one
            const __m128i expected = _mm_add_epi32(_mm_set1_epi32(tx0 + (x - xl)), _mm_set_epi32(3, 2, 1, 0));
            if ((linear && !Unweighted4(c)) ||
                _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_srai_epi32(c, 16), expected)) != 0xFFFF)
                return false;
        }
#endif
        for (; x <= xr; ++x) {
            const int64_t c = fixed(p.a * ((static_cast<float>(x) + 0.5f) - x0) + row, width);
            if ((linear && FixedWeight(c) != 0) || FixedTexel(c) != int64_t{tx0} + (x - xl)) return false;
        }
    }
    if (tx0 < 0 || int64_t{tx0} + (xr - xl) >= l.width) return false;
    const Plane &pa = a.v[vVar], &pb = b.v[vVar];
    if (ToFixed(pa.a * height) != 0 || ToFixed(pb.a * height) != 0) return false;
    const float columnA = pa.a * ((static_cast<float>(xl) + 0.5f) - a.x0);
    const float columnB = pb.a * ((static_cast<float>(xl) + 0.5f) - b.x0);
    int32_t y = yt;
#ifdef __SSE2__
    for (; y + 3 <= yb; y += 4) {
        const __m128 py = Centres4(y);
        auto coords = [&](const Interp& in, const Plane& p, float column, __m128i* c) {
            const __m128 row =
                _mm_add_ps(_mm_mul_ps(_mm_set1_ps(p.b), _mm_sub_ps(py, _mm_set1_ps(in.y0))), _mm_set1_ps(p.f0));
            return FixedCoords4(_mm_add_ps(_mm_set1_ps(column), row), height, linear, c);
        };
        __m128i ca, cb;
        if (!coords(a, pa, columnA, &ca) || (!sameV && !coords(b, pb, columnB, &cb))) break;  // one by one
        if (linear && (!Unweighted4(ca) || (!sameV && !Unweighted4(cb)))) return false;
        const __m128i ta = _mm_srai_epi32(ca, 16);
        if (!sameV && _mm_movemask_epi8(_mm_cmpeq_epi32(ta, _mm_srai_epi32(cb, 16))) != 0xFFFF) return false;
        alignas(16) int32_t texel[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(texel), ta);
        for (int32_t j = 0; j < 4; ++j) rows[y + j - yt] = l.Row(Address(s.AddressV, texel[j], l.height));
    }
#endif
    for (; y <= yb; ++y) {
        const float py = static_cast<float>(y) + 0.5f;
        const int64_t c = fixed(columnA + (pa.b * (py - a.y0) + pa.f0), height);
        if (linear && FixedWeight(c) != 0) return false;
        const int32_t ty = FixedTexel(c);
        if (!sameV) {
            const int64_t cb = fixed(columnB + (pb.b * (py - b.y0) + pb.f0), height);
            if ((linear && FixedWeight(cb) != 0) || FixedTexel(cb) != ty) return false;
        }
        rows[y - yt] = l.Row(Address(s.AddressV, ty, l.height));
    }
    *dx = tx0 - xl;
    return true;
}

// Everything FindAlignedTexels reads besides what AlignedLevel settles: the same values give
// the same answer, so a quad drawn again where it was (a glyph every frame) is checked once.
struct AlignedKey {
    int32_t xl, xr, yt, yb, width, height, linear, addressV;
    float planes[16];
};
static_assert(sizeof(AlignedKey) == 24 * 4);  // no padding: compared as bytes

struct alignas(64) AlignedAnswer {  // its key on two cache lines
    AlignedKey key;
    bool aligned = false;
    int32_t dx = 0, row0 = 0;  // when aligned: rows row0, row0 + 1, ... of the level
};

// Four ways a set, so that a frame's few hundred quads seldom push each other out. Each way's tag
// (its key's hash, 0 when empty) is kept apart from the answers: a set's tags are one cache line
// with the next set's, so a look-up reads that line and the one answer whose tag matches, not every
// way's key (the table has left the caches by the next frame).
constexpr uint32_t kAlignedSets = 512, kAlignedWays = 4;
struct alignas(32) AlignedTags {
    uint64_t way[kAlignedWays] = {};
};

// The key's hash in four lanes, so that the multiplies do not wait for each other.
uint64_t AlignedHash(const AlignedKey& key) {
    constexpr size_t kWords = sizeof(key) / 8;
    static_assert(kWords % 4 == 0);
    uint64_t words[kWords];
    std::memcpy(words, &key, sizeof(key));
    uint64_t lane[4] = {0xcbf29ce484222325ull, 0x84222325cbf29ce4ull, 0x9e3779b97f4a7c15ull, 0x7f4a7c159e3779b9ull};
    for (size_t i = 0; i < kWords; i += 4)
        for (size_t k = 0; k < 4; ++k) lane[k] = (lane[k] ^ words[i + k]) * 0x9e3779b97f4a7c15ull;
    uint64_t hash = lane[0] ^ std::rotl(lane[1], 16) ^ std::rotl(lane[2], 32) ^ std::rotl(lane[3], 48);
    // The multiplies carry low bits upwards only: mixed down again before the low bits pick the set.
    hash = (hash ^ hash >> 29) * 0xbf58476d1ce4e5b9ull;
    return hash ^ hash >> 32;
}

}  // namespace

struct AlignedAnswerTable {
    AlignedAnswer answers[kAlignedWays * kAlignedSets];
    AlignedTags tags[kAlignedSets];
    uint8_t next[kAlignedSets] = {};  // per set: the way to replace next
};
void AlignedAnswerTableDelete::operator()(AlignedAnswerTable* table) const { delete table; }

bool AlignedTexels(const Interp& a, const Interp& b, const DrawInputs& inputs, int32_t slot, int32_t uVar, int32_t vVar,
                   int32_t xl, int32_t xr, int32_t yt, int32_t yb, int32_t* dx, const uint8_t** rows,
                   AlignedAnswers& answers) {
    const SamplerSlot& ss = inputs.slots[slot];
    const Level* const level = AlignedLevel(a, b, ss, xl, xr, yt, yb);
    if (!level) return false;
    const Level& l = *level;
    const D3D11_SAMPLER_DESC& s = ss.sampler;
    AlignedKey key;
    std::memset(&key, 0, sizeof(key));
    key.xl = xl, key.xr = xr, key.yt = yt, key.yb = yb, key.width = l.width, key.height = l.height;
    key.linear = IsPointFilter(s.Filter) ? 0 : 1;
    key.addressV = static_cast<int32_t>(s.AddressV);
    float* f = key.planes;
    for (const Interp* in : {&a, &b}) {
        for (const int32_t var : {uVar, vVar}) {
            const Plane& p = in->v[var];
            *f++ = p.a, *f++ = p.b, *f++ = p.f0;
        }
        *f++ = in->x0, *f++ = in->y0;
    }
    if (!answers) answers.reset(new AlignedAnswerTable());
    AlignedAnswerTable& table = *answers;
    const uint64_t hash = AlignedHash(key);
    const uint64_t tag = hash | 1;  // never 0, which marks an empty way
    const auto set = static_cast<uint32_t>(hash % kAlignedSets);
    uint64_t* const tags = table.tags[set].way;
    AlignedAnswer* const ways = &table.answers[kAlignedWays * set];
#ifdef __SSE2__
    // Fetched together, so that the look-up waits for memory once rather than for the tags first
    // and the matching key after them.
    for (uint32_t way = 0; way < kAlignedWays; ++way)
        for (size_t at = 0; at < sizeof(AlignedAnswer); at += 64)
            _mm_prefetch(reinterpret_cast<const char*>(&ways[way]) + at, _MM_HINT_T0);
#endif
    for (uint32_t way = 0; way < kAlignedWays; ++way) {
        if (tags[way] != tag) continue;
        const AlignedAnswer& answer = ways[way];
        if (std::memcmp(&answer.key, &key, sizeof(key)) != 0) continue;
        if (!answer.aligned) return false;
        for (int32_t y = yt; y <= yb; ++y) rows[y - yt] = l.Row(answer.row0 + (y - yt));
        *dx = answer.dx;
        return true;
    }
    const uint32_t way = table.next[set];
    table.next[set] = static_cast<uint8_t>((way + 1) % kAlignedWays);
    AlignedAnswer& answer = ways[way];
    const bool aligned = FindAlignedTexels(a, b, s, l, uVar, vVar, xl, xr, yt, yb, dx, rows);
    // Kept only when the rows follow one another (a quad shown one texel a pixel).
    const uint8_t* const start = l.Row(0);
    const ptrdiff_t first = aligned ? rows[0] - start : 0;
    bool follow = true;
    for (int32_t y = yt + 1; aligned && follow && y <= yb; ++y)
        follow = rows[y - yt] - start == first + static_cast<ptrdiff_t>(y - yt) * l.pitch;
    tags[way] = follow ? tag : 0;
    if (!follow) return aligned;
    answer.key = key;
    answer.aligned = aligned;
    if (aligned) {
        answer.dx = *dx;
        answer.row0 = static_cast<int32_t>(first / l.pitch);
    }
    return aligned;
}

namespace {

// The levels SampleSpan reads for a span of a slot with a texture (past its first): one, or two
// with the second's blend weight wl (0: the first alone).
struct Levels {
    int32_t level0 = 0, level1 = 0, wl = 0;
};
Levels SpanLevels(const Span& span, const SamplerSlot& ss, int32_t uVar, int32_t vVar) {
    const D3D11_SAMPLER_DESC& s = ss.sampler;
    const Level& base = ss.texture->m_levels[ss.firstMip];
    const int32_t last = static_cast<int32_t>(ss.mipCount) - 1;
    float lod = -1.0f;
    if (last > 0 || s.MipLODBias != 0.0f || s.MinLOD > 0.0f) {
        // Without a bias or a least level above 0, a level of detail of at most 0 reads level 0
        // whatever its value: the magnified spans need no logarithm.
        const bool onlyAboveZero = s.MipLODBias == 0.0f && !(s.MinLOD > 0.0f);
        lod = SpanLod(span, uVar, vVar, static_cast<float>(base.width), static_cast<float>(base.height), onlyAboveZero);
        lod += s.MipLODBias;
        lod = std::min(std::max(lod, s.MinLOD), s.MaxLOD);
    }
    Levels out;
    if (lod > 0.0f) {
        if (IsPointFilter(s.Filter)) {
            out.level0 = out.level1 = std::min(last, static_cast<int32_t>(std::floor(lod + 0.5f)));
        } else {
            const float fl = std::floor(lod);
            out.level0 = std::min(last, static_cast<int32_t>(fl));
            out.level1 = std::min(last, out.level0 + 1);
            out.wl = out.level0 == out.level1 ? 0 : static_cast<int32_t>((lod - fl) * 256.0f);
            if (out.wl == 0) out.level1 = out.level0;
        }
    }
    return out;
}

// Whether the draw handed the span its texels for these varyings (SampleSpan returns them).
bool Handed(const Span& span, int32_t slot, int32_t uVar, int32_t vVar) {
    const SpanTexels* k = span.texels;
    return k && k->interp == span.interp && k->slot == slot && k->uVar == uVar && k->vVar == vVar;
}

}  // namespace

const uint8_t* SampleSpans(const Span& left, const Span& right, int32_t slot, int32_t uVar, int32_t vVar,
                           const float* us, const float* vs, uint8_t* scratch, bool padded) {
    const SamplerSlot& ss = left.inputs->slots[slot];
    if (ss.texture && ss.mipCount >= 1 && !IsPointFilter(ss.sampler.Filter) && left.interp->perspective &&
        right.interp->perspective && !Handed(left, slot, uVar, vVar) && !Handed(right, slot, uVar, vVar)) {
        // Both in perspective, linear, on one level: every pixel is SampleLinear at its own point.
        const Levels a = SpanLevels(left, ss, uVar, vVar), b = SpanLevels(right, ss, uVar, vVar);
        if (a.wl == 0 && b.wl == 0 && a.level0 == b.level0) {
            const CTexture2D& t = *ss.texture;
            SampleLinearPoints(left.inputs->level, t, t.m_levels[ss.firstMip + a.level0], ss.sampler, us, vs,
                               left.n + right.n, scratch, padded);
            return scratch;
        }
    }
    // Each on its own, the right one's after the left one's (over its extra pixels).
    uint8_t* rightOut = scratch + static_cast<size_t>(left.n) * 4;
    if (const uint8_t* l = SampleSpan(left, slot, uVar, vVar, us, vs, scratch, padded); l != scratch)
        std::memcpy(scratch, l, static_cast<size_t>(left.n) * 4);
    if (const uint8_t* r = SampleSpan(right, slot, uVar, vVar, us + left.n, vs + left.n, rightOut, padded);
        r != rightOut)
        std::memcpy(rightOut, r, static_cast<size_t>(right.n) * 4);
    return scratch;
}

const uint8_t* SampleSpan(const Span& span, int32_t slot, int32_t uVar, int32_t vVar, uint8_t* scratch) {
    return SampleSpan(span, slot, uVar, vVar, nullptr, nullptr, scratch, false);
}

const uint8_t* SampleSpan(const Span& span, int32_t slot, int32_t uVar, int32_t vVar, const float* uvU,
                          const float* uvV, uint8_t* scratch, bool padded) {
    if (Handed(span, slot, uVar, vVar)) return span.texels->row + static_cast<ptrdiff_t>(span.x + span.texels->dx) * 4;
    const SamplerSlot& ss = span.inputs->slots[slot];
    if (!ss.texture || ss.mipCount < 1) {
        std::memset(scratch, 0, static_cast<size_t>(span.n) * 4);
        return scratch;
    }
    const CTexture2D& t = *ss.texture;
    const D3D11_SAMPLER_DESC& s = ss.sampler;
    const Interp& in = *span.interp;
    const bool point = IsPointFilter(s.Filter);
    // One level, or two with a blend weight.
    const auto [level0, level1, wl] = SpanLevels(span, ss, uVar, vVar);
    const Level& l0 = t.m_levels[ss.firstMip + level0];
    const Level& l1 = t.m_levels[ss.firstMip + level1];

    if (!in.perspective) {
        const Plane& pu = in.v[uVar];
        const Plane& pv = in.v[vVar];
        FixedCoord cu = AffineCoord(span, pu, static_cast<float>(l0.width), !point);
        FixedCoord cv = AffineCoord(span, pv, static_cast<float>(l0.height), !point);
        // A row that reads consecutive texels of one RGBA8 texel row unfiltered is that row itself.
        if (wl == 0 && t.m_desc.Format == DXGI_FORMAT_R8G8B8A8_UNORM && cu.step == 65536 && cv.step == 0 &&
            (point || (FixedWeight(cu.first) == 0 && FixedWeight(cv.first) == 0))) {
            const int32_t tx = FixedTexel(cu.first);
            const uint8_t* row = l0.Row(Address(s.AddressV, FixedTexel(cv.first), l0.height));
            if (tx >= 0 && tx + span.n <= l0.width) return row + static_cast<size_t>(tx) * 4;
            // Clamped at either end: the edge texels repeated around the part inside.
            if (s.AddressU == D3D11_TEXTURE_ADDRESS_CLAMP) {
                const int64_t from = std::clamp<int64_t>(tx, 0, l0.width),
                              to = std::clamp<int64_t>(int64_t{tx} + span.n, 0, l0.width);
                uint8_t* out = scratch;
                for (int64_t x = tx; x < std::min<int64_t>(from, int64_t{tx} + span.n); ++x, out += 4)
                    std::memcpy(out, row, 4);
                if (to > from) {
                    std::memcpy(out, row + from * 4, static_cast<size_t>(to - from) * 4);
                    out += (to - from) * 4;
                }
                const uint8_t* last = row + static_cast<size_t>(l0.width - 1) * 4;
                for (int64_t x = std::max<int64_t>(to, tx); x < int64_t{tx} + span.n; ++x, out += 4)
                    std::memcpy(out, last, 4);
                return scratch;
            }
        }
        uint8_t* out = scratch;
        if (!point && t.m_desc.Format == DXGI_FORMAT_R8G8B8A8_UNORM && g_bilinearRows.load(std::memory_order_relaxed)) {
            BilinearRuns(span.inputs->level, t, l0, s, cu, cv, span.n, scratch);
        } else {
            for (int32_t i = 0; i < span.n; ++i, out += 4) {
                const int64_t u = cu.first + cu.step * i, v = cv.first + cv.step * i;
                if (point) {
                    FetchTexel(t, l0, Address(s.AddressU, FixedTexel(u), l0.width),
                               Address(s.AddressV, FixedTexel(v), l0.height), out);
                    continue;
                }
                Bilinear(t, l0, s, FixedTexel(u), FixedTexel(v), FixedWeight(u), FixedWeight(v), out);
            }
        }
        if (wl != 0) {
            cu = AffineCoord(span, pu, static_cast<float>(l1.width), true);
            cv = AffineCoord(span, pv, static_cast<float>(l1.height), true);
            out = scratch;
            for (int32_t i = 0; i < span.n; ++i, out += 4) {
                const int64_t u = cu.first + cu.step * i, v = cv.first + cv.step * i;
                uint8_t second[4];
                Bilinear(t, l1, s, FixedTexel(u), FixedTexel(v), FixedWeight(u), FixedWeight(v), second);
                BlendLevels(out, second, wl);
            }
        }
        return scratch;
    }

    if (point) {
        ForEachPixelCoord(span, uVar, vVar, [&](int32_t i, float u, float v) {
            SamplePoint(t, l0, s, u, v, scratch + static_cast<size_t>(i) * 4);
        });
        return scratch;
    }
    float us[256], vs[256];
    for (int32_t done = 0; done < span.n; done += 256) {
        Span part = span;
        part.x = span.x + done;
        part.n = std::min(span.n - done, 256);
        const float* u = uvU;
        const float* v = uvV;
        if (!u || span.n > 256) {
            const int32_t ks[2] = {uVar, vVar};
            float* const rows[2] = {us, vs};
            part.Evaluate(span.inputs->level, ks, 2, rows);
            u = us, v = vs;
        }
        uint8_t* out = scratch + static_cast<size_t>(done) * 4;
        // Only the last part may be short: the ones before it are whole groups of four.
        SampleLinearPoints(span.inputs->level, t, l0, s, u, v, part.n, out, padded && wl == 0);
        if (wl == 0) continue;
        uint8_t second[256 * 4];
        SampleLinearPoints(span.inputs->level, t, l1, s, u, v, part.n, second);
        for (int32_t i = 0; i < part.n; ++i) BlendLevels(out + i * 4, second + i * 4, wl);
    }
    return scratch;
}

namespace {

// ---- programs --------------------------------------------------------------------------------

// Varyings of the vertex programs: colour r, g, b, a, then u, v.
constexpr int32_t kColour = 0, kU = 4, kV = 5;

void CopyVaryings(const VertexIn& in, VertexOut& out) {
    for (int c = 0; c < 4; ++c) out.var[kColour + c] = in.attr[1][c];
    out.var[kU] = in.attr[2][0];
    out.var[kV] = in.attr[2][1];
}

void PixelQuadVS(const VertexIn& in, VertexOut& out) {
    const ConstantView& k = in.constants[0];
    out.pos[0] = in.attr[0][0] * k.Float(0) + k.Float(2);
    out.pos[1] = in.attr[0][1] * k.Float(1) + k.Float(3);
    out.pos[2] = in.attr[0][2];
    out.pos[3] = 1.0f;
    CopyVaryings(in, out);
}

void ClipSpaceVS(const VertexIn& in, VertexOut& out) {
    for (int c = 0; c < 4; ++c) out.pos[c] = in.attr[0][c];
    CopyVaryings(in, out);
}

const VertexProgram kVertexPrograms[] = {
    {ShaderProgram::PixelQuadVS, {{"POSITION", 0}, {"COLOR", 0}, {"TEXCOORD", 0}}, 3, 6, PixelQuadVS},
    {ShaderProgram::ClipSpaceVS, {{"POSITION", 0}, {"COLOR", 0}, {"TEXCOORD", 0}}, 3, 6, ClipSpaceVS},
};

// The span's colour when the four colour planes are flat; false otherwise.
bool FlatColour(const Span& span, uint8_t colour[4]) {
    const Interp& in = *span.interp;
    if (in.perspective || (in.flat & (0xFu << kColour)) != (0xFu << kColour)) return false;
    for (int c = 0; c < 4; ++c) colour[c] = ToUnorm8(in.v[kColour + c].f0);
    return true;
}

void ColoursOf(const Span& span, uint8_t* out) {
    const Interp& in = *span.interp;
    float values[256];
    for (int32_t done = 0; done < span.n; done += 256) {
        Span part = span;
        part.x = span.x + done;
        part.n = std::min<int32_t>(256, span.n - done);
        for (int c = 0; c < 4; ++c) {
            const Plane& p = in.v[kColour + c];
            uint8_t* o = out + static_cast<size_t>(done) * 4 + c;
            if (!in.perspective && p.a == 0.0f) {
                // Constant along the row (a soft wipe's colours, or its alpha across a top-to-bottom
                // band): the row's value, as Evaluate gives it to every pixel (0 * dx adds a zero).
                const uint8_t v = ToUnorm8(p.b * ((static_cast<float>(span.y) + 0.5f) - in.y0) + p.f0);
                for (int32_t i = 0; i < part.n; ++i) o[i * 4] = v;
                continue;
            }
            part.Evaluate(kColour + c, values);
            for (int32_t i = 0; i < part.n; ++i) o[i * 4] = ToUnorm8(values[i]);
        }
    }
}

void Fill(uint8_t* out, const uint8_t colour[4], int32_t n) {
    for (int32_t i = 0; i < n; ++i) std::memcpy(out + i * 4, colour, 4);
}

const uint8_t* ColourPS(const Span& span, uint8_t* scratch) {
    uint8_t colour[4];
    if (FlatColour(span, colour))
        Fill(scratch, colour, span.n);
    else
        ColoursOf(span, scratch);
    return scratch;
}

// The span's colours in place times each pixel's vertex colour; the colours go through a second
// buffer, in parts.
void ModulateByVertexColours(const Span& span, uint8_t* scratch) {
    uint8_t colours[256 * 4];
    for (int32_t done = 0; done < span.n; done += 256) {
        Span part = span;
        part.x = span.x + done;
        part.n = std::min<int32_t>(256, span.n - done);
        ColoursOf(part, colours);
        uint8_t* p = scratch + static_cast<size_t>(done) * 4;
        for (int32_t i = 0; i < part.n * 4; ++i)
            p[i] = static_cast<uint8_t>(kernel::Div255(uint32_t{p[i]} * colours[i]));
    }
}

const uint8_t* TextureModulatePS(const Span& span, uint8_t* scratch) {
    const uint8_t* tex = SampleSpan(span, 0, kU, kV, scratch);
    uint8_t colour[4];
    if (FlatColour(span, colour)) {
        if (colour[0] == 255 && colour[1] == 255 && colour[2] == 255 && colour[3] == 255) return tex;
        kernel::ModulateSpan(span.inputs->level, scratch, tex, colour, span.n);
        return scratch;
    }
    if (tex != scratch) std::memcpy(scratch, tex, static_cast<size_t>(span.n) * 4);
    ModulateByVertexColours(span, scratch);
    return scratch;
}

const uint8_t* ConstantColourPS(const Span& span, uint8_t* scratch) {
    uint8_t colour[4];
    for (int c = 0; c < 4; ++c) colour[c] = ToUnorm8(span.inputs->psConstants[0].Float(static_cast<uint32_t>(c)));
    Fill(scratch, colour, span.n);
    return scratch;
}

const PixelProgram kPixelPrograms[] = {
    {ShaderProgram::ColourPS, ColourPS},
    {ShaderProgram::TextureModulatePS, TextureModulatePS},
    {ShaderProgram::ConstantColourPS, ConstantColourPS},
};

// ---- sprite programs -------------------------------------------------------------------------
// What each variant key computes is written down in docs/spriteshaders.md; the colour work is in
// 8-bit integers, like the blend that follows.

// Sprite vertices: POSITION xyz (clip space), TEXCOORD 0 (u, v), TEXCOORD 1 (w, 0).
constexpr int32_t kSpriteU = 0, kSpriteV = 1;

void SpriteVS(const VertexIn& in, VertexOut& out) {
    out.pos[0] = in.attr[0][0];
    out.pos[1] = in.attr[0][1];
    out.pos[2] = in.attr[0][2];
    out.pos[3] = in.attr[2][0];
    out.var[kSpriteU] = in.attr[1][0];
    out.var[kSpriteV] = in.attr[1][1];
}

void SpriteUnitWVS(const VertexIn& in, VertexOut& out) {
    SpriteVS(in, out);
    out.pos[3] = 1.0f;
}

// Sprite key bits.
constexpr uint32_t kKeyBlendKind = 3, kKeyMultiplyAlpha = 4, kKeyTextureAlpha = 8, kKeyAddColour = 16,
                   kKeyMultiplyColour = 32, kKeyMask = 64, kKeyOption = 128, kKeyRectangle = 256;

uint8_t Clamp255(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// Limited-range BT.601 Y, Cb, Cr (in r, g, b) to RGB.
void YCbCrToRgb(uint8_t* p) {
    const int32_t c = p[0] - 16, d = p[1] - 128, e = p[2] - 128;
    p[0] = Clamp255((298 * c + 409 * e + 128) >> 8);
    p[1] = Clamp255((298 * c - 100 * d - 208 * e + 128) >> 8);
    p[2] = Clamp255((298 * c + 516 * d + 128) >> 8);
}

// A movie picture keeps its chroma planes at half resolution in the top-left quarter of the same
// texture: Cb and Cr (bytes 1 and 2) come from (u / 2, v / 2), the luma stays from (u, v).
void SampleChromaAtHalf(const Span& span, uint8_t* colours) {
    Interp half = *span.interp;
    for (Plane* p : {&half.v[kSpriteU], &half.v[kSpriteV]}) {
        p->a *= 0.5f;
        p->b *= 0.5f;
        p->f0 *= 0.5f;
    }
    uint8_t part[256 * 4];
    for (int32_t done = 0; done < span.n; done += 256) {
        Span s = span;
        s.interp = &half;
        s.x = span.x + done;
        s.n = std::min(span.n - done, 256);
        const uint8_t* c = SampleSpan(s, 0, kSpriteU, kSpriteV, part);
        for (int32_t i = 0; i < s.n; ++i) {
            colours[(done + i) * 4 + 1] = c[i * 4 + 1];
            colours[(done + i) * 4 + 2] = c[i * 4 + 2];
        }
    }
}

// The pixel-centre interval [lo, hi] of pixels whose centre c + 0.5 lies in [from, to); false
// when empty. Bounds beyond the int range are held inside it.
bool CentreRange(float from, float to, int32_t* lo, int32_t* hi) {
    constexpr float kLimit = 1.0e9f;
    if (!(from < to)) return false;  // also NaN
    from = std::clamp(from, -kLimit, kLimit);
    to = std::clamp(to, -kLimit, kLimit);
    *lo = static_cast<int32_t>(std::ceil(from - 0.5f));
    *hi = static_cast<int32_t>(std::ceil(to - 0.5f)) - 1;
    return *lo <= *hi;
}

bool SpriteBounds(const DrawInputs& inputs, int32_t y, int32_t* xl, int32_t* xr) {
    if (!(inputs.variant & kKeyRectangle)) return true;
    const ConstantView& k = inputs.psConstants[0];
    int32_t top = 0, bottom = 0, left = 0, right = 0;
    if (!CentreRange(k.Float(9), k.Float(11), &top, &bottom) || y < top || y > bottom) return false;
    if (!CentreRange(k.Float(8), k.Float(10), &left, &right)) return false;
    *xl = std::max(*xl, left);
    *xr = std::min(*xr, right);
    return *xl <= *xr;
}

bool SpriteBoundsAll(uint32_t variant) { return !(variant & kKeyRectangle); }

const uint8_t* SpriteShade(const Span& span, uint8_t* scratch) {
    const uint32_t key = span.inputs->variant;
    const uint8_t* tex = SampleSpan(span, 0, kSpriteU, kSpriteV, scratch);
    const uint32_t kind = key & kKeyBlendKind;
    const int32_t n = span.n;
    const bool plain = !(key & (kKeyMultiplyAlpha | kKeyAddColour | kKeyMultiplyColour | kKeyMask | kKeyOption));
    if (plain && kind < 2 && (key & kKeyTextureAlpha)) return tex;
    // Each step is a pass over the span, in this order: YCbCr, texture alpha, multiply colour and
    // alpha (channels apart, so one modulate serves both), add colour, mask, blend kind.
    const ConstantView& k = span.inputs->psConstants[0];
    uint8_t multiply[4] = {255, 255, 255, 255};
    if (key & kKeyMultiplyColour)
        for (uint32_t c = 0; c < 3; ++c) multiply[c] = ToUnorm8(k.Float(c));
    if (key & kKeyMultiplyAlpha) multiply[3] = ToUnorm8(k.Float(3));
    const bool modulate = key & (kKeyMultiplyColour | kKeyMultiplyAlpha);
    if (modulate && !(key & kKeyOption) && (key & kKeyTextureAlpha)) {
        kernel::ModulateSpan(span.inputs->level, scratch, tex, multiply, n);
    } else {
        if (!(key & kKeyTextureAlpha) && !(key & kKeyOption)) {
            // Copy and alpha in one pass (the opaque background's whole cost).
            kernel::OpaqueSpan(span.inputs->level, scratch, tex, n);
        } else {
            if (tex != scratch) std::memcpy(scratch, tex, static_cast<size_t>(n) * 4);
            if (key & kKeyOption) {
                SampleChromaAtHalf(span, scratch);
                for (int32_t i = 0; i < n; ++i) YCbCrToRgb(scratch + i * 4);
            }
            if (!(key & kKeyTextureAlpha))
                for (int32_t i = 0; i < n; ++i) scratch[i * 4 + 3] = 255;
        }
        if (modulate) kernel::ModulateSpan(span.inputs->level, scratch, scratch, multiply, n);
    }
    if (key & kKeyAddColour) {
        const bool subtract = k.Float(7) < 0.0f;
        const uint8_t add[3] = {ToUnorm8(k.Float(4)), ToUnorm8(k.Float(5)), ToUnorm8(k.Float(6))};
        for (int32_t i = 0; i < n; ++i)
            for (int c = 0; c < 3; ++c) {
                uint8_t& v = scratch[i * 4 + c];
                v = Clamp255(subtract ? v - add[c] : v + add[c]);
            }
    }
    if (key & kKeyMask) {
        const float maskLeft = k.Float(14), maskU = k.Float(12);
        const float maskRow = (static_cast<float>(span.y) + 0.5f - k.Float(15)) * k.Float(13);
        const SamplerSlot& maskSlot = span.inputs->slots[1];
        for (int32_t i = 0; i < n; ++i) {
            uint8_t m[4];
            SampleAt(maskSlot, (static_cast<float>(span.x + i) + 0.5f - maskLeft) * maskU, maskRow, m);
            scratch[i * 4 + 3] = static_cast<uint8_t>(kernel::Div255(uint32_t{scratch[i * 4 + 3]} * m[3]));
        }
    }
    if (kind == 2) {
        // Multiply: the colour fades to white (no change) as the sprite fades out.
        for (int32_t i = 0; i < n; ++i) {
            uint8_t* p = scratch + i * 4;
            for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(255 - kernel::Div255((255u - p[c]) * p[3]));
        }
    } else if (kind == 3) {
        // Screen: the colour fades to black (no change).
        for (int32_t i = 0; i < n; ++i) {
            uint8_t* p = scratch + i * 4;
            for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(kernel::Div255(uint32_t{p[c]} * p[3]));
        }
    }
    return scratch;
}

// The texture sampled, and the multiply colour and alpha left to the blend, when they are the last
// step: no chroma planes, add colour, mask or multiply/screen kind after them.
const uint8_t* SpriteShadeUntinted(const Span& span, uint8_t* scratch, uint8_t* tint) {
    const uint32_t key = span.inputs->variant;
    const uint32_t modulate = kKeyMultiplyColour | kKeyMultiplyAlpha;
    std::memset(tint, 255, 4);
    if (!(key & modulate) || !(key & kKeyTextureAlpha) || (key & (kKeyOption | kKeyAddColour | kKeyMask)) ||
        (key & kKeyBlendKind) >= 2)
        return SpriteShade(span, scratch);
    const ConstantView& k = span.inputs->psConstants[0];
    if (key & kKeyMultiplyColour)
        for (uint32_t c = 0; c < 3; ++c) tint[c] = ToUnorm8(k.Float(c));
    if (key & kKeyMultiplyAlpha) tint[3] = ToUnorm8(k.Float(3));
    return SampleSpan(span, 0, kSpriteU, kSpriteV, scratch);
}

// A texture with alpha under a multiply colour and alpha at most, as SpriteShadeUntinted takes it.
bool SpriteTexelTint(const DrawInputs& inputs, uint8_t* tint) {
    const uint32_t key = inputs.variant;
    if (!(key & kKeyTextureAlpha) || (key & (kKeyOption | kKeyAddColour | kKeyMask)) || (key & kKeyBlendKind) >= 2)
        return false;
    std::memset(tint, 255, 4);
    const ConstantView& k = inputs.psConstants[0];
    if (key & kKeyMultiplyColour)
        for (uint32_t c = 0; c < 3; ++c) tint[c] = ToUnorm8(k.Float(c));
    if (key & kKeyMultiplyAlpha) tint[3] = ToUnorm8(k.Float(3));
    return true;
}

// A texture as it is, or with its alpha made 255: no step after the sample but that, and a blend
// kind that leaves the colours alone.
bool SpriteTexelCopy(const DrawInputs& inputs, bool* opaque) {
    const uint32_t key = inputs.variant;
    if ((key & (kKeyMultiplyAlpha | kKeyMultiplyColour | kKeyAddColour | kKeyMask | kKeyOption)) ||
        (key & kKeyBlendKind) >= 2)
        return false;
    *opaque = !(key & kKeyTextureAlpha);
    return true;
}

// The rectangle test narrows spans and the chroma planes have coordinates of their own: spans of
// either are not joined.
bool SpriteJoins(const Span& left, const Span& right) {
    if (left.inputs->variant & (kKeyRectangle | kKeyOption)) return false;
    return SampleSpansJoin(left, right, 0, kSpriteU, kSpriteV);
}

// Without the chroma planes the sprite program reads its planes only to sample its texture.
bool SpriteSamplesOnly(uint32_t variant, int32_t* slot, int32_t* uVar, int32_t* vVar) {
    if (variant & kKeyOption) return false;
    *slot = 0;
    *uVar = kSpriteU;
    *vVar = kSpriteV;
    return true;
}

// Converted sprite key bits.
constexpr uint32_t kConvTexture = 16, kConvVertexColour = 8, kConvBlend = 4, kConvPremultiply = 2, kConvColour = 1;

const uint8_t* ConvertedSpriteShade(const Span& span, uint8_t* scratch) {
    const uint32_t key = span.inputs->variant;
    const size_t bytes = static_cast<size_t>(span.n) * 4;
    // The colours so far: a texture row as it is, or scratch. A texture row is copied only where a
    // step works in place.
    const uint8_t* src = scratch;
    if (key & kConvTexture) {
        src = SampleSpan(span, 0, kU, kV, scratch);
        if (key == (kConvTexture | kConvBlend)) return src;
    } else {
        std::memset(scratch, 255, bytes);
    }
    if (key & kConvVertexColour) {
        if (src != scratch) std::memcpy(scratch, src, bytes);
        ModulateByVertexColours(span, scratch);
        src = scratch;
    }
    if (key & kConvColour) {
        uint8_t colour[4];
        for (uint32_t c = 0; c < 4; ++c) colour[c] = ToUnorm8(span.inputs->psConstants[0].Float(c));
        kernel::ModulateSpan(span.inputs->level, scratch, src, colour, span.n);
        src = scratch;
    }
    if (src != scratch) std::memcpy(scratch, src, bytes);
    if (!(key & kConvPremultiply) && (key & kConvBlend)) return scratch;
    uint8_t* p = scratch;
    for (int32_t i = 0; i < span.n; ++i, p += 4) {
        if (key & kConvPremultiply)
            for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(kernel::Div255(uint32_t{p[c]} * p[3]));
        if (!(key & kConvBlend)) p[3] = 255;
    }
    return scratch;
}

}  // namespace

const VertexProgram kSpriteVertexPrograms[2] = {
    {ShaderProgram::SpriteVS, {{"POSITION", 0}, {"TEXCOORD", 0}, {"TEXCOORD", 1}}, 3, 2, SpriteVS},
    {ShaderProgram::SpriteUnitWVS, {{"POSITION", 0}, {"TEXCOORD", 0}, {"TEXCOORD", 1}}, 3, 2, SpriteUnitWVS},
};
const PixelProgram kSpritePixelProgram{ShaderProgram::SpritePS,
                                       SpriteShade,
                                       kSpritePSKeys,
                                       SpriteBounds,
                                       true,
                                       nullptr,
                                       nullptr,
                                       SpriteJoins,
                                       SpriteShadeUntinted,
                                       SpriteSamplesOnly,
                                       nullptr,
                                       SpriteTexelTint,
                                       nullptr,
                                       nullptr,
                                       SpriteTexelCopy,
                                       SpriteBoundsAll};
const PixelProgram kConvertedSpritePixelProgram{ShaderProgram::ConvertedSpritePS, ConvertedSpriteShade,
                                                kConvertedSpritePSKeys, nullptr};

namespace {

bool ProgramId(const void* bytecode, size_t size, uint32_t* id) {
    if (!bytecode || size != 8) return false;
    const auto* b = static_cast<const uint8_t*>(bytecode);
    if (std::memcmp(b, "TSPG", 4) != 0) return false;
    *id = uint32_t{b[4]} | uint32_t{b[5]} << 8 | uint32_t{b[6]} << 16 | uint32_t{b[7]} << 24;
    return true;
}

}  // namespace

const VertexProgram* FindVertexProgram(const void* bytecode, size_t size, uint32_t* variant) {
    uint32_t id = 0;
    if (!ProgramId(bytecode, size, &id)) return nullptr;
    if (variant) *variant = 0;
    for (const VertexProgram& p : kVertexPrograms)
        if (static_cast<uint32_t>(p.id) == id) return &p;
    for (const VertexProgram& p : kSpriteVertexPrograms)
        if (static_cast<uint32_t>(p.id) == id) return &p;
    for (const VertexProgram* family : {&kModelVertexProgram, &kShadowVertexProgram}) {
        const auto base = static_cast<uint32_t>(family->id);
        if (id < base || id - base >= family->variants) continue;
        if (variant) *variant = id - base;
        return family == &kModelVertexProgram ? ModelVertexProgramFor(id - base) : family;
    }
    return nullptr;
}

const PixelProgram* FindPixelProgram(const void* bytecode, size_t size, uint32_t* variant) {
    uint32_t id = 0;
    if (!ProgramId(bytecode, size, &id)) return nullptr;
    if (variant) *variant = 0;
    for (const PixelProgram& p : kPixelPrograms)
        if (static_cast<uint32_t>(p.id) == id) return &p;
    for (const PixelProgram* family : {&kSpritePixelProgram, &kConvertedSpritePixelProgram, &kFilterPixelProgram,
                                       &kModelPixelProgram, &kShadowPixelProgram}) {
        const auto base = static_cast<uint32_t>(family->id);
        if (id < base || id - base >= family->variants) continue;
        if (variant) *variant = id - base;
        return family;
    }
    return nullptr;
}

namespace {
// A conversion of at least this many texels is cut into bands for the tile threads.
constexpr int64_t kConvertThreadedTexels = 65536;
}  // namespace

#if defined(__GNUC__) && defined(__x86_64__)
namespace {
// ToUnorm8 of four halves as 32-bit lanes: the halves as exact floats, NaN and below 0 to 0 (max
// keeps its second operand for NaN), 1 and above to 1, then v * 255 + 0.5 truncated, as ToUnorm8
// (no fused multiply-add: FMA is not enabled here).
__attribute__((target("f16c"))) inline __m128i FourHalvesToUnorm8(const uint8_t* p) {
    const __m128 v = _mm_cvtph_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
    const __m128 c = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(1.0f));
    return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(c, _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f)));
}

// Half rows, four texels of red and green (16 bytes) into four RGBA8 texels a step.
__attribute__((target("f16c"))) void HalfTexelsToRgba8F16C(const uint8_t* in, uint8_t* out, int32_t groups) {
    const __m128i alpha = _mm_set1_epi16(static_cast<int16_t>(0xFF00));
    for (int32_t g = 0; g < groups; ++g, in += 16, out += 16) {
        const __m128i lanes = _mm_packs_epi32(FourHalvesToUnorm8(in), FourHalvesToUnorm8(in + 8));
        const __m128i bytes = _mm_packus_epi16(lanes, _mm_setzero_si128());
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi16(bytes, alpha));
    }
}
}  // namespace
#endif

void ConvertToRgba8(const CTexture2D& from, uint32_t firstMip, uint32_t mipCount, CTexture2D& to, SimdLevel level) {
#if defined(__GNUC__) && defined(__x86_64__)
    // The half conversion instructions, with the AVX state the AVX2 level has made sure of.
    static const bool f16c = [] {
        unsigned a = 0, b = 0, c = 0, d = 0;
        return __get_cpuid(1, &a, &b, &c, &d) && (c & bit_F16C) != 0;
    }();
    const bool fast = f16c && ClampSimdLevel(level) >= SimdLevel::AVX2;
#endif
    level = ClampSimdLevel(level);
    to.m_desc = from.m_desc;
    to.m_desc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    to.m_levels.resize(from.m_levels.size());
    for (uint32_t m = firstMip; m < firstMip + mipCount && m < from.m_levels.size(); ++m) {
        const Level& l = from.m_levels[m];
        Level& out = to.m_levels[m];
        out.width = l.width;
        out.height = l.height;
        out.pitch = static_cast<uint32_t>(l.width) * 4;
        out.bytes.resize(static_cast<size_t>(out.pitch) * static_cast<size_t>(l.height));
        // Bands of rows on the tile threads; the two-channel half format (the shadow map's) without
        // a texel-by-texel format switch. Both give FetchTexel's bytes.
        constexpr int32_t kRows = 16;
        const int32_t bands = (l.height + kRows - 1) / kRows;
        const int32_t threads = int64_t{l.width} * l.height >= kConvertThreadedTexels ? DrawThreadCount() : 1;
        const uint8_t* unorm = HalfToUnorm8Table();
        const bool rg16 = from.m_desc.Format == DXGI_FORMAT_R16G16_FLOAT;
        ForEachTile(bands, threads, [&](int32_t band, int32_t) {
            for (int32_t y = band * kRows; y < std::min(l.height, (band + 1) * kRows); ++y) {
                uint8_t* row = out.Row(y);
                if (rg16) {
                    const uint8_t* in = l.Row(y);
                    int32_t x = 0;
#if defined(__GNUC__) && defined(__x86_64__)
                    if (fast) {
                        const int32_t groups = l.width / 4;
                        HalfTexelsToRgba8F16C(in, row, groups);
                        x = groups * 4;
                        in += static_cast<size_t>(x) * 4;
                        row += static_cast<size_t>(x) * 4;
                    }
#endif
#ifdef __SSE2__
                    // Four texels at a time: red, green, 0, 255 each.
                    for (; level >= SimdLevel::SSE2 && x + 4 <= l.width; x += 4, in += 16, row += 16) {
                        const __m128i bytes = HalvesToUnorm8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)));
                        _mm_storeu_si128(reinterpret_cast<__m128i*>(row),
                                         _mm_unpacklo_epi16(bytes, _mm_set1_epi16(static_cast<int16_t>(0xFF00))));
                    }
#endif
                    for (; x < l.width; ++x, in += 4, row += 4) {
                        uint16_t h[2];
                        std::memcpy(h, in, 4);
                        row[0] = unorm[h[0]];
                        row[1] = unorm[h[1]];
                        row[2] = 0;
                        row[3] = 255;
                    }
                    continue;
                }
                for (int32_t x = 0; x < l.width; ++x) FetchTexel(from, l, x, y, row + static_cast<size_t>(x) * 4);
            }
        });
    }
}

const CTexture2D* ConvertedRgba8(CTexture2D& from) {
    if (!from.m_rgba8.Get()) {
        from.m_rgba8.Attach(new CTexture2D);
    } else if (from.m_rgba8Generation == from.m_generation) {
        return from.m_rgba8.Get();
    }
    ConvertToRgba8(from, 0, static_cast<uint32_t>(from.m_levels.size()), *from.m_rgba8.Get());
    from.m_rgba8Generation = from.m_generation;
    return from.m_rgba8.Get();
}

void FetchAddressed(const SamplerSlot& slot, int32_t x, int32_t y, uint8_t* out) {
    if (!slot.texture || slot.mipCount < 1) {
        std::memset(out, 0, 4);
        return;
    }
    const Level& l = slot.texture->m_levels[slot.firstMip];
    FetchTexel(*slot.texture, l, Address(slot.sampler.AddressU, x, l.width),
               Address(slot.sampler.AddressV, y, l.height), out);
}

int32_t AddressCoord(D3D11_TEXTURE_ADDRESS_MODE mode, int32_t t, int32_t size) { return Address(mode, t, size); }

float SampleRedAt(const SamplerSlot& slot, float u, float v) {
    if (!slot.texture || slot.mipCount < 1) return 0.0f;
    const CTexture2D& t = *slot.texture;
    const Level& l = t.m_levels[slot.firstMip];
    const int32_t x = Address(slot.sampler.AddressU, FloorCoord(u * static_cast<float>(l.width)), l.width);
    const int32_t y = Address(slot.sampler.AddressV, FloorCoord(v * static_cast<float>(l.height)), l.height);
    const uint8_t* p = l.Row(y);
    switch (t.m_desc.Format) {
    case DXGI_FORMAT_R32_FLOAT: {
        float f;
        std::memcpy(&f, p + static_cast<size_t>(x) * 4, 4);
        return f;
    }
    case DXGI_FORMAT_R16G16B16A16_FLOAT:
    case DXGI_FORMAT_R16G16_FLOAT: {
        uint16_t h;
        std::memcpy(&h, p + static_cast<size_t>(x) * FormatBytes(t.m_desc.Format), 2);
        return HalfToFloat(h);
    }
    default: {
        uint8_t texel[4];
        FetchTexel(t, l, x, y, texel);
        return static_cast<float>(texel[0]) / 255.0f;
    }
    }
}

bool AffineTexelCoords(const Span& span, int32_t var, float size, int64_t* first, int64_t* step) {
    if (span.interp->perspective) return false;
    const FixedCoord c = AffineCoord(span, span.interp->v[var], size, true);
    *first = c.first;
    *step = c.step;
    return true;
}

void TexelCoords(const Span& span, int32_t var, float size, int64_t* out) {
    int64_t first = 0, step = 0;
    if (AffineTexelCoords(span, var, size, &first, &step)) {
        for (int32_t i = 0; i < span.n; ++i) out[i] = first + step * i;
        return;
    }
    float values[256];
    for (int32_t done = 0; done < span.n; done += 256) {
        Span part = span;
        part.x = span.x + done;
        part.n = std::min<int32_t>(256, span.n - done);
        part.Evaluate(var, values);
        for (int32_t i = 0; i < part.n; ++i) out[done + i] = ToFixed(values[i] * size - 0.5f) + 128;
    }
}

void SampleAt(const SamplerSlot& slot, float u, float v, uint8_t* out) {
    if (!slot.texture || slot.mipCount < 1) {
        std::memset(out, 0, 4);
        return;
    }
    const Level& l = slot.texture->m_levels[slot.firstMip];
    if (IsPointFilter(slot.sampler.Filter))
        SamplePoint(*slot.texture, l, slot.sampler, u, v, out);
    else
        SampleLinear(*slot.texture, l, slot.sampler, u, v, out);
}

void SampleAtPoints(const SamplerSlot& slot, SimdLevel level, const float* u, const float* v, int32_t n, uint8_t* out,
                    bool padded) {
    if (!slot.texture || slot.mipCount < 1) {
        std::memset(out, 0, static_cast<size_t>(n) * 4);
        return;
    }
    const Level& l = slot.texture->m_levels[slot.firstMip];
    if (IsPointFilter(slot.sampler.Filter)) {
        for (int32_t i = 0; i < n; ++i) SamplePoint(*slot.texture, l, slot.sampler, u[i], v[i], out + i * 4);
        return;
    }
    SampleLinearPoints(level, *slot.texture, l, slot.sampler, u, v, n, out, padded);
}

namespace {

// HalfToFloat(h) for every half h, made once and never freed (as HalfToUnorm8Table): the shadow
// map's blur and every shadow receiver read four halves a texel.
const float* HalfFloatTable() {
    static const float* const table = [] {
        auto* t = new float[65536];
        for (uint32_t h = 0; h < 65536; ++h) t[h] = HalfToFloat(static_cast<uint16_t>(h));
        return t;
    }();
    return table;
}

// Texel x of a row of a level of t, inside it, as four floats.
void FetchTexelFloat(const CTexture2D& t, const uint8_t* p, int32_t x, float* out) {
    switch (t.m_desc.Format) {
    case DXGI_FORMAT_R16G16B16A16_FLOAT:
    case DXGI_FORMAT_R16G16_FLOAT: {
        const int32_t channels = t.m_desc.Format == DXGI_FORMAT_R16G16_FLOAT ? 2 : 4;
        uint16_t h[4];
        std::memcpy(h, p + static_cast<size_t>(x) * channels * 2, static_cast<size_t>(channels) * 2);
        out[2] = 0.0f;
        out[3] = 1.0f;
        const float* halves = HalfFloatTable();
        for (int32_t c = 0; c < channels; ++c) out[c] = halves[h[c]];
        return;
    }
    case DXGI_FORMAT_R32_FLOAT:
        std::memcpy(out, p + static_cast<size_t>(x) * 4, 4);
        out[1] = out[2] = 0.0f;
        out[3] = 1.0f;
        return;
    case DXGI_FORMAT_R8G8B8A8_UNORM:
        for (int32_t c = 0; c < 4; ++c) out[c] = static_cast<float>(p[static_cast<size_t>(x) * 4 + c]) / 255.0f;
        return;
    default: std::fill(out, out + 4, 0.0f); return;
    }
}

// Bilinear between texels (x0, y0) and (x0 + 1, y0 + 1) with 8-bit weights wx and wy, in float; a
// texel centre (both weights 0) reads that texel alone.
void BilinearFloat(const CTexture2D& t, const Level& l, const D3D11_SAMPLER_DESC& s, int32_t x0, int32_t y0, int32_t wx,
                   int32_t wy, float* out) {
    // Inside the level the address modes change nothing.
    const bool inside = x0 >= 0 && y0 >= 0 && x0 < l.width - 1 && y0 < l.height - 1;
    const int32_t xa = inside ? x0 : Address(s.AddressU, x0, l.width);
    const int32_t ya = inside ? y0 : Address(s.AddressV, y0, l.height);
    if (wx == 0 && wy == 0) {
        FetchTexelFloat(t, l.Row(ya), xa, out);
        return;
    }
    const int32_t xb = inside ? x0 + 1 : Address(s.AddressU, x0 + 1, l.width);
    const int32_t yb = inside ? y0 + 1 : Address(s.AddressV, y0 + 1, l.height);
    const float fx = static_cast<float>(wx) * (1.0f / 256.0f), fy = static_cast<float>(wy) * (1.0f / 256.0f);
    if (t.m_desc.Format == DXGI_FORMAT_R16G16_FLOAT) {
        // The shadow map's format, read in place: the same operations on its two channels (the
        // other two are 0 and 1 at every texel, so they stay so).
        const float* halves = HalfFloatTable();
        uint16_t h[4][2];
        std::memcpy(h[0], l.Row(ya) + static_cast<size_t>(xa) * 4, 4);
        std::memcpy(h[1], l.Row(ya) + static_cast<size_t>(xb) * 4, 4);
        std::memcpy(h[2], l.Row(yb) + static_cast<size_t>(xa) * 4, 4);
        std::memcpy(h[3], l.Row(yb) + static_cast<size_t>(xb) * 4, 4);
        for (int32_t c = 0; c < 2; ++c) {
            const float a = halves[h[0][c]], b = halves[h[1][c]], d = halves[h[2][c]], e = halves[h[3][c]];
            const float top = a + (b - a) * fx, bottom = d + (e - d) * fx;
            out[c] = top + (bottom - top) * fy;
        }
        out[2] = 0.0f;
        out[3] = 1.0f;
        return;
    }
    float t00[4], t10[4], t01[4], t11[4];
    FetchTexelFloat(t, l.Row(ya), xa, t00);
    FetchTexelFloat(t, l.Row(ya), xb, t10);
    FetchTexelFloat(t, l.Row(yb), xa, t01);
    FetchTexelFloat(t, l.Row(yb), xb, t11);
    for (int32_t c = 0; c < 4; ++c) {
        const float top = t00[c] + (t10[c] - t00[c]) * fx, bottom = t01[c] + (t11[c] - t01[c]) * fx;
        out[c] = top + (bottom - top) * fy;
    }
}

}  // namespace

const float* HalfFloats() { return HalfFloatTable(); }

bool TexelRowOf(const Span& span, int32_t slot, int32_t uVar, int32_t vVar, const uint8_t** row, int32_t* x0) {
    const SamplerSlot& ss = span.inputs->slots[slot];
    if (!ss.texture || ss.mipCount < 1 || IsPointFilter(ss.sampler.Filter)) return false;
    const Level& l = ss.texture->m_levels[ss.firstMip];
    int64_t u0 = 0, du = 0, v0 = 0, dv = 0;
    if (!AffineTexelCoords(span, uVar, static_cast<float>(l.width), &u0, &du) ||
        !AffineTexelCoords(span, vVar, static_cast<float>(l.height), &v0, &dv) || du != 65536 || dv != 0 ||
        FixedWeight(u0) != 0 || FixedWeight(v0) != 0)
        return false;
    *row = l.Row(Address(ss.sampler.AddressV, FixedTexel(v0), l.height));
    *x0 = FixedTexel(u0);
    return true;
}

void SampleFloatAt(const SamplerSlot& slot, float u, float v, float* out) {
    if (!slot.texture || slot.mipCount < 1) {
        std::fill(out, out + 4, 0.0f);
        return;
    }
    const CTexture2D& t = *slot.texture;
    const Level& l = t.m_levels[slot.firstMip];
    const D3D11_SAMPLER_DESC& s = slot.sampler;
    if (IsPointFilter(s.Filter)) {
        FetchTexelFloat(t, l.Row(Address(s.AddressV, FloorCoord(v * static_cast<float>(l.height)), l.height)),
                        Address(s.AddressU, FloorCoord(u * static_cast<float>(l.width)), l.width), out);
        return;
    }
    // SampleLinear's texels and weights.
    const float fx = u * static_cast<float>(l.width) - 0.5f;
    const float fy = v * static_cast<float>(l.height) - 0.5f;
    const int32_t x0 = FloorCoord(fx), y0 = FloorCoord(fy);
    const bool xExact = fx == fx && std::fabs(fx) < kCoordLimit, yExact = fy == fy && std::fabs(fy) < kCoordLimit;
    const int32_t wx = xExact ? static_cast<int32_t>((fx - static_cast<float>(x0)) * 256.0f) : 0;
    const int32_t wy = yExact ? static_cast<int32_t>((fy - static_cast<float>(y0)) * 256.0f) : 0;
    BilinearFloat(t, l, s, x0, y0, wx, wy, out);
}

void SampleSpanFloat(const Span& span, int32_t slot, int32_t uVar, int32_t vVar, float* out) {
    const SamplerSlot& ss = span.inputs->slots[slot];
    if (!ss.texture || ss.mipCount < 1) {
        std::fill(out, out + static_cast<size_t>(span.n) * 4, 0.0f);
        return;
    }
    const CTexture2D& t = *ss.texture;
    const Level& l = t.m_levels[ss.firstMip];
    const D3D11_SAMPLER_DESC& s = ss.sampler;
    if (IsPointFilter(s.Filter)) {
        ForEachPixelCoord(span, uVar, vVar, [&](int32_t i, float u, float v) {
            SampleFloatAt(ss, u, v, out + static_cast<size_t>(i) * 4);
        });
        return;
    }
    // The coordinates of SampleSpan's linear filter: rounded to the nearest weight step, so that a
    // texel centre missed by a rounding error of the planes reads that texel alone.
    const uint8_t* row = nullptr;
    int32_t x0 = 0;
    if (TexelRowOf(span, slot, uVar, vVar, &row, &x0)) {
        // One texel a pixel along a texel row, each at its centre (the blur's taps): that row's
        // texels as they are.
        const bool rg16 = t.m_desc.Format == DXGI_FORMAT_R16G16_FLOAT;
        const float* halves = HalfFloatTable();
        for (int32_t i = 0; i < span.n; ++i) {
            const int32_t x = x0 + i >= 0 && x0 + i < l.width ? x0 + i : Address(s.AddressU, x0 + i, l.width);
            float* o = out + static_cast<size_t>(i) * 4;
            if (!rg16) {
                FetchTexelFloat(t, row, x, o);
                continue;
            }
            uint16_t h[2];
            std::memcpy(h, row + static_cast<size_t>(x) * 4, 4);
            o[0] = halves[h[0]];
            o[1] = halves[h[1]];
            o[2] = 0.0f;
            o[3] = 1.0f;
        }
        return;
    }
    int64_t us[kFloatSpan], vs[kFloatSpan];
    for (int32_t done = 0; done < span.n; done += kFloatSpan) {
        Span part = span;
        part.x = span.x + done;
        part.n = std::min(span.n - done, kFloatSpan);
        TexelCoords(part, uVar, static_cast<float>(l.width), us);
        TexelCoords(part, vVar, static_cast<float>(l.height), vs);
        for (int32_t i = 0; i < part.n; ++i)
            BilinearFloat(t, l, s, FixedTexel(us[i]), FixedTexel(vs[i]), FixedWeight(us[i]), FixedWeight(vs[i]),
                          out + static_cast<size_t>(done + i) * 4);
    }
}

namespace {

#if defined(__GNUC__) && defined(__x86_64__)
bool HasHalfConversion() {
    static const bool f16c = [] {
        unsigned a = 0, b = 0, c = 0, d = 0;
        return __get_cpuid(1, &a, &b, &c, &d) && (c & bit_F16C) != 0;
    }();
    return f16c;
}

// Eight halves of a gathered texel's low (shift 0) or high (shift 16) sixteen bits, as floats.
__attribute__((target("avx2,f16c"))) inline __m256 GatheredHalves(__m256i texels, int shift) {
    const __m256i h = _mm256_and_si256(_mm256_srli_epi32(texels, shift), _mm256_set1_epi32(0xFFFF));
    return _mm256_cvtph_ps(_mm_packus_epi32(_mm256_castsi256_si128(h), _mm256_extracti128_si256(h, 1)));
}

// SampleFloatAt's red and green of a linearly filtered two-channel half level, eight pixels at a
// time, for every group whose coordinates are numbers within 2^24 texels and whose texels all lie
// inside the level (the address modes change nothing): the same coordinates, weights, texel
// choice and float operations. Other groups go through SampleFloatAt. Returns the pixels done.
__attribute__((target("avx2,f16c"))) int32_t RedGreenAtAVX2(const SamplerSlot& slot, const Level& l, const float* u,
                                                            const float* v, int32_t n, float* red, float* green) {
    const __m256 width = _mm256_set1_ps(static_cast<float>(l.width)),
                 height = _mm256_set1_ps(static_cast<float>(l.height));
    const __m256 half = _mm256_set1_ps(0.5f), k256 = _mm256_set1_ps(256.0f), step = _mm256_set1_ps(1.0f / 256.0f);
    const __m256 limit = _mm256_set1_ps(kCoordLimit), sign = _mm256_set1_ps(-0.0f);
    const __m256i lastX = _mm256_set1_epi32(l.width - 1), lastY = _mm256_set1_epi32(l.height - 1);
    const __m256i pitch = _mm256_set1_epi32(static_cast<int32_t>(l.pitch));
    const auto* base = reinterpret_cast<const int*>(l.bytes.data());
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256 fx = _mm256_sub_ps(_mm256_mul_ps(_mm256_loadu_ps(u + i), width), half);
        const __m256 fy = _mm256_sub_ps(_mm256_mul_ps(_mm256_loadu_ps(v + i), height), half);
        // Numbers within the limit (NaN fails the comparison).
        const __m256 inRange = _mm256_and_ps(_mm256_cmp_ps(_mm256_andnot_ps(sign, fx), limit, _CMP_LT_OQ),
                                             _mm256_cmp_ps(_mm256_andnot_ps(sign, fy), limit, _CMP_LT_OQ));
        if (_mm256_movemask_ps(inRange) != 0xFF) {
            for (int32_t k = i; k < i + 8; ++k) {
                float t[4];
                SampleFloatAt(slot, u[k], v[k], t);
                red[k] = t[0];
                green[k] = t[1];
            }
            continue;
        }
        const __m256 floorX = _mm256_floor_ps(fx), floorY = _mm256_floor_ps(fy);
        const __m256i x0 = _mm256_cvttps_epi32(floorX), y0 = _mm256_cvttps_epi32(floorY);
        const __m256i wx = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_sub_ps(fx, floorX), k256));
        const __m256i wy = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_sub_ps(fy, floorY), k256));
        // Inside: 0 <= x0 < width - 1 and 0 <= y0 < height - 1.
        const __m256i outside = _mm256_or_si256(
            _mm256_or_si256(_mm256_cmpgt_epi32(_mm256_setzero_si256(), x0), _mm256_cmpgt_epi32(x0, lastX)),
            _mm256_or_si256(_mm256_cmpgt_epi32(_mm256_setzero_si256(), y0), _mm256_cmpgt_epi32(y0, lastY)));
        const __m256i atLast = _mm256_or_si256(_mm256_cmpeq_epi32(x0, lastX), _mm256_cmpeq_epi32(y0, lastY));
        if (!_mm256_testz_si256(_mm256_or_si256(outside, atLast), _mm256_or_si256(outside, atLast))) {
            for (int32_t k = i; k < i + 8; ++k) {
                float t[4];
                SampleFloatAt(slot, u[k], v[k], t);
                red[k] = t[0];
                green[k] = t[1];
            }
            continue;
        }
        const __m256i at = _mm256_add_epi32(_mm256_mullo_epi32(y0, pitch), _mm256_slli_epi32(x0, 2));
        const __m256i t00 = _mm256_i32gather_epi32(base, at, 1);
        const __m256i t10 = _mm256_i32gather_epi32(base, _mm256_add_epi32(at, _mm256_set1_epi32(4)), 1);
        const __m256i t01 = _mm256_i32gather_epi32(base, _mm256_add_epi32(at, pitch), 1);
        const __m256i t11 =
            _mm256_i32gather_epi32(base, _mm256_add_epi32(_mm256_add_epi32(at, pitch), _mm256_set1_epi32(4)), 1);
        const __m256 ax = _mm256_mul_ps(_mm256_cvtepi32_ps(wx), step), ay = _mm256_mul_ps(_mm256_cvtepi32_ps(wy), step);
        // A texel centre (both weights 0) reads that texel alone.
        const __m256 alone = _mm256_castsi256_ps(_mm256_cmpeq_epi32(_mm256_or_si256(wx, wy), _mm256_setzero_si256()));
        float* outs[2] = {red, green};
        for (int c = 0; c < 2; ++c) {
            const int shift = c * 16;
            const __m256 a = GatheredHalves(t00, shift), b = GatheredHalves(t10, shift);
            const __m256 d = GatheredHalves(t01, shift), e = GatheredHalves(t11, shift);
            const __m256 top = _mm256_add_ps(a, _mm256_mul_ps(_mm256_sub_ps(b, a), ax));
            const __m256 bottom = _mm256_add_ps(d, _mm256_mul_ps(_mm256_sub_ps(e, d), ax));
            const __m256 mixed = _mm256_add_ps(top, _mm256_mul_ps(_mm256_sub_ps(bottom, top), ay));
            _mm256_storeu_ps(outs[c] + i, _mm256_blendv_ps(mixed, a, alone));
        }
    }
    return i;
}
#endif

}  // namespace

void SampleRedGreenAt(const SamplerSlot& slot, SimdLevel level, const float* u, const float* v, int32_t n, float* red,
                      float* green) {
    int32_t i = 0;
#if defined(__GNUC__) && defined(__x86_64__)
    if (slot.texture && slot.mipCount > 0 && slot.texture->m_desc.Format == DXGI_FORMAT_R16G16_FLOAT &&
        !IsPointFilter(slot.sampler.Filter) && ClampSimdLevel(level) == SimdLevel::AVX2 && HasHalfConversion()) {
        const Level& l = slot.texture->m_levels[slot.firstMip];
        if (l.width >= 2 && l.height >= 2) i = RedGreenAtAVX2(slot, l, u, v, n, red, green);
    }
#else
    (void)level;
#endif
    for (; i < n; ++i) {
        float t[4];
        SampleFloatAt(slot, u[i], v[i], t);
        red[i] = t[0];
        green[i] = t[1];
    }
}

}  // namespace graphdevice::soft

namespace graphdevice::testhooks {
void SetBilinearRows(bool on) { soft::g_bilinearRows.store(on, std::memory_order_relaxed); }
}  // namespace graphdevice::testhooks
