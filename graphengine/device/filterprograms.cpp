// The screen filters' pixel programs (family FilterPS, variant = filter number): bicubic scaling,
// ambient occlusion, depth of field and the shade-off blurs. What each computes, and from which
// constants, is written down in docs/filters.md. They read the quad program's varyings.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include "graphengine/device/filterkernels.h"
#include "graphengine/device/kernels.h"
#include "graphengine/device/softimpl.h"

namespace graphdevice::soft {
namespace {

// PixelQuadVS's varyings: colour r, g, b, a, then u, v.
constexpr int32_t kU = 4, kV = 5;

enum Filter : uint32_t { kCopy = 0, kBicubic = 1, kAmbientOcclusion = 2, kDepthOfField = 3 };

// Shade-off filters 4..13: tap count and weights (0 from the constants, 'g' binomial).
struct ShadeOff {
    int32_t taps;
    char weights;
};
constexpr ShadeOff kShadeOff[kFilterPSKeys] = {{0, 0},   {0, 0},   {0, 0}, {0, 0}, {3, 0},  {3, 'w'},  {5, 0},
                                               {5, 'g'}, {5, 'w'}, {7, 0}, {9, 0}, {11, 0}, {11, 'w'}, {15, 'w'}};
constexpr int32_t kMaxTaps = 15;
// A tap's weight is held to this, so that all of them add up to at most 256.
constexpr uint32_t kMaxTapWeight = 16;

// The span's texture coordinates moved by (du, dv).
Interp Shifted(const Interp& in, float du, float dv) {
    Interp out = in;
    if (!in.perspective) {
        out.v[kU].f0 += du;
        out.v[kV].f0 += dv;
    } else {
        // The planes hold u * q: moving u by du adds du * q.
        out.v[kU].a += du * in.q.a, out.v[kU].b += du * in.q.b, out.v[kU].f0 += du * in.q.f0;
        out.v[kV].a += dv * in.q.a, out.v[kV].b += dv * in.q.b, out.v[kV].f0 += dv * in.q.f0;
    }
    out.flat &= ~((1u << kU) | (1u << kV));
    for (int32_t k : {kU, kV})
        if (out.v[k].Flat()) out.flat |= 1u << k;
    return out;
}

uint16_t TapWeight(float w) {
    if (!(w > 0.0f)) return 0;  // also NaN
    if (w >= static_cast<float>(kMaxTapWeight)) return kMaxTapWeight;
    return static_cast<uint16_t>(std::floor(w + 0.5f));
}

uint16_t Binomial(int32_t n, int32_t k) {
    uint32_t c = 1;
    for (int32_t i = 1; i <= k; ++i) c = c * static_cast<uint32_t>(n - k + i) / static_cast<uint32_t>(i);
    return static_cast<uint16_t>(std::min(c, kMaxTapWeight));
}

const uint8_t* ShadeOffShade(const Span& span, uint8_t* scratch, const ShadeOff& kind, ProgramBuffers& own) {
    const ConstantView& k = span.inputs->psConstants[0];
    uint16_t weights[kMaxTaps];
    uint32_t total = 0;
    for (int32_t i = 0; i < kind.taps; ++i) {
        weights[i] =
            kind.weights == 'g' ? Binomial(kind.taps - 1, i) : TapWeight(k.Float(static_cast<uint32_t>(4 * i + 2)));
        total += weights[i];
    }
    if (total == 0) {  // no weights: the mean of the taps
        std::fill(weights, weights + kind.taps, uint16_t{1});
        total = static_cast<uint32_t>(kind.taps);
    }
    const size_t spanBytes = static_cast<size_t>(span.n) * 4;
    std::vector<uint8_t>& buffer = own.taps;
    if (buffer.size() < spanBytes * kMaxTaps) buffer.resize(spanBytes * kMaxTaps);
    const uint8_t* rows[kMaxTaps];
    uint16_t used[kMaxTaps];
    int32_t count = 0;
    for (int32_t i = 0; i < kind.taps; ++i) {
        if (weights[i] == 0) continue;
        const Interp moved =
            Shifted(*span.interp, k.Float(static_cast<uint32_t>(4 * i)), k.Float(static_cast<uint32_t>(4 * i + 1)));
        Span s = span;
        s.interp = &moved;
        rows[count] = SampleSpan(s, 0, kU, kV, buffer.data() + spanBytes * static_cast<size_t>(count));
        used[count++] = weights[i];
    }
    kernel::WeightedSumSpan(span.inputs->level, scratch, rows, used, count, kernel::WeightedSumScale(total), span.n);
    return scratch;
}

// ---- bicubic -------------------------------------------------------------------------------------

std::atomic<bool> g_bicubicSeparable{true};

// Whole texels of a tap offset, held to a small range.
int32_t TapTexels(float offset, float size) {
    const float t = offset * size;
    if (!(t > -64.0f)) return -64;  // also NaN
    if (t > 64.0f) return 64;
    return static_cast<int32_t>(std::floor(t + 0.5f));
}

void BicubicPixel(const SamplerSlot& slot, const int32_t dx[16], const int32_t dy[16], int64_t u, int64_t v,
                  uint8_t* out) {
    const auto x0 = static_cast<int32_t>(u >> 16), y0 = static_cast<int32_t>(v >> 16);
    const int32_t* wx = kernel::CubicWeights128(static_cast<uint32_t>(u >> 8) & 255);
    const int32_t* wy = kernel::CubicWeights256(static_cast<uint32_t>(v >> 8) & 255);
    int32_t o[4] = {0, 0, 0, 0};
    for (int32_t j = 0; j < 4; ++j) {
        int32_t column[4] = {0, 0, 0, 0};
        for (int32_t r = 0; r < 4; ++r) {
            uint8_t t[4];
            FetchAddressed(slot, x0 + dx[r * 4 + j], y0 + dy[r * 4 + j], t);
            for (int c = 0; c < 4; ++c) column[c] += wy[r] * t[c];
        }
        for (int c = 0; c < 4; ++c) o[c] += wx[j] * column[c];
    }
    for (int c = 0; c < 4; ++c) out[c] = static_cast<uint8_t>(std::clamp((o[c] + 16384) >> 15, 0, 255));
}

// One row of the source feeds the whole span (u steps by `uStep` from `uFirst`, v is `v` all
// along): columns first (vertical pass), then each pixel from its four columns. False when the
// span reads too many columns for that to pay.
bool BicubicSeparable(const Span& span, const SamplerSlot& slot, int64_t uFirst, int64_t uStep, int64_t v, uint8_t* out,
                      ProgramBuffers& own) {
    const Level& l = slot.texture->m_levels[slot.firstMip];
    const int32_t n = span.n;
    const int64_t uLast = uFirst + uStep * (n - 1);
    const int64_t from = (std::min(uFirst, uLast) >> 16) - 1, to = (std::max(uFirst, uLast) >> 16) + 2;
    // A strong reduction reads many columns per pixel: not worth a pass of its own.
    if (to - from + 1 > 2 * static_cast<int64_t>(n) + 8) return false;
    const auto count = static_cast<int32_t>(to - from + 1);
    const auto x0 = static_cast<int32_t>(from);
    const auto y0 = static_cast<int32_t>(v >> 16);
    const int32_t* wy = kernel::CubicWeights256(static_cast<uint32_t>(v >> 8) & 255);
    const uint8_t* rows[4];
    for (int32_t r = 0; r < 4; ++r) rows[r] = l.Row(AddressCoord(slot.sampler.AddressV, y0 + r - 1, l.height));
    std::vector<float>& columns = own.columns;
    if (columns.size() < static_cast<size_t>(count) * 4) columns.resize(static_cast<size_t>(count) * 4);
    // Columns inside the level in one pass; the ones outside through the address mode.
    const int32_t inFrom = std::max(x0, 0), inTo = std::min(x0 + count - 1, l.width - 1);
    if (inFrom <= inTo) {
        const uint8_t* shifted[4];
        for (int32_t r = 0; r < 4; ++r) shifted[r] = rows[r] + static_cast<size_t>(inFrom) * 4;
        kernel::CubicColumns(span.inputs->level, columns.data() + static_cast<size_t>(inFrom - x0) * 4, shifted, wy,
                             inTo - inFrom + 1);
    }
    auto addressed = [&](int32_t c) {
        const int32_t tx = AddressCoord(slot.sampler.AddressU, x0 + c, l.width);
        for (int32_t ch = 0; ch < 4; ++ch) {
            int32_t sum = 0;
            for (int32_t r = 0; r < 4; ++r) sum += wy[r] * rows[r][static_cast<size_t>(tx) * 4 + ch];
            columns[static_cast<size_t>(c) * 4 + ch] = static_cast<float>(sum);
        }
    };
    if (inFrom > inTo) {
        for (int32_t c = 0; c < count; ++c) addressed(c);
    } else {
        for (int32_t c = 0; c < inFrom - x0; ++c) addressed(c);
        for (int32_t c = inTo - x0 + 1; c < count; ++c) addressed(c);
    }
    // Pixel i's left tap is column (u >> 16) - 1 - from.
    kernel::CubicRow(span.inputs->level, out, columns.data(), uFirst - ((from + 1) << 16), uStep, n);
    return true;
}

const uint8_t* BicubicShade(const Span& span, uint8_t* scratch, ProgramBuffers& own) {
    const SamplerSlot& slot = span.inputs->slots[0];
    if (!slot.texture || slot.mipCount < 1) {
        std::memset(scratch, 0, static_cast<size_t>(span.n) * 4);
        return scratch;
    }
    const Level& l = slot.texture->m_levels[slot.firstMip];
    const ConstantView& k = span.inputs->psConstants[0];
    float w = k.Float(0), h = k.Float(1);
    if (!(w >= 1.0f && w <= 65536.0f)) w = static_cast<float>(l.width);
    if (!(h >= 1.0f && h <= 65536.0f)) h = static_cast<float>(l.height);
    int32_t dx[16], dy[16];
    bool grid = true;
    for (uint32_t i = 0; i < 16; ++i) {
        dx[i] = TapTexels(k.Float(8 + 4 * i), w);
        dy[i] = TapTexels(k.Float(9 + 4 * i), h);
        grid = grid && dx[i] == static_cast<int32_t>(i % 4) - 1 && dy[i] == static_cast<int32_t>(i / 4) - 1;
    }
    int64_t uFirst = 0, uStep = 0, vFirst = 0, vStep = 0;
    if (grid && g_bicubicSeparable.load(std::memory_order_relaxed) &&
        slot.texture->m_desc.Format == DXGI_FORMAT_R8G8B8A8_UNORM && AffineTexelCoords(span, kU, w, &uFirst, &uStep) &&
        AffineTexelCoords(span, kV, h, &vFirst, &vStep) && vStep == 0 &&
        BicubicSeparable(span, slot, uFirst, uStep, vFirst, scratch, own))
        return scratch;
    own.u.resize(static_cast<size_t>(span.n));
    own.v.resize(static_cast<size_t>(span.n));
    TexelCoords(span, kU, w, own.u.data());
    TexelCoords(span, kV, h, own.v.data());
    for (int32_t i = 0; i < span.n; ++i) BicubicPixel(slot, dx, dy, own.u[i], own.v[i], scratch + i * 4);
    return scratch;
}

// ---- depth of field and ambient occlusion -----------------------------------------------------

// Unit directions of the eight ring taps, 45 degrees apart.
constexpr float kRing[8][2] = {{1.0f, 0.0f},  {0.70710677f, 0.70710677f},   {0.0f, 1.0f},  {-0.70710677f, 0.70710677f},
                               {-1.0f, 0.0f}, {-0.70710677f, -0.70710677f}, {0.0f, -1.0f}, {0.70710677f, -0.70710677f}};
constexpr float kMaxBlurRadius = 8.0f;

const uint8_t* DepthOfFieldShade(const Span& span, uint8_t* scratch) {
    const ConstantView& k = span.inputs->psConstants[0];
    const float depthScale = k.Float(0), focus = k.Float(1), strength = k.Float(2);
    const SamplerSlot& scene = span.inputs->slots[0];
    const SamplerSlot& depth = span.inputs->slots[1];
    float tw = 1.0f, th = 1.0f;
    if (scene.texture && scene.mipCount > 0) {
        tw = static_cast<float>(scene.texture->m_levels[scene.firstMip].width);
        th = static_cast<float>(scene.texture->m_levels[scene.firstMip].height);
    }
    const uint32_t scale = kernel::WeightedSumScale(9);
    ForEachPixelCoord(span, kU, kV, [&](int32_t i, float u, float v) {
        const float d = SampleRedAt(depth, u, v) * depthScale;
        float r = d > 0.0f && strength != 0.0f ? strength * std::fabs(d - focus) / d : 0.0f;
        if (!(r > 0.0f)) r = 0.0f;  // also NaN
        r = std::min(r, kMaxBlurRadius);
        uint32_t sum[4] = {0, 0, 0, 0};
        uint8_t t[4];
        SampleAt(scene, u, v, t);
        for (int c = 0; c < 4; ++c) sum[c] += t[c];
        for (const auto& dir : kRing) {
            SampleAt(scene, u + r * dir[0] / tw, v + r * dir[1] / th, t);
            for (int c = 0; c < 4; ++c) sum[c] += t[c];
        }
        for (int c = 0; c < 4; ++c)
            scratch[i * 4 + c] = static_cast<uint8_t>(std::min<uint32_t>(255, (sum[c] * scale + 32768) >> 16));
    });
    return scratch;
}

constexpr int32_t kOcclusionSamples = 24;

const uint8_t* AmbientOcclusionShade(const Span& span, uint8_t* scratch) {
    const ConstantView& k = span.inputs->psConstants[0];
    const float strength = k.Float(0), inverseRange = k.Float(1), rangeEnd = k.Float(2);
    const float bias = k.Float(4), depthScale = k.Float(5);
    const float invTanX = k.Float(10), invTanY = k.Float(11);
    const SamplerSlot& depth = span.inputs->slots[0];
    ForEachPixelCoord(span, kU, kV, [&](int32_t i, float u, float v) {
        const float z = SampleRedAt(depth, u, v) * depthScale;
        float occlusion = 0.0f;
        if (z > 0.0f) {
            for (int32_t s = 0; s < kOcclusionSamples; ++s) {
                const float ox = k.Float(static_cast<uint32_t>(12 + 4 * s));
                const float oy = k.Float(static_cast<uint32_t>(13 + 4 * s));
                // A view-space offset at this depth, as a step in texture coordinates.
                const float du = ox * invTanX / z * 0.5f, dv = -oy * invTanY / z * 0.5f;
                const float diff = z - SampleRedAt(depth, u + du, v + dv) * depthScale;
                if (!(diff > bias)) continue;
                if (inverseRange == 0.0f)
                    occlusion += diff < rangeEnd ? 1.0f : 0.0f;
                else
                    occlusion += std::clamp((rangeEnd - diff) * inverseRange, 0.0f, 1.0f);
            }
        }
        float lit = 1.0f - strength * (occlusion / static_cast<float>(kOcclusionSamples));
        if (!(lit > 0.0f)) lit = 0.0f;  // also NaN
        const auto g = static_cast<uint8_t>(std::min(lit, 1.0f) * 255.0f + 0.5f);
        scratch[i * 4 + 0] = scratch[i * 4 + 1] = scratch[i * 4 + 2] = g;
        scratch[i * 4 + 3] = 255;
    });
    return scratch;
}

const uint8_t* FilterShade(const Span& span, uint8_t* scratch) {
    const uint32_t filter = span.inputs->variant;
    switch (filter) {
    case kCopy: return SampleSpan(span, 0, kU, kV, scratch);
    case kAmbientOcclusion: return AmbientOcclusionShade(span, scratch);
    case kDepthOfField: return DepthOfFieldShade(span, scratch);
    default: break;
    }
    ProgramBuffers made;
    ProgramBuffers& own = span.buffers ? *span.buffers : made;
    if (filter == kBicubic) return BicubicShade(span, scratch, own);
    return ShadeOffShade(span, scratch, kShadeOff[filter < kFilterPSKeys ? filter : 0], own);
}

// Into a float target the shade-off blurs sum float texels (the shadow map's blur keeps the map's
// precision); the other filters give their 8-bit colours / 255.
void FilterShadeFloat(const Span& span, float* out) {
    const uint32_t filter = span.inputs->variant;
    if (filter < 4 || filter >= kFilterPSKeys) {
        uint8_t colours[kFloatSpan * 8 + 16];
        const uint8_t* shaded = FilterShade(span, colours);
        for (int32_t i = 0; i < span.n * 4; ++i) out[i] = static_cast<float>(shaded[i]) / 255.0f;
        return;
    }
    const ShadeOff& kind = kShadeOff[filter];
    const ConstantView& k = span.inputs->psConstants[0];
    float weights[kMaxTaps];
    float total = 0.0f;
    for (int32_t i = 0; i < kind.taps; ++i) {
        weights[i] = static_cast<float>(kind.weights == 'g' ? Binomial(kind.taps - 1, i)
                                                            : TapWeight(k.Float(static_cast<uint32_t>(4 * i + 2))));
        total += weights[i];
    }
    if (total == 0.0f) {  // no weights: the mean of the taps
        std::fill(weights, weights + kind.taps, 1.0f);
        total = static_cast<float>(kind.taps);
    }
    // The shadow map's blur: every tap reads a row of the two-channel half map one texel a pixel,
    // at the texel centres. Summed straight from the rows, in the order and operations of the
    // general sum below (its third and fourth channels are 0 and 1 at every texel, so their sums
    // are 0 and the total).
    const SamplerSlot& source = span.inputs->slots[0];
    if (source.texture && source.mipCount > 0 && source.texture->m_desc.Format == DXGI_FORMAT_R16G16_FLOAT) {
        const uint8_t* rows[kMaxTaps];
        int32_t firsts[kMaxTaps];
        float used[kMaxTaps];
        int32_t count = 0;
        bool inRows = true;
        for (int32_t i = 0; i < kind.taps && inRows; ++i) {
            if (weights[i] == 0.0f) continue;
            const Interp moved =
                Shifted(*span.interp, k.Float(static_cast<uint32_t>(4 * i)), k.Float(static_cast<uint32_t>(4 * i + 1)));
            Span s = span;
            s.interp = &moved;
            inRows = TexelRowOf(s, 0, kU, kV, &rows[count], &firsts[count]);
            used[count++] = weights[i];
        }
        if (inRows) {
            const Level& l = source.texture->m_levels[source.firstMip];
            const float* halves = HalfFloats();
            // The pixels whose taps all lie inside the map, summed by the row kernel; those at its
            // edges read their texels through the address mode.
            int32_t lo = 0, hi = span.n;
            for (int32_t t = 0; t < count; ++t) {
                lo = std::max(lo, -firsts[t]);
                hi = std::min(hi, l.width - firsts[t]);
            }
            if (lo < hi) {
                const uint8_t* inside[kMaxTaps];
                for (int32_t t = 0; t < count; ++t) inside[t] = rows[t] + static_cast<size_t>(firsts[t] + lo) * 4;
                kernel::SumHalfRowsRG(span.inputs->level, out + static_cast<size_t>(lo) * 4, inside, used, count, total,
                                      hi - lo, halves);
            } else {
                lo = hi = span.n;
            }
            for (int32_t i = 0; i < span.n; ++i) {
                if (i == lo) i = hi;
                if (i >= span.n) break;
                float r = 0.0f, g = 0.0f;
                for (int32_t t = 0; t < count; ++t) {
                    int32_t x = firsts[t] + i;
                    if (x < 0 || x >= l.width) x = AddressCoord(source.sampler.AddressU, x, l.width);
                    uint16_t h[2];
                    std::memcpy(h, rows[t] + static_cast<size_t>(x) * 4, 4);
                    r += used[t] * halves[h[0]];
                    g += used[t] * halves[h[1]];
                }
                float* o = out + static_cast<size_t>(i) * 4;
                o[0] = r / total;
                o[1] = g / total;
                o[2] = 0.0f;
                o[3] = 1.0f;
            }
            return;
        }
    }
    const size_t values = static_cast<size_t>(span.n) * 4;
    std::fill(out, out + values, 0.0f);
    float tap[kFloatSpan * 4];
    for (int32_t i = 0; i < kind.taps; ++i) {
        if (weights[i] == 0.0f) continue;
        const Interp moved =
            Shifted(*span.interp, k.Float(static_cast<uint32_t>(4 * i)), k.Float(static_cast<uint32_t>(4 * i + 1)));
        Span s = span;
        s.interp = &moved;
        SampleSpanFloat(s, 0, kU, kV, tap);
        for (size_t j = 0; j < values; ++j) out[j] += weights[i] * tap[j];
    }
    for (size_t j = 0; j < values; ++j) out[j] /= total;
}

// Copy and bicubic read slot 0 only as 8-bit texels, and so do the shade-off blurs into an 8-bit
// target; into a float one they read floats (FilterShadeFloat), and a float texture is read as it
// is. Occlusion and depth of field read depth values.
bool Reads8BitSlot0(uint32_t filter) { return filter == kCopy || filter == kBicubic; }

}  // namespace

const PixelProgram kFilterPixelProgram{.id = ShaderProgram::FilterPS,
                                       .shade = FilterShade,
                                       .variants = kFilterPSKeys,
                                       .writesSpanOnly = true,
                                       .reads8BitSlot0 = Reads8BitSlot0,
                                       .shadeFloat = FilterShadeFloat};

}  // namespace graphdevice::soft

namespace graphdevice::testhooks {
void SetBicubicSeparable(bool on) { soft::g_bicubicSeparable.store(on, std::memory_order_relaxed); }
}  // namespace graphdevice::testhooks
