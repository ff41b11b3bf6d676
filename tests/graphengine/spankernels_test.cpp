// The span paths of the 3-D pixel programs against their scalar oracles, byte for byte: sampling at
// per-pixel points, evaluating several varyings at once, the model program's pixel loop and two
// spans shaded or sampled together, on tables of spans with odd lengths, texel edges, wrapped and
// clamped coordinates and w near 0.
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "graphengine/device/softimpl.h"

namespace {

using graphdevice::SimdLevel;
namespace soft = graphdevice::soft;

const SimdLevel kLevels[] = {SimdLevel::Scalar, SimdLevel::SSE2, SimdLevel::AVX2};
const int32_t kLengths[] = {1, 2, 3, 4, 5, 7, 8, 9, 13, 31, 64, 65, 67, 130};

struct Random {
    uint32_t seed;
    uint32_t Next() {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return seed;
    }
    // In [lo, hi).
    float Uniform(float lo, float hi) { return lo + (hi - lo) * static_cast<float>(Next() % 1000000) / 1000000.0f; }
};

// A one-level texture of random texels; stack-held (never released through its count).
struct Texture : soft::CTexture2D {
    Texture(DXGI_FORMAT format, int32_t width, int32_t height, uint32_t seed) {
        m_desc = {};
        m_desc.Width = static_cast<uint32_t>(width);
        m_desc.Height = static_cast<uint32_t>(height);
        m_desc.Format = format;
        soft::Level l;
        l.width = width;
        l.height = height;
        l.pitch = static_cast<uint32_t>(width) * 4;  // every format here has 4-byte texels
        l.bytes.resize(static_cast<size_t>(l.pitch) * height);
        Random r{seed};
        for (auto& b : l.bytes) b = static_cast<uint8_t>(r.Next() >> 5);
        m_levels.push_back(std::move(l));
    }
};

soft::SamplerSlot Slot(const soft::CTexture2D& t, D3D11_TEXTURE_ADDRESS_MODE u, D3D11_TEXTURE_ADDRESS_MODE v) {
    soft::SamplerSlot s;
    s.texture = &t;
    s.firstMip = 0;
    s.mipCount = 1;
    s.sampler = {};
    s.sampler.Filter = D3D11_FILTER_MIN_MAG_MIP_LINEAR;
    s.sampler.AddressU = u;
    s.sampler.AddressV = v;
    return s;
}

// Texture coordinates that matter to the filter on a level `size` texels long: texel centres and
// edges (just inside and outside), both ends, past them (wrapped or clamped), far past the exact
// range, infinities and NaN, and ordinary values.
std::vector<float> Coordinates(int32_t size, uint32_t seed) {
    const float s = static_cast<float>(size);
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> c = {0.0f, 1.0f, 0.5f / s, 1.5f / s, 1.0f - 0.5f / s, 1.0f / s, -1.0f / s, -0.3f, 1.7f, -5.2f,
                            37.25f, 16777216.0f / s, -16777216.0f / s, 16777215.0f / s, 1e7f, -1e30f, 1e30f, inf, -inf,
                            std::nanf(""), 2.0f - 0.5f / s, -0.0f, 3.0f, 1.0f + 1.0f / (512.0f * s),
                            // Past the exact range, not a multiple of the wrap.
                            25165826.0f / s, 40000008.0f / s, -25165830.0f / s, 123456792.0f / s};
    for (int32_t k = 0; k <= size; ++k)
        for (float d : {0.0f, 1e-7f, -1e-7f}) c.push_back(static_cast<float>(k) / s + d);
    Random r{seed};
    while (c.size() < 300) c.push_back(r.Uniform(-2.0f, 3.0f));
    return c;
}

// SampleAtPoints gives SampleAt's bytes at every level, for both formats it reads directly, sizes
// that do and do not wrap by masking, and every address mode pair.
TEST(SpanKernels, SamplingAtPointsIsSamplingEachPixel) {
    struct Case {
        DXGI_FORMAT format;
        int32_t width, height;
        D3D11_TEXTURE_ADDRESS_MODE u, v;
    };
    const auto wrap = D3D11_TEXTURE_ADDRESS_WRAP, clamp = D3D11_TEXTURE_ADDRESS_CLAMP,
               mirror = D3D11_TEXTURE_ADDRESS_MIRROR;
    const DXGI_FORMAT rgba = DXGI_FORMAT_R8G8B8A8_UNORM, rg = DXGI_FORMAT_R16G16_FLOAT;
    const Case cases[] = {
        {rgba, 64, 64, wrap, wrap}, {rgba, 16, 8, wrap, clamp}, {rgba, 16, 8, clamp, wrap},
        {rgba, 3, 5, wrap, wrap},   {rgba, 2, 2, mirror, wrap}, {rgba, 1, 1, wrap, wrap},
        {rgba, 1, 4, clamp, clamp}, {rg, 32, 32, clamp, clamp}, {rg, 16, 8, wrap, wrap},
        {rg, 5, 3, mirror, mirror}, {rg, 2, 2, wrap, clamp},    {DXGI_FORMAT_R32_FLOAT, 8, 8, wrap, wrap},
    };
    uint32_t seed = 0x1234u;
    for (const Case& c : cases) {
        const Texture texture(c.format, c.width, c.height, ++seed);
        const soft::SamplerSlot slot = Slot(texture, c.u, c.v);
        std::vector<float> us = Coordinates(c.width, seed * 3);
        const std::vector<float> vs0 = Coordinates(c.height, seed * 7);
        // Pair every u with several v's: rotate the v list by a stride.
        std::vector<float> vs(us.size());
        for (size_t i = 0; i < vs.size(); ++i) vs[i] = vs0[(i * 7 + 3) % vs0.size()];
        // Read to a multiple of four pixels.
        us.resize(us.size() + 3, 0.25f);
        vs.resize(vs.size() + 3, 0.25f);
        for (int32_t n : kLengths) {
            for (size_t from = 0; from + static_cast<size_t>(n) + 3 <= us.size(); from += static_cast<size_t>(n) + 11) {
                std::vector<uint8_t> want(static_cast<size_t>(n) * 4);
                for (int32_t i = 0; i < n; ++i) soft::SampleAt(slot, us[from + i], vs[from + i], want.data() + i * 4);
                for (SimdLevel level : kLevels) {
                    std::vector<uint8_t> got(want.size() + 16, 0xA5);
                    soft::SampleAtPoints(slot, level, us.data() + from, vs.data() + from, n, got.data());
                    ASSERT_EQ(want, std::vector<uint8_t>(got.begin(), got.begin() + n * 4))
                        << c.width << " x " << c.height << " format " << c.format << " level "
                        << static_cast<int>(level) << " n " << n << " from " << from;
                    // Nothing past the span is written.
                    for (size_t i = want.size(); i < got.size(); ++i) ASSERT_EQ(got[i], 0xA5);
                }
            }
        }
    }
}

// The shadow receivers' samples of the map's halves at points give SampleFloatAt's red and green
// at every level, bit for bit (a NaN for a NaN): random halves (subnormals, infinities and NaNs among them) at every
// kind of coordinate, sizes that do and do not wrap, every address mode pair, every length's tail.
TEST(SpanKernels, RedGreenAtPointsIsSamplingEachPixelInFloat) {
    struct Case {
        int32_t width, height;
        D3D11_TEXTURE_ADDRESS_MODE u, v;
    };
    const auto wrap = D3D11_TEXTURE_ADDRESS_WRAP, clamp = D3D11_TEXTURE_ADDRESS_CLAMP,
               mirror = D3D11_TEXTURE_ADDRESS_MIRROR;
    const Case cases[] = {{32, 32, clamp, clamp}, {16, 8, wrap, wrap},  {5, 3, mirror, mirror},
                          {2, 2, wrap, clamp},    {1, 4, clamp, clamp}, {64, 16, clamp, wrap}};
    uint32_t seed = 0x5678u;
    for (const Case& c : cases) {
        const Texture texture(DXGI_FORMAT_R16G16_FLOAT, c.width, c.height, ++seed);
        const soft::SamplerSlot slot = Slot(texture, c.u, c.v);
        const std::vector<float> us = Coordinates(c.width, seed * 3);
        const std::vector<float> vs0 = Coordinates(c.height, seed * 7);
        std::vector<float> vs(us.size());
        for (size_t i = 0; i < vs.size(); ++i) vs[i] = vs0[(i * 7 + 3) % vs0.size()];
        for (int32_t n : kLengths) {
            for (size_t from = 0; from + static_cast<size_t>(n) <= us.size(); from += static_cast<size_t>(n) + 11) {
                std::vector<float> want(static_cast<size_t>(n) * 2);
                for (int32_t i = 0; i < n; ++i) {
                    float t[4];
                    soft::SampleFloatAt(slot, us[from + i], vs[from + i], t);
                    want[static_cast<size_t>(i) * 2] = t[0];
                    want[static_cast<size_t>(i) * 2 + 1] = t[1];
                }
                for (SimdLevel level : kLevels) {
                    std::vector<float> red(static_cast<size_t>(n) + 8, -3.0f), green(red);
                    soft::SampleRedGreenAt(slot, level, us.data() + from, vs.data() + from, n, red.data(),
                                           green.data());
                    for (int32_t i = 0; i < n; ++i)
                        for (int32_t ch = 0; ch < 2; ++ch) {
                            // Which NaN an operation of two NaNs passes on is the compiler's choice
                            // of operand order: any NaN stands for any other.
                            const float w = want[static_cast<size_t>(i) * 2 + ch];
                            const float have = (ch ? green : red)[static_cast<size_t>(i)];
                            ASSERT_TRUE((std::isnan(w) && std::isnan(have)) || std::memcmp(&w, &have, 4) == 0)
                                << c.width << " x " << c.height << " level " << static_cast<int>(level) << " n " << n
                                << " from " << from << " pixel " << i << " channel " << ch << ": " << w << " vs "
                                << have;
                        }
                    for (size_t i = static_cast<size_t>(n); i < red.size(); ++i) {
                        ASSERT_EQ(red[i], -3.0f);
                        ASSERT_EQ(green[i], -3.0f);
                    }
                }
            }
        }
    }
}

// The shadow map's half floats are converted as the scalar sampler converts them, for every one of
// the 65,536 halves (subnormals, infinities, NaN, negatives): a map holding each once in red and
// green, sampled at texel centres and between texels.
TEST(SpanKernels, SamplingAtPointsConvertsEveryHalf) {
    Texture map(DXGI_FORMAT_R16G16_FLOAT, 256, 128, 1);
    uint8_t* bytes = map.m_levels[0].bytes.data();
    for (uint32_t i = 0; i < 256 * 128; ++i) {
        // Red the even halves, green the odd ones.
        const uint16_t halves[2] = {static_cast<uint16_t>(2 * i), static_cast<uint16_t>(2 * i + 1)};
        std::memcpy(bytes + static_cast<size_t>(i) * 4, halves, 4);
    }
    const soft::SamplerSlot slot = Slot(map, D3D11_TEXTURE_ADDRESS_CLAMP, D3D11_TEXTURE_ADDRESS_CLAMP);
    for (float shift : {0.0f, 0.25f}) {
        std::vector<float> us, vs;
        for (int32_t y = 0; y < 128; ++y)
            for (int32_t x = 0; x < 256; ++x) {
                us.push_back((static_cast<float>(x) + 0.5f + shift) / 256.0f);
                vs.push_back((static_cast<float>(y) + 0.5f + shift) / 128.0f);
            }
        const auto n = static_cast<int32_t>(us.size());
        std::vector<uint8_t> want(us.size() * 4);
        for (int32_t i = 0; i < n; ++i) soft::SampleAt(slot, us[i], vs[i], want.data() + i * 4);
        for (SimdLevel level : kLevels) {
            std::vector<uint8_t> got(want.size());
            soft::SampleAtPoints(slot, level, us.data(), vs.data(), n, got.data());
            for (int32_t i = 0; i < n; ++i)
                ASSERT_EQ(0, std::memcmp(want.data() + i * 4, got.data() + i * 4, 4))
                    << "texel " << i << " shift " << shift << " level " << static_cast<int>(level);
        }
    }
}

// A float texture's RGBA8 copy (what a slot read only as 8-bit texels is handed), converted at each
// level, samples to the texture's bytes: every half in red and green (the row kernels' groups and
// their tails), point and linear filters, coordinates over edges and past them.
TEST(SpanKernels, ConvertedCopySamplesAsTheTexture) {
    struct Case {
        DXGI_FORMAT format;
        int32_t width, height;
        bool everyHalf;
    };
    const Case cases[] = {{DXGI_FORMAT_R16G16_FLOAT, 256, 128, true},
                          {DXGI_FORMAT_R16G16_FLOAT, 7, 3, false},
                          {DXGI_FORMAT_R32_FLOAT, 6, 5, false}};
    for (const Case& c : cases) {
        Texture map(c.format, c.width, c.height, 5);
        if (c.everyHalf)
            for (uint32_t i = 0; i < 65536; ++i) {
                const auto h = static_cast<uint16_t>(i);
                std::memcpy(map.m_levels[0].bytes.data() + static_cast<size_t>(i) * 2, &h, 2);
            }
        for (SimdLevel level : kLevels)
            for (D3D11_FILTER filter : {D3D11_FILTER_MIN_MAG_MIP_POINT, D3D11_FILTER_MIN_MAG_MIP_LINEAR}) {
                Texture copy(DXGI_FORMAT_R8G8B8A8_UNORM, 1, 1, 0);
                soft::ConvertToRgba8(map, 0, 1, copy, level);
                soft::SamplerSlot from = Slot(map, D3D11_TEXTURE_ADDRESS_CLAMP, D3D11_TEXTURE_ADDRESS_WRAP);
                from.sampler.Filter = filter;
                soft::SamplerSlot to = from;
                to.texture = &copy;
                std::vector<float> us, vs;
                for (int32_t y = 0; y < c.height; ++y)
                    for (int32_t x = 0; x < c.width; ++x) {
                        us.push_back((static_cast<float>(x) + 0.5f) / static_cast<float>(c.width));
                        vs.push_back((static_cast<float>(y) + 0.5f) / static_cast<float>(c.height));
                    }
                const std::vector<float> cu = Coordinates(c.width, 3), cv = Coordinates(c.height, 4);
                for (size_t i = 0; i < cu.size(); ++i) {
                    us.push_back(cu[i]);
                    vs.push_back(cv[(i * 7 + 3) % cv.size()]);
                }
                for (size_t i = 0; i < us.size(); ++i) {
                    uint8_t want[4], got[4];
                    soft::SampleAt(from, us[i], vs[i], want);
                    soft::SampleAt(to, us[i], vs[i], got);
                    ASSERT_EQ(0, std::memcmp(want, got, 4))
                        << c.width << " x " << c.height << " filter " << filter << " at " << us[i] << ", " << vs[i];
                }
            }
    }
}

// The span's mip level: log2 of its footprint in texels plus the bias, held within the least and
// greatest level of detail; a point-filtered span reads the nearest level. Each level holds one
// grey value, so the bytes read say which level was chosen.
TEST(SpanKernels, SpansReadTheLevelTheirFootprintSelects) {
    Texture texture(DXGI_FORMAT_R8G8B8A8_UNORM, 16, 16, 1);
    const uint8_t greys[3] = {10, 100, 200};
    texture.m_levels.resize(3);
    for (int32_t k = 0; k < 3; ++k) {
        soft::Level& l = texture.m_levels[static_cast<size_t>(k)];
        l.width = l.height = 16 >> k;
        l.pitch = static_cast<uint32_t>(l.width) * 4;
        l.bytes.assign(static_cast<size_t>(l.pitch) * l.height, greys[k]);
    }
    const float nan = std::nanf(""), inf = std::numeric_limits<float>::infinity();
    struct Case {
        float footprint, bias, minLod, maxLod;
        int32_t level;
    };
    const Case cases[] = {
        {0.5f, 0.0f, 0.0f, inf, 0},    // magnified
        {1.0f, 0.0f, 0.0f, inf, 0},    // one texel a pixel
        {0.5f, 1.5f, 0.0f, inf, 1},    // magnified, lifted by the bias
        {0.25f, 3.0f, -inf, inf, 1},   // more so
        {0.5f, -1.0f, -inf, inf, 0},   // lowered further
        {0.5f, 0.0f, 1.0f, inf, 1},    // magnified, held at a least level of 1
        {0.5f, 0.0f, nan, inf, 0},     // a NaN least level holds nothing
        {0.5f, 0.0f, -inf, -2.0f, 0},  // a greatest level below 0
        {2.5f, 0.0f, 0.0f, inf, 1},    // log2 1.32
        {3.0f, 0.0f, 0.0f, inf, 2},    // log2 1.58: nearer level 2
        {4.0f, 0.0f, 0.0f, 1.0f, 1},   // held at a greatest level of 1
        {64.0f, 0.0f, 0.0f, inf, 2},   // past the last level
        {4.0f, -2.0f, -inf, inf, 0},   // minified, lowered by the bias
        {1.25f, 0.0f, 0.0f, nan, 0},   // a NaN greatest level
    };
    for (const Case& c : cases) {
        soft::SamplerSlot slot = Slot(texture, D3D11_TEXTURE_ADDRESS_WRAP, D3D11_TEXTURE_ADDRESS_WRAP);
        slot.mipCount = 3;
        slot.sampler.Filter = D3D11_FILTER_MIN_MAG_MIP_POINT;
        slot.sampler.MipLODBias = c.bias;
        slot.sampler.MinLOD = c.minLod;
        slot.sampler.MaxLOD = c.maxLod;
        soft::DrawInputs inputs;
        inputs.slots[0] = slot;
        for (bool perspective : {false, true}) {
            soft::Interp in;
            in.perspective = perspective;
            in.count = 2;
            // u moves `footprint` level-0 texels a pixel, v not at all; q = 1 everywhere.
            in.v[0] = {c.footprint / 16.0f, 0.0f, 0.1f};
            in.v[1] = {0.0f, 0.0f, 0.3f};
            in.q = {0.0f, 0.0f, 1.0f};
            const soft::Span span{&in, &inputs, 3, 2, 5};
            std::vector<uint8_t> scratch(5 * 4);
            const uint8_t* got = soft::SampleSpan(span, 0, 0, 1, scratch.data());
            for (int32_t i = 0; i < 5 * 4; ++i)
                ASSERT_EQ(got[i], greys[c.level])
                    << "footprint " << c.footprint << " bias " << c.bias << " least " << c.minLod << " greatest "
                    << c.maxLod << " perspective " << perspective;
        }
    }
}

// Planes of every varying at random, and the q plane passing through 0 inside the span where asked.
soft::Interp Planes(bool perspective, bool qCrossesZero, int32_t x, uint32_t seed) {
    Random r{seed};
    soft::Interp in;
    in.x0 = r.Uniform(-50.0f, 50.0f);
    in.y0 = r.Uniform(-50.0f, 50.0f);
    in.perspective = perspective;
    in.count = soft::kMaxVaryings;
    for (soft::Plane& p : in.v) p = {r.Uniform(-0.05f, 0.05f), r.Uniform(-0.05f, 0.05f), r.Uniform(-1.0f, 2.0f)};
    in.q = {r.Uniform(-0.001f, 0.001f), r.Uniform(-0.001f, 0.001f), r.Uniform(0.5f, 2.0f)};
    if (qCrossesZero) {
        // q = 0 exactly at pixel x + 2 of row 0, tiny around it: values of inf, NaN and huge ones.
        in.y0 = 0.5f;
        in.q = {1.0f, 0.0f, -((static_cast<float>(x + 2) + 0.5f) - in.x0)};
        // Varyings 3 and 11 (an alpha, a shadow depth) are 0 / 0 there: NaN.
        in.v[3] = in.v[11] = in.q;
    }
    return in;
}

// Evaluating several varyings at once gives each one's Evaluate bytes (inf and NaN included).
TEST(SpanKernels, VaryingsEvaluatedTogetherAreEachEvaluated) {
    const int32_t ks[] = {0, 1, 2, 3, 9, 10, 11, 23, 5};
    const int32_t count = static_cast<int32_t>(std::size(ks));
    uint32_t seed = 77;
    for (bool perspective : {false, true})
        for (bool crossing : {false, true}) {
            if (crossing && !perspective) continue;
            for (int32_t x : {-3, 0, 17, 1001})
                for (int32_t n : kLengths) {
                    const soft::Interp in = Planes(perspective, crossing, x, ++seed);
                    soft::DrawInputs inputs;
                    const soft::Span span{&in, &inputs, x, 0, n};
                    for (SimdLevel level : kLevels) {
                        std::vector<std::vector<float>> got(count, std::vector<float>(260, 7.0f));
                        float* rows[std::size(ks)];
                        for (int32_t j = 0; j < count; ++j) rows[j] = got[j].data();
                        span.Evaluate(level, ks, count, rows);
                        for (int32_t j = 0; j < count; ++j) {
                            std::vector<float> want(static_cast<size_t>(n));
                            span.Evaluate(ks[j], want.data());
                            ASSERT_EQ(0, std::memcmp(want.data(), got[j].data(), want.size() * 4))
                                << "varying " << ks[j] << " n " << n << " x " << x << " perspective " << perspective
                                << " crossing " << crossing << " level " << static_cast<int>(level);
                            // Past n rounded up to four, nothing is written.
                            for (size_t i = (static_cast<size_t>(n) + 3) & ~size_t{3}; i < 260; ++i)
                                ASSERT_EQ(got[j][i], 7.0f);
                        }
                    }
                }
        }
}

// The model pixel program's inputs of these tests: a wrapped texture, a clamped shadow map, and
// the light direction, diffuse and ambient triples and the shadow strength (at 36) as constants.
struct ModelSpanInputs {
    ModelSpanInputs() {
        const float light[] = {0.3f, -0.5f, 0.8f, 0.0f, 0.9f, 0.7f, 0.5f, 0.0f, 0.2f, 0.3f, 0.1f};
        std::memcpy(constants.data(), light, sizeof(light));
        constants[36] = 0.6f;
        inputs.slots[0] = Slot(base, D3D11_TEXTURE_ADDRESS_WRAP, D3D11_TEXTURE_ADDRESS_WRAP);
        inputs.slots[5] = Slot(shadowMap, D3D11_TEXTURE_ADDRESS_CLAMP, D3D11_TEXTURE_ADDRESS_CLAMP);
        inputs.psConstants[0] = {reinterpret_cast<const uint8_t*>(constants.data()),
                                 static_cast<uint32_t>(constants.size() * 4)};
    }
    ModelSpanInputs(const ModelSpanInputs&) = delete;  // the inputs point into it

