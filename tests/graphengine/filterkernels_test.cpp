// The screen filters' inner loops: every SIMD level gives the scalar reference's bytes, and the
// reference gives what its formula says (row tails and odd lengths included).
#include "graphengine/device/filterkernels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "bench/xorshift.h"

namespace {

using graphdevice::SimdLevel;
namespace kernel = graphdevice::kernel;

// Checks the weighted sum and the two cubic passes of the screen filters on seeded noise, at
// scalar, SSE2 and AVX2 level. The weighted sum's scalar output is first held to a formula worked
// out in the test, and then serves as the reference for the vector levels. The cubic tests check
// the weight tables, then blend four rows into one row of floats with the column pass. That float
// row is the input of the row pass, which must give the clamped bytes the test computes itself.
constexpr SimdLevel kVectorLevels[] = {SimdLevel::SSE2, SimdLevel::AVX2};

// Each seed gives the same bytes on every run, so a failure repeats. Callers pass seeds above 0,
// since a plain xorshift generator cannot leave the state 0.
std::vector<uint8_t> Noise(size_t n, uint32_t seed) {
    benchdata::XorShift32 next{seed};
    std::vector<uint8_t> v(n);
    for (uint8_t& b : v) b = static_cast<uint8_t>(next());
    return v;
}

TEST(FilterKernels, WeightedSumIsItsFormulaAtEveryLevel) {
    struct Case {
        std::vector<uint16_t> weights;
        int32_t n;
    };
    // n counts pixels of four bytes. 37, 9, 33, 17 and 5 leave a tail after blocks of four or
    // eight pixels, while 64 leaves none. The zero weight in the last case must remove its tap
    // entirely.
    const Case cases[] = {{{1, 1, 1, 1, 1}, 37},
                          {{2, 1, 2}, 64},
                          {{1, 4, 6, 4, 1}, 9},
                          {{16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16}, 33},
                          {{1}, 17},
                          {{0, 3}, 5}};
    uint32_t seed = 1;
    for (const Case& c : cases) {
        const auto count = static_cast<int32_t>(c.weights.size());
        std::vector<std::vector<uint8_t>> taps;
        std::vector<const uint8_t*> pointers;
        uint32_t total = 0;
        for (int32_t i = 0; i < count; ++i) {
            taps.push_back(Noise(static_cast<size_t>(c.n) * 4, seed++));
            total += c.weights[i];
        }
        for (const auto& t : taps) pointers.push_back(t.data());
        const uint32_t scale = kernel::WeightedSumScale(total);
        std::vector<uint8_t> reference(static_cast<size_t>(c.n) * 4);
        kernel::WeightedSumSpan(SimdLevel::Scalar, reference.data(), pointers.data(), c.weights.data(), count, scale,
                                c.n);
        // The scale is a 16-bit fixed-point reciprocal of the weight total, and 32768 rounds to
        // nearest. With five unit weights and a sum of 1000, (1000 * 13107 + 32768) >> 16 is 200.
        for (size_t j = 0; j < reference.size(); ++j) {
            uint64_t acc = 0;
            for (int32_t i = 0; i < count; ++i) acc += uint64_t{c.weights[i]} * taps[i][j];
            ASSERT_EQ((acc * scale + 32768) >> 16, reference[j]) << "byte " << j;
            // Within rounding of the exact weighted mean, plus the reciprocal's own rounding.
            ASSERT_NEAR(static_cast<double>(acc) / total, reference[j], 0.5 + 255.0 * total / 131072 + 1e-9)
                << "byte " << j;
        }
        for (SimdLevel level : kVectorLevels) {
            // The 0xEE fill makes bytes the kernel leaves unwritten show up as differences.
            std::vector<uint8_t> out(reference.size(), 0xEE);
            kernel::WeightedSumSpan(level, out.data(), pointers.data(), c.weights.data(), count, scale, c.n);
            EXPECT_EQ(reference, out) << static_cast<int>(level) << " n " << c.n;
        }
    }
}

TEST(FilterKernels, WeightedSumOfOneTapIsThatTap) {
    const std::vector<uint8_t> tap = Noise(40, 9);
    const uint8_t* pointer = tap.data();
    const uint16_t weight = 1;
    std::vector<uint8_t> out(40);
    kernel::WeightedSumSpan(SimdLevel::AVX2, out.data(), &pointer, &weight, 1, kernel::WeightedSumScale(1), 10);
    EXPECT_EQ(tap, out);
    // 65536 / 1 would need a 17th bit, so the scale stops at 65535. The result is still exact:
    // (255 * 65535 + 32768) >> 16 is 255.
    EXPECT_EQ(65535u, kernel::WeightedSumScale(1));
    EXPECT_EQ(13107u, kernel::WeightedSumScale(5));
    EXPECT_EQ(256u, kernel::WeightedSumScale(256));
}

TEST(FilterKernels, CubicWeightsAddUpAndFollowCatmullRom) {
    for (uint32_t f = 0; f < 256; ++f) {
        const double t = f / 256.0;
        const double cr[4] = {((-0.5 * t + 1.0) * t - 0.5) * t, (1.5 * t - 2.5) * t * t + 1.0,
                              ((-1.5 * t + 2.0) * t + 0.5) * t, (0.5 * t - 0.5) * t * t};
        const int32_t* w256 = kernel::CubicWeights256(f);
        const int32_t* w128 = kernel::CubicWeights128(f);
        // The sums must be exact, because 256 * 128 is the 2^15 the row pass shifts out; otherwise
        // flat areas would change colour.
        EXPECT_EQ(256, w256[0] + w256[1] + w256[2] + w256[3]) << f;
        EXPECT_EQ(128, w128[0] + w128[1] + w128[2] + w128[3]) << f;
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(cr[k] * 256, w256[k], 1.5) << f << " " << k;
            EXPECT_NEAR(cr[k] * 128, w128[k], 1.5) << f << " " << k;
        }
    }
    // At a texel centre the second tap alone counts.
    EXPECT_EQ(256, kernel::CubicWeights256(0)[1]);
    EXPECT_EQ(0, kernel::CubicWeights128(0)[2]);
}

