// Every SIMD path of the renderer against its scalar oracle, byte for byte, on a table of sizes
// and edges.
#include "graphengine/device/kernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "graphengine/device/softimpl.h"

namespace {

using graphdevice::SimdLevel;
namespace kernel = graphdevice::kernel;

const SimdLevel kLevels[] = {SimdLevel::SSE2, SimdLevel::AVX2};
const int32_t kSizes[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 67, 100};

std::vector<uint8_t> Bytes(size_t n, uint32_t seed) {
    std::vector<uint8_t> v(n);
    for (auto& b : v) {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        b = static_cast<uint8_t>(seed >> 3);
    }
    // The extremes every formula must survive.
    const uint8_t edges[] = {0, 255, 1, 254, 128, 127};
    for (size_t i = 0; i < n && i < 24; ++i) v[i] = edges[(i / 4 + i) % 6];
    return v;
}

D3D11_RENDER_TARGET_BLEND_DESC FixedDesc(int32_t mode) {
    const D3D11_BLEND src[] = {D3D11_BLEND_ONE,          D3D11_BLEND_SRC_ALPHA,      D3D11_BLEND_ONE,
                               D3D11_BLEND_SRC_ALPHA,    D3D11_BLEND_INV_DEST_COLOR, D3D11_BLEND_ZERO,
                               D3D11_BLEND_INV_SRC_ALPHA};
    const D3D11_BLEND dst[] = {D3D11_BLEND_ZERO, D3D11_BLEND_INV_SRC_ALPHA, D3D11_BLEND_ONE, D3D11_BLEND_ONE,
                               D3D11_BLEND_ONE,  D3D11_BLEND_SRC_COLOR,     D3D11_BLEND_ZERO};
    D3D11_RENDER_TARGET_BLEND_DESC d;
    d.BlendEnable = mode != 0;
    d.SrcBlend = src[mode];
    d.DestBlend = dst[mode];
    return d;
}

TEST(DeviceKernels, Div255RoundsToNearest) {
    for (uint32_t x = 0; x <= 65025; ++x) ASSERT_EQ((2 * x + 255) / 510, kernel::Div255(x)) << x;
}

TEST(DeviceKernels, FixedBlendsEqualTheReferenceAtEveryLevel) {
    for (int32_t mode = 0; mode < kernel::kFixedBlendModes; ++mode) {
        ASSERT_EQ(mode, kernel::FixedBlendMode(FixedDesc(mode)));
        for (SimdLevel level : {SimdLevel::Scalar, SimdLevel::SSE2, SimdLevel::AVX2}) {
            for (int32_t n : kSizes) {
                for (int32_t offset : {0, 1, 3}) {           // unaligned rows too
                    for (int32_t alphaRun : {-1, 0, 255}) {  // random alpha, or blocks of clear or opaque
                        auto src = Bytes(static_cast<size_t>(n + offset) * 4, 0x1234u + n);
                        if (alphaRun >= 0)
                            for (size_t i = 3; i < src.size(); i += 4)
                                src[i] = (i / 4) % 19 == 5 ? 77 : static_cast<uint8_t>(alphaRun);
                        const auto dst0 = Bytes(static_cast<size_t>(n + offset) * 4, 0x9876u + n * 7);
                        auto want = dst0, got = dst0;
                        kernel::BlendSpanReference(FixedDesc(mode), want.data() + offset * 4, src.data() + offset * 4,
                                                   n);
                        kernel::GetFixedBlendSpan(mode, level)(got.data() + offset * 4, src.data() + offset * 4, n);
                        ASSERT_EQ(want, got) << "mode " << mode << " level " << static_cast<int>(level) << " n " << n
                                             << " alpha " << alphaRun;
                    }
                }
            }
        }
    }
}

TEST(DeviceKernels, DescriptorsOutsideTheFixedModesAreNotTakenForThem) {
    D3D11_RENDER_TARGET_BLEND_DESC d = FixedDesc(1);
    d.RenderTargetWriteMask = 0x07;
    EXPECT_EQ(-1, kernel::FixedBlendMode(d));
    d = FixedDesc(1);
    d.DestBlendAlpha = D3D11_BLEND_ONE;
    EXPECT_EQ(-1, kernel::FixedBlendMode(d));
    // The reference honours the write mask: masked channels keep the destination.
    d = FixedDesc(0);
    d.RenderTargetWriteMask = 0x05;
    uint8_t dst[4] = {1, 2, 3, 4};
    const uint8_t src[4] = {9, 9, 9, 9};
    kernel::BlendSpanReference(d, dst, src, 1);
    EXPECT_EQ((std::vector<uint8_t>{9, 2, 9, 4}), std::vector<uint8_t>(dst, dst + 4));
}

TEST(DeviceKernels, ModulateEqualsTheReference) {
    const uint8_t colours[][4] = {{255, 255, 255, 255}, {0, 0, 0, 0}, {128, 64, 200, 255}, {1, 254, 127, 128}};
    for (SimdLevel level : kLevels)
        for (const auto& colour : colours)
            for (int32_t n : kSizes) {
                const auto src = Bytes(static_cast<size_t>(n) * 4, 77u + n);
                std::vector<uint8_t> want(src.size()), got(src.size());
                kernel::ModulateSpan(SimdLevel::Scalar, want.data(), src.data(), colour, n);
                kernel::ModulateSpan(level, got.data(), src.data(), colour, n);
                ASSERT_EQ(want, got) << n;
                for (int32_t i = 0; i < n * 4; ++i)
                    ASSERT_EQ(kernel::Div255(uint32_t{src[i]} * colour[i % 4]), want[i]);
            }
}

TEST(DeviceKernels, OpaqueSpanSetsOnlyTheAlphaBytes) {
    for (SimdLevel level : {SimdLevel::Scalar, SimdLevel::SSE2, SimdLevel::AVX2})
        for (int32_t n : kSizes)
            for (int32_t offset : {0, 1, 3})  // unaligned starts of the source and the target
                for (bool picked : {false, true}) {
                    const auto opaque = [&](uint8_t* out, const uint8_t* in) {
                        if (picked)
                            kernel::GetOpaqueSpan(level)(out, in, n);
                        else
                            kernel::OpaqueSpan(level, out, in, n);
                    };
                    const auto src = Bytes(static_cast<size_t>(n + offset) * 4 + 4, 31u + n);
                    auto want = src;
                    for (int32_t i = 0; i < n; ++i) want[static_cast<size_t>(i + offset) * 4 + 3] = 255;
                    // Into a target that held other bytes: every byte of the span is written, none past it.
                    auto got = Bytes(src.size(), 57u + n);
                    std::copy(got.begin(), got.begin() + offset * 4, want.begin());
                    std::copy(got.end() - 4, got.end(), want.end() - 4);
                    opaque(got.data() + offset * 4, src.data() + offset * 4);
                    ASSERT_EQ(want, got) << "level " << static_cast<int>(level) << " n " << n << " offset " << offset;
                    want = src;
                    for (int32_t i = 0; i < n; ++i) want[static_cast<size_t>(i + offset) * 4 + 3] = 255;
                    got = src;
                    opaque(got.data() + offset * 4, got.data() + offset * 4);  // in place
                    ASSERT_EQ(want, got) << "level " << static_cast<int>(level) << " n " << n << " offset " << offset;
                }
}

// The tint applied inside the alpha blend gives the bytes of the modulate and the blend run apart,
// with blocks of clear and opaque pixels (before and after the tint) and every tail.
TEST(DeviceKernels, TintedBlendIsTheModulateThenTheAlphaBlend) {
    const uint8_t colours[][4] = {{255, 255, 128, 255}, {255, 255, 255, 200}, {0, 0, 0, 0},
                                  {90, 1, 254, 255},    {255, 255, 255, 1},   {255, 255, 255, 0},
                                  {255, 255, 255, 128}, {255, 255, 255, 255}};
    for (SimdLevel level : {SimdLevel::Scalar, SimdLevel::SSE2, SimdLevel::AVX2})
        for (const auto& colour : colours)
            for (int32_t n : kSizes)
                for (int32_t alphaRun : {-1, 0, 255}) {
                    auto src = Bytes(static_cast<size_t>(n) * 4, 0x4321u + n);
                    if (alphaRun >= 0)
                        for (size_t i = 3; i < src.size(); i += 4)
                            src[i] = (i / 4) % 13 == 4 ? 3 : static_cast<uint8_t>(alphaRun);
                    const auto dst0 = Bytes(static_cast<size_t>(n) * 4, 0x5555u + n * 3);
                    std::vector<uint8_t> tinted(src.size());
                    auto want = dst0, got = dst0;
                    kernel::ModulateSpan(SimdLevel::Scalar, tinted.data(), src.data(), colour, n);
                    kernel::GetFixedBlendSpan(1, SimdLevel::Scalar)(want.data(), tinted.data(), n);
                    kernel::BlendTintedSpan(level, got.data(), src.data(), colour, n);
                    ASSERT_EQ(want, got) << "level " << static_cast<int>(level) << " n " << n << " alpha " << alphaRun
                                         << " tint alpha " << int{colour[3]};
                    got = dst0;
                    kernel::GetBlendTintedSpan(level)(got.data(), src.data(), colour, n);
                    ASSERT_EQ(want, got) << "picked at level " << static_cast<int>(level) << " n " << n;
                }
}

// The alpha blend over `under` gives the bytes of `under` copied into the target and blended over,
// by the call and by the picked function, with blocks of opaque and clear source pixels and every
// tail.
TEST(DeviceKernels, BlendOverIsTheCopyThenTheAlphaBlend) {
    for (SimdLevel level : {SimdLevel::Scalar, SimdLevel::SSE2, SimdLevel::AVX2})
        for (int32_t n : kSizes)
            for (int32_t alphaRun : {-1, 0, 255}) {
                auto src = Bytes(static_cast<size_t>(n) * 4, 0x1357u + n);
                if (alphaRun >= 0)
                    for (size_t i = 3; i < src.size(); i += 4)
                        src[i] = (i / 4) % 11 == 5 ? 77 : static_cast<uint8_t>(alphaRun);
                const auto under = Bytes(src.size(), 0x2468u + n), dst0 = Bytes(src.size(), 0x9999u + n);
                auto want = under;
                kernel::GetFixedBlendSpan(1, SimdLevel::Scalar)(want.data(), src.data(), n);
                for (bool picked : {false, true}) {
                    auto got = dst0;
                    if (picked)
                        kernel::GetBlendOverSpan(level)(got.data(), src.data(), under.data(), n);
                    else
                        kernel::BlendOverSpan(level, got.data(), src.data(), under.data(), n);
                    ASSERT_EQ(want, got) << "level " << static_cast<int>(level) << " n " << n << " alpha " << alphaRun
                                         << " picked " << picked;
                }
            }
}

// Rows of a 16 x 8 level read forwards, backwards, on one texel row (the vertical pass skipped) or
// across rows, every length's tail included: each level gives the scalar bytes.
TEST(DeviceKernels, BilinearRowsAtEveryLevel) {
    constexpr int32_t kW = 16, kH = 8;
    const auto texels = Bytes(static_cast<size_t>(kW) * kH * 4, 0x5EEDu);
    struct Path {
        int64_t u0, du, v0, dv;
    };
    // 16.16 texels; 100 pixels of each stay inside (x <= kW - 2, y <= kH - 2).
    const Path paths[] = {
        {0, 0x1000, 0x30000, 0},              // one texel row, wy = 0
        {0x20080, 0x0C35, 0x10000, 0},        // fractions, wy = 0
        {0x4FF00, 0x0A11, 0x18040, 0},        // one row, wy = 0x40
        {0xE0000, -0x1C00, 0x08000, 0x0900},  // backwards across rows
        {0x00010, 0x1FF7, 0x6FFFF, -0x0E01},  // up the level
    };
    for (const Path& p : paths) {
        for (int32_t n : kSizes) {
            std::vector<uint8_t> want(static_cast<size_t>(n) * 4 + 4, 0xA5);
            kernel::BilinearSpan(SimdLevel::Scalar, want.data(), texels.data(), kW * 4, p.u0, p.du, p.v0, p.dv, n);
            for (SimdLevel level : kLevels) {
                std::vector<uint8_t> got(want.size(), 0xA5);
                kernel::BilinearSpan(level, got.data(), texels.data(), kW * 4, p.u0, p.du, p.v0, p.dv, n);
                ASSERT_EQ(want, got) << "level " << static_cast<int>(level) << " n " << n << " u0 " << p.u0;
            }
        }
    }
}

// Points anywhere in a 16 x 8 level, every weight's extremes among them: each level gives the
// scalar bytes, every length's tail included.
TEST(DeviceKernels, BilinearPointsAtEveryLevel) {
    constexpr int32_t kW = 16, kH = 8;
    const auto texels = Bytes(static_cast<size_t>(kW) * kH * 4, 0xB0BAu);
    const auto noise = Bytes(800, 0x77u);
    std::vector<int32_t> us, vs;
    const int32_t weights[] = {0, 1, 128, 254, 255};
    for (size_t i = 0; i < 100; ++i) {
        const int32_t x = noise[i * 4] % (kW - 1), y = noise[i * 4 + 1] % (kH - 1);
        const int32_t wx = i < 25 ? weights[i % 5] : noise[i * 4 + 2], wy = i < 25 ? weights[i / 5] : noise[i * 4 + 3];
        // Bits below the weight are ignored: set some.
        us.push_back((x << 16) | (wx << 8) | static_cast<int32_t>(i & 255));
        vs.push_back((y << 16) | (wy << 8));
    }
    for (int32_t n : kSizes) {
        std::vector<uint8_t> want(static_cast<size_t>(n) * 4 + 4, 0xA5);
        kernel::BilinearPoints(SimdLevel::Scalar, want.data(), texels.data(), kW * 4, us.data(), vs.data(), n);
        for (SimdLevel level : kLevels) {
            std::vector<uint8_t> got(want.size(), 0xA5);
            kernel::BilinearPoints(level, got.data(), texels.data(), kW * 4, us.data(), vs.data(), n);
            ASSERT_EQ(want, got) << "level " << static_cast<int>(level) << " n " << n;
        }
    }
    // The scalar path is BilinearSpan's at each point.
    std::vector<uint8_t> one(4), points(4);
    for (size_t i = 0; i < us.size(); ++i) {
        kernel::BilinearSpan(SimdLevel::Scalar, one.data(), texels.data(), kW * 4, us[i], 0, vs[i], 0, 1);
        kernel::BilinearPoints(SimdLevel::Scalar, points.data(), texels.data(), kW * 4, &us[i], &vs[i], 1);
        ASSERT_EQ(one, points) << i;
    }
}

// Red and green bytes to the halves of byte / 255 at every level are the half conversion's bits
// for every byte value (each in both channels, next to every other), over every length's tail;
// the bytes past n stay as they were.
TEST(DeviceKernels, UnitHalvesAreTheHalfOfEveryByte) {
    uint16_t halves[256];
    for (int32_t b = 0; b < 256; ++b) halves[b] = graphdevice::soft::FloatToHalf(static_cast<float>(b) / 255.0f);
    std::vector<uint8_t> src(300 * 4);
    for (size_t i = 0; i < 300; ++i) {
        src[i * 4] = static_cast<uint8_t>(i);
        src[i * 4 + 1] = static_cast<uint8_t>(255 - (i * 7) % 256);
        src[i * 4 + 2] = static_cast<uint8_t>(i * 3);
        src[i * 4 + 3] = 9;
    }
    for (const int32_t n : {1, 3, 7, 8, 9, 15, 16, 17, 256, 263, 300})
        for (const SimdLevel level : {SimdLevel::Scalar, SimdLevel::SSE2, SimdLevel::AVX2}) {
            std::vector<uint8_t> got(static_cast<size_t>(n) * 4 + 8, 0xA5);
            kernel::UnitHalvesRG(level, got.data(), src.data(), n, halves);
            for (int32_t i = 0; i < n; ++i)
                for (int32_t c = 0; c < 2; ++c) {
                    uint16_t h;
                    std::memcpy(&h, got.data() + i * 4 + c * 2, 2);
                    ASSERT_EQ(h, graphdevice::soft::FloatToHalf(static_cast<float>(src[i * 4 + c]) / 255.0f))
                        << "pixel " << i << " channel " << c << " n " << n << " level " << static_cast<int>(level);
                }
            for (size_t k = static_cast<size_t>(n) * 4; k < got.size(); ++k) ASSERT_EQ(got[k], 0xA5);
        }
}

// Floats to halves for a half-float target at every level are FloatToHalf's bits for every channel
// written: halves' own values, the points halfway between them (ties to even), both sides of the
// subnormal and overflow bounds, infinities and NaNs (a pair holding one goes the scalar way), over
// every length's tail; the bytes past n stay as they were.
TEST(DeviceKernels, FloatHalvesAreFloatToHalfOfEveryChannel) {
    std::vector<float> values;
    for (uint32_t h = 0; h < 65536; h += 7) {
        const float v = graphdevice::soft::HalfToFloat(static_cast<uint16_t>(h));
        values.push_back(v);
        values.push_back(std::nextafter(v, 1e30f));
    }
    for (uint32_t h = 1; h < 0x7C00; h += 13) {
        // The float halfway between two neighbouring halves, and its neighbours.
        const float a = graphdevice::soft::HalfToFloat(static_cast<uint16_t>(h - 1));
        const float b = graphdevice::soft::HalfToFloat(static_cast<uint16_t>(h));
        const float mid = a + (b - a) / 2.0f;
        values.insert(values.end(), {mid, -mid, std::nextafter(mid, 0.0f), std::nextafter(mid, 1e30f)});
    }
    values.insert(values.end(), {0.0f, -0.0f, 65504.0f, 65519.0f, 65520.0f, 1e30f, -1e30f, 2.9802322e-8f, 2.9802326e-8f,
                                 1e-10f, std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(),
                                 -std::numeric_limits<float>::quiet_NaN(), 0.3013f, 0.09078169f});
    while (values.size() % 4) values.push_back(0.5f);
    const int32_t pixels = static_cast<int32_t>(values.size() / 4);
    for (const int32_t channels : {2, 4})
        for (const int32_t n : {1, 2, 3, 7, 8, 9, pixels})
            for (const SimdLevel level : {SimdLevel::Scalar, SimdLevel::SSE2, SimdLevel::AVX2}) {
                std::vector<uint8_t> got(static_cast<size_t>(n) * channels * 2 + 8, 0xA5);
                kernel::FloatHalves(level, got.data(), values.data(), n, channels);
                for (int32_t i = 0; i < n; ++i)
                    for (int32_t c = 0; c < channels; ++c) {
                        uint16_t h;
                        std::memcpy(&h, got.data() + (static_cast<size_t>(i) * channels + c) * 2, 2);
                        ASSERT_EQ(h, graphdevice::soft::FloatToHalf(values[static_cast<size_t>(i) * 4 + c]))
                            << "pixel " << i << " channel " << c << " n " << n << " level " << static_cast<int>(level);
                    }
                for (size_t k = static_cast<size_t>(n) * channels * 2; k < got.size(); ++k) ASSERT_EQ(got[k], 0xA5);
            }
}

// The shadow map's blur from rows of halves at every level: each pixel's red and green the weighted
// sum in tap order divided by the total, bit for bit, for any halves (subnormals, large ones,
// infinities) and every length's tail; third and fourth channels 0 and 1; nothing past n written.
TEST(DeviceKernels, HalfRowSumsAreTheWeightedMeansOfTheirTaps) {
    std::vector<float> halves(65536);
    for (uint32_t h = 0; h < 65536; ++h) halves[h] = graphdevice::soft::HalfToFloat(static_cast<uint16_t>(h));
    constexpr int32_t kTaps = 5, kPixels = 75;
    std::vector<std::vector<uint16_t>> rows(kTaps, std::vector<uint16_t>(kPixels * 2));
    uint32_t seed = 7;
    for (auto& row : rows)
        for (uint16_t& h : row) {
            seed = seed * 1664525u + 1013904223u;
            // Mostly depths and their squares (0 to 1); every 16th any half but a NaN.
            h = static_cast<uint16_t>((seed >> 8) % 16 == 0 ? (seed >> 12) % 0x7C01 : (seed >> 12) % 0x3C01);
        }
    const uint8_t* bytes[kTaps];
    for (int32_t t = 0; t < kTaps; ++t) bytes[t] = reinterpret_cast<const uint8_t*>(rows[t].data());
    const float binomial[kTaps] = {1, 4, 6, 4, 1}, uneven[kTaps] = {3, 16, 0.5f, 7, 2};
    for (const float* weights : {binomial, uneven})
        for (const int32_t count : {1, 3, 5})
            for (const int32_t n : {1, 3, 4, 5, 8, 9, kPixels})
                for (const SimdLevel level : {SimdLevel::Scalar, SimdLevel::SSE2, SimdLevel::AVX2}) {
                    float total = 0.0f;
                    for (int32_t t = 0; t < count; ++t) total += weights[t];
                    std::vector<float> got(static_cast<size_t>(n) * 4 + 4, -7.0f);
                    kernel::SumHalfRowsRG(level, got.data(), bytes, weights, count, total, n, halves.data());
                    for (int32_t i = 0; i < n; ++i) {
                        for (int32_t c = 0; c < 2; ++c) {
                            float sum = 0.0f;
                            for (int32_t t = 0; t < count; ++t)
                                sum +=
                                    weights[t] * halves[rows[static_cast<size_t>(t)][static_cast<size_t>(i) * 2 + c]];
                            const float want = sum / total, have = got[static_cast<size_t>(i) * 4 + c];
                            ASSERT_EQ(std::memcmp(&want, &have, 4), 0)
                                << want << " vs " << have << " pixel " << i << " channel " << c << " taps " << count
                                << " n " << n << " level " << static_cast<int>(level);
                        }
                        ASSERT_EQ(got[static_cast<size_t>(i) * 4 + 2], 0.0f);
                        ASSERT_EQ(got[static_cast<size_t>(i) * 4 + 3], 1.0f);
                    }
                    for (size_t k = static_cast<size_t>(n) * 4; k < got.size(); ++k) ASSERT_EQ(got[k], -7.0f);
                }
}

}  // namespace