    const Texture base{DXGI_FORMAT_R8G8B8A8_UNORM, 16, 16, 5};
    const Texture shadowMap{DXGI_FORMAT_R16G16_FLOAT, 32, 32, 9};
    std::vector<float> constants = std::vector<float>(48, 0.0f);
    soft::DrawInputs inputs;
};

// The model pixel program's loop without per-pixel switches, four pixels at a time, against the
// scalar loop: with and without the texture, the light and the shadow, on spans of every length
// in perspective (the colours' planes reach past 0 and 1, the shadow coordinates past the map).
TEST(SpanKernels, ModelPixelsAtEveryLevelAreTheScalarPixels) {
    // The model key's texture, lighting and shadow switches.
    constexpr uint32_t kTexture = 1u << 4, kLighting = 1u << 7, kShadow = 1u << 20;
    ModelSpanInputs model;
    soft::DrawInputs& inputs = model.inputs;
    uint32_t seed = 300;
    for (uint32_t key : {0u, kTexture, kLighting, kShadow, kTexture | kLighting, kTexture | kShadow,
                         kLighting | kShadow, kTexture | kLighting | kShadow})
        for (bool crossing : {false, true})
            for (int32_t n : {1, 2, 3, 5, 7, 8, 12, 13, 31, 64, 257, 300}) {
                const int32_t x = 40;
                soft::Interp in = Planes(true, crossing, x, ++seed);
                // Colours around 0.6 to 0.8 over q.
                for (int32_t k = 0; k < 3; ++k) in.v[k].f0 = 0.1f * static_cast<float>(k) + 0.6f;
                inputs.variant = key;
                const soft::Span span{&in, &inputs, x, 0, n};
                std::vector<std::vector<uint8_t>> frames;
                for (SimdLevel level : kLevels) {
                    inputs.level = level;
                    std::vector<uint8_t> scratch(static_cast<size_t>(n) * 8 + 16, 0);
                    const uint8_t* out = soft::kModelPixelProgram.shade(span, scratch.data());
                    frames.emplace_back(out, out + static_cast<size_t>(n) * 4);
                }
                for (size_t l = 1; l < frames.size(); ++l)
                    ASSERT_EQ(frames[0], frames[l]) << "key " << key << " n " << n << " crossing " << crossing
                                                    << " level " << static_cast<int>(kLevels[l]);
            }
}

// Triangles keep only the planes their pixel program names (planesRead): the rest of a record is
// never written. So no variant may read past them: planes past them poisoned give the same bytes.
TEST(SpanKernels, ModelPixelsReadNoPlanePastThoseTheyName) {
    constexpr uint32_t kTexture = 1u << 4, kLapping = 1u << 5, kLighting = 1u << 7, kEnvironment = 1u << 8,
                       kDebug = 1u << 9, kLightMap = 1u << 12, kFog = 1u << 13, kSoftFogEdge = 1u << 16,
                       kBump = 1u << 17, kShadow = 1u << 20, kGrayscale = 1u << 21, kSpecular = 1u << 22;
    constexpr uint32_t kLit = kTexture | kLighting;
    ModelSpanInputs model;
    soft::DrawInputs& inputs = model.inputs;
    for (int32_t stage : {1, 2, 3, 6, 7})
        inputs.slots[stage] = Slot(model.base, D3D11_TEXTURE_ADDRESS_WRAP, D3D11_TEXTURE_ADDRESS_WRAP);
    uint32_t seed = 900;
    for (uint32_t key : {0u, kLit, kLit | kSpecular, kLit | kBump, kLit | 2 * kBump, kLit | 3 * kBump,
                         kLit | kSpecular | kBump, kTexture | kLapping, kLit | kLightMap, kLit | kEnvironment,
                         kLit | kFog, kLit | kSoftFogEdge, kLit | kShadow | kFog | kSpecular, kLit | kGrayscale,
                         kLit | 3 * kDebug, kLit | 5 * kDebug, kLit | kSoftFogEdge | kSpecular | kShadow})
        for (float fogDensity : {0.0f, 0.05f}) {
            model.constants[27] = 10.0f;  // the far value
            model.constants[45] = 0.5f;   // the soft fog edge's scale
            model.constants[46] = fogDensity;
            inputs.variant = key;
            const int32_t read = soft::kModelPixelProgram.planesRead(key);
            ASSERT_GE(read, 0);
            ASSERT_LE(read, soft::kMaxVaryings);
            const int32_t x = 12, n = 37;
            const soft::Interp in = Planes(true, false, x, ++seed);
            std::vector<uint8_t> scratch(static_cast<size_t>(n) * 8 + 16, 0);
            const soft::Span span{&in, &inputs, x, 0, n};
            const uint8_t* out = soft::kModelPixelProgram.shade(span, scratch.data());
            const std::vector<uint8_t> want(out, out + static_cast<size_t>(n) * 4);
            for (float poison : {std::numeric_limits<float>::quiet_NaN(), 1000.0f, -3.0f}) {
                soft::Interp poisoned = in;
                for (int32_t k = read; k < soft::kMaxVaryings; ++k) poisoned.v[k] = {poison, poison, poison};
                const soft::Span p{&poisoned, &inputs, x, 0, n};
                out = soft::kModelPixelProgram.shade(p, scratch.data());
                ASSERT_EQ(want, std::vector<uint8_t>(out, out + static_cast<size_t>(n) * 4))
                    << "key " << key << " fog " << fogDensity << " poison " << poison;
            }
        }
}

// Lengths of a row's two adjoining spans: short ones, up to three groups of four on either side of
// the pair's shared pass and more, and totals on either side of the most shaded as one (252).
const int32_t kPairLengths[][2] = {{1, 1},  {1, 4},  {2, 3},  {3, 1},   {4, 4},  {5, 7},     {7, 2},     {8, 8},
                                   {9, 12}, {12, 9}, {6, 13}, {13, 31}, {64, 1}, {125, 127}, {128, 125}, {200, 100}};

// The left span's varyings ks then the right one's into rows (left's pixels, then right's, and three more),
// as the model program evaluates a pair.
void EvaluatePair(const soft::Span& left, const soft::Span& right, SimdLevel level, const int32_t* ks, int32_t count,
                  std::vector<std::vector<float>>& rows) {
    rows.assign(static_cast<size_t>(count), std::vector<float>(static_cast<size_t>(left.n + right.n) + 4, 0.0f));
    std::vector<float*> l, r;
    for (auto& row : rows) {
        l.push_back(row.data());
        r.push_back(row.data() + left.n);
    }
    left.Evaluate(level, ks, count, l.data());
    right.Evaluate(level, ks, count, r.data());
}

// Two adjoining spans evaluated together give each span's Evaluate values (left's last group and
// right's first taken in one pass), whether each is in perspective or not (inf and NaN included).
TEST(SpanKernels, TwoSpansEvaluatedTogetherAreEachEvaluated) {
    const int32_t ks[] = {0, 1, 2, 3, 9, 10, 11, 23, 5};
    const int32_t count = static_cast<int32_t>(std::size(ks));
    uint32_t seed = 700;
    for (bool leftPerspective : {false, true})
        for (bool rightPerspective : {false, true})
            for (bool crossing : {false, true}) {
                if (crossing && !rightPerspective) continue;
                for (const auto& lengths : kPairLengths) {
                    const int32_t x = 17;
                    const soft::Interp li = Planes(leftPerspective, false, x, ++seed);
                    const soft::Interp ri = Planes(rightPerspective, crossing, x + lengths[0], ++seed);
                    soft::DrawInputs inputs;
                    const soft::Span left{&li, &inputs, x, 3, lengths[0]},
                        right{&ri, &inputs, x + lengths[0], 3, lengths[1]};
                    const int32_t n = lengths[0] + lengths[1], end = lengths[0] + ((lengths[1] + 3) & ~3);
                    for (SimdLevel level : kLevels) {
                        std::vector<std::vector<float>> got(count, std::vector<float>(320, 7.0f));
                        float *rows[std::size(ks)], *rightRows[std::size(ks)];
                        for (int32_t j = 0; j < count; ++j) {
                            rows[j] = got[j].data();
                            rightRows[j] = got[j].data() + left.n;
                        }
                        soft::EvaluateSpans(left, right, level, ks, count, rows, rightRows);
                        for (int32_t j = 0; j < count; ++j) {
                            std::vector<float> want(static_cast<size_t>(n));
                            left.Evaluate(ks[j], want.data());
                            right.Evaluate(ks[j], want.data() + left.n);
                            ASSERT_EQ(0, std::memcmp(want.data(), got[j].data(), want.size() * 4))
                                << "varying " << ks[j] << " lengths " << lengths[0] << " " << lengths[1]
                                << " perspective " << leftPerspective << rightPerspective << " crossing " << crossing
                                << " level " << static_cast<int>(level);
                            // Past the right span's n rounded up to four, nothing is written.
                            for (int32_t i = end; i < 320; ++i) ASSERT_EQ(got[j][static_cast<size_t>(i)], 7.0f);
                        }
                    }
                }
            }
}

// Two adjoining spans sampled together read what each reads on its own planes: at one level, at
// levels of their own (one span minified), blended between levels, one span affine, q passing
// through 0 in one of them.
TEST(SpanKernels, TwoSpansSampledTogetherAreEachSampled) {
    Texture texture(DXGI_FORMAT_R8G8B8A8_UNORM, 16, 16, 3);
    texture.m_levels.resize(3);
    for (int32_t k = 1; k < 3; ++k) {
        soft::Level& l = texture.m_levels[static_cast<size_t>(k)];
        l.width = l.height = 16 >> k;
        l.pitch = static_cast<uint32_t>(l.width) * 4;
        l.bytes.resize(static_cast<size_t>(l.pitch) * l.height);
        Random r{static_cast<uint32_t>(k) * 101u};
        for (auto& b : l.bytes) b = static_cast<uint8_t>(r.Next() >> 7);
    }
    soft::DrawInputs inputs;
    inputs.slots[0] = Slot(texture, D3D11_TEXTURE_ADDRESS_WRAP, D3D11_TEXTURE_ADDRESS_CLAMP);
    inputs.slots[0].mipCount = 3;
    inputs.slots[0].sampler.MaxLOD = std::numeric_limits<float>::infinity();
    struct Case {
        float leftFootprint, rightFootprint;  // level-0 texels a pixel along u
        bool leftPerspective, crossing;       // crossing: q passes through 0 in the right span
    };
    const Case cases[] = {
        {0.5f, 0.7f, true, false},  {3.0f, 0.5f, true, false}, {1.5f, 1.5f, true, false},
        {0.5f, 0.5f, false, false}, {0.5f, 0.5f, true, true},  {6.0f, 6.0f, true, false},
    };
    const int32_t ks[] = {0, 1};
    uint32_t seed = 500;
    for (const Case& c : cases)
        for (const auto& lengths : kPairLengths) {
            const int32_t x = 20;
            soft::Interp li = Planes(c.leftPerspective, false, x, ++seed);
            soft::Interp ri = Planes(true, c.crossing, x + lengths[0], ++seed);
            li.v[0].a = c.leftFootprint / 16.0f;
            ri.v[0].a = c.rightFootprint / 16.0f * ri.q.f0;
            const soft::Span left{&li, &inputs, x, 0, lengths[0]}, right{&ri, &inputs, x + lengths[0], 0, lengths[1]};
            const int32_t n = lengths[0] + lengths[1];
            for (SimdLevel level : kLevels) {
                inputs.level = level;
                std::vector<uint8_t> want(static_cast<size_t>(n) * 4), scratch(static_cast<size_t>(n) * 4 + 16);
                std::memcpy(want.data(), soft::SampleSpan(left, 0, 0, 1, scratch.data()),
                            static_cast<size_t>(left.n) * 4);
                std::memcpy(want.data() + left.n * 4, soft::SampleSpan(right, 0, 0, 1, scratch.data()),
                            static_cast<size_t>(right.n) * 4);
                std::vector<std::vector<float>> rows;
                EvaluatePair(left, right, level, ks, 2, rows);
                for (bool padded : {false, true}) {
                    if (padded && level == SimdLevel::Scalar) continue;
                    std::vector<uint8_t> got(static_cast<size_t>(n) * 4 + 16, 0xA5);
                    const uint8_t* out =
                        soft::SampleSpans(left, right, 0, 0, 1, rows[0].data(), rows[1].data(), got.data(), padded);
                    ASSERT_EQ(0, std::memcmp(want.data(), out, want.size()))
                        << "footprints " << c.leftFootprint << " " << c.rightFootprint << " lengths " << lengths[0]
                        << " " << lengths[1] << " crossing " << c.crossing << " level " << static_cast<int>(level)
                        << " padded " << padded;
                }
            }
        }
}

// The model program's two spans shaded in one call are each span shaded on its own, for the keys
// that shade them as one and one that does not (the normal display), at every level.
TEST(SpanKernels, TwoSpansShadeAsEachSpan) {
    constexpr uint32_t kTexture = 1u << 4, kLighting = 1u << 7, kShadow = 1u << 20, kNormalDisplay = 1u << 9;
    ModelSpanInputs model;
    soft::DrawInputs& inputs = model.inputs;
    uint32_t seed = 900;
    for (uint32_t key : {0u, kTexture | kLighting | kShadow, kTexture | kShadow, kLighting, kShadow,
                         kTexture | kLighting | kNormalDisplay})
        for (bool crossing : {false, true})
            for (const auto& lengths : kPairLengths) {
                const int32_t x = 40;
                soft::Interp li = Planes(true, false, x, ++seed);
                soft::Interp ri = Planes(true, crossing, x + lengths[0], ++seed);
                for (int32_t k = 0; k < 3; ++k) li.v[k].f0 = ri.v[k].f0 = 0.1f * static_cast<float>(k) + 0.6f;
                inputs.variant = key;
                const soft::Span left{&li, &inputs, x, 0, lengths[0]},
                    right{&ri, &inputs, x + lengths[0], 0, lengths[1]};
                const size_t n = static_cast<size_t>(lengths[0] + lengths[1]);
                for (SimdLevel level : kLevels) {
                    inputs.level = level;
                    std::vector<uint8_t> want(n * 4), scratch(n * 8 + 16);
                    std::memcpy(want.data(), soft::kModelPixelProgram.shade(left, scratch.data()),
                                static_cast<size_t>(left.n) * 4);
                    std::memcpy(want.data() + left.n * 4, soft::kModelPixelProgram.shade(right, scratch.data()),
                                static_cast<size_t>(right.n) * 4);
                    std::vector<uint8_t> got(n * 8 + 16, 0);
                    const uint8_t* out = soft::kModelPixelProgram.shadeTwo(left, right, got.data());
                    ASSERT_EQ(0, std::memcmp(want.data(), out, want.size()))
                        << "key " << key << " lengths " << lengths[0] << " " << lengths[1] << " crossing " << crossing
                        << " level " << static_cast<int>(level);
                }
            }
}

}  // namespace