TEST(FilterKernels, CubicPassesAtEveryLevel) {
    for (int32_t count : {1, 3, 4, 5, 16, 17, 40, 83}) {
        std::vector<std::vector<uint8_t>> rows;
        const uint8_t* pointers[4];
        for (int r = 0; r < 4; ++r) {
            rows.push_back(Noise(static_cast<size_t>(count) * 4, static_cast<uint32_t>(count * 4 + r + 1)));
            // Pairs of black and white columns, whose ringing falls below 0 and above 255: the clamp.
            if (count == 40)
                for (size_t j = 0; j < rows[r].size(); ++j) rows[r][j] = (j / 8) % 2 ? 255 : 0;
            // These pointers outlast later growth of rows: moving the inner vectors keeps their
            // heap buffers in place.
            pointers[r] = rows[r].data();
        }
        const int32_t* wy = kernel::CubicWeights256(77);
        std::vector<float> reference(static_cast<size_t>(count) * 4);
        kernel::CubicColumns(SimdLevel::Scalar, reference.data(), pointers, wy, count);
        // The sums are whole numbers far below 2^24, so floats hold them exactly and can be
        // compared for equality.
        for (size_t j = 0; j < reference.size(); ++j)
            ASSERT_EQ(
                static_cast<float>(wy[0] * rows[0][j] + wy[1] * rows[1][j] + wy[2] * rows[2][j] + wy[3] * rows[3][j]),
                reference[j]);
        for (SimdLevel level : kVectorLevels) {
            std::vector<float> out(reference.size(), -1.0f);
            kernel::CubicColumns(level, out.data(), pointers, wy, count);
            EXPECT_EQ(reference, out) << static_cast<int>(level) << " count " << count;
        }
        if (count < 4) continue;
        // Rows of n pixels over these columns: upscaled, about 1:1 and reduced, from any start.
        for (const auto& [first, step] : {std::pair<int64_t, int64_t>{0, 43690}, {12345, 65536}, {777, 120000}}) {
            // The largest n whose last pixel still finds its four taps inside the row. For count
            // 5, first 0 and step 43690 it is 65536 / 43690 + 1 = 2.
            const auto n = static_cast<int32_t>(((int64_t{count - 4} << 16) - first) / step + 1);
            std::vector<uint8_t> expected(static_cast<size_t>(n) * 4);
            int32_t clamped = 0;
            for (int32_t i = 0; i < n; ++i) {
                const int64_t p = first + step * i;
                // p is 16.16 fixed point: the whole part picks the first tap, the top eight
                // fraction bits the weights. 43690 gives column 0 and weight set 170.
                const int32_t* wx = kernel::CubicWeights128(static_cast<uint32_t>(p >> 8) & 255);
                for (int ch = 0; ch < 4; ++ch) {
                    int32_t o = 0;
                    for (int j = 0; j < 4; ++j)
                        o += wx[j] * static_cast<int32_t>(reference[static_cast<size_t>((p >> 16) + j) * 4 + ch]);
                    expected[static_cast<size_t>(i) * 4 + ch] =
                        static_cast<uint8_t>(std::clamp((o + 16384) >> 15, 0, 255));
                    clamped += (o + 16384) >> 15 < 0 || (o + 16384) >> 15 > 255 ? 1 : 0;
                }
            }
            // Scalar is included here because the expected bytes come from the test's own loop.
            for (SimdLevel level : {SimdLevel::Scalar, SimdLevel::SSE2, SimdLevel::AVX2}) {
                std::vector<uint8_t> out(expected.size(), 0xEE);
                kernel::CubicRow(level, out.data(), reference.data(), first, step, n);
                EXPECT_EQ(expected, out) << static_cast<int>(level) << " count " << count << " step " << step;
            }
            // Makes sure the striped rows really reach the clamp, so that it is not left untested.
            if (count == 40 && step != 65536) {
                EXPECT_GT(clamped, 0) << step;
            }
        }
    }
}

}  // namespace
